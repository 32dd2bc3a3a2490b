// Rows the comparison takes as equal come in one place on both sides, so that
// identical tables are identical by every method: Record by Record, where the
// two columns' collations differ or varchar meets nvarchar (accents both
// ignore, widths neither counts, letter case without the case option), and by
// a key whose rows repeat (a run of one key in one order on both sides). The
// order names only the columns' own collations and code-point order where a
// column carries what the pair folds; a server that does not know a collation
// the order names fails that table, and says so.
#include <gtest/gtest.h>

#include "DataCompareFixture.h"

#include "automation/modCompResults.h"
#include "automation/modResultCollector.h"
#include "compare/CompareAllProgress.h"
#include "datacompare/TableCompSettings.h"
#include "datacompare/modCompareAll_Data.h"
#include "sqlserver/modSql_Catalog.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

struct Side {
  const char* type;       // varchar or nvarchar
  const char* collation;
  QStringList rows;       // K, or "K|V"
};

QString TableScript(const QString& name, const Side& side) {
  const bool unicode = QString::fromLatin1(side.type).startsWith(u'n');
  QString s = QStringLiteral("CREATE TABLE dbo.%1 (K %2(10) COLLATE %3 NULL, V int NULL)\nGO\n")
                  .arg(name, QLatin1String(side.type), QLatin1String(side.collation));
  for (const QString& row : side.rows) {
    const QStringList parts = row.split(u'|');
    s += QStringLiteral("INSERT INTO dbo.%1 VALUES (%2'%3', %4)\n")
             .arg(name, unicode ? QStringLiteral("N") : QString(), parts[0], parts.value(1, QStringLiteral("0")));
  }
  return s + QStringLiteral("GO\n");
}

// The statement that read the table, from a server's log.
QString ReadOf(const QStringList& log, const QString& table) {
  const QRegularExpression read(QStringLiteral("^SELECT .* FROM .*\\[%1\\]( |$)").arg(table));
  const QStringList found = log.filter(read);
  return found.isEmpty() ? QString() : found.last();
}

QStringList CollationsNamed(const QString& sql) {
  static const QRegularExpression collate(QStringLiteral("COLLATE ([A-Za-z0-9_]+)"));
  QStringList names;
  for (auto it = collate.globalMatch(sql); it.hasNext();) names << it.next().captured(1);
  return names;
}

struct PairCase {
  const char* table;
  Side source, target;
  bool caseSensitive;
  const char* order1;  // the ORDER BY of each side's read
  const char* order2;
};

const QStringList kCafe = {"cafe", "cafz", "abc"};
const QStringList kCafeAccent = {"caf\u00e9", "cafz", "abc"};
// Under French_ the keys part by a symbol or digit: its letters are its
// locale's, whose order and contractions the stand-in refuses. The binary
// order still differs from the collation's (_ after C and 1, Ａ after A).
const QStringList kFrench = {"_cafe", "Cafz", "1abc"};
const QStringList kFrenchAccent = {"_caf\u00e9", "Cafz", "1abc"};
const QStringList kWide = {"\uff212", "A3", "A1"};
const QStringList kNarrow = {"A2", "A3", "A1"};
const QStringList kCase1 = {"ab|1", "AB|2", "b|3"};
const QStringList kCase2 = {"AB|1", "ab|2", "b|3"};

// Was: 2 or 3 rows different each (the order binary with only letter case folded).
const PairCase kPairs[] = {
    {"SqlAiVarchar", {"varchar", "SQL_Latin1_General_CP1_CI_AI", kCafe},
     {"nvarchar", "SQL_Latin1_General_CP1_CI_AI", kCafeAccent}, false,
     "ORDER BY CAST([K] AS nvarchar(max)), [V], UPPER(CAST([K] AS nvarchar(max))) COLLATE Latin1_General_BIN2",
     "ORDER BY [K], [V], UPPER([K]) COLLATE Latin1_General_BIN2"},
    {"SqlAiNvarchar", {"nvarchar", "SQL_Latin1_General_CP1_CI_AI", kCafe},
     {"nvarchar", "SQL_Latin1_General_CP1_CI_AI", kCafeAccent}, true,
     "ORDER BY [K], [V], [K] COLLATE Latin1_General_BIN2", "ORDER BY [K], [V], [K] COLLATE Latin1_General_BIN2"},
    {"FrenchAi", {"nvarchar", "Latin1_General_CI_AI", kFrench}, {"nvarchar", "French_CI_AI", kFrenchAccent}, false,
     "ORDER BY [K] COLLATE French_CI_AI, [V], UPPER([K]) COLLATE Latin1_General_BIN2",
     "ORDER BY [K], [V], UPPER([K]) COLLATE Latin1_General_BIN2"},
    {"FrenchAiVarchar", {"varchar", "Latin1_General_CI_AI", kFrench}, {"nvarchar", "French_CI_AI", kFrenchAccent}, true,
     "ORDER BY CAST([K] AS nvarchar(max)) COLLATE French_CI_AI, [V], CAST([K] AS nvarchar(max)) COLLATE "
     "Latin1_General_BIN2",
     "ORDER BY [K], [V], [K] COLLATE Latin1_General_BIN2"},
    {"FrenchWidth", {"nvarchar", "Latin1_General_CI_AS", kWide}, {"nvarchar", "French_CI_AS", kNarrow}, true,
     "ORDER BY [K] COLLATE French_CI_AS, [V], [K] COLLATE Latin1_General_BIN2",
     "ORDER BY [K], [V], [K] COLLATE Latin1_General_BIN2"},
    {"FrenchWidthVarchar", {"nvarchar", "Latin1_General_CI_AS", kWide}, {"varchar", "French_CI_AS", kNarrow}, false,
     "ORDER BY [K] COLLATE French_CI_AS, [V], UPPER([K]) COLLATE Latin1_General_BIN2",
     "ORDER BY CAST([K] AS nvarchar(max)), [V], UPPER(CAST([K] AS nvarchar(max))) COLLATE Latin1_General_BIN2"},
    {"CsOptionOff", {"nvarchar", "Latin1_General_CS_AS", kCase1}, {"nvarchar", "Latin1_General_CS_AS", kCase2}, false,
     "ORDER BY UPPER([K]), [V], UPPER([K]) COLLATE Latin1_General_BIN2",
     "ORDER BY UPPER([K]), [V], UPPER([K]) COLLATE Latin1_General_BIN2"},
    {"CsOptionOffVarchar", {"varchar", "Latin1_General_CS_AS", kCase1}, {"nvarchar", "Latin1_General_CS_AS", kCase2},
     false, "ORDER BY UPPER([K]), [V], UPPER(CAST([K] AS nvarchar(max))) COLLATE Latin1_General_BIN2",
     "ORDER BY UPPER([K]), [V], UPPER([K]) COLLATE Latin1_General_BIN2"},
};

// A keyless table with a key stored for it under _CI_AS whose rows repeat
// keys, each side in another order: the rows of one key in one order.
const Side kRunsSource = {"nvarchar", "Latin1_General_CI_AS",
                          {"Resume|1", "resume|2", "Resume|3", "r\u00e9sum\u00e9|4", "R\u00c9SUM\u00c9|5",
                           "r\u00e9sum\u00e9|6"}};
const Side kRunsTarget = {"nvarchar", "Latin1_General_CI_AS",
                          {"r\u00e9sum\u00e9|6", "Resume|3", "R\u00c9SUM\u00c9|5", "resume|2", "r\u00e9sum\u00e9|4",
                           "Resume|1"}};

QString Scripts(bool target) {
  QString s;
  for (const PairCase& c : kPairs) s += TableScript(QString::fromLatin1(c.table), target ? c.target : c.source);
  s += TableScript(QStringLiteral("Runs"), target ? kRunsTarget : kRunsSource);
  // A number key whose rows repeat, read as the rows come (merged in key order).
  s += QStringLiteral("CREATE TABLE dbo.IntRuns (K int NULL, W nvarchar(10) COLLATE Latin1_General_CI_AS NULL)\nGO\n");
  const QStringList intRuns = target ? QStringList{"2, N'X'", "1, N'ab'", "2, N'x'", "1, N'AB'", "1, N'ab'"}
                                     : QStringList{"1, N'ab'", "1, N'AB'", "1, N'ab'", "2, N'x'", "2, N'X'"};
  for (const QString& row : intRuns) s += QStringLiteral("INSERT INTO dbo.IntRuns VALUES (%1)\n").arg(row);
  return s + QStringLiteral("GO\n");
}

class CollationPairOrderTest : public DataCompareFixture {
 protected:
  void SetUp() override {
    const QByteArray source = Scripts(false).toUtf8(), target = Scripts(true).toUtf8();
    StartOnServers(source.constData(), target.constData(), DataCompareWindows());
  }
  // The stored key of a table on both sides, read by a compare-all.
  static void StoreKey(const QString& table, const QString& key) {
    gstrIniTablesComps = TestHome() + QStringLiteral("/qvx_tables_comps.ini");
    TableCompSettings stored;
    stored.lngCompMethod = 1;
    stored.strCompKey = key;
    stored.strSecondaryCompKey = stored.strTertiaryCompKey = QStringLiteral("No Field");
    WriteTableCompSettings(true, QStringLiteral("A"), QStringLiteral("dbo.") + table, stored);
    WriteTableCompSettings(false, QStringLiteral("B"), QStringLiteral("dbo.") + table, stored);
  }
  // A compare-all of the tables; its report.
  QString CompareAll(const QStringList& tables) {
    InitResultCollector(0, QString());
    BeginCompResults("S1", "A", "S2", "B");
    SetComparisonType("data");
    CompareAllRunArgs args = SelectedTablesArgs(tables);
    PlainCompareAllProgress dialog;
    EXPECT_TRUE(CompareAll_Data(dialog, args));
    return gstrReportText;
  }
};

TEST_F(CollationPairOrderTest, RecordByRecordSortsWhatThePairTakesAsEqualAsOne) {
  QStringList tables;
  for (const PairCase& c : kPairs) {
    SCOPED_TRACE(c.table);
    const QString table = QString::fromLatin1(c.table);
    tables << table;
    gblnDataCaseSensitive = c.caseSensitive;
    StandinServer::find("S1")->resetCounters();
    StandinServer::find("S2")->resetCounters();
    DataCompareArgs a = Args(table, 0);
    a.pblnSilent = true;
    DataCompare(a);
    EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Identical) << a.pstrResult.toStdString();
    EXPECT_EQ(a.plngDiffRecsCount, 0);
    const QString read1 = ReadOf(StandinServer::find("S1")->statementLog(), table);
    const QString read2 = ReadOf(StandinServer::find("S2")->statementLog(), table);
    EXPECT_TRUE(read1.endsWith(QString::fromUtf8(c.order1))) << read1.toStdString();
    EXPECT_TRUE(read2.endsWith(QString::fromUtf8(c.order2))) << read2.toStdString();
    // Only the columns' own collations and code-point order, which every server of the field knows.
    for (const QString& name : CollationsNamed(read1 + u' ' + read2))
      EXPECT_TRUE(name == u"Latin1_General_BIN2" || name == QLatin1String(c.source.collation) ||
                  name == QLatin1String(c.target.collation))
          << name.toStdString();
  }
  // The same tables at once, each with the case option its case gives.
  for (const bool caseSensitive : {true, false}) {
    gblnDataCaseSensitive = caseSensitive;
    QStringList these;
    for (const PairCase& c : kPairs)
      if (c.caseSensitive == caseSensitive) these << QString::fromLatin1(c.table);
    const QString report = CompareAll(these);
    EXPECT_FALSE(report.contains(" different record(s)")) << report.toStdString();
    EXPECT_FALSE(report.contains("could not be compared")) << report.toStdString();
    for (const QString& t : these) EXPECT_TRUE(report.contains(u'\t' + t)) << report.toStdString();
  }
}

// Was: 2 rows different alone and 3 in a compare-all.
TEST_F(CollationPairOrderTest, RowsOfOneKeyPairAlikeAloneAndInACompareAll) {
  struct Case {
    const char* table;
    const char* order;  // the target's, with and without the case option
    const char* orderCaseOff;
  };
  const Case cases[] = {
      {"Runs", "ORDER BY [K], [V], [K] COLLATE Latin1_General_BIN2",
       "ORDER BY [K], [V], UPPER([K]) COLLATE Latin1_General_BIN2"},
      {"IntRuns", "ORDER BY [K], [W], [W] COLLATE Latin1_General_BIN2",
       "ORDER BY [K], [W], UPPER([W]) COLLATE Latin1_General_BIN2"},
  };
  StoreKey(QStringLiteral("Runs"), QStringLiteral("K"));
  StoreKey(QStringLiteral("IntRuns"), QStringLiteral("K"));
  for (const bool caseSensitive : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.table) + (caseSensitive ? " case-sensitive" : " case-insensitive"));
      const QString table = QString::fromLatin1(c.table);
      gblnDataCaseSensitive = caseSensitive;
      StandinServer::find("S2")->resetCounters();
      DataCompareArgs a = Args(table, 1, {"K"});
      a.pblnSilent = true;
      DataCompare(a);
      EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Identical) << a.pstrResult.toStdString();
      EXPECT_EQ(a.plngDiffRecsCount, 0);
      const QString read = ReadOf(StandinServer::find("S2")->statementLog(), table);
      EXPECT_TRUE(read.endsWith(QLatin1String(caseSensitive ? c.order : c.orderCaseOff))) << read.toStdString();
      const QString report = CompareAll({table});
      EXPECT_FALSE(report.contains(" different record(s)")) << report.toStdString();
      EXPECT_FALSE(report.contains("could not be compared")) << report.toStdString();
      EXPECT_FALSE(report.contains("Record by Record")) << report.toStdString();
    }
}

// A server of another make that knows only some collations, as a
// PostgreSQL-based TDS server: the orders above pass it; a pair that no
// column's collation folds as it compares (kana on one side, width on the
// other) names Latin1_General's with the pair's flags, which it refuses, and
// that table fails with the collation named while the others are compared.
TEST_F(CollationPairOrderTest, AServerWithoutACollationTheOrderNamesFailsThatTablePlainly) {
  StandinServer::find("S1")->runScript("A", TableScript("KanaWidth", {"nvarchar", "Japanese_CI_AS_KS", {"a", "b"}}));
  StandinServer::find("S2")->runScript("B",
                                       TableScript("KanaWidth", {"nvarchar", "Latin1_General_CI_AS_WS", {"a", "b"}}));
  const QString known =
      "Latin1_General_BIN2|Latin1_General_CS_AS|Latin1_General_CI_AS|Latin1_General_CI_AI|French_CI_AS|French_CI_AI|"
      "SQL_Latin1_General_CP1_CS_AS|SQL_Latin1_General_CP1_CI_AS|SQL_Latin1_General_CP1_CI_AI|database_default";
  for (const char* server : {"S1", "S2"})
    StandinServer::find(server)->injectFailure(
        "COLLATE\\s+(?!(" + known + ")\\b)",
        StandinError(33557097, "42704",
                     "collation \"latin1_general_cs_as_ks_ws\" for encoding \"UTF8\" does not exist"),
        -1);
  gblnDataCaseSensitive = true;
  DataCompareArgs a = Args(QStringLiteral("KanaWidth"), 0);
  a.pblnSilent = true;
  DataCompare(a);
  EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Failed);
  EXPECT_TRUE(a.pstrResult.contains("Reading the source table failed: the server does not know the collation the "
                                    "comparison sorts the rows under to pair them (Latin1_General_CS_AS_KS_WS): "
                                    "collation \"latin1_general_cs_as_ks_ws\""))
      << a.pstrResult.toStdString();
  QStringList tables = {"KanaWidth", "Runs"};
  for (const PairCase& c : kPairs)
    if (c.caseSensitive) tables << QString::fromLatin1(c.table);
  const QString report = CompareAll(tables);
  EXPECT_TRUE(report.contains("List of tables whose data could not be compared:\r\n\tKanaWidth - Reading the source "
                              "table failed: the server does not know the collation"))
      << report.toStdString();
  EXPECT_FALSE(report.contains("\tRuns - ")) << report.toStdString();
  EXPECT_FALSE(report.contains(" different record(s)")) << report.toStdString();
}

// Random rows under random collation pairs, both column types: the target
// holds the same rows, each spelt as the pair still takes it as equal (letter
// case without the case option, accents both collations ignore, widths
// neither counts), in another order. Identical by every method.
TEST_F(CollationPairOrderTest, IdenticalRowsUnderAnyCollationPairAreIdenticalByEveryMethod) {
  // Keys of letters only: under another locale (French_) their order is the
  // locale's, which the stand-in refuses; the fixed pairs above cover French_.
  const char* collations[] = {"Latin1_General_CI_AS",         "Latin1_General_CS_AS",
                              "Latin1_General_CI_AI",         "Latin1_General_100_CI_AI",
                              "Latin1_General_100_CS_AS",     "Latin1_General_CI_AS_WS",
                              "Latin1_General_BIN2",          "Latin1_General_BIN",
                              "SQL_Latin1_General_CP1_CI_AS", "SQL_Latin1_General_CP1_CI_AI",
                              "SQL_Latin1_General_CP1_CS_AS"};
  // Letters with their accented and full-width spellings.
  const char16_t base[] = {u'a', u'e', u'o', u'c'};
  const char16_t accented[] = {u'\u00e1', u'\u00e9', u'\u00f6', u'\u00e7'};
  QRandomGenerator random(54);
  struct Table {
    QString name;
    bool caseSensitive;
  };
  QList<Table> tables;
  QString script1, script2;
  for (int t = 0; t < 24; ++t) {
    const QString c1 = QString::fromLatin1(collations[random.bounded(int(std::size(collations)))]);
    const QString c2 = QString::fromLatin1(collations[random.bounded(int(std::size(collations)))]);
    const bool u1 = random.bounded(2), u2 = random.bounded(2), cs = random.bounded(2);
    const CollationRules r1 = ParseCollationName(c1), r2 = ParseCollationName(c2);
    // What SQL Server's rules let the target spell otherwise and still compare equal.
    const bool foldCase = !cs && !r2.blnCaseSensitive;  // also the key's rule, under the target's collation
    const bool foldAccents = !r1.blnAccentSensitive && !r2.blnAccentSensitive;
    const bool foldWidth = u1 && u2 && !r1.blnWidthSensitive && !r2.blnWidthSensitive;
    // varchar under a SQL collation orders accented letters by the SQL sort
    // order's own table, which the stand-in refuses: there each key starts
    // with a letter of its own, so that ASCII decides the order.
    const auto sortOrder = [](bool unicode, const QString& c) { return !unicode && c.startsWith(QLatin1String("SQL_")); };
    const bool asciiFirst = sortOrder(u1, c1) || sortOrder(u2, c2);
    QStringList rows1, rows2;
    for (int n = 0; n < 9; ++n) {
      QString k1 = asciiFirst ? QString(QChar(u"bdfghjklm"[n])) : QString(), k2 = k1;
      for (int i = 0, len = 1 + random.bounded(3); i < len; ++i) {
        const int l = random.bounded(4);
        const bool accent = random.bounded(3) == 0;
        QChar c(accent ? accented[l] : base[l]);
        if (random.bounded(2)) c = c.toUpper();
        k1 += c;
        QChar d = c;
        if (foldCase && random.bounded(2)) d = d.isUpper() ? d.toLower() : d.toUpper();
        if (foldAccents && random.bounded(2)) {
          const bool upper = d.isUpper();
          const int at = QStringView(accent ? accented : base, 4).indexOf(d.toLower());
          d = QChar(accent ? base[at] : accented[at]);
          if (upper) d = d.toUpper();
        }
        if (foldWidth && !accent && random.bounded(2)) d = QChar(char16_t(d.unicode() + 0xFEE0));
        k2 += d;
      }
      const QString v = QString::number(random.bounded(2));
      rows1 << k1 + u'|' + v;
      rows2 << k2 + u'|' + v;
    }
    for (int i = rows2.size() - 1; i > 0; --i) rows2.swapItemsAt(i, random.bounded(i + 1));
    const QString name = QStringLiteral("R%1").arg(t);
    const QByteArray type1 = u1 ? "nvarchar" : "varchar", type2 = u2 ? "nvarchar" : "varchar";
    const QByteArray coll1 = c1.toLatin1(), coll2 = c2.toLatin1();
    script1 += TableScript(name, {type1.constData(), coll1.constData(), rows1});
    script2 += TableScript(name, {type2.constData(), coll2.constData(), rows2});
    tables << Table{name, cs};
  }
  StandinServer::find("S1")->runScript("A", script1);
  StandinServer::find("S2")->runScript("B", script2);
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name.toStdString());
    gblnDataCaseSensitive = t.caseSensitive;
    for (const qint32 method : {0, 1}) {
      DataCompareArgs a = Args(t.name, method, method == 1 ? QStringList{"K"} : QStringList{});
      a.pblnSilent = true;
      DataCompare(a);
      EXPECT_EQ(a.plngDiffRecsCount, 0) << "method " << method << ": " << a.pstrResult.toStdString();
      EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Identical);
    }
  }
  for (const bool caseSensitive : {true, false}) {
    gblnDataCaseSensitive = caseSensitive;
    QStringList these;
    for (const Table& t : tables)
      if (t.caseSensitive == caseSensitive) these << t.name;
    const QString report = CompareAll(these);
    EXPECT_FALSE(report.contains(" different record(s)")) << report.toStdString();
    EXPECT_FALSE(report.contains("could not be compared")) << report.toStdString();
  }
}

}  // namespace
