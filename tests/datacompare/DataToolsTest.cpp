// The headless parts of the data tools: value texts and counts of the
// analyzer, its query and record rule, and the fixed-width import.
#include "DataToolsFixture.h"

#include "datacompare/modDataAnalyze.h"
#include "datacompare/modImportFromFile.h"
#include "sqlserver/modSqlConnection.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Each value becomes "Str1=Lng2", so text counted twice reads "abc=2"; Lng1 is not part of the
// text and is checked on its own.
QStringList Texts(const QList<TwoStr>& values) {
  QStringList out;
  for (const TwoStr& v : values) out << v.Str1 + "=" + QString::number(v.Lng2);
  return out;
}

// Progress callback that records every "line/total" pair it is given and returns false only at
// line m_line; the cancel test below expects that false to stop the import before that line's row
// is inserted.
class CancelAt : public ImportProgress {
 public:
  explicit CancelAt(qint32 line) : m_line(line) {}
  bool Line(qint64 line, qint64 total, const QString&) override {
    seen << QString::number(line) + "/" + QString::number(total);
    return line != m_line;
  }
  QStringList seen;

 private:
  qint32 m_line;
};

}  // namespace

// The expected order is the order of first appearance: "abc", the null, "Null", "ABC". A null
// QVariant is shown as NULL and counted apart from the text "Null", and "abc" and "ABC" are
// counted apart.
TEST(DataTools, CounterKeepsNullApartFromTheTextNullAndLetterCaseApart) {
  ColumnValueCounter counter;
  for (const QVariant& v : {QVariant(QString("abc")), QVariant(), QVariant(QString("Null")), QVariant(QString("ABC")),
                            QVariant(), QVariant(QString("abc"))})
    counter.Add(v);
  const QList<TwoStr> values = counter.Take();
  EXPECT_EQ(Texts(values), (QStringList{"abc=2", "NULL=2", "Null=1", "ABC=1"}));
  // Lng1 numbers each value by its position in the list, from 0.
  for (int i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].Lng1, i);
  // Take hands the counts over, so the counter is left empty afterwards.
  EXPECT_TRUE(counter.Values().isEmpty());
}

TEST(DataTools, AnalyzeQueryAndRecordsToAnalyze) {
  // Reading all 5 of 5 rows needs no TOP clause; reading fewer rows adds TOP n.
  EXPECT_EQ(BuildAnalyzeColumnSql("Name", 5, 5, "[dbo].[People]"), "SELECT [Name] FROM [dbo].[People]");
  EXPECT_EQ(BuildAnalyzeColumnSql("Name", 1, 5, "[dbo].[People]"), "SELECT TOP 1 [Name] FROM [dbo].[People]");
  // A count of 0 still reads one row, and a "]" in the column name is doubled inside the brackets.
  EXPECT_EQ(BuildAnalyzeColumnSql("a]b", 0, 5, "[t]"), "SELECT TOP 1 [a]]b] FROM [t]");
  // Text that is not a positive number, or that exceeds the maximum, falls back to the maximum of
  // 1000. Spaces and group separators are accepted, and a fraction is cut off, so "12.4" gives 12.
  const struct {
    QString text;
    qint32 expected;
  } cases[] = {{"", 1000}, {"abc", 1000}, {"0", 1000}, {"-3", 1000}, {"1000", 1000},
               {"5000", 1000}, {"1", 1}, {" 999 ", 999}, {"1,000", 1000}, {"12.4", 12}};
  for (const auto& c : cases) EXPECT_EQ(ValidateRecordsToAnalyze(c.text, 1000), c.expected) << c.text.toStdString();
  // A table past 2^31 rows: its first 3,000,000,000 are read, not a 32-bit remainder.
  EXPECT_EQ(ValidateRecordsToAnalyze("3,000,000,000", 9000000000LL), 3000000000LL);
  // The count stays 64-bit all the way into the TOP clause.
  EXPECT_EQ(BuildAnalyzeColumnSql("Name", 3000000000LL, 9000000000LL, "[t]"), "SELECT TOP 3000000000 [Name] FROM [t]");
}

TEST(DataTools, ImportLinesAndFields) {
  // Lines split on both CRLF and LF. A final terminator leaves a trailing empty line, while empty
  // input gives no lines at all.
  EXPECT_EQ(SplitImportLines("a\r\nb\nc\r\n"), (QStringList{"a", "b", "c", ""}));
  EXPECT_TRUE(SplitImportLines("").isEmpty());
  // The file's first byte order mark is a mark; one that begins a later line is text.
  EXPECT_EQ(SplitImportLines("\xef\xbb\xbf" "a\r\n\xef\xbb\xbf" "b"), (QStringList{"a", QStringLiteral("\ufeffb")}));
  // A 50-character line fills fields 1 to 4; field 4 holds characters 39 to 50.
  const QString line = QString("12345678") + QString("Smith").leftJustified(15) + QString("O'Neil").leftJustified(15) +
                       QString("Lagos-North");
  ASSERT_EQ(line.size(), 49);
  // Fields are trimmed of their padding. Fields past the end of the line, here the last two, come
  // back empty.
  EXPECT_EQ(CutImportFields(line + "X"), (QStringList{"12345678", "Smith", "O'Neil", "Lagos-NorthX", "", ""}));
  // The dotted name is split into schema and table, and each is bracketed with "]" doubled. There
  // is one ? placeholder for each of the six columns.
  EXPECT_EQ(BuildImportInsertSql("sales.Off]x"),
            "INSERT INTO [sales].[Off]]x] ([OffenderNumber] ,[OffLastName] ,[OffFirstName] ,[Origin] "
            ",[SenderlastName] ,[SenderFirstName]) VALUES (?, ?, ?, ?, ?, ?)");
}

// Writes import files into a temporary directory and imports them into Offenders over a connection
// to the fixture's Tools database.
class DataToolsOnStandin : public DataToolsFixture {
 protected:
  // Every call writes to the same import.txt, so a test's earlier file is replaced.
  QString WriteFile(const QByteArray& bytes) {
    const QString path = dir.path() + "/import.txt";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // The connection is opened on gt_Serv[0], which StartSource filled in, and it is closed once the
  // import returns.
  ImportOutcome Import(const QString& path, bool skipFirst, ImportProgress* progress = nullptr) {
    AdoConnectionPtr cn;
    EXPECT_TRUE(ADO_Connection_Open(cn, gt_Serv[0], "Tools", 2));
    const ImportOutcome out = ImportData(cn, "Offenders", path, skipFirst, progress);
    CloseConnection(cn);
    return out;
  }
  // The layout is 8 number, 15 last name, 15 first name ("Jo"), 20 origin, 20 sender last name
  // ("Sender"), then the sender first name "Sam", 81 characters in all.
  static QByteArray Record(const char* number, const char* last, const char* origin = "") {
    return QByteArray(number).leftJustified(8) + QByteArray(last).leftJustified(15) + QByteArray("Jo").leftJustified(15) +
           QByteArray(origin).leftJustified(20) + QByteArray("Sender").leftJustified(20) + "Sam";
  }
  QTemporaryDir dir;
};

TEST_F(DataToolsOnStandin, AnalyzesAColumnOnOneConnection) {
  AdoConnectionPtr cn;
  ASSERT_TRUE(ADO_Connection_Open(cn, gt_Serv[0], "Tools", 2));
  QList<TwoStr> values;
  // City holds "Oslo" twice, two NULLs and the text "Null" once.
  EXPECT_EQ(AnalyzeColumn(cn, "City", 5, 5, "[dbo].[People]", nullptr, values), AnalyzeStatus::Done);
  EXPECT_EQ(Texts(values), (QStringList{"Oslo=2", "NULL=2", "Null=1"}));
  // Which 2 of the 5 rows "SELECT TOP 2" reads SQL Server leaves undefined:
  // with every name alike, any two read the same.
  Rows("UPDATE dbo.People SET Name = 'Ann'");
  // The same list is passed again, and the expectation of only "Ann=2" shows that it is refilled
  // rather than added to.
  EXPECT_EQ(AnalyzeColumn(cn, "Name", 2, 5, "[dbo].[People]", nullptr, values), AnalyzeStatus::Done);
  EXPECT_EQ(Texts(values), QStringList{"Ann=2"});
  // An unknown column makes the query fail; the failure is reported once, and its message names
  // the column.
  EXPECT_EQ(AnalyzeColumn(cn, "Nope", 5, 5, "[dbo].[People]", nullptr, values), AnalyzeStatus::Failed);
  CloseConnection(cn);
  ASSERT_EQ(boxes.size(), 1);  // the runner reports the failed query
  EXPECT_TRUE(boxes[0].prompt.contains("Nope")) << boxes[0].prompt.toStdString();
}

TEST_F(DataToolsOnStandin, ImportReadsLfAndCrLfLinesAndSkipsBlankOnes) {
  // The third line holds only spaces and is skipped. The blank Origin reads back as an empty
  // string.
  const QByteArray file = Record("1", "O'Hara") + "\r\n" + Record("2", "Lee") + "\n" + "   \r\n" +
                          Record("3", "Kim", "Seoul") + "\r\n";
  const ImportOutcome out = Import(WriteFile(file), false);
  EXPECT_EQ(out.status, ImportStatus::Done);
  EXPECT_EQ(out.lngRowsImported, 3);
  EXPECT_EQ(Rows("SELECT OffenderNumber, OffLastName, Origin, SenderFirstName FROM Offenders ORDER BY OffenderNumber"),
            (QList<QStringList>{{"1", "O'Hara", "", "Sam"}, {"2", "Lee", "", "Sam"}, {"3", "Kim", "Seoul", "Sam"}}));
  EXPECT_EQ(ImportOutcomeMessage(out), "Data imported.\r\n\r\n3 rows were imported.");
}

// Only the file's first byte order mark is dropped: a line that begins with
// U+FEFF keeps it, so its fields stay where the layout puts them.
TEST_F(DataToolsOnStandin, OnlyTheFilesFirstByteOrderMarkIsAMark) {
  // Records the raw text of every line it is handed and always continues.
  struct Lines : ImportProgress {
    QStringList raw;
    bool Line(qint64, qint64, const QString& pstrRaw) override {
      raw << pstrRaw;
      return true;
    }
  } lines;
  const QByteArray bom = "\xef\xbb\xbf";
  const QByteArray file = bom + Record("1", "Lee") + "\r\n" + bom + Record("2", "Kim") + "\r\n";
  const ImportOutcome out = Import(WriteFile(file), false, &lines);
  EXPECT_EQ(out.status, ImportStatus::Done);
  EXPECT_EQ(out.lngRowsImported, 2);
  // The final CRLF leaves an empty third line. It is still reported to the progress callback but
  // is not imported, so only 2 rows come in.
  ASSERT_EQ(lines.raw.size(), 3);
  EXPECT_EQ(lines.raw[0], QString::fromLatin1(Record("1", "Lee")));
  EXPECT_EQ(lines.raw[1], QChar(0xFEFF) + QString::fromLatin1(Record("2", "Kim")));
  // The mark takes the line's first place: its fields move along by one.
  EXPECT_EQ(CutImportFields(lines.raw[1]).value(1), QStringLiteral("Kim"));
  // The mark and "2" fill the 8-character number field. Field 1 then starts on a padding space,
  // which trimming removes.
  EXPECT_EQ(CutImportFields(lines.raw[1]).value(0), QStringLiteral("\ufeff2"));
}

TEST_F(DataToolsOnStandin, ARefusedLineStopsTheImportAndKeepsTheRowsBefore) {
  const QByteArray file = "header\r\n" + Record("1", "Lee") + "\r\n" + Record("1", "Again") + "\r\n" + Record("2", "Kim");
  const ImportOutcome out = Import(WriteFile(file), true);
  EXPECT_EQ(out.status, ImportStatus::Failed);
  EXPECT_EQ(out.lngRowsImported, 1);
  EXPECT_EQ(out.lngStoppedAtLine, 3);
  EXPECT_EQ(Rows("SELECT OffenderNumber FROM Offenders"), (QList<QStringList>{{"1"}}));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(ImportOutcomeMessage(out),
            "The import stopped at line 3, which could not be imported.\r\n\r\n1 row was imported.");
}

// A Latin-1 byte in a UTF-8 world: the line is refused with its number, never
// imported as a replacement character; the rows before it stay.
TEST_F(DataToolsOnStandin, ALineThatIsNotUtf8IsRefusedWithItsNumber) {
  // Fixed width counts characters: the UTF-8 line is padded as text.
  const QByteArray utf8 = (QStringLiteral("1").leftJustified(8) + QStringLiteral("M\u00fcller").leftJustified(15) +
                           QString::fromLatin1(Record("1", "").mid(23)))
                              .toUtf8();
  const QByteArray file = utf8 + "\r\n" + Record("2", "M\xfcller") + "\r\n" + Record("3", "Kim");
  const ImportOutcome out = Import(WriteFile(file), false);
  EXPECT_EQ(out.status, ImportStatus::Failed);
  EXPECT_EQ(out.lngStoppedAtLine, 2);
  // The UTF-8 line is imported with its umlaut intact.
  EXPECT_EQ(Rows("SELECT OffenderNumber, OffLastName FROM Offenders"), (QList<QStringList>{{"1", "M\u00fcller"}}));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].pstrErrDesc.startsWith("Line 2 is not text in the system's encoding"))
      << errors[0].pstrErrDesc.toStdString();
  EXPECT_EQ(ImportOutcomeMessage(out),
            "The import stopped at line 2, which could not be imported.\r\n\r\n1 row was imported.");
}

TEST_F(DataToolsOnStandin, CancelStopsBeforeTheNextLine) {
  CancelAt cancel(2);
  const ImportOutcome out = Import(WriteFile(Record("1", "A") + "\n" + Record("2", "B") + "\n"), false, &cancel);
  EXPECT_EQ(out.status, ImportStatus::Cancelled);
  EXPECT_EQ(out.lngRowsImported, 1);
  EXPECT_EQ(cancel.seen, (QStringList{"1/3", "2/3"}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Offenders"), (QList<QStringList>{{"1"}}));
  EXPECT_EQ(ImportOutcomeMessage(out), "The import was cancelled before line 2.\r\n\r\n1 row was imported.");
}
