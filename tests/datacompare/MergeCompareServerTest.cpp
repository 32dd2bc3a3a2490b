// The comparison by key on two simulated servers: keys whose order the
// program reproduces are compared as both sides' rows come, each side's SELECT
// run once; rows that come in another order are read again and compared in
// memory, with the same figures.
#include <gtest/gtest.h>

#include "DataCompareFixture.h"
#include "datacompare/DataChangeSet.h"
#include "datacompare/DiffGrid.h"

namespace {

// Rows inserted out of key order; uniqueidentifiers whose text order is not
// SQL Server's order; a character past U+FFFF under _BIN2 (against one below
// the surrogates: its order against U+E000-U+FFFF is not settled); and
// (kSourceK, kTargetK) a key case-blind on the source and _BIN2 on the
// target, whose letter cases sort otherwise.
const char* kSource = R"(CREATE TABLE dbo.G (Id uniqueidentifier NOT NULL PRIMARY KEY, V nvarchar(10) NULL)
GO
INSERT INTO dbo.G VALUES ('00000000-0000-0000-0000-000000000002', 'b')
INSERT INTO dbo.G VALUES ('FF000000-0000-0000-0000-000000000001', 'a')
INSERT INTO dbo.G VALUES ('00000000-0000-0001-0000-000000000000', 'c')
INSERT INTO dbo.G VALUES ('00000000-0000-0100-0000-000000000000', 'd')
GO
CREATE TABLE dbo.T2 (Code nvarchar(10) COLLATE Latin1_General_BIN2 NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.T2 VALUES (N'b', 1)
INSERT INTO dbo.T2 VALUES (N'B', 2)
INSERT INTO dbo.T2 VALUES (N'😀', 3)
INSERT INTO dbo.T2 VALUES (N'한', 4)
INSERT INTO dbo.T2 VALUES (N'a', 5)
GO
CREATE TABLE dbo.N (Id int NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.N VALUES (3, 1)
INSERT INTO dbo.N VALUES (1, 3)
INSERT INTO dbo.N VALUES (2, 2)
INSERT INTO dbo.N VALUES (4, 0)
GO
)";
const char* kTarget = R"(CREATE TABLE dbo.G (Id uniqueidentifier NOT NULL PRIMARY KEY, V nvarchar(10) NULL)
GO
INSERT INTO dbo.G VALUES ('00000000-0000-0100-0000-000000000000', 'd')
INSERT INTO dbo.G VALUES ('00000000-0000-0000-0000-000000000002', 'x')
INSERT INTO dbo.G VALUES ('FF000000-0000-0000-0000-000000000001', 'a')
INSERT INTO dbo.G VALUES ('00000000-0000-0000-0100-000000000000', 'e')
GO
CREATE TABLE dbo.T2 (Code nvarchar(10) COLLATE Latin1_General_BIN2 NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.T2 VALUES (N'😀', 3)
INSERT INTO dbo.T2 VALUES (N'a', 5)
INSERT INTO dbo.T2 VALUES (N'B', 7)
INSERT INTO dbo.T2 VALUES (N'한', 4)
INSERT INTO dbo.T2 VALUES (N'A', 6)
GO
CREATE TABLE dbo.N (Id int NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.N VALUES (2, 2)
INSERT INTO dbo.N VALUES (1, 3)
INSERT INTO dbo.N VALUES (5, 9)
INSERT INTO dbo.N VALUES (3, 8)
GO
)";

const char* kSourceK = R"(CREATE TABLE dbo.K (Code nvarchar(10) COLLATE Latin1_General_CI_AS NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.K VALUES (N'b', 1)
INSERT INTO dbo.K VALUES (N'C', 2)
INSERT INTO dbo.K VALUES (N'a', 3)
INSERT INTO dbo.K VALUES (N'D', 4)
GO
)";
// %1: the target key's collation.
const char* kTargetK = R"(CREATE TABLE dbo.K (Code nvarchar(10) COLLATE %1 NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.K VALUES (N'a', 3)
INSERT INTO dbo.K VALUES (N'C', 9)
INSERT INTO dbo.K VALUES (N'b', 1)
INSERT INTO dbo.K VALUES (N'E', 5)
GO
)";

class MergeCompareServerTest : public DataCompareFixture {
 protected:
  void SetUp() override {
    DataCompareWindows w;
    w.showDifferences = [this](const CompareDataShowUpArgs&) {
      changesFound = CompareDataChanges().Found().Total();
      gridRows = CompareDataGrid().Rows();
    };
    w.runProgress = [](const CompareStatusArgs& a, DataDiffGrid* grid, DataCompareConnections* cns) {
      PlainDataCompareProgress progress;
      gblnStopCompare = false;
      return StartCompare(a, progress, grid, cns);
    };
    const QByteArray source = QByteArray(kSource) + kSourceK;
    const QByteArray target =
        QByteArray(kTarget) + QString::fromLatin1(kTargetK).arg(QStringLiteral("Latin1_General_BIN2")).toLatin1();
    StartOnServers(source.constData(), target.constData(), w);
  }
  // How often each side ran a SELECT of the table's rows.
  static int RowReads(const char* server, const QString& table) {
    int n = 0;
    for (const QString& s : StandinServer::find(server)->statementLog())
      if (s.startsWith(QLatin1String("SELECT ")) && s.contains(QStringLiteral("FROM [") + table + u']') &&
          s.contains(QLatin1String("ORDER BY")))
        ++n;
    return n;
  }
  // As the differences window got them.
  qint64 changesFound = 0;
  qint32 gridRows = 0;
};

TEST_F(MergeCompareServerTest, KeyOrderedRowsAreReadOnceAndRowsInAnotherOrderAgainWithTheSameFigures) {
  struct Case {
    const char* name;
    const char* table;
    const char* key;
    const char* sortSource;  // stored sort columns of the source: "" the key
    int reads;               // SELECTs of the rows per side
    qint32 diffs, sourceOnly, targetOnly;
  };
  const Case cases[] = {
      {"uniqueidentifier in SQL Server's order", "G", "Id", "", 1, 3, 1, 1},
      {"_BIN2 text by code points", "T2", "Code", "", 1, 3, 1, 1},
      {"int key", "N", "Id", "", 1, 3, 1, 1},
      {"source sorted by another column: read again", "N", "Id", " ORDER BY [V] ", 2, 3, 1, 1},
      {"_CI_AS source key sorted under the target's _BIN2", "K", "Code", "", 1, 3, 1, 1},
      {"the same key read again in memory", "K", "Code", " ORDER BY [V] ", 2, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitializeRecordsets();
    for (const char* name : {"S1", "S2"}) StandinServer::find(name)->resetCounters();
    DataCompareArgs a = Args(QString::fromLatin1(c.table), 1, {QString::fromLatin1(c.key)});
    if (*c.sortSource) a.pstrSortString_Source = QString::fromLatin1(c.sortSource);
    DataCompare(a);
    EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Different);
    EXPECT_EQ(a.plngDiffRecsCount, c.diffs);
    EXPECT_EQ(glngSourceOnlyRecsCount, c.sourceOnly);
    EXPECT_EQ(glngTargetOnlyRecsCount, c.targetOnly);
    EXPECT_EQ(changesFound, c.diffs);
    EXPECT_EQ(gridRows, 1 + 2 * (c.diffs - c.sourceOnly - c.targetOnly) + c.sourceOnly + c.targetOnly);
    EXPECT_EQ(RowReads("S1", QString::fromLatin1(c.table)), c.reads);
    EXPECT_EQ(RowReads("S2", QString::fromLatin1(c.table)), c.reads);
  }
}

// A source server older than the target's key collation does not know it. The
// run knows the source's version: the source is read in its own order at once.
// It does not: the SELECT sorted under the collation is refused (448) and run
// again in the source's order. Either way the source's case-blind order is not
// the target's, so both tables are read once more and compared in memory,
// with the figures of servers that know the collation.
TEST_F(MergeCompareServerTest, ACollationTheSourceServerDoesNotKnowGivesTheSameFigures) {
  struct Case {
    const char* name;
    const char* sourceVersion;
    const char* targetVersion;
    const char* collation;  // the target key's
    bool versionKnown;      // the source's version, as the run has it
    int refused;            // source SELECTs sorted under the collation
  };
  const Case cases[] = {
      {"2000 source, _BIN2 target, version known", "8.00.2039", "10.50.1600.1", "Latin1_General_BIN2", true, 0},
      {"2008 source, _140_ target, version known", "10.0.1600.22", "14.0.1000.169", "Japanese_XJIS_140_BIN2", true, 0},
      {"2008 source, _140_ target, version not known", "10.0.1600.22", "14.0.1000.169", "Japanese_XJIS_140_BIN2",
       false, 1},
      {"2017 source, _UTF8 target, version not known", "14.0.1000.169", "15.0.2000.5", "Latin1_General_100_BIN2_UTF8",
       false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString collation = QString::fromLatin1(c.collation);
    auto s1 = StandinServer::create(QStringLiteral("S1"), QString::fromLatin1(c.sourceVersion));
    s1->createDatabase(QStringLiteral("A"));
    s1->runScript(QStringLiteral("A"), QString::fromLatin1(kSourceK));
    auto s2 = StandinServer::create(QStringLiteral("S2"), QString::fromLatin1(c.targetVersion));
    s2->createDatabase(QStringLiteral("B"));
    s2->runScript(QStringLiteral("B"), QString::fromLatin1(kTargetK).arg(collation));
    gt_Serv[0].Version = c.versionKnown ? QString::fromLatin1(c.sourceVersion) : QString();
    gt_Serv[0].NumVersion = c.versionKnown ? QString::fromLatin1(c.sourceVersion).section(u'.', 0, 0).toInt() : 0;
    gt_Serv[1].Version = QString::fromLatin1(c.targetVersion);
    gt_Serv[1].NumVersion = gt_Serv[1].Version.section(u'.', 0, 0).toInt();
    InitializeRecordsets();
    s1->resetCounters();
    s2->resetCounters();
    DataCompareArgs a = Args(QStringLiteral("K"), 1, {QStringLiteral("Code")});
    DataCompare(a);
    EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Different);
    EXPECT_EQ(a.plngDiffRecsCount, 3);
    EXPECT_EQ(glngSourceOnlyRecsCount, 1);
    EXPECT_EQ(glngTargetOnlyRecsCount, 1);
    EXPECT_EQ(changesFound, 3);
    EXPECT_EQ(gridRows, 1 + 2 * 1 + 1 + 1);
    int refused = 0;
    for (const QString& sql : s1->statementLog())
      if (sql.contains(QStringLiteral("COLLATE ") + collation)) ++refused;
    EXPECT_EQ(refused, c.refused);
    // Read in its own order, the source is known not to be in the target's: each side is read once.
    EXPECT_EQ(RowReads("S1", QStringLiteral("K")), 1 + c.refused);
    EXPECT_EQ(RowReads("S2", QStringLiteral("K")), 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
  }
}

}  // namespace
