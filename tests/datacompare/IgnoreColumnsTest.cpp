// The ignored-columns files: one per mode, one section per table key, the
// column names under the keys "0", "1", ... read back in file order.
#include <gtest/gtest.h>

#include "standin_ado/StandinTestBase.h"

#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "datacompare/modIgnoreColumns.h"
#include "sqlserver/CatalogServices.h"
#include "standin/StandinServer.h"
#include "support/TestEnv.h"

#include <QFile>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class IgnoreColumns : public StandinTestBase {
 protected:
  void SetUp() override {
    ResetTestHome();
    gstrIniIgnoredColsData = TestHome() + QStringLiteral("/qvx_ignored_cols_data.ini");
    gstrIniIgnoredColsStruct = TestHome() + QStringLiteral("/qvx_ignored_cols_struct.ini");
    gstrIniIgnoredColsDataAnalysis = TestHome() + QStringLiteral("/qvx_ignored_cols_dataanalysis.ini");
    StartRecordingOnStandin();
  }
  void TearDown() override { StopRecordingOnStandin(); }

  QStringList Read(qint32 mode, const QString& key) {
    QStringList cols{QStringLiteral("stale")};
    const qint32 n = GetIgnoredColumns(mode, key, cols);
    EXPECT_EQ(n, cols.size());
    return cols;
  }
  void Save(qint32 mode, const QString& key, const QStringList& cols) {
    EXPECT_TRUE(SaveIgnoredColumns(mode, key, cols, qint32(cols.size())));
  }
};

}  // namespace

TEST_F(IgnoreColumns, EachModeHasItsFileAndOthersHaveNone) {
  struct Case {
    qint32 mode;
    QString file;
  } cases[] = {{1, "qvx_ignored_cols_data.ini"},
               {2, "qvx_ignored_cols_struct.ini"},
               {3, "qvx_ignored_cols_dataanalysis.ini"},
               {0, ""},
               {4, ""},
               {-1, ""}};
  for (const Case& c : cases) {
    qint32 mode = c.mode;
    const QString path = GetIgnoredColumnsIniFile(mode);
    EXPECT_EQ(c.file.isEmpty() ? QString() : TestHome() + u'/' + c.file, path) << c.mode;
  }
}

TEST_F(IgnoreColumns, ModesKeepSeparateLists) {
  const QString key = QStringLiteral("SRV1\\SQL2019.Sales.Orders");
  Save(1, key, {"Amount"});
  Save(2, key, {"Status", "Comment"});
  Save(3, key, {"OrderDate"});
  EXPECT_EQ(Read(1, key), QStringList({"Amount"}));
  EXPECT_EQ(Read(2, key), QStringList({"Status", "Comment"}));
  EXPECT_EQ(Read(3, key), QStringList({"OrderDate"}));
  EXPECT_TRUE(readBytes(gstrIniIgnoredColsDataAnalysis).replace("\r\n", "\n").contains("[SRV1\\SQL2019.Sales.Orders]\n0=OrderDate"));
}

TEST_F(IgnoreColumns, UnknownModeReadsNothingAndWritesNothing) {
  qint32 mode = 7;
  QStringList cols{"x"};
  EXPECT_EQ(GetIgnoredColumns(mode, "S.D.T", cols), 0);
  EXPECT_TRUE(cols.isEmpty());
  EXPECT_FALSE(SaveIgnoredColumns(mode, "S.D.T", {"A"}, 1));
  QString text = "old";
  QList<IgnoredColumnRecord> all;
  EXPECT_EQ(GetAllIgnoredColumns(7, text, all), 0);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_FALSE(QFile::exists(TestHome() + QStringLiteral("/.ini")));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(IgnoreColumns, ValuesWithOddCharactersRoundTrip) {
  const QStringList odd = {"a=b", "semi;colon", "[bracket]", "dot.name", "hash#1", "Zoë €", "with space"};
  Save(1, "S.D.T", odd);
  EXPECT_EQ(Read(1, "S.D.T"), odd);
}

TEST_F(IgnoreColumns, SavingReplacesTheWholeListAndNoneRemovesTheSection) {
  Save(1, "S.D.T", {"A", "B", "C"});
  Save(1, "S.D.Other", {"X"});
  Save(1, "S.D.T", {"Only"});
  EXPECT_EQ(Read(1, "S.D.T"), QStringList({"Only"}));
  QByteArray file = readBytes(gstrIniIgnoredColsData).replace("\r\n", "\n");
  EXPECT_TRUE(file.contains("[S.D.T]\n0=Only\n")) << file.constData();
  EXPECT_FALSE(file.contains("1="));

  Save(1, "S.D.T", {});
  EXPECT_TRUE(Read(1, "S.D.T").isEmpty());
  file = readBytes(gstrIniIgnoredColsData);
  EXPECT_FALSE(file.contains("[S.D.T]"));
  EXPECT_EQ(Read(1, "S.D.Other"), QStringList({"X"}));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(IgnoreColumns, KeysAreReadInFileOrderAndSectionsWithoutRegardToCase) {
  writeBytes(gstrIniIgnoredColsData, "[SRV.Db.Orders]\r\n1=Second\r\n0=First\r\nColX=Third\r\n");
  EXPECT_EQ(Read(1, "SRV.Db.Orders"), QStringList({"Second", "First", "Third"}));
  EXPECT_EQ(Read(1, "srv.DB.orders"), QStringList({"Second", "First", "Third"}));
  EXPECT_TRUE(Read(1, "SRV.Db.Missing").isEmpty());
  EXPECT_TRUE(Read(2, "SRV.Db.Orders").isEmpty());  // no file at all

  // Tables differing only in letter case share one section.
  Save(1, "SRV.Db.ORDERS", {"Amount"});
  EXPECT_EQ(Read(1, "SRV.Db.Orders"), QStringList({"Amount"}));
}

TEST_F(IgnoreColumns, AFailedWriteIsReportedNotPassedForSaved) {
  // A table key with "]" cannot be stored as a section name.
  qint32 mode = 1;
  EXPECT_FALSE(SaveIgnoredColumns(mode, "S.D.Odd]Name", {"A"}, 1));
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_EQ(boxes.first().prompt, "Saving list of ignored columns - delete section failed.");

  // A file that cannot be written.
  boxes.clear();
  gstrIniIgnoredColsData = TestHome() + QStringLiteral("/no/such/folder/cols.ini");
  EXPECT_FALSE(SaveIgnoredColumns(mode, "S.D.T", {"A"}, 1));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.first().prompt, "Saving list of ignored columns - write failed.");
}

TEST_F(IgnoreColumns, ACountBeyondTheListWritesWhatThereIs) {
  qint32 mode = 1;
  EXPECT_TRUE(SaveIgnoredColumns(mode, "S.D.T", {"A", "B"}, 5));
  EXPECT_EQ(Read(1, "S.D.T"), QStringList({"A", "B"}));
}

TEST_F(IgnoreColumns, AllIgnoredColumnsOfAModeInFileOrder) {
  Save(2, "SRV1.Sales.Orders", {"Amount", "Status"});
  Save(2, "10.0.0.5.Shop.Customers", {"Name"});
  Save(1, "SRV1.Sales.Lines", {"NotStruct"});
  QString text;
  QList<IgnoredColumnRecord> all;
  ASSERT_EQ(GetAllIgnoredColumns(2, text, all), 3);
  EXPECT_EQ(text,
            "SRV1, Sales, Orders, Amount\r\nSRV1, Sales, Orders, Status\r\n10.0.0.5, Shop, Customers, Name\r\n");
  EXPECT_EQ(all[2].strServer, "10.0.0.5");
  EXPECT_EQ(all[2].strDatabase, "Shop");
  EXPECT_EQ(all[2].strTable, "Customers");
  EXPECT_EQ(all[2].strColumn, "Name");

  ASSERT_EQ(GetAllIgnoredColumns(3, text, all), 0);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_TRUE(all.isEmpty());
}

TEST_F(IgnoreColumns, SplitTableKeyParts) {
  struct Case {
    QString key, server, database, table;
  } cases[] = {{"SRV.Db.T", "SRV", "Db", "T"},
               {"SRV1\\SQL2019.Sales.Orders", "SRV1\\SQL2019", "Sales", "Orders"},
               {"192.168.1.10.Db.T", "192.168.1.10", "Db", "T"},
               {"host.example.com.Db.T", "host.example.com", "Db", "T"},
               {"SRV.Db", "SRV", "Db", ""},
               {"SRV", "SRV", "", ""},
               {"", "", "", ""}};
  for (const Case& c : cases) {
    QString s = "x", d = "x", t = "x";
    SplitTableKey(c.key, s, d, t);
    EXPECT_EQ(s, c.server) << c.key.toStdString();
    EXPECT_EQ(d, c.database) << c.key.toStdString();
    EXPECT_EQ(t, c.table) << c.key.toStdString();
  }
}

namespace {

struct RecordingGrid : IgnoredColumnsGrid {
  qint32 rows = -1;
  QMap<QPair<qint32, qint32>, QString> cells;
  QString caption;
  void setRows(qint32 n) override { rows = n; }
  void setTextMatrix(qint32 r, qint32 c, const QString& t) override { cells[{r, c}] = t; }
  void setCountCaption(const QString& t) override { caption = t; }
};

}  // namespace

TEST_F(IgnoreColumns, ListIsWrittenBelowTheHeadingRow) {
  const QList<IgnoredColumnRecord> all = {{"S1", "D1", "T1", "C1"}, {"S2", "D2", "T2", "C2"}};
  RecordingGrid grid;
  ScreenWriteAllIgnoredCols(grid, all, 2);
  EXPECT_EQ(grid.rows, 3);
  EXPECT_FALSE(grid.cells.contains({0, 0}));
  EXPECT_EQ(grid.cells.value({1, 0}), "S1");
  EXPECT_EQ(grid.cells.value({2, 3}), "C2");
  EXPECT_EQ(grid.caption, "Number of columns listed: 2");

  RecordingGrid empty;
  ScreenWriteAllIgnoredCols(empty, {}, 0);
  EXPECT_EQ(empty.rows, 1);
  EXPECT_TRUE(empty.cells.isEmpty());
  EXPECT_EQ(empty.caption, "Number of columns listed: 0");
}

TEST_F(IgnoreColumns, CatalogReadersUseTheStoreOnceInstalled) {
  writeBytes(gstrIniIgnoredColsStruct, "[SRV.Db.Orders]\r\n0=Amount\r\n1=Status\r\n");
  qint32 mode = 2;
  QStringList cols;
  const IgnoredColumnsReader previous = SetIgnoredColumnsReader(nullptr);
  EXPECT_EQ(ReadIgnoredColumns(mode, "SRV.Db.Orders", cols), 0);  // nothing installed: nothing ignored
  InstallIgnoredColumnsReader();
  EXPECT_EQ(ReadIgnoredColumns(mode, "SRV.Db.Orders", cols), 2);
  EXPECT_EQ(cols, QStringList({"Amount", "Status"}));
  SetIgnoredColumnsReader(previous);
}

TEST_F(IgnoreColumns, DataColumnListLeavesOutTheDataModesColumns) {
  auto srv = StandinServer::create(QStringLiteral("SRC"), QStringLiteral("9.00.3042.00"));
  srv->createDatabase(QStringLiteral("Shop"));
  srv->runScriptFile(QStringLiteral("Shop"), QStringLiteral(QVX_STANDIN_FIXTURES "/shop_source.sql"));
  ServerRecord s;
  s.strName = QStringLiteral("SRC");
  s.Version = QStringLiteral("9.00.3042.00");
  s.NumVersion = 9;
  gstrProvider = QStringLiteral("SQLOLEDB.1");
  glngTimeout = 30;
  glngCursorLocation = 3;
  const IgnoredColumnsReader previous = SetIgnoredColumnsReader(GetIgnoredColumns);
  Save(1, "SRC.Shop.Orders", {"Comment", "Amount"});
  Save(2, "SRC.Shop.Orders", {"Status"});

  QList<TableLineRecord> cols;
  qint32 last = -2;
  QString text;
  ASSERT_TRUE(GetDataColumnList(cols, last, s, "Shop", "Orders", true, true, text, 0));
  EXPECT_EQ(text, "[OrderId],[CustomerId],[OrderDate],[Status]");
  EXPECT_EQ(last, 3);
  ASSERT_TRUE(GetDataColumnList(cols, last, s, "Shop", "Orders", true, false, text, 0));
  EXPECT_EQ(text, "OrderId,CustomerId,OrderDate,Status");
  ASSERT_TRUE(GetDataColumnList(cols, last, s, "Shop", "Orders", false, true, text, 0));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
  SetIgnoredColumnsReader(previous);
}
