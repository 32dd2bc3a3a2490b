// Which rows pair, and which rows the update then touches, when the two
// sides' keys, orders or collations are not alike: key columns of other names
// (chosen, or the tables' own primary keys), a key stored for one side only, a
// primary key on one side only, Record by Record of a table whose key is not
// its first column or whose text sorts by another collation on each side, and
// binary and text keys SQL Server takes as one. On two simulated servers: the
// comparison, the update, a new comparison, and the target's rows read back.
#include <gtest/gtest.h>

#include "DataCompareFixture.h"

#include "automation/modCompResults.h"
#include "automation/modResultCollector.h"
#include "compare/CompareAllProgress.h"
#include "datacompare/ComparisonKeys.h"
#include "datacompare/DataChangeSet.h"
#include "datacompare/TableCompSettings.h"
#include "datacompare/modCompareAll_Data.h"
#include "datacompare/modDataUpdate.h"

namespace {

// T4: the target's key is code, the source's id. T5: the same columns, keyed
// by code in the target only. T7: the target has no column id.
const char* kSource = R"(CREATE TABLE dbo.T4 (id int NOT NULL PRIMARY KEY, code int NOT NULL, v nvarchar(10) NULL)
GO
INSERT INTO dbo.T4 VALUES (1, 1, 'a')
INSERT INTO dbo.T4 VALUES (2, 2, 'b')
INSERT INTO dbo.T4 VALUES (3, 3, 'c')
GO
CREATE TABLE dbo.T5 (id int NOT NULL PRIMARY KEY, code int NOT NULL, v nvarchar(10) NULL)
GO
INSERT INTO dbo.T5 VALUES (1, 10, 'a')
INSERT INTO dbo.T5 VALUES (2, 20, 'b')
INSERT INTO dbo.T5 VALUES (3, 30, 'c')
GO
CREATE TABLE dbo.T7 (id int NOT NULL PRIMARY KEY, v nvarchar(10) NULL)
GO
INSERT INTO dbo.T7 VALUES (1, 'a')
GO
CREATE TABLE dbo.Late (Name nvarchar(10) NULL, Id int NOT NULL PRIMARY KEY)
GO
INSERT INTO dbo.Late VALUES ('b', 1)
INSERT INTO dbo.Late VALUES ('a', 2)
INSERT INTO dbo.Late VALUES ('c', 3)
GO
CREATE TABLE dbo.Words (W nvarchar(10) COLLATE Latin1_General_CS_AS NULL, N int NULL)
GO
INSERT INTO dbo.Words VALUES ('a', 1)
INSERT INTO dbo.Words VALUES ('B', 2)
INSERT INTO dbo.Words VALUES ('A', 1)
INSERT INTO dbo.Words VALUES ('b', 2)
GO
CREATE TABLE dbo.Bin (K varbinary(10) NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.Bin VALUES (0x01, 1)
INSERT INTO dbo.Bin VALUES (0x0002, 2)
GO
CREATE TABLE dbo.Nfc (K nvarchar(10) NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.Nfc VALUES (N'caf)" "\xc3\xa9" R"(', 1)
GO
CREATE TABLE dbo.NfcBin (K nvarchar(10) COLLATE Latin1_General_BIN2 NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.NfcBin VALUES (N'caf)" "\xc3\xa9" R"(', 1)
GO
)";

const char* kTarget = R"(CREATE TABLE dbo.T4 (id int NOT NULL, code int NOT NULL PRIMARY KEY, v nvarchar(10) NULL)
GO
INSERT INTO dbo.T4 VALUES (5, 1, 'a')
INSERT INTO dbo.T4 VALUES (2, 2, 'x')
INSERT INTO dbo.T4 VALUES (1, 30, 'z')
GO
CREATE TABLE dbo.T5 (id int NOT NULL, code int NOT NULL PRIMARY KEY, v nvarchar(10) NULL)
GO
INSERT INTO dbo.T5 VALUES (1, 10, 'a')
INSERT INTO dbo.T5 VALUES (2, 20, 'x')
INSERT INTO dbo.T5 VALUES (4, 40, 'd')
GO
CREATE TABLE dbo.T7 (num int NOT NULL PRIMARY KEY, v nvarchar(10) NULL)
GO
INSERT INTO dbo.T7 VALUES (1, 'a')
GO
CREATE TABLE dbo.Late (Name nvarchar(10) NULL, Id int NOT NULL PRIMARY KEY)
GO
INSERT INTO dbo.Late VALUES ('b', 1)
INSERT INTO dbo.Late VALUES ('z', 2)
INSERT INTO dbo.Late VALUES ('c', 3)
GO
CREATE TABLE dbo.Words (W nvarchar(10) COLLATE Latin1_General_BIN2 NULL, N int NULL)
GO
INSERT INTO dbo.Words VALUES ('b', 2)
INSERT INTO dbo.Words VALUES ('A', 1)
INSERT INTO dbo.Words VALUES ('a', 1)
INSERT INTO dbo.Words VALUES ('B', 2)
GO
CREATE TABLE dbo.Bin (K varbinary(10) NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.Bin VALUES (0x0100, 1)
INSERT INTO dbo.Bin VALUES (0x0002, 2)
GO
CREATE TABLE dbo.Nfc (K nvarchar(10) NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.Nfc VALUES (N'cafe)" "\xcc\x81" R"(', 1)
GO
CREATE TABLE dbo.NfcBin (K nvarchar(10) COLLATE Latin1_General_BIN2 NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.NfcBin VALUES (N'cafe)" "\xcc\x81" R"(', 1)
GO
)";

class NoUpdateProgress : public DataUpdateProgress {
 public:
  void DisplayProgress(const QString&, qint64, qint64) override {}
  bool DisplayElapsedTime() override { return true; }
};

class KeyPairingTest : public DataCompareFixture {
 protected:
  void SetUp() override {
    DataCompareWindows w;
    w.showDifferences = [this](const CompareDataShowUpArgs& a) {
      shown = a;
      header = CompareDataGrid().Header();
      changes = CompareDataChanges();
    };
    StartOnServers(kSource, kTarget, w);
    gstrIniTablesComps = TestHome() + QStringLiteral("/qvx_tables_comps.ini");
  }

  // The side's stored key for the table, as the options dialog writes it.
  static void StoreKey(bool source, const QString& table, const QString& key) {
    TableCompSettings s;
    s.strCompKey = key;
    s.strSecondaryCompKey = s.strTertiaryCompKey = QStringLiteral("No Field");
    ASSERT_TRUE(WriteTableCompSettings(source, source ? "A" : "B", TableKeyName("dbo", table), s));
  }

  // Compares the table as a run without the options dialog does: with the
  // stored settings, the differences collected for the update.
  DataCompareOutcome Compare(const QString& table) {
    changes.Clear();
    BeginCompResults("S1", "A", "S2", "B");
    SetComparisonType("data");
    QString result;
    bool force = false, identical = false;
    qint64 n1 = 0, n2 = 0;
    DataCompareOutcome outcome = DataCompareOutcome::Failed;
    // By the tables' ids, as the main window's lists give them.
    qint32 ids[2];
    for (int side : {0, 1})
      ids[side] = StandinServer::find(side == 0 ? "S1" : "S2")
                      ->connect(side == 0 ? "A" : "B")
                      ->execute("SELECT object_id('dbo." + table + "')")
                      .sets.at(0).rows.at(0).at(0).toInt();
    PerformDataComparison("A", "B", table, table, force, false, result, true, identical, n1, n2, different, ids[0],
                          ids[1], &outcome);
    return outcome;
  }

  DataUpdateResult Update() {
    DataUpdateArgs u;
    u.pstrServerName1 = "S1";
    u.pstrServerName2 = "S2";
    u.pstrDbName1 = header.strDbName1;
    u.pstrDbName2 = header.strDbName2;
    u.pstrTableName1 = header.strTableName1;
    u.pstrTableName2 = header.strTableName2;
    u.pblnCopyRecords = u.pblnUpdateRecords = u.pblnDeleteRecords = true;
    NoUpdateProgress progress;
    return UpdateData(changes, u, progress);
  }

  static QStringList Rows(int side, const QString& sql) {
    const StandinResult r = StandinServer::find(side == 0 ? "S1" : "S2")->connect(side == 0 ? "A" : "B")->execute(sql);
    QStringList out;
    for (const QVariantList& row : r.sets.value(0).rows) {
      QStringList cells;
      for (const QVariant& v : row)
        cells << (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : v.toString());
      out << cells.join(u'|');
    }
    return out;
  }

  // Updates the target from the last comparison, expects every change to run,
  // compares again and finds the tables identical.
  void UpdateAndCompareAgain(const QString& table, qint64 added, qint64 updated, qint64 removed) {
    const DataUpdateResult r = Update();
    EXPECT_EQ(r.enmOutcome, DataUpdateOutcome::Updated);
    EXPECT_EQ(r.lngAdded, added);
    EXPECT_EQ(r.lngUpdated, updated);
    EXPECT_EQ(r.lngRemoved, removed);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).prompt.toStdString();
    EXPECT_EQ(Compare(table), DataCompareOutcome::Identical);
    EXPECT_EQ(different, 0);
  }

  CompareDataShowUpArgs shown;
  DiffGridHeader header;
  DataChangeSet changes;
  qint64 different = 0;
};

// Source key id, target key code, chosen in the options: each statement finds
// the target row by its own code, so the row only in the target goes and the
// matched ones stay.
TEST_F(KeyPairingTest, KeysOfOtherNamesChosenForEachSideUpdateTheRowsTheyName) {
  StoreKey(true, "T4", "id");
  StoreKey(false, "T4", "code");
  ASSERT_EQ(Compare("T4"), DataCompareOutcome::Different);
  EXPECT_EQ(different, 4);  // codes 1 and 2 differ, id 3 only in the source, code 30 only in the target
  EXPECT_EQ(changes.Keys(0), QStringList{"id"});
  EXPECT_EQ(changes.Keys(1), QStringList{"code"});
  UpdateAndCompareAgain("T4", 1, 2, 1);
  EXPECT_EQ(Rows(1, "SELECT id, code, v FROM dbo.T4 ORDER BY code"), (QStringList{"1|1|a", "2|2|b", "3|3|c"}));
  const QStringList log = StandinServer::find("S2")->statementLog();
  EXPECT_EQ(log.filter("DELETE FROM [dbo].[T4] WHERE [code] = ?").size(), 1) << log.join('\n').toStdString();
}

// The tables' own primary keys are id and code: paired by their order, said
// in a note, and the update refused with the reason, changing nothing.
TEST_F(KeyPairingTest, OwnPrimaryKeysOfOtherNamesAreSaidAndKeepTheUpdateOut) {
  ASSERT_EQ(Compare("T4"), DataCompareOutcome::Different);
  const QString note = "The primary keys of the two tables are different columns (source [id], target [code]): rows "
                       "were paired by the key columns in their order.";
  EXPECT_TRUE(shown.arrNotes.contains(note)) << shown.arrNotes.join('\n').toStdString();
  EXPECT_TRUE(BuildResultsJson().contains(note));
  const QStringList before = Rows(1, "SELECT id, code, v FROM dbo.T4 ORDER BY code");
  StandinServer::find("S2")->resetCounters();
  EXPECT_EQ(Update().enmOutcome, DataUpdateOutcome::Failed);
  EXPECT_EQ(StandinServer::find("S2")->connectionsOpened(), 0);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].prompt.startsWith("The target table cannot be updated from this comparison: the primary keys "
                                         "of the two tables are different columns (source [id], target [code])"))
      << boxes[0].prompt.toStdString();
  EXPECT_EQ(Rows(1, "SELECT id, code, v FROM dbo.T4 ORDER BY code"), before);
}

// Only the source's section holds a key (a new target database): the target's
// column of that name pairs, never the target's primary key code.
TEST_F(KeyPairingTest, AKeyStoredForOneSideNamesTheSameColumnOnTheOther) {
  StoreKey(true, "T5", "id");
  ASSERT_EQ(Compare("T5"), DataCompareOutcome::Different);
  EXPECT_EQ(different, 3);  // id 2 differs, 3 only in the source, 4 only in the target
  EXPECT_TRUE(BuildResultsJson().contains("No key columns are stored for the target table: its rows are matched by "
                                          "the columns of the same names, [id]."));
  EXPECT_EQ(changes.Keys(1), QStringList{"id"});
  UpdateAndCompareAgain("T5", 1, 1, 1);
  EXPECT_EQ(Rows(1, "SELECT id, code, v FROM dbo.T5 ORDER BY id"), (QStringList{"1|10|a", "2|20|b", "3|30|c"}));

  // A target without that column has no key: the run says so and compares nothing.
  DataCompareArgs a = Args("T7", 1);
  a.pstrPrimaryCompKey_Source = "id";
  a.pblnSilent = true;
  DataCompare(a);
  EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Failed);
  EXPECT_TRUE(a.pstrResult.contains("No key for the target table: key columns are stored for the source table only "
                                    "([id]), and the target table has no column [id]."))
      << a.pstrResult.toStdString();
}

// Record by Record pairs by position: both sides are read in one order, led by
// the primary key, text under one binary collation whatever each side's own.
TEST_F(KeyPairingTest, RecordByRecordReadsBothSidesInOneOrder) {
  struct Case {
    const char* table;
    bool caseSensitive;
    qint32 different;
    const char* orderBy;  // of the target's SELECT
  };
  const Case cases[] = {
      {"Late", true, 1, "ORDER BY [Id], [Name] COLLATE Latin1_General_BIN"},
      {"Words", true, 0, "ORDER BY [W] COLLATE Latin1_General_BIN, [N]"},
      {"Words", false, 0, "ORDER BY UPPER([W]) COLLATE Latin1_General_BIN, [N]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + (c.caseSensitive ? " case-sensitive" : " case-insensitive"));
    gblnDataCaseSensitive = c.caseSensitive;
    StandinServer::find("S2")->resetCounters();
    DataCompareArgs a = Args(c.table, 0);
    a.pblnSilent = true;
    DataCompare(a);
    EXPECT_EQ(a.plngDiffRecsCount, c.different) << a.pstrResult.toStdString();
    const QStringList log = StandinServer::find("S2")->statementLog();
    EXPECT_EQ(log.filter(QString::fromLatin1(c.orderBy)).size(), 1) << log.join('\n').toStdString();
  }
}

// SQL Server takes 0x01 and 0x0100 as one key, and café in either Unicode
// normalisation as one key under a collation that is not binary: one pair
// whose values differ, which the update makes byte for byte alike.
TEST_F(KeyPairingTest, KeysSqlServerTakesAsOnePairAndTheUpdateMakesThemAlike) {
  struct Case {
    const char* table;
    qint32 matchedDiffering, sourceOnly, targetOnly;
    const char* rows;  // the target's rows after the update, "" when not updated
  };
  const Case cases[] = {
      {"Bin", 1, 0, 0, "0002|2\n01|1"},
      {"Nfc", 1, 0, 0, "caf\xc3\xa9|1"},
      {"NfcBin", 0, 1, 1, ""},  // a binary collation keeps code points apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    ASSERT_EQ(Compare(c.table), DataCompareOutcome::Different);
    EXPECT_EQ(changes.Found().lngUpdate, c.matchedDiffering);
    EXPECT_EQ(changes.Found().lngCopy, c.sourceOnly);
    EXPECT_EQ(changes.Found().lngDelete, c.targetOnly);
    if (!*c.rows) continue;
    UpdateAndCompareAgain(c.table, 0, 1, 0);
    EXPECT_EQ(Rows(1, QStringLiteral("SELECT K, V FROM dbo.%1 ORDER BY V DESC").arg(QLatin1String(c.table))),
              QString::fromUtf8(c.rows).split(u'\n'));
  }
}

// In a comparison of all tables a table with a primary key on one side only
// is compared: by that key where the other side has its columns, else Record
// by Record with a warning; the run goes on.
TEST_F(KeyPairingTest, APrimaryKeyOnOneSideOnlyStillGivesTheTableAResult) {
  for (int side : {0, 1}) {
    auto s = StandinServer::find(side == 0 ? "S1" : "S2")->connect(side == 0 ? "A" : "B");
    s->execute(side == 0 ? "CREATE TABLE dbo.Half (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL)"
                         : "CREATE TABLE dbo.Half (Id int NULL, Name nvarchar(10) NULL)");
    s->execute(side == 0 ? "CREATE TABLE dbo.Other (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL)"
                         : "CREATE TABLE dbo.Other (Num int NULL, Name nvarchar(10) NULL)");
    for (const char* table : {"Half", "Other"}) {
      s->execute(QStringLiteral("INSERT INTO dbo.%1 VALUES (1, 'a')").arg(QLatin1String(table)));
      s->execute(QStringLiteral("INSERT INTO dbo.%1 VALUES (2, 'b')").arg(QLatin1String(table)));
    }
  }
  InitResultCollector(0, QString());
  BeginCompResults("S1", "A", "S2", "B");
  SetComparisonType("data");
  CompareAllRunArgs args;
  args.sourceDb = "A";
  args.targetDb = "B";
  args.selective = true;
  args.selSource = args.selTarget = QStringList{"Half", "Other"};
  args.selCountSource = args.selCountTarget = 2;
  PlainCompareAllProgress dialog;
  ASSERT_TRUE(CompareAll_Data(dialog, args));
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_FALSE(gstrReportText.contains("could not be compared")) << gstrReportText.toStdString();
  const QString json = BuildResultsJson();
  EXPECT_TRUE(json.contains("The target table has no primary key: its rows are matched by the source table's primary "
                            "key columns, [Id]."))
      << json.toStdString();
  EXPECT_TRUE(json.contains("Compared Record by Record: the target table has no primary key and no column [Id] of the "
                            "source table's primary key."))
      << json.toStdString();
  QStringList codes;
  for (const ResultIssue& w : ResultWarnings()) codes << w.Code;
  EXPECT_EQ(codes.count("COMPARED_RECORD_BY_RECORD"), 1) << codes.join(' ').toStdString();
  EXPECT_TRUE(json.contains("\"tables_compared\": 2")) << json.toStdString();
}

// How the keys are decided, before any row is read.
TEST(ComparisonKeysDecision, KeysPairByNameAndAGuessIsSaid) {
  const QStringList none;
  const QStringList cols1{"id", "code", "v"}, cols2{"ID", "code", "v"};
  struct Case {
    const char* name;
    QStringList stored1, stored2, own1, own2, columns2;
    bool recordByRecordWithoutKey;
    QStringList keys1, keys2;
    const char* outcome;  // the error, the warning, a note, or ""
    bool refused;
  };
  const Case cases[] = {
      {"chosen for both sides", {"id"}, {"code"}, {"id"}, {"x"}, cols2, false, {"id"}, {"code"}, "", false},
      {"stored for the source only", {"id"}, none, {"id"}, {"code"}, cols2, false, {"id"}, {"ID"},
       "No key columns are stored for the target table: its rows are matched by the columns of the same names, [ID].",
       false},
      {"stored for the source only, the target lacks it", {"id"}, none, none, none, {"code", "v"}, true, none, none,
       "No key for the target table: key columns are stored for the source table only ([id]), and the target table "
       "has no column [id].",
       false},
      {"stored for the target only", none, {"code"}, {"id"}, none, cols2, false, {"code"}, {"code"},
       "No key columns are stored for the source table: its rows are matched by the columns of the same names, "
       "[code].",
       false},
      {"own keys of the same columns in another order", none, none, {"id", "code"}, {"code", "ID"}, cols2, false,
       {"id", "code"}, {"ID", "code"}, "", false},
      {"own keys of other names", none, none, {"id"}, {"code"}, cols2, false, {"id"}, {"code"},
       "The primary keys of the two tables are different columns (source [id], target [code]): rows were paired by "
       "the key columns in their order.",
       true},
      {"own keys of other lengths", none, none, {"id"}, {"code", "v"}, cols2, false, none, none,
       "The primary keys of the two tables are different columns (source [id], target [code], [v]); choose the key "
       "columns of both tables in the data comparison options.",
       false},
      {"own keys of other lengths, all tables", none, none, {"id"}, {"code", "v"}, cols2, true, none, none,
       "Compared Record by Record: the primary keys of the two tables are different columns (source [id], target "
       "[code], [v]).",
       false},
      {"a primary key on the target only", none, none, none, {"code"}, cols2, true, {"code"}, {"code"},
       "The source table has no primary key: its rows are matched by the target table's primary key columns, "
       "[code].",
       false},
      {"a primary key on the source only, the target lacks it", none, none, {"id"}, none, {"code", "v"}, false, none,
       none,
       "No key for the target table: it has no primary key, no key columns are stored for it, and it has no column "
       "[id] of the source table's primary key.",
       false},
      {"no key anywhere, all tables", none, none, none, none, cols2, true, none, none,
       "Compared Record by Record: the table has no primary key and no key columns are stored for it.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComparisonKeys k =
        ResolveComparisonKeys(c.stored1, c.stored2, c.own1, c.own2, cols1, c.columns2, c.recordByRecordWithoutKey);
    EXPECT_EQ(k.arrKeys1, c.keys1);
    EXPECT_EQ(k.arrKeys2, c.keys2);
    const QString said = !k.strError.isEmpty() ? k.strError : !k.strWarning.isEmpty() ? k.strWarning : k.arrNotes.join(u'\n');
    EXPECT_EQ(said, QString::fromUtf8(c.outcome));
    EXPECT_EQ(k.blnRecordByRecord, !k.strWarning.isEmpty());
    EXPECT_EQ(!k.strUpdateRefusal.isEmpty(), c.refused);
  }
}

TEST(ComparisonKeysDecision, SourceTextKeysSortUnderTheTargetsCheckedCollation) {
  auto column = [](const char* name, const char* type, const char* collation) {
    TableLineRecord c;
    c.strName = QString::fromLatin1(name);
    c.DataType = QString::fromLatin1(type);
    c.Collation = QString::fromLatin1(collation);
    return c;
  };
  const QList<TableLineRecord> cols1 = {column("Code", "nvarchar", "Latin1_General_CI_AS"),
                                        column("Same", "varchar", "Latin1_General_BIN2"),
                                        column("Id", "int", ""), column("Tag", "mytype", "Latin1_General_CI_AS")};
  struct Case {
    const char* name;
    QStringList keys1, targetCollations, expected;
    qint32 sourceMajor = 0;  // the source server's version, 0 not known
  };
  const Case cases[] = {
      {"text under another collation", {"code"}, {"Latin1_General_BIN2"}, {"Latin1_General_BIN2"}},
      {"text under the same collation", {"Same"}, {"latin1_general_bin2"}, {""}},
      {"not text", {"Id"}, {"Latin1_General_BIN2"}, {""}},
      {"a type that is not known as text", {"Tag"}, {"Latin1_General_BIN2"}, {""}},
      {"the target's collation unknown", {"Code"}, {""}, {""}},
      {"a name that is no plain identifier", {"Code"}, {"Latin1_General_BIN2 DESC; DROP TABLE x"}, {""}},
      {"a bracket in the name", {"Code"}, {"[Latin1_General_BIN2]"}, {""}},
      {"per key column, in order", {"Id", "Code"}, {"", "SQL_Latin1_General_CP1_CS_AS"},
       {"", "SQL_Latin1_General_CP1_CS_AS"}},
      {"a key column the source lacks", {"Missing"}, {"Latin1_General_BIN2"}, {""}},
      {"_BIN2 on a 2000 source", {"Code"}, {"Latin1_General_BIN2"}, {""}, 8},
      {"_BIN2 on a 2005 source", {"Code"}, {"Latin1_General_BIN2"}, {"Latin1_General_BIN2"}, 9},
      {"_100_ on a 2005 source", {"Code"}, {"Latin1_General_100_BIN2"}, {""}, 9},
      {"_SC on a 2008 R2 source", {"Code"}, {"Latin1_General_100_CS_AS_SC"}, {""}, 10},
      {"_SC on a 2012 source", {"Code"}, {"Latin1_General_100_CS_AS_SC"}, {"Latin1_General_100_CS_AS_SC"}, 11},
      {"_140_ on a 2016 source", {"Code"}, {"Japanese_XJIS_140_BIN2"}, {""}, 13},
      {"_UTF8 on a 2017 source", {"Code"}, {"Latin1_General_100_BIN2_UTF8"}, {""}, 14},
      {"_UTF8 on a 2019 source", {"Code"}, {"Latin1_General_100_BIN2_UTF8"}, {"Latin1_General_100_BIN2_UTF8"}, 15},
      {"a SQL collation on a 2000 source", {"Code"}, {"SQL_Scandinavian_CP850_CS_AS"},
       {"SQL_Scandinavian_CP850_CS_AS"}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SourceKeyCollations(cols1, c.keys1, c.targetCollations, c.sourceMajor), c.expected);
  }
}

}  // namespace
