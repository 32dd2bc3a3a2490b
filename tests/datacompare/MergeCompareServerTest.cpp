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
// SQL Server's order; code points past U+FFFF under _BIN2; a key case-blind on
// the source and _BIN2 on the target, whose letter cases sort otherwise.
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
INSERT INTO dbo.T2 VALUES (N'￭', 4)
INSERT INTO dbo.T2 VALUES (N'a', 5)
GO
CREATE TABLE dbo.N (Id int NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.N VALUES (3, 1)
INSERT INTO dbo.N VALUES (1, 3)
INSERT INTO dbo.N VALUES (2, 2)
INSERT INTO dbo.N VALUES (4, 0)
GO
CREATE TABLE dbo.K (Code nvarchar(10) COLLATE Latin1_General_CI_AS NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.K VALUES (N'b', 1)
INSERT INTO dbo.K VALUES (N'C', 2)
INSERT INTO dbo.K VALUES (N'a', 3)
INSERT INTO dbo.K VALUES (N'D', 4)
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
INSERT INTO dbo.T2 VALUES (N'￭', 4)
INSERT INTO dbo.T2 VALUES (N'A', 6)
GO
CREATE TABLE dbo.N (Id int NOT NULL PRIMARY KEY, V int NULL)
GO
INSERT INTO dbo.N VALUES (2, 2)
INSERT INTO dbo.N VALUES (1, 3)
INSERT INTO dbo.N VALUES (5, 9)
INSERT INTO dbo.N VALUES (3, 8)
GO
CREATE TABLE dbo.K (Code nvarchar(10) COLLATE Latin1_General_BIN2 NOT NULL PRIMARY KEY, V int NULL)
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
    StartOnServers(kSource, kTarget, w);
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

}  // namespace
