// The ADO-style layer on the stand-in: catalog queries, errors, write-back and
// the schema rowset, through AdoConnection and AdoRecordset as the program uses them.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoRecordset.h"
#include "sqlserver/modPasswordCrypto.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"
#include "standin_ado/StandinRegistration.h"

namespace {

QString fixture(const QString& file) { return QStringLiteral(QVX_STANDIN_FIXTURES) + u'/' + file; }

// The program's connection string (provider part, catalog part, authentication part).
QString connectionString(const QString& server, const QString& db, const QString& auth) {
  return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=") + server + u';' +
         (db.isEmpty() ? QString() : QStringLiteral("Initial Catalog=") + db + u';') + auth;
}

class AdoOnStandin : public ::testing::Test {
protected:
  void SetUp() override {
    srv = StandinServer::create(QStringLiteral("SRC"), QStringLiteral("9.00.3042.00"));
    srv->addLogin(QStringLiteral("app"), QStringLiteral("p;w=1"));
    srv->createDatabase(QStringLiteral("ShopSource"));
    srv->runScriptFile(QStringLiteral("ShopSource"), fixture(QStringLiteral("shop_source.sql")));
    InstallStandinAdoBackend();
  }
  void TearDown() override {
    RemoveStandinAdoBackend();
    StandinServer::removeAll();
  }

  AdoConnectionPtr open(const QString& db = QStringLiteral("ShopSource")) {
    auto cn = std::make_shared<AdoConnection>();
    cn->SetCursorLocation(adUseClient);
    cn->Open(connectionString(QStringLiteral("SRC"), db, QStringLiteral("Integrated Security=SSPI")));
    return cn;
  }

  static qint32 errorNumber(const std::function<void()>& f) {
    try {
      f();
    } catch (const AdoError& e) {
      return e.number;
    }
    return 0;
  }

  std::shared_ptr<StandinServer> srv;
};

TEST_F(AdoOnStandin, CatalogQueryThroughARecordset) {
  auto cn = open();
  auto rs = std::make_shared<AdoRecordset>();
  rs->SetCursorLocation(adUseClient);
  rs->Open(QStringLiteral("SELECT sco.[name] AS [column], sco.autoval, sco.isnullable, sco.length, sco.prec, sco.scale, "
                          "sty.[name] AS datatype, ident_seed('Orders') AS identityseed, ident_incr('Orders') AS "
                          "identityincrement, isID=case when sco.status&128=0 then '' else 'Y' end , sco.cdefault, "
                          "sob.[id] AS [table_id], sco.[colid] AS [col_id] FROM sysobjects sob INNER JOIN syscolumns sco "
                          "ON sob.id = sco.id INNER JOIN systypes sty ON sco.xtype = sty.xtype AND sco.xusertype = "
                          "sty.xusertype WHERE sob.name = 'Customers' ORDER BY sco.colorder"),
           cn, adOpenStatic, adLockBatchOptimistic, adCmdText);
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->RecordCount(), 5);
  EXPECT_EQ(rs->Fields(QStringLiteral("column")).Value().toString(), QStringLiteral("CustomerId"));
  EXPECT_EQ(rs->Fields(QStringLiteral("isID")).Value().toString(), QStringLiteral("Y"));
  EXPECT_EQ(rs->Fields(QStringLiteral("length")).Type(), adSmallInt);
  EXPECT_EQ(rs->Fields(QStringLiteral("table_id")).Type(), adInteger);
  rs->MoveNext();
  EXPECT_EQ(rs->Fields(QStringLiteral("column")).Value().toString(), QStringLiteral("Name"));
  EXPECT_EQ(rs->Fields(QStringLiteral("length")).Value().toInt(), 100);
  EXPECT_EQ(rs->Fields(QStringLiteral("prec")).Value().toInt(), 50);
  EXPECT_TRUE(rs->Fields(QStringLiteral("scale")).IsNull());
  EXPECT_EQ(rs->Fields(QStringLiteral("datatype")).Value().toString(), QStringLiteral("nvarchar"));
  EXPECT_EQ(cn->DefaultDatabase(), QStringLiteral("ShopSource"));
}

TEST_F(AdoOnStandin, ValuesComeInTheLayersForms) {
  auto cn = open();
  auto rs = cn->Execute(QStringLiteral("SELECT [OrderId],[OrderDate],[Amount],[Status] FROM [Orders] WHERE [OrderId] = 100"));
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->Fields(QStringLiteral("Amount")).Type(), adNumeric);
  EXPECT_EQ(rs->Fields(QStringLiteral("Amount")).Value().toString(), QStringLiteral("12.50"));
  EXPECT_EQ(rs->Fields(QStringLiteral("OrderDate")).Type(), adDBTimeStamp);
  EXPECT_EQ(rs->Fields(QStringLiteral("OrderDate")).Value().toDateTime(), QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(rs->Fields(QStringLiteral("Status")).Type(), adChar);
  EXPECT_EQ(rs->Fields(QStringLiteral("Status")).DefinedSize(), 1);
}

TEST_F(AdoOnStandin, ServerErrorsBecomeTheProvidersNumbers) {
  auto cn = open();
  EXPECT_EQ(errorNumber([&] { cn->Execute(QStringLiteral("SELECT COUNT(*) AS RecsCount FROM [Regions]")); }),
            adoErrInvalidObject);
  srv->injectFailure(QStringLiteral("RecsCount"), StandinError::timeout());
  EXPECT_EQ(errorNumber([&] { cn->Execute(QStringLiteral("SELECT COUNT(*) AS RecsCount FROM [Orders]")); }), adoErrTimeout);
  EXPECT_EQ(errorNumber([&] { cn->Execute(QStringLiteral("DECLARE @x int")); }), adoErrCommand);
  const auto connectTo = [](const QString& server, const QString& auth) {
    return [=] {
      auto c = std::make_shared<AdoConnection>();
      c->Open(connectionString(server, QString(), auth));
    };
  };
  EXPECT_EQ(errorNumber(connectTo(QStringLiteral("SRC"), QStringLiteral("Password=wrong;User ID=app"))), adoErrLoginFailed);
  EXPECT_EQ(errorNumber(connectTo(QStringLiteral("NOSUCH"), QStringLiteral("Integrated Security=SSPI"))), adoErrFail);
  // A password with ; and = reaches the server whole when the connection takes a spec.
  ConnectionSpec spec;
  spec.provider = QStringLiteral("SQLOLEDB.1");
  spec.dataSource = QStringLiteral("SRC");
  spec.userId = QStringLiteral("app");
  spec.password = QStringLiteral("p;w=1");
  auto c = std::make_shared<AdoConnection>();
  c->SetConnectionSpec(spec);
  EXPECT_NO_THROW(c->Open());
  EXPECT_EQ(c->DefaultDatabase(), QStringLiteral("master"));
}

TEST_F(AdoOnStandin, RowsAreWrittenBackThroughTheStandin) {
  auto cn = open();
  // A differing row: the target row takes the source's value.
  auto rs = std::make_shared<AdoRecordset>();
  rs->SetCursorLocation(adUseClient);
  rs->Open(QStringLiteral("SELECT * FROM [Customers] WHERE [CustomerId] = '2'"), cn, adOpenStatic, adLockBatchOptimistic,
           adCmdText);
  rs->Fields(QStringLiteral("City")).SetValue(QStringLiteral("Bergen"));
  rs->UpdateBatch();
  // A row only in the source: added with its identity value.
  cn->Execute(QStringLiteral("SET IDENTITY_INSERT [Customers] ON"));
  auto table = std::make_shared<AdoRecordset>();
  table->Open(QStringLiteral("[Customers]"), cn, adOpenKeyset, adLockOptimistic, adCmdTable);
  table->AddNew();
  table->Fields(0).SetValue(7);
  table->Fields(1).SetValue(QStringLiteral("Gamma"));
  table->Fields(4).SetValue(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC));
  table->Update();
  auto check = cn->Execute(QStringLiteral("SELECT [CustomerId],[City],[Created] FROM [Customers] WHERE [CustomerId] IN (2, 7) ORDER BY 1"));
  EXPECT_EQ(check->Fields(1).Value().toString(), QStringLiteral("Bergen"));
  check->MoveNext();
  EXPECT_EQ(check->Fields(0).Value().toInt(), 7);
  EXPECT_EQ(check->Fields(2).Value().toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC));
}

TEST_F(AdoOnStandin, TablesRowsetFindsTablesInAnyLetterCase) {
  auto cn = open();
  auto rs = cn->OpenSchema(adSchemaTables, {QStringLiteral("ShopSource"), QVariant(), QVariant(), QStringLiteral("Table")});
  QStringList names;
  for (; !rs->IsEOF(); rs->MoveNext())
    names << rs->Fields(QStringLiteral("TABLE_SCHEMA")).Value().toString() + u'.' +
                 rs->Fields(QStringLiteral("TABLE_NAME")).Value().toString();
  names.sort();
  EXPECT_EQ(names, (QStringList{"dbo.AuditLog", "dbo.Customers", "dbo.Orders", "sales.Orders", "sales.Regions"}));
}

TEST_F(AdoOnStandin, RegisteredServersReadBackAsTheProgramReadsThem) {
  ResetTestHome();
  InstallPasswordUnprotector();
  EXPECT_EQ(RegisterStandinServer(QStringLiteral("SRC"), true, QStringLiteral("app"), QStringLiteral("p;w=1"),
                                  QStringLiteral("ShopSource")),
            1);
  EXPECT_EQ(RegisterStandinServer(QStringLiteral("TGT")), 2);
  ReadServersData();
  ASSERT_EQ(gServers.size(), 2);
  EXPECT_EQ(gServers[0].strName, QStringLiteral("SRC"));
  EXPECT_TRUE(gServers[0].SQLAuth);
  EXPECT_EQ(gServers[0].LoginName, QStringLiteral("app"));
  EXPECT_EQ(gServers[0].Password, QStringLiteral("p;w=1"));
  EXPECT_EQ(gServers[0].MRUDb, QStringLiteral("ShopSource"));
  EXPECT_FALSE(gServers[1].SQLAuth);
  EXPECT_EQ(gServers[1].MRUDb, QStringLiteral("master"));
}

}  // namespace
