// The table and key readers on the caller's open connection: the same texts as
// with the server record, and no connection of their own.
#include "DefsTestSupport.h"

#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modNew.h"
#include "sqlserver/modSqlConnection.h"
#include "standin/StandinError.h"

#include <functional>

namespace {

const QString kShop = QStringLiteral("Shop");

// One reader call; cn unset reads through the server record.
using Reader = std::function<QString(const ServerRecord&, const AdoConnectionPtr&)>;

struct ReaderCase {
  const char* what;
  Reader read;
};

QString Table(const ServerRecord& s, const AdoConnectionPtr& cn, const QString& table, bool clusteredOnly = false) {
  qint32 ignored = -1;
  return GetTableText(s, table, kShop, false, ignored, 0, QString(), clusteredOnly, QStringLiteral("_new"), false, cn);
}

const ReaderCase kReaders[] = {
    {"table", [](auto& s, auto& cn) { return Table(s, cn, QStringLiteral("Orders")); }},
    {"namesake table", [](auto& s, auto& cn) { return Table(s, cn, QStringLiteral("sales.Orders")); }},
    {"clustered index only", [](auto& s, auto& cn) { return Table(s, cn, QStringLiteral("OrderLines"), true); }},
    {"missing table", [](auto& s, auto& cn) { return Table(s, cn, QStringLiteral("NoSuchTable")); }},
    {"index records",
     [](auto& s, auto& cn) {
       QList<TableLineRecord> records;
       qint32 count = 0;
       qint32 pkRows = 0;
       QString text = GetIndexes(s, QStringLiteral("OrderLines"), kShop, false, QString(), true, records, count,
                                 pkRows, 0, cn);
       for (const TableLineRecord& r : records) text += u'|' + r.strName + u'|' + r.IndexText + u'|' + r.LineText;
       return text + u'|' + QString::number(count) + u'|' + QString::number(pkRows);
     }},
    {"column count",
     [](auto& s, auto& cn) { return QString::number(GetColumnsCount(s, kShop, QStringLiteral("Orders"), 2, 0, cn)); }},
    {"default script",
     [](auto& s, auto& cn) { return GetTableConstraints(s, QStringLiteral("Orders"), kShop, 0, cn); }},
    {"view indexes", [](auto& s, auto& cn) { return GetExtras(s, QStringLiteral("vRegions"), kShop, 30, 0, cn); }},
    {"relationship",
     [](auto& s, auto& cn) { return GetForeignKeyText(s, QStringLiteral("FK_LineNotes_OrderLines"), kShop, 0, cn); }},
    {"relationships of a table",
     [](auto& s, auto& cn) { return GetAllForeignKeysTextForTable(s, QStringLiteral("LineNotes"), kShop, 0, cn); }},
    {"relationship script",
     [](auto& s, auto& cn) {
       QString parent;
       const QString script =
           GetForeignKeyScript(s, QStringLiteral("FK_SalesOrders_Regions"), kShop, 0, &parent, cn);
       return script + u'|' + parent;
     }},
    {"constraint", [](auto& s, auto& cn) { return GetConstraintText(s, QStringLiteral("PK_Orders"), kShop, 0, cn); }},
};

class DefsOnConnection : public DefsTest, public testing::WithParamInterface<const char*> {};

TEST_P(DefsOnConnection, SameTextsWithoutConnectionsOfTheirOwn) {
  const ServerRecord s = Server(QString::fromLatin1(GetParam()));
  AdoConnectionPtr cn;
  ASSERT_TRUE(ADO_Connection_Open(cn, s, kShop));
  srv->resetCounters();
  QStringList onConnection;
  for (const ReaderCase& c : kReaders) onConnection << c.read(s, cn);
  EXPECT_EQ(srv->connectionsOpened(), 0);
  EXPECT_GT(srv->statementsRun(), 0);
  for (size_t i = 0; i < std::size(kReaders); ++i)
    EXPECT_EQ(onConnection[qsizetype(i)], kReaders[i].read(s, nullptr)) << kReaders[i].what;
  EXPECT_FALSE(onConnection[0].isEmpty());
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(boxes.isEmpty());
  CloseConnection(cn);
}

INSTANTIATE_TEST_SUITE_P(Versions, DefsOnConnection,
                         testing::Values("8.00.2039", "9.00.3042.00", "10.50.1600.1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return "v" + QString::fromLatin1(info.param).section(u'.', 0, 0).toStdString();
                         });

// A failed column query on the connection is logged as with the server record,
// with its number; a time-out is said as one, naming what was read.
TEST_F(DefsTest, FailedColumnQueryOnTheConnection) {
  const ServerRecord s = Server();
  AdoConnectionPtr cn;
  ASSERT_TRUE(ADO_Connection_Open(cn, s, kShop));
  srv->injectFailure(QStringLiteral("FROM sysobjects sob INNER JOIN syscolumns"), StandinError::timeout());
  QString text;
  QList<TableLineRecord> cols;
  qint32 last = 3;
  qint32 ignored = 0;
  EXPECT_FALSE(GetTableStructure(s, kShop, QStringLiteral("Orders"), text, cols, last, false, ignored, 2, 0, QString(),
                                 cn));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(last, -1);
  EXPECT_TRUE(boxes.isEmpty()) << "the query layer stays silent";
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].pstrProcName, "GetTableStructure");
  const QString timeout = QStringLiteral(
      "The server did not answer within 30 s while reading the list of columns; raise Tools \u203A Options \u203A "
      "Timeout");
  EXPECT_EQ(errors[0].plngErrNum, adoErrTimeout);
  EXPECT_EQ(errors[0].pstrErrDesc, timeout);
  EXPECT_EQ(errors[0].pstrExtraDesc,
            "Error occurred while attempting to get the structure of table\r\n'Orders'\r\nin SQL Server database\r\n"
            "'SRC.Shop'\r\n\r\nError " + QString::number(adoErrTimeout) + " (" + timeout + ").\r\n");
  EXPECT_FALSE(gblnSilentErrors) << "the switch is restored";
  EXPECT_EQ(cn->State(), adStateOpen) << "the caller's connection stays open";
  CloseConnection(cn);
}

}  // namespace
