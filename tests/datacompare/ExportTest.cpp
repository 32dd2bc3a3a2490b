/*
 * Checks the data-comparison exporters against exact file bytes: grids and reports written as CSV
 * and HTML, default file names, how NULLs are marked, stopping through a progress object, and
 * failure on unwritable or full files. TableGrid and TableReport hold cells in memory behind the
 * ExportGrid and ExportReport interfaces that the exporters read through. StopAt is a progress
 * object that halts at one row. Each test writes into the fixture's temporary folder and compares
 * what Read returns with CRLF-terminated lines built by Lines. The last test uses FileSizeLimit to
 * make writes fail and KillWhileRunning to end an export partway through.
 */
#include "core/mdlLog.h"
#include "datacompare/modExport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QVector>

namespace {

// One grid cell. The defaults are white back, black fore and not NULL, so Cell{text} in TextGrid
// gives a plain text cell.
struct Cell {
  QString text;
  // Colours are stored with red in the low byte. The HTML tests expect 0xFFFF00 to come out as
  // BGCOLOR 00FFFF and a fore colour of 255 to come out as FF0000.
  qint32 back = 0xFFFFFF;
  qint32 fore = 0;
  bool null = false;
};

class TableGrid : public ExportGrid {
 public:
  QVector<QVector<Cell>> cells;
  qint32 Rows() const override { return cells.size(); }
  // The column count is taken from row 0, so every row must be as wide as the first. An empty grid
  // has zero columns.
  qint32 Cols() const override { return cells.isEmpty() ? 0 : cells[0].size(); }
  QString TextMatrix(qint32 r, qint32 c) const override { return cells[r][c].text; }
  qint32 CellBackColor(qint32 r, qint32 c) const override { return cells[r][c].back; }
  qint32 CellForeColor(qint32 r, qint32 c) const override { return cells[r][c].fore; }
  bool CellIsNull(qint32 r, qint32 c) const override { return cells[r][c].null; }
};

class TableReport : public ExportReport {
 public:
  QStringList captions;
  QVector<QStringList> rows;
  qint32 ColumnCount() const override { return captions.size(); }
  QString ColumnCaption(qint32 c) const override { return captions[c]; }
  qint32 RowCount() const override { return rows.size(); }
  QString CellText(qint32 r, qint32 c) const override { return rows[r][c]; }
  // A cell is NULL only if its (row, column) pair is listed in nulls. The same text "NULL"
  // elsewhere stays a plain text.
  bool CellIsNull(qint32 r, qint32 c) const override { return nulls.contains(qMakePair(r, c)); }
  QList<QPair<qint32, qint32>> nulls;
};

class StopAt : public ExportProgress {
 public:
  explicit StopAt(qint32 row) : m_row(row) {}
  void Init(qint32) override {}
  // Returning false asks the exporter to stop. With StopAt(2), rows 0 and 1 pass and the stop
  // comes at row 2.
  bool Step(qint32 row) override { return row != m_row; }

 private:
  qint32 m_row;
};

// Builds a grid of plain cells from text rows. Row 0 is the header row in every export.
TableGrid TextGrid(const QVector<QStringList>& rows) {
  TableGrid grid;
  for (const auto& row : rows) {
    QVector<Cell> line;
    for (const auto& text : row) line.push_back(Cell{text});
    grid.cells.push_back(line);
  }
  return grid;
}

QByteArray Lines(std::initializer_list<const char*> lines) {
  QByteArray out;
  // Every line, the last one included, ends in CRLF. This matches the line ends the exporters are
  // expected to write.
  for (const char* line : lines) out += QByteArray(line) + "\r\n";
  return out;
}

class ExportTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name = "out") { return dir.filePath(QLatin1String(name)); }
  QByteArray Read(const QString& file) {
    QFile f(file);
    // A file that cannot be opened reads as "<missing>" rather than as empty. Otherwise the
    // empty-grid case, which expects no bytes, would pass even if no file were written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
};

TEST_F(ExportTest, DefaultFileNameIsTodaysDateAndExtension) {
  const QDate day(2024, 1, 31);
  EXPECT_EQ(GetDefaultExportFileName("htm", day), "20240131.htm");
  EXPECT_EQ(GetDefaultExportFileName("csv", day), "20240131.csv");
  // An empty extension falls back to txt.
  EXPECT_EQ(GetDefaultExportFileName("", day), "20240131.txt");
  // Named after what was exported, as its window shows it.
  EXPECT_EQ(GetDefaultExportFileName("csv", day, "Source Table: SRV.Shop.dbo.Orders"), "SRV.Shop.dbo.Orders_20240131.csv");
  // In the title, the part before the first ": " is dropped, and / and : are replaced with _. For
  // example, "Table: a/b:c" gives "a_b_c".
  EXPECT_EQ(GetDefaultExportFileName("htm", day, "Table: a/b:c"), "a_b_c_20240131.htm");
}

TEST_F(ExportTest, GridCsvFiles) {
  struct Case {
    const char* name;
    QVector<QStringList> rows;
    bool wrap;
    QByteArray expected;
  };
  const QVector<Case> cases = {
      {"header and rows, blanks trimmed", {{" Id ", "Name"}, {"1", "  a b  "}}, false, Lines({"Id,Name", "1,a b"})},
      {"header only", {{"Id", "Name"}}, false, Lines({"Id,Name"})},
      {"empty grid", {}, false, QByteArray()},
      // Unwrapped, a value that would break the line is wrapped all the same.
      {"comma unwrapped is wrapped all the same", {{"A"}, {"x,y"}}, false, Lines({"A", "\"x,y\""})},
      {"quote unwrapped is wrapped all the same", {{"A"}, {"a\"b"}}, false, Lines({"A", "\"a\"\"b\""})},
      {"line break unwrapped is wrapped all the same", {{"A"}, {"one\ntwo"}}, false, Lines({"A", "\"one\ntwo\""})},
      {"comma wrapped", {{"A", "B"}, {"x,y", ""}}, true, Lines({"\"A\",\"B\"", "\"x,y\",\"\""})},
      {"quote wrapped is doubled", {{"A"}, {"say \"hi\""}}, true, Lines({"\"A\"", "\"say \"\"hi\"\"\""})},
      {"line break wrapped stays in value", {{"A"}, {"one\r\ntwo"}}, true, Lines({"\"A\"", "\"one\r\ntwo\""})},
  };
  // Each case writes its own file, named after the case, so a failure shows which case broke.
  for (const auto& c : cases) {
    const QString file = path(c.name);
    EXPECT_EQ(ExportGridToCSV(file, TextGrid(c.rows), c.wrap), ExportResult::Written) << c.name;
    EXPECT_EQ(Read(file), c.expected) << c.name;
  }
}

TEST_F(ExportTest, DifferencesGridHtmlWithColoursAndStatistics) {
  TableGrid grid;
  // The header's " Rec " is expected trimmed to "Rec". Column 0 is expected on CCCCCC whatever its
  // back colour, while the data cells keep their own colours after the red/blue swap.
  grid.cells = {{{" Rec "}, {"Name"}},
                {{"1"}, {"a<b>&c", 0xC0FFC0, 0}},
                {{"2"}, {"x", 0xFFFF00, 255}}};
  GridHtmlHeading heading;
  heading.strCaption = "Data Differences";
  heading.strTableName = "dbo.Src";
  heading.strTargetTable = "dbo.Tgt";
  // The first three entries are labels and the last three are the matching values. They are paired
  // as "Source only: 1", "Target only: 2" and "Different: 3".
  heading.arrStats = {"Source only:", "Target only:", "Different:", "1", "2", "3"};
  for (bool ignored : {false, true}) {
    // The ignored text is set in both rounds, but it shows up only when lngIgnoredCount is
    // nonzero.
    heading.lngIgnoredCount = ignored ? 1 : 0;
    heading.strIgnoredText = "Ignored: Note";
    const QString file = path(ignored ? "ign" : "plain");
    ASSERT_EQ(ExportGridToHtml(file, grid, heading), ExportResult::Written);
    const QByteArray stats = ignored ? "<p align='center'><b> Source only: 1<br> Target only: 2<br> Different: 3"
                                       "<br> Ignored: Note</b>\r\n"
                                     : "<p align='center'><b> Source only: 1<br> Target only: 2<br> Different: 3"
                                       "</b>\r\n";
    EXPECT_EQ(Read(file),
              Lines({"<HTML><HEAD><TITLE>Data Differences </TITLE></HEAD>", "<BODY BGCOLOR = \"FFFFFF\">",
                     "<p align='center'><b> Data Differences</b><p> dbo.Src<br> dbo.Tgt<p>",
                     "<TABLE BGCOLOR = \"000000\" WIDTH = \"100%\">", "<TR>",
                     "<TD BGCOLOR = CCCCCC>", "<B>&nbsp Rec &nbsp</B>", "</TD>",
                     "<TD BGCOLOR = CCCCCC>", "<B>&nbsp Name &nbsp</B>", "</TD>", "</TR>",
                     "<TR>",
                     "<TD BGCOLOR = CCCCCC>", "<FONT COLOR = 000000>", "&nbsp 1 &nbsp", "</TD>",
                     "<TD BGCOLOR = C0FFC0>", "<FONT COLOR = 000000>", "&nbsp a&lt;b&gt;&amp;c &nbsp", "</TD>",
                     "</TR>", "<TR>",
                     "<TD BGCOLOR = CCCCCC>", "<FONT COLOR = 000000>", "&nbsp 2 &nbsp", "</TD>",
                     "<TD BGCOLOR = 00FFFF>", "<FONT COLOR = FF0000>", "&nbsp x &nbsp", "</TD>",
                     "</TR>", "</TABLE>"}) +
                  stats +
                  Lines({"<p><I>NULL</I> in italics: the field holds no value (database NULL). Texts, the text NULL "
                         "included, are written upright.",
                         "</BODY></HTML>"}));
  }
}

TEST_F(ExportTest, DataViewerHtmlAlternatesRowsAndNamesStoppedLoad) {
  const TableGrid grid = TextGrid({{"#", "V"}, {"1", "a"}, {"2", "b"}, {"3", "c"}});
  GridHtmlHeading heading;
  // Mode 2 is expected to use plain white rows alternating with lngAltRowColor, to omit the
  // statistics unless the load was stopped, and to close with no NULL note.
  heading.lngMode = 2;
  heading.strCaption = "View";
  heading.strTableName = "dbo.T";
  heading.lngAltRowColor = 0xFDE8C4;
  struct Case {
    bool stopped;
    const char* heading;
  };
  for (const Case& c : {Case{false, "<p align='center'><b> View</b><p> dbo.T<br> <p>"},
                        Case{true, "<p align='center'><b> View</b><p> dbo.T<br> 3 of 9 &amp; more"
                                   "<br> Number of records loaded: 3<p>"}}) {
    heading.blnLoadStopped = c.stopped;
    // Used only when blnLoadStopped is set. It is escaped, so & becomes &amp;, and it is followed
    // by the loaded-record count.
    heading.strStats = "3 of 9 & more";
    heading.lngRecordsLoaded = 3;
    const QString file = path(c.stopped ? "stopped" : "full");
    ASSERT_EQ(ExportGridToHtml(file, grid, heading), ExportResult::Written);
    QByteArray body;
    // Data rows 1 and 3 are white and row 2 carries the alternate colour. 0xFDE8C4 is written with
    // red first, as C4E8FD.
    const char* backs[] = {"FFFFFF", "C4E8FD", "FFFFFF"};
    const char* texts[][2] = {{"1", "a"}, {"2", "b"}, {"3", "c"}};
    for (int r = 0; r < 3; ++r) {
      body += "<TR>\r\n<TD BGCOLOR = CCCCCC>\r\n<FONT COLOR = 000000>\r\n&nbsp " + QByteArray(texts[r][0]) +
              " &nbsp\r\n</TD>\r\n<TD BGCOLOR = " + backs[r] + ">\r\n<FONT COLOR = 000000>\r\n&nbsp " +
              texts[r][1] + " &nbsp\r\n</TD>\r\n</TR>\r\n";
    }
    EXPECT_EQ(Read(file), Lines({"<HTML><HEAD><TITLE>Data Differences </TITLE></HEAD>",
                                 "<BODY BGCOLOR = \"FFFFFF\">", c.heading,
                                 "<TABLE BGCOLOR = \"000000\" WIDTH = \"100%\">", "<TR>", "<TD BGCOLOR = CCCCCC>",
                                 "<B>&nbsp # &nbsp</B>", "</TD>", "<TD BGCOLOR = CCCCCC>", "<B>&nbsp V &nbsp</B>",
                                 "</TD>", "</TR>"}) +
                              body + Lines({"</TABLE></BODY></HTML>"}));
  }
}

TEST_F(ExportTest, HeaderOnlyGridGivesHeaderRowAlone) {
  GridHtmlHeading heading;
  heading.lngMode = 2;
  const QString file = path();
  // A grid with only a header row still gives a complete table, with no data rows after the
  // header.
  ASSERT_EQ(ExportGridToHtml(file, TextGrid({{"A"}}), heading), ExportResult::Written);
  EXPECT_TRUE(Read(file).endsWith(Lines({"<TR>", "<TD BGCOLOR = CCCCCC>", "<B>&nbsp A &nbsp</B>", "</TD>", "</TR>",
                                         "</TABLE></BODY></HTML>"})));
}

TEST_F(ExportTest, AnalysisReportBlanksImageRowsAndCsvHasNoHeader) {
  TableReport report;
  // Captions are trimmed in the HTML header, as " Column " shows.
  report.captions = {" Column ", "Type", "Min"};
  report.rows = {{"Photo", "image", "0x01"}, {"Name", "varchar", "a,\"b"}};
  const QString html = path("r.htm");
  // The report title is escaped, and the page title gets a second space where a table name would
  // go.
  ASSERT_EQ(ExportRepControlToHtml(html, report, "Analyze <T>"), ExportResult::Written);
  QByteArray expected = Lines({"<HTML><HEAD><TITLE>Data Differences  </TITLE></HEAD>", "<BODY BGCOLOR = \"FFFFFF\">",
                               "<p align='center'><b> Analyze &lt;T&gt;</b><p> ",
                               "<TABLE BGCOLOR = \"000000\" WIDTH = \"100%\">", "<TR>"});
  for (const char* caption : {"Column", "Type", "Min"})
    expected += "<TD BGCOLOR = CCCCCC>\r\n<B>&nbsp " + QByteArray(caption) + " &nbsp</B>\r\n</TD>\r\n";
  expected += "</TR>\r\n";
  // In a row whose type is image, the value column is blanked, so "0x01" becomes an empty cell.
  for (const QStringList& row : {QStringList{"Photo", "image", ""}, QStringList{"Name", "varchar", "a,\"b"}}) {
    expected += "<TR>\r\n";
    for (int c = 0; c < 3; ++c)
      expected += "<TD BGCOLOR = " + QByteArray(c == 0 ? "CCCCCC" : "FFFFFF") +
                  ">\r\n<FONT COLOR = 000000>\r\n&nbsp " + row[c].toUtf8() + " &nbsp\r\n</TD>\r\n";
    expected += "</TR>\r\n";
  }
  expected += "</TABLE></BODY></HTML>\r\n";
  EXPECT_EQ(Read(html), expected);

  const QString csv = path("r.csv");
  ASSERT_EQ(ExportRepControlToCSV(csv, report, true), ExportResult::Written);
  // The report CSV has no caption row. When wrapped, every field is quoted, the empty one too, and
  // inner quotes are doubled.
  EXPECT_EQ(Read(csv), Lines({"\"Photo\",\"image\",\"\"", "\"Name\",\"varchar\",\"a,\"\"b\""}));
  ASSERT_EQ(ExportRepControlToCSV(csv, report, false), ExportResult::Written);
  // When unwrapped, an empty field stays bare, and only the value holding a comma and a quote is
  // quoted.
  EXPECT_EQ(Read(csv), Lines({"Photo,image,", "Name,varchar,\"a,\"\"b\""}));
}

// A NULL is an empty field without quotation marks, an empty text "" when
// values are wrapped; in HTML a NULL stands in italics and the page says so.
TEST_F(ExportTest, NullIsWrittenApartFromEveryText) {
  TableGrid grid;
  grid.cells = {{{"Row"}, {"Note"}, {"Qty"}},
                {{"1"}, {"NULL", 0xFFFFFF, 0, true}, {"NULL"}},
                {{"2"}, {"Null"}, {""}}};
  struct Case {
    bool wrap;
    QByteArray expected;
  };
  // Wrapped: a NULL gives a bare empty field, while the text "NULL" and the empty text are quoted,
  // so all three differ. Unwrapped: a NULL and an empty text both come out as nothing.
  for (const Case& c : {Case{true, Lines({"\"Row\",\"Note\",\"Qty\"", "\"1\",,\"NULL\"", "\"2\",\"Null\",\"\""})},
                        Case{false, Lines({"Row,Note,Qty", "1,,NULL", "2,Null,"})}}) {
    const QString file = path(c.wrap ? "w.csv" : "p.csv");
    ASSERT_EQ(ExportGridToCSV(file, grid, c.wrap), ExportResult::Written);
    EXPECT_EQ(Read(file), c.expected);
  }
  GridHtmlHeading heading;
  heading.lngMode = 2;
  const QString page = path("v.htm");
  ASSERT_EQ(ExportGridToHtml(page, grid, heading), ExportResult::Written);
  const QByteArray html = Read(page);
  // The NULL cell is in italics and is followed directly by the text "NULL" written upright.
  EXPECT_TRUE(html.contains("<FONT COLOR = 000000>\r\n&nbsp <I>NULL</I> &nbsp\r\n</TD>\r\n<TD BGCOLOR = FFFFFF>\r\n"
                            "<FONT COLOR = 000000>\r\n&nbsp NULL &nbsp"))
      << html.toStdString();
  // In mode 2 the note closes the page here, though the DataViewer test's page had none. That page
  // held no NULL cell.
  EXPECT_TRUE(html.endsWith(Lines({"</TABLE>",
                                   "<p><I>NULL</I> in italics: the field holds no value (database NULL). Texts, the "
                                   "text NULL included, are written upright.",
                                   "</BODY></HTML>"})));

  // The analyzer's NULL bucket likewise.
  TableReport report;
  report.captions = {"Column", "Type", "Value 1", "Count"};
  report.rows = {{"Note", "nvarchar", "NULL", "2"}, {"Qty", "int", "NULL", "1"}};
  // Only (0,2) is NULL, so of the two "NULL" values in column 2 just one is set in italics.
  report.nulls = {{0, 2}};
  const QString csv = path("a.csv");
  ASSERT_EQ(ExportRepControlToCSV(csv, report, true), ExportResult::Written);
  EXPECT_EQ(Read(csv), Lines({"\"Note\",\"nvarchar\",,\"2\"", "\"Qty\",\"int\",\"NULL\",\"1\""}));
  const QString analysis = path("a.htm");
  ASSERT_EQ(ExportRepControlToHtml(analysis, report, "Analyzer"), ExportResult::Written);
  EXPECT_EQ(Read(analysis).count("&nbsp <I>NULL</I> &nbsp"), 1);
  EXPECT_TRUE(Read(analysis).endsWith("</BODY></HTML>\r\n"));
}

TEST_F(ExportTest, StopKeepsLinesWrittenBeforeTheStoppedRow) {
  const TableGrid grid = TextGrid({{"A"}, {"1"}, {"2"}});
  // The header is row 0, so stopping at row 2 keeps the header and row 1.
  StopAt stop(2);
  const QString file = path();
  EXPECT_EQ(ExportGridToCSV(file, grid, false, &stop), ExportResult::Stopped);
  EXPECT_EQ(Read(file), Lines({"A", "1"}));
  GridHtmlHeading heading;
  // The HTML is expected to stop mid-table without the closing tags, keeping the rows written
  // before the stop.
  EXPECT_EQ(ExportGridToHtml(file, grid, heading, &stop), ExportResult::Stopped);
  EXPECT_FALSE(Read(file).contains("</HTML>"));
  EXPECT_TRUE(Read(file).contains("&nbsp 1 &nbsp"));
}

TEST_F(ExportTest, UnwritableFileIsLoggedAndFails) {
  QVector<ErrorReportArgs> logged;
  auto prev = SetLogErrorHandler([&](const ErrorReportArgs& a) { logged.push_back(a); });
  // The folder "missing" does not exist, so the file cannot be created.
  const QString file = dir.filePath("missing/out.csv");
  EXPECT_EQ(ExportGridToCSV(file, TextGrid({{"A"}}), false), ExportResult::Failed);
  SetLogErrorHandler(prev);
  ASSERT_EQ(logged.size(), 1);
  EXPECT_EQ(logged[0].pstrModuleName, "frmExport");
  EXPECT_EQ(logged[0].pstrProcName, "ExportGridToCSV");
  // One error is logged, naming the module, the procedure and the row reached, here 0, and no file
  // is left behind.
  EXPECT_EQ(logged[0].pstrExtraDesc, "Row = 0");
  EXPECT_FALSE(QFile::exists(file));
}

// A full disk leaves an earlier file of that name whole, whether the export
// is smaller than what a stream holds before its first write or larger; the
// failure is logged and reported. Killed at any moment, the file is one
// whole export or the other.
TEST_F(ExportTest, AnExportThatCannotBeWrittenWhollyLeavesTheOldFile) {
  QVector<ErrorReportArgs> logged;
  auto prev = SetLogErrorHandler([&](const ErrorReportArgs& a) { logged.push_back(a); });
  auto grid = [](int rows) {
    QVector<QStringList> cells{{"Id", "Name"}};
    for (int r = 0; r < rows; ++r) cells.push_back({QString::number(r), QStringLiteral("name %1").arg(r)});
    return TextGrid(cells);
  };
  const QString file = path("out.csv");
  // 300 rows fit within what a stream holds before its first write, and 20000 rows go past the
  // limit while the export runs. Both sizes must leave the 3000-byte old file untouched.
  for (int rows : {300, 20000}) {
    SCOPED_TRACE(rows);
    logged.clear();
    writeBytes(file, QByteArray(3000, 'o'));
    {
      // While this object lives, no file can grow past 4096 bytes. Both exports fail, and each
      // logs once, so two entries are expected.
      FileSizeLimit full(4096);
      EXPECT_EQ(ExportGridToCSV(file, grid(rows), true), ExportResult::Failed);
      GridHtmlHeading heading;
      EXPECT_EQ(ExportGridToHtml(file, grid(rows), heading), ExportResult::Failed);
    }
    EXPECT_EQ(Read(file), QByteArray(3000, 'o'));
    ASSERT_EQ(logged.size(), 2);
    // The logged description carries the system's text for a write past the size limit.
    EXPECT_TRUE(logged[0].pstrErrDesc.contains("File too large")) << logged[0].pstrErrDesc.toStdString();
  }
  SetLogErrorHandler(prev);

  // The two reference files are written with no limit in force. Their bytes are what any killed
  // run must leave behind.
  const TableGrid small = grid(2000), large = grid(30000);
  ASSERT_EQ(ExportGridToCSV(path("small.csv"), small, true), ExportResult::Written);
  ASSERT_EQ(ExportGridToCSV(path("large.csv"), large, true), ExportResult::Written);
  const QByteArray a = Read(path("small.csv")), b = Read(path("large.csv"));
  // The file starts as the small export, so a kill before the large export finishes must still
  // leave exactly a.
  ASSERT_EQ(ExportGridToCSV(file, small, true), ExportResult::Written);
  for (int round = 0; round < 10; ++round) {
    KillWhileRunning(
        [&] {
          ExportGridToCSV(file, large, true);
          ExportGridToCSV(file, small, true);
        },
        300 + 1500 * round);
    const QByteArray now = Read(file);
    // Either whole export is accepted, but never a mix of the two or a truncated file.
    ASSERT_TRUE(now == a || now == b) << round << ": " << now.size() << " bytes";
  }
}

}  // namespace
