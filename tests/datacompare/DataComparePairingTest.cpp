// How the data comparison pairs what it compares, on two simulated servers:
// columns by name when the target lacks one, a table's own primary key column
// by column by name and every column of it, repeated keys named; then the
// results document's counts and notes.
#include <gtest/gtest.h>

#include "DataCompareFixture.h"

#include "automation/modCompResults.h"
#include "automation/modResultCollector.h"
#include "datacompare/DataChangeSet.h"
#include "datacompare/RecordCompare.h"

namespace {

const char* kSource = R"(CREATE TABLE dbo.Cols (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL, Qty int NULL, Note nvarchar(10) NULL)
GO
INSERT INTO dbo.Cols VALUES (1, 'a', 5, 'x')
INSERT INTO dbo.Cols VALUES (2, 'b', 6, 'y')
INSERT INTO dbo.Cols VALUES (3, 'c', 7, 'z')
GO
CREATE TABLE dbo.Pairs (A int NOT NULL, B int NOT NULL, V nvarchar(10) NULL, CONSTRAINT PK_Pairs PRIMARY KEY (A, B))
GO
INSERT INTO dbo.Pairs VALUES (1, 2, 'p')
INSERT INTO dbo.Pairs VALUES (2, 1, 'q')
INSERT INTO dbo.Pairs VALUES (3, 4, 'r')
GO
CREATE TABLE dbo.Wide (K1 int NOT NULL, K2 int NOT NULL, K3 int NOT NULL, K4 int NOT NULL, V nvarchar(10) NULL, CONSTRAINT PK_Wide PRIMARY KEY (K1, K2, K3, K4))
GO
INSERT INTO dbo.Wide VALUES (1, 1, 1, 1, 'a')
INSERT INTO dbo.Wide VALUES (1, 1, 1, 2, 'b')
INSERT INTO dbo.Wide VALUES (1, 1, 1, 3, 'c')
GO
CREATE TABLE dbo.Dups (K int NOT NULL, V int NULL)
GO
INSERT INTO dbo.Dups VALUES (1, 1)
INSERT INTO dbo.Dups VALUES (1, 2)
INSERT INTO dbo.Dups VALUES (2, 3)
INSERT INTO dbo.Dups VALUES (5, 6)
INSERT INTO dbo.Dups VALUES (5, 6)
GO
CREATE TABLE dbo.Cased (K varchar(10) COLLATE Latin1_General_CS_AS NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.Cased VALUES ('A', 1)
INSERT INTO dbo.Cased VALUES ('a', 2)
INSERT INTO dbo.Cased VALUES ('b', 3)
GO
CREATE TABLE dbo.CasedCi (K varchar(10) COLLATE Latin1_General_CS_AS NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.CasedCi VALUES ('A', 3)
INSERT INTO dbo.CasedCi VALUES ('a', 4)
GO
CREATE TABLE dbo.Kept (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL)
GO
INSERT INTO dbo.Kept VALUES (1, 'a')
INSERT INTO dbo.Kept VALUES (2, 'b')
GO
CREATE TABLE dbo.Bare (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL)
GO
)";

// Cols lacks Note and holds its columns in another order; Pairs declares its
// key (B, A); Wide holds its rows in another order; CasedCi's key takes the
// database's case-insensitive collation, Cased's is case-sensitive as in the source.
const char* kTarget = R"(CREATE TABLE dbo.Cols (Id int NOT NULL PRIMARY KEY, Qty int NULL, Name nvarchar(10) NULL, Extra int NULL)
GO
INSERT INTO dbo.Cols VALUES (1, 5, 'a', 0)
INSERT INTO dbo.Cols VALUES (2, 60, 'b', 0)
INSERT INTO dbo.Cols VALUES (3, 7, 'c', 0)
GO
CREATE TABLE dbo.Pairs (A int NOT NULL, B int NOT NULL, V nvarchar(10) NULL, CONSTRAINT PK_Pairs PRIMARY KEY (B, A))
GO
INSERT INTO dbo.Pairs VALUES (1, 2, 'p')
INSERT INTO dbo.Pairs VALUES (2, 1, 'q')
INSERT INTO dbo.Pairs VALUES (3, 4, 'r')
GO
CREATE TABLE dbo.Wide (K1 int NOT NULL, K2 int NOT NULL, K3 int NOT NULL, K4 int NOT NULL, V nvarchar(10) NULL, CONSTRAINT PK_Wide PRIMARY KEY (K1, K2, K3, K4))
GO
INSERT INTO dbo.Wide VALUES (1, 1, 1, 3, 'c')
INSERT INTO dbo.Wide VALUES (1, 1, 1, 2, 'b')
INSERT INTO dbo.Wide VALUES (1, 1, 1, 1, 'a')
GO
CREATE TABLE dbo.Dups (K int NOT NULL, V int NULL)
GO
INSERT INTO dbo.Dups VALUES (1, 1)
INSERT INTO dbo.Dups VALUES (2, 3)
INSERT INTO dbo.Dups VALUES (2, 3)
INSERT INTO dbo.Dups VALUES (2, 3)
GO
CREATE TABLE dbo.Cased (K varchar(10) COLLATE Latin1_General_CS_AS NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.Cased VALUES ('a', 20)
INSERT INTO dbo.Cased VALUES ('A', 1)
INSERT INTO dbo.Cased VALUES ('B', 3)
GO
CREATE TABLE dbo.CasedCi (K varchar(10) NOT NULL, V int NULL)
GO
INSERT INTO dbo.CasedCi VALUES ('A', 1)
INSERT INTO dbo.CasedCi VALUES ('a', 1)
GO
CREATE TABLE dbo.Kept (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL, Added int NULL)
GO
INSERT INTO dbo.Kept VALUES (1, 'a', 10)
INSERT INTO dbo.Kept VALUES (2, 'b', 20)
GO
CREATE TABLE dbo.Bare (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL, Added int NULL)
GO
)";

class DataComparePairingTest : public DataCompareFixture {
 protected:
  void SetUp() override {
    DataCompareWindows w;
    w.showDifferences = [this](const CompareDataShowUpArgs& a) {
      shown << a;
      grid = CompareDataGrid();
      changes = CompareDataChanges();
    };
    StartOnServers(kSource, kTarget, w);
  }
  QList<CompareDataShowUpArgs> shown;
  DiffGridModel grid;  // as the differences window got them
  DataChangeSet changes;
};

TEST_F(DataComparePairingTest, ColumnsAndKeysPairByNameAndEveryKeyColumnCounts) {
  struct Case {
    const char* table;
    qint32 method;
    QStringList keys;  // stored keys; none: the table's own primary key
    qint32 different;
    QStringList keysUsed1, keysUsed2;
    QStringList notes;
  };
  const Case cases[] = {
      // Only Qty of row 2 differs; Note is not compared and the target's Extra neither.
      {"Cols", 1, {"Id"}, 1, {"Id"}, {"Id"},
       {"Not compared, only in the source table: [Note].", "Not compared, only in the target table: [Extra]."}},
      {"Cols", 1, {}, 1, {"Id"}, {"Id"},
       {"Not compared, only in the source table: [Note].", "Not compared, only in the target table: [Extra]."}},
      {"Pairs", 1, {}, 0, {"A", "B"}, {"A", "B"}, {}},
      {"Wide", 1, {}, 0, {"K1", "K2", "K3", "K4"}, {"K1", "K2", "K3", "K4"}, {}},
      // Source key 1 twice (its second row finds no partner), 5 twice; target key 2 three times.
      {"Dups", 1, {"K"}, 5, {"K"}, {"K"},
       {"Duplicate keys: 2 source rows repeat the key of an earlier row; rows of one key are paired in reading "
        "order.",
        "Duplicate keys: 2 target rows repeat the key of an earlier row; rows of one key are paired in reading "
        "order."}},
      // Under the target key's case-sensitive collation 'A', 'a', 'b' and 'B' are four keys:
      // 'a' differs in V, 'b' and 'B' have no partner.
      {"Cased", 1, {}, 3, {"K"}, {"K"}, {}},
      {"Cased", 1, {"K"}, 3, {"K"}, {"K"}, {}},
      // Under a case-insensitive one 'A' and 'a' are one key, on both sides; its rows pair
      // in reading order, and whichever way they pair, both pairs differ.
      {"CasedCi", 1, {"K"}, 2, {"K"}, {"K"},
       {"Duplicate keys: 1 source row repeats the key of an earlier row; rows of one key are paired in reading "
        "order.",
        "Duplicate keys: 1 target row repeats the key of an earlier row; rows of one key are paired in reading "
        "order."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + (c.keys.isEmpty() ? " own key" : " stored key"));
    shown.clear();
    BeginCompResults("S1", "A", "S2", "B");
    SetComparisonType("data");
    DataCompareArgs a = Args(c.table, c.method, c.keys);
    DataCompare(a);
    EXPECT_EQ(a.plngDiffRecsCount, c.different);
    EXPECT_EQ(a.enmOutcome, c.different ? DataCompareOutcome::Different : DataCompareOutcome::Identical);
    const QString json = BuildResultsJson();
    for (const QString& n : c.notes) EXPECT_TRUE(json.contains(n)) << json.toStdString();
    EXPECT_EQ(json.contains("\"notes\""), !c.notes.isEmpty()) << json.toStdString();
    if (!c.different) continue;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].arrKeysUsed1, c.keysUsed1);
    EXPECT_EQ(shown[0].arrKeysUsed2, c.keysUsed2);
    for (const QString& n : c.notes) EXPECT_TRUE(shown[0].arrNotes.contains(n));
    EXPECT_EQ(changes.Keys(0), c.keysUsed1);
    EXPECT_EQ(changes.Keys(1), c.keysUsed2);
  }
}

// Was: "Data in both tables is identical", "identical": true and exit 0 beside a
// note, for a target with a column the source lacks. The column is part of the
// result: the table is not identical, the window and the JSON name it, and a
// warning of its own code tells a script.
TEST_F(DataComparePairingTest, AColumnOnOneSideIsNeverPlainlyIdentical) {
  struct Case {
    const char* table;
    DataCompareOutcome outcome;  // of the compared columns
    const char* columns;         // the table's members in the results
    const char* warning;
    qint32 method = 1;
  };
  const Case cases[] = {
      {"Kept", DataCompareOutcome::Identical, "\"columns_only_in_source\": [], \"columns_only_in_target\": [\"Added\"]",
       "Columns of table Kept not compared: [Added] (only in the target table)."},
      {"Cols", DataCompareOutcome::Different,
       "\"columns_only_in_source\": [\"Note\"], \"columns_only_in_target\": [\"Extra\"]",
       "Columns of table Cols not compared: [Note] (only in the source table); [Extra] (only in the target table)."},
      // Was: two empty tables were identical before their columns were paired.
      {"Bare", DataCompareOutcome::Identical, "\"columns_only_in_source\": [], \"columns_only_in_target\": [\"Added\"]",
       "Columns of table Bare not compared: [Added] (only in the target table)."},
      {"Bare", DataCompareOutcome::Identical, "\"columns_only_in_source\": [], \"columns_only_in_target\": [\"Added\"]",
       "Columns of table Bare not compared: [Added] (only in the target table).", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + (c.method ? " by key" : " Record by Record"));
    shown.clear();
    InitResultCollector(0, QString());
    BeginCompResults("S1", "A", "S2", "B");
    SetComparisonType("data");
    DataCompareArgs a = Args(c.table, c.method, c.method ? QStringList{"Id"} : QStringList{});
    DataCompare(a);
    EXPECT_EQ(a.enmOutcome, c.outcome);
    EXPECT_FALSE(a.pblnDataIdentical);
    EXPECT_FALSE(a.findings.AllColumnsCompared());
    const QString json = BuildResultsJson();
    EXPECT_TRUE(json.contains("\"identical\": false")) << json.toStdString();
    EXPECT_TRUE(json.contains(QString::fromLatin1(c.columns))) << json.toStdString();
    EXPECT_TRUE(json.contains("\"tables_with_columns_not_compared\": 1, \"is_identical\": false"))
        << json.toStdString();
    ASSERT_EQ(ResultWarnings().size(), 1);
    EXPECT_EQ(ResultWarnings()[0].Code, "COLUMNS_NOT_COMPARED");
    EXPECT_EQ(ResultWarnings()[0].Message.toStdString(), c.warning);
    EXPECT_EQ(ResultWarnings()[0].Target, c.table);
    // The differences window gets the notes and whether every column was compared, rows or no rows.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].blnAllColumnsCompared);
    const QString notes = shown[0].arrNotes.join(u' ');
    EXPECT_TRUE(notes.contains("Not compared, only in the target table: [")) << notes.toStdString();
  }
}

// The grid's target part of a pair stands under the source's columns by name.
TEST_F(DataComparePairingTest, TheTargetPartOfAPairShowsItsValuesUnderTheirOwnColumns) {
  DataCompareArgs a = Args("Cols", 1, {"Id"});
  DataCompare(a);
  const DiffGridModel& g = grid;
  ASSERT_EQ(g.Rows(), 3);
  EXPECT_EQ(g.Header().arrColumns, (QStringList{"Id", "Name", "Qty", "Note"}));
  EXPECT_EQ(g.Row(2).texts, (QStringList{"2", "b", "60", ""}));
  EXPECT_EQ(g.Row(1).redCells.testBit(2), true);
  EXPECT_EQ(g.Row(1).redCells.testBit(3), false);
  ASSERT_EQ(changes.Count(), 1);
  EXPECT_EQ(changes.At(0).redCells.count(true), 1);
  // The target's columns and collations come from the catalog in one statement.
  const QStringList log = StandinServer::find("S2")->statementLog();
  EXPECT_EQ(log.filter("FROM sys.columns").size(), 1) << log.join('\n').toStdString();
  EXPECT_TRUE(log.filter("WHERE 1 = 0").isEmpty()) << log.join('\n').toStdString();
}

// A count that failed is no count: null, with the table's status.
TEST(DataCompareResults, AFailedCountIsNullNeverMinusOne) {
  BeginCompResults("S1", "A", "S2", "B");
  SetComparisonType("data");
  AddDataTable("T", "T", -1, 4, 0, false, false, "failed");
  const QString json = BuildResultsJson();
  EXPECT_TRUE(json.contains("\"rows_source\": null")) << json.toStdString();
  EXPECT_TRUE(json.contains("\"rows_target\": 4")) << json.toStdString();
  EXPECT_FALSE(json.contains("-1")) << json.toStdString();
}

}  // namespace
