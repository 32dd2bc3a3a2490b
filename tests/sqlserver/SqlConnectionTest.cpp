#include "RunnerTestSupport.h"

#include "platform/ado/AdoRecordset.h"

namespace {

using SqlConnection = RunnerTest;

TEST(SqlProvider, AlternativeSuggestion) {
  const struct { const char* inUse; const char* suggested; } cases[] = {
      {"SQLNCLI11", "SQLOLEDB.1"},
      {"SQLOLEDB.1", "SQLNCLI11"},
      {"MSOLEDBSQL", "SQLNCLI11"},
  };
  const QString saved = gstrProvider;
  for (const auto& c : cases) {
    gstrProvider = c.inUse;
    EXPECT_EQ(AlternativeSQLProvider(QStringLiteral("ignored")), c.suggested) << c.inUse;
  }
  gstrProvider = saved;
}

TEST(SqlProvider, MaskConnectionPassword) {
  const struct { const char* in; const char* out; } cases[] = {
      {"Provider=P;Data Source=S;Password=secret;User ID=sa", "Provider=P;Data Source=S;Password=***;User ID=sa"},
      {"Provider=P;PASSWORD=secret;User ID=sa", "Provider=P;PASSWORD=***;User ID=sa"},
      {"Provider=P;User ID=sa;password=at the end", "Provider=P;User ID=sa;password=***"},
      {"Provider=P;Password=;User ID=sa", "Provider=P;Password=***;User ID=sa"},
      {"Provider=P;Data Source=S;Integrated Security=SSPI", "Provider=P;Data Source=S;Integrated Security=SSPI"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskConnectionPassword(c.in), c.out) << c.in;
}

TEST_F(SqlConnection, ConnectionStringsAndTheSpecHandedToTheLayer) {
  gstrProvider = QStringLiteral("MSOLEDBSQL");
  const QString head = QStringLiteral("Provider=MSOLEDBSQL;Persist Security Info=False;Data Source=");
  const struct {
    bool sqlLogin;
    bool catalog;
    QString db;
    QString text;
    QString masked;
  } cases[] = {
      {true, true, "Sales", head + "SRV1;Initial Catalog=Sales;Password=p;w}=d;User ID=sa",
       head + "SRV1;Initial Catalog=Sales;Password=***;User ID=sa"},
      {true, false, "Sales", head + "SRV1;Password=p;w}=d;User ID=sa", head + "SRV1;Password=***;User ID=sa"},
      {true, true, "", head + "SRV1;Initial Catalog=;Password=p;w}=d;User ID=sa",
       head + "SRV1;Initial Catalog=;Password=***;User ID=sa"},
      {false, true, "Sales", head + "SRV2;Initial Catalog=Sales;Integrated Security=SSPI",
       head + "SRV2;Initial Catalog=Sales;Integrated Security=SSPI"},
  };
  for (const auto& c : cases) {
    const ServerRecord& rec = c.sqlLogin ? sqlLogin : windowsAuth;
    const ServerConnection sc = BuildServerConnection(rec, c.db, c.catalog);
    EXPECT_EQ(sc.strConnection, c.text);
    EXPECT_EQ(sc.strMasked, c.masked);
    EXPECT_EQ(sc.spec.provider, "MSOLEDBSQL");
    EXPECT_EQ(sc.spec.dataSource, rec.strName);
    EXPECT_EQ(sc.spec.initialCatalog.has_value(), c.catalog);
    if (c.catalog) EXPECT_EQ(*sc.spec.initialCatalog, c.db);
    EXPECT_EQ(sc.spec.integratedSecurity, !c.sqlLogin);
    EXPECT_EQ(sc.spec.password, c.sqlLogin ? QStringLiteral("p;w}=d") : QString());
    EXPECT_EQ(sc.spec.userId, c.sqlLogin ? QStringLiteral("sa") : QString());
  }
  EXPECT_TRUE(LogText().isEmpty()) << "nothing is logged outside debug mode";
}

TEST_F(SqlConnection, DebugModeLogsTheFirstStringOnceWithCredentialsHidden) {
  gblnDebugMode = true;
  BuildServerConnection(sqlLogin, QStringLiteral("Sales"), true);
  BuildServerConnection(windowsAuth, QStringLiteral("Other"), true);
  const QString log = LogText();
  EXPECT_TRUE(log.contains("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=SRV1;Initial Catalog=Sales;"
                           "Password=xxxxxxxxxx;User ID=xxxxxxxxxx\r\n"));
  EXPECT_FALSE(log.contains("p;w}=d"));
  EXPECT_FALSE(log.contains("SRV2")) << "only the first string of the run";
  EXPECT_TRUE(gblnConnStringLogged);
}

TEST_F(SqlConnection, DebugModeLogsAWindowsAuthenticationStringWhole) {
  gblnDebugMode = true;
  QString s = QStringLiteral("Provider=X;Data Source=SRV2;");
  AppendAuthentication(false, s, QString(), QString());
  EXPECT_EQ(s, "Provider=X;Data Source=SRV2;Integrated Security=SSPI");
  EXPECT_TRUE(LogText().contains("Provider=X;Data Source=SRV2;Integrated Security=SSPI\r\n"));
}

TEST_F(SqlConnection, OpenGivesAnOpenConnectionWithTheCatalogAndLoginTimeout) {
  glngTimeout = 7;
  glngCursorLocation = 2;
  AdoConnectionPtr cn;
  ASSERT_TRUE(ADO_Connection_Open(cn, sqlLogin, QString(), 2));
  ASSERT_TRUE(cn);
  EXPECT_EQ(cn->State(), adStateOpen);
  EXPECT_EQ(cn->CursorLocation(), adUseServer);
  ASSERT_EQ(server->connects.size(), 1);
  const AdoConnectTarget& t = server->connects[0];
  ASSERT_TRUE(t.spec->initialCatalog.has_value()) << "the catalog part is written also for an empty name";
  EXPECT_EQ(*t.spec->initialCatalog, "");
  EXPECT_EQ(t.spec->password, "p;w}=d");
  EXPECT_EQ(t.loginTimeoutSeconds, 7);
  CloseConnection(cn);
  EXPECT_FALSE(cn);
  EXPECT_EQ(server->openSessions, 0);
}

TEST_F(SqlConnection, OpenWithoutStatementTimeoutStillLimitsTheLogin) {
  glngTimeout = 0;
  AdoConnectionPtr cn;
  ASSERT_TRUE(ADO_Connection_Open(cn, windowsAuth, QStringLiteral("Sales")));
  EXPECT_EQ(server->connects[0].loginTimeoutSeconds, 15);
  EXPECT_TRUE(server->connects[0].spec->integratedSecurity);
  CloseConnection(cn);
}

TEST_F(SqlConnection, FailedOpenIsLoggedAndGivesFalse) {
  server->connectError = ServerError(adoErrLoginFailed, QStringLiteral("Login failed for user 'sa'."));
  AdoConnectionPtr cn;
  EXPECT_FALSE(ADO_Connection_Open(cn, sqlLogin, QStringLiteral("Sales"), 2));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].plngErrNum, adoErrLoginFailed);
  EXPECT_EQ(errors[0].pstrErrDesc, "Login failed for user 'sa'.");
  EXPECT_EQ(errors[0].pstrModuleName, "mdlData");
  EXPECT_EQ(errors[0].pstrProcName, "ADO_Connection_Open");
  EXPECT_EQ(errors[0].pstrExtraDesc, "pstrDatabase = Sales");
  EXPECT_EQ(errors[0].pstrErl, "3");
  ASSERT_TRUE(cn) << "a connection that is not open, for CloseConnection";
  EXPECT_EQ(cn->State(), adStateClosed);
  CloseConnection(cn);
  EXPECT_FALSE(cn);
}

TEST_F(SqlConnection, OpenDoesNothingWhileCancelled) {
  gblnCancel = true;
  AdoConnectionPtr cn;
  EXPECT_FALSE(ADO_Connection_Open(cn, sqlLogin, QStringLiteral("Sales")));
  EXPECT_FALSE(cn);
  EXPECT_TRUE(server->connects.isEmpty());
}

TEST_F(SqlConnection, ClosingWhatIsClosedOrMissingRaisesNothing) {
  AdoConnectionPtr none;
  CloseConnection(none);
  AdoConnectionPtr closed = std::make_shared<AdoConnection>();
  CloseConnection(closed);
  EXPECT_FALSE(closed);

  AdoRecordsetPtr noRs;
  CloseRecordset(noRs);
  AdoRecordsetPtr closedRs = std::make_shared<AdoRecordset>();
  CloseRecordset(closedRs);
  EXPECT_FALSE(closedRs);

  AnswerRows({FakeColumn("a")}, {{1}});
  AdoConnectionPtr cn;
  ASSERT_TRUE(ADO_Connection_Open(cn, sqlLogin, QStringLiteral("Sales")));
  AdoRecordsetPtr rs = std::make_shared<AdoRecordset>();
  rs->Open(QStringLiteral("SELECT 1 AS a"), cn, adOpenStatic, adLockReadOnly);
  ASSERT_EQ(rs->State(), adStateOpen);
  AdoRecordsetPtr other = rs;
  CloseRecordset(rs);
  EXPECT_FALSE(rs);
  EXPECT_EQ(other->State(), adStateClosed);
  CloseConnection(cn);
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
