// The ADO-style layer on the stand-in: catalog queries, errors, write-back and
// the schema rowset, through AdoConnection and AdoRecordset as the program uses them.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoForwardReader.h"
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
  rs->Open(QStringLiteral("SELECT sco.[name] AS [column], sco.autoval, sco.isnullable, sco.length, "
                          "CASE WHEN sco.xtype IN (34, 35, 99) THEN NULL ELSE sco.prec END AS prec, sco.scale, "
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

// An expression column reaches the program with SQL Server's type ("+
// (String Concatenation)", "Precision, scale, and length": the lengths
// added); one whose type the stand-in does not name (UPPER's length, which
// "UPPER (Transact-SQL)" does not give) is refused, never typed by its values.
TEST_F(AdoOnStandin, ExpressionColumnsComeWithTheirTypeOrAreRefused) {
  auto cn = open();
  auto rs = cn->Execute(QStringLiteral("SELECT 'ab' + 'cde' AS t, GETDATE() AS d"));
  EXPECT_EQ(rs->Fields(QStringLiteral("t")).Type(), adVarChar);
  EXPECT_EQ(rs->Fields(QStringLiteral("t")).DefinedSize(), 5);
  EXPECT_EQ(rs->Fields(QStringLiteral("d")).Type(), adDBTimeStamp);
  EXPECT_EQ(errorNumber([&] { cn->Execute(QStringLiteral("SELECT UPPER('ab') AS u")); }), adoErrCommand);
}

TEST_F(AdoOnStandin, ServerErrorsBecomeTheProvidersNumbers) {
  auto cn = open();
  EXPECT_EQ(errorNumber([&] { cn->Execute(QStringLiteral("SELECT COUNT(*) AS RecsCount FROM [Regions]")); }),
            adoErrInvalidObject);
  srv->injectFailure(QStringLiteral("RecsCount"), StandinError::timeout());
  EXPECT_EQ(errorNumber([&] { cn->Execute(QStringLiteral("SELECT COUNT(*) AS RecsCount FROM [Orders]")); }), adoErrTimeout);
  EXPECT_EQ(errorNumber([&] { cn->Execute(QStringLiteral("DECLARE c CURSOR FOR SELECT 1 FOR UPDATE")); }),
            adoErrCommand);
  // A batch that goes on past its statements' errors: the first decides, every one is in the details.
  try {
    cn->Execute(QStringLiteral("INSERT sales.Regions VALUES ('QQQ', NULL)\nINSERT sales.Regions VALUES ('QQQ', NULL)\n"
                               "INSERT sales.Orders VALUES (90, 'ZZZ', 1)"));
    ADD_FAILURE() << "the batch reported no error";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.number, adoErrIntegrity);
    EXPECT_EQ(e.nativeError, 2627);
    ASSERT_EQ(e.details.size(), 2);
    EXPECT_TRUE(e.details[1].contains(QLatin1String("(547)"))) << e.details[1].toStdString();
  }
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

// As the driver presents a SELECT failing as it computes its rows: the
// statement runs and describes its columns, the fetch fails with the server's
// error (the stand-in's tables in SentBeforeErrorsTest.cpp).
TEST_F(AdoOnStandin, ASelectsErrorComesAsItsRowsAreFetched) {
  auto cn = open();
  // The reader opens with the columns described; its first fetch fails with the error.
  const auto columnsThenError = [&](const QString& sql, const QString& column, int number) {
    AdoForwardReader reader(*cn, sql);
    ASSERT_EQ(reader.Columns().size(), 1) << sql.toStdString();
    EXPECT_EQ(reader.Columns()[0].name, column);
    QList<QVariant> row;
    try {
      reader.Fetch(&row);
      ADD_FAILURE() << "the fetch reported no error: " << sql.toStdString();
    } catch (const AdoError& e) {
      EXPECT_EQ(e.nativeError, number) << sql.toStdString();
    }
  };
  columnsThenError(QStringLiteral("SELECT 1/0 AS x"), QStringLiteral("x"), 8134);
  // A recordset reads every result: the error comes from its open, as before.
  try {
    cn->Execute(QStringLiteral("SELECT 1 AS a SELECT CAST('x' AS int) AS n"));
    ADD_FAILURE() << "the batch reported no error";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.nativeError, 245);
  }
  try {
    cn->Execute(QStringLiteral("SELECT OrderId FROM dbo.Orders SELECT 1/0 AS x SELECT 2 AS y"));
    ADD_FAILURE() << "the batch reported no error";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.nativeError, 8134);
  }
  // Where its WHERE lets one row through, that row failing: the columns, then the error on the fetch.
  columnsThenError(QStringLiteral("SELECT OrderId / 0 AS q FROM dbo.Orders WHERE OrderId = 100"), QStringLiteral("q"),
                   8134);
  // Over rows, which came before the error is the plan's: the stand-in refuses, as the statement runs.
  try {
    AdoForwardReader reader(*cn, QStringLiteral("SELECT OrderId / 0 AS q FROM dbo.Orders"));
    ADD_FAILURE() << "the statement reported no error";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.nativeError, 50000);
  }
}

}  // namespace

// Was: time and datetime2 read as QTime / QDateTime (milliseconds), real widened
// to 3.3999999521443642e+38, and every time and datetime2 column had the scale 7.
TEST_F(AdoOnStandin, FractionsOfASecondStayWholeAtTheDeclaredScale) {
  auto srv2008 = StandinServer::create(QStringLiteral("NEW"), QStringLiteral("10.50.1600.1"));
  srv2008->createDatabase(QStringLiteral("Clock"));
  srv2008->runScript(QStringLiteral("Clock"), QStringLiteral(
      "CREATE TABLE dbo.Moments (Id int NOT NULL PRIMARY KEY, T3 time(3) NULL, T7 time NULL, D0 datetime2(0) NULL,\n"
      "  D3 datetime2(3) NULL, D7 datetime2 NULL, Z datetimeoffset(7) NULL, R real NULL)\nGO\n"
      "INSERT INTO dbo.Moments VALUES (1, '07:08:09.1234567', '07:08:09.1234567', '2024-02-29 23:59:59.5',\n"
      "  '2024-02-29 07:08:09.1235', '2024-02-29 07:08:09.1234567', '2024-02-29 07:08:09.1234567 -08:30', 3.4E+38)\n"
      "INSERT INTO dbo.Moments VALUES (2, '07:08:09', '07:08:09.12', '2024-02-29 07:08:09',\n"
      "  '2024-02-29 07:08:09', '2024-02-29 07:08:09.0000001', '2024-02-29 07:08:09 +00:00', 0.1)\nGO\n"));
  auto cn = std::make_shared<AdoConnection>();
  cn->Open(connectionString(QStringLiteral("NEW"), QStringLiteral("Clock"), QStringLiteral("Integrated Security=SSPI")));
  auto rs = cn->Execute(QStringLiteral("SELECT T3, T7, D0, D3, D7, Z, R FROM dbo.Moments ORDER BY Id"));
  struct Column {
    const char* name;
    quint8 scale;
    qint32 size;  // characters of the written value
  };
  const Column columns[] = {{"T3", 3, 12}, {"T7", 7, 16}, {"D0", 0, 19}, {"D3", 3, 23}, {"D7", 7, 27}, {"Z", 7, 34}};
  for (const Column& c : columns) {
    EXPECT_EQ(rs->Fields(QLatin1String(c.name)).Type(), adVarWChar) << c.name;
    EXPECT_EQ(rs->Fields(QLatin1String(c.name)).NumericScale(), c.scale) << c.name;
    EXPECT_EQ(rs->Fields(QLatin1String(c.name)).DefinedSize(), c.size) << c.name;
  }
  QStringList rows;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    QStringList values;
    for (int i = 0; i < 6; ++i) values << rs->Fields(i).Value().toString();
    values << QString::number(rs->Fields(6).Value().toDouble(), 'g', QLocale::FloatingPointShortest);
    rows << values.join(u'|');
  }
  // Rounded to each column's scale as the server stores them; one text per value.
  EXPECT_EQ(rows, QStringList({"07:08:09.123|07:08:09.1234567|2024-03-01 00:00:00|2024-02-29 07:08:09.124|"
                               "2024-02-29 07:08:09.1234567|2024-02-29 07:08:09.1234567 -08:30|3.4e+38",
                               "07:08:09|07:08:09.120|2024-02-29 07:08:09|2024-02-29 07:08:09|"
                               "2024-02-29 07:08:09.0000001|2024-02-29 07:08:09 +00:00|0.1"}));

  // The catalog keeps the declared scale: syscolumns, sys.columns, INFORMATION_SCHEMA.
  rs = cn->Execute(QStringLiteral(
      "SELECT c.name, c.xprec, c.xscale, c.length, s.precision, s.scale, s.max_length, i.DATETIME_PRECISION "
      "FROM syscolumns c JOIN sys.columns s ON s.object_id = c.id AND s.column_id = c.colid "
      "JOIN INFORMATION_SCHEMA.COLUMNS i ON i.TABLE_NAME = 'Moments' AND i.COLUMN_NAME = c.name "
      "WHERE c.id = object_id('dbo.Moments') AND c.name <> 'Id' AND c.name <> 'R' ORDER BY c.colid"));
  QStringList catalog;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    QStringList values;
    for (int i = 0; i < 8; ++i) values << rs->Fields(i).Value().toString();
    catalog << values.join(u' ');
  }
  EXPECT_EQ(catalog, QStringList({"T3 12 3 4 12 3 4 3", "T7 16 7 5 16 7 5 7", "D0 19 0 6 19 0 6 0", "D3 23 3 7 23 3 7 3",
                                  "D7 27 7 8 27 7 8 7", "Z 34 7 10 34 7 10 7"}));
  try {
    srv2008->runScript(QStringLiteral("Clock"), QStringLiteral("CREATE TABLE dbo.Bad (t time(8))"));
    ADD_FAILURE() << "time(8) was taken";
  } catch (const StandinError& e) {
    EXPECT_EQ(e.number(), 1002);
  }
}
