// Diagnostics -> ADO error numbers, and the ODBC text of procedure calls.
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoOdbcBackend.h"

#include <gtest/gtest.h>

TEST(AdoErrorMapping, DiagnosticsGiveTheNumbersCallersBranchOn) {
  struct Case {
    const char* what;
    AdoErrorPhase phase;
    QList<AdoDiagnostic> diags;
    qint32 number;
    QString description;
  };
  const auto connect = AdoErrorPhase::Connect;
  const auto statement = AdoErrorPhase::Statement;
  const Case cases[] = {
      {"login failed", connect,
       {{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'."},
        {"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"}},
       adoErrLoginFailed, "Login failed for user 'sa'."},
      {"nothing listening", connect,
       {{"08S01", 20009, "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"},
        {"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"}},
       adoErrFail, "Unable to connect: Adaptive Server is unavailable or does not exist"},
      {"server never answers", connect, {{"HYT00", 0, "[FreeTDS][SQL Server]Timeout expired"}}, adoErrFail,
       "Timeout expired"},
      {"database refused", connect,
       {{"42000", 4060, "[FreeTDS][SQL Server]Cannot open database \"x\" requested by the login."}}, adoErrFail,
       "Cannot open database \"x\" requested by the login."},
      {"invalid object", statement, {{"42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'dbo.T'."}},
       adoErrInvalidObject, "Invalid object name 'dbo.T'."},
      {"query time-out", statement, {{"HYT00", 0, "[FreeTDS][SQL Server]Timeout expired"}}, adoErrTimeout,
       "Timeout expired"},
      {"duplicate key", statement, {{"23000", 2627, "Violation of PRIMARY KEY constraint 'PK_T'."}}, adoErrIntegrity,
       "Violation of PRIMARY KEY constraint 'PK_T'."},
      {"conversion", statement, {{"22018", 245, "Conversion failed when converting the varchar value 'x'."}},
       adoErrConversion, "Conversion failed when converting the varchar value 'x'."},
      {"truncation", statement, {{"22001", 8152, "String or binary data would be truncated."}}, adoErrDataOverflow,
       "String or binary data would be truncated."},
      {"permission", statement, {{"42000", 229, "The SELECT permission was denied on the object 'T'."}},
       adoErrPermission, "The SELECT permission was denied on the object 'T'."},
      {"syntax", statement, {{"42000", 102, "Incorrect syntax near 'FRM'."}}, adoErrCommand,
       "Incorrect syntax near 'FRM'."},
      {"link lost", statement, {{"08S01", 20004, "Read from the server failed"}}, adoErrFail,
       "Read from the server failed"},
      {"warning before the error", statement,
       {{"01000", 0, "[FreeTDS][SQL Server]Changed database context to 'x'."},
        {"42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'T'."}},
       adoErrInvalidObject, "Invalid object name 'T'."},
      // The server's own message (it has its number) before the driver's generic record.
      {"driver record before the server's", statement,
       {{"HY000", 0, "[FreeTDS][SQL Server]Unknown error"},
        {"42000", 8102, "[FreeTDS][SQL Server]Cannot update identity column 'Id'."}},
       adoErrCommand, "Cannot update identity column 'Id'."},
  };
  for (const Case& c : cases) {
    const AdoError e = AdoErrorFromDiagnostics(c.diags, c.phase, QStringLiteral("FreeTDS"));
    EXPECT_EQ(e.number, c.number) << c.what;
    EXPECT_EQ(e.description, c.description) << c.what;
    EXPECT_EQ(e.details.size(), c.diags.size()) << c.what;
  }
}

TEST(AdoOdbcText, ProceduresBecomeCallEscapes) {
  auto param = [](ParameterDirectionEnum d) {
    AdoBackendParam p;
    p.direction = d;
    return p;
  };
  struct Case {
    CommandTypeEnum type;
    QList<AdoBackendParam> params;
    QString text;
    std::vector<int> order;
  };
  const Case cases[] = {
      {adCmdStoredProc, {param(adParamReturnValue), param(adParamInput), param(adParamInputOutput)},
       "{? = call dbo.p(?, ?)}", {0, 1, 2}},
      {adCmdStoredProc, {param(adParamInput), param(adParamReturnValue)}, "{? = call dbo.p(?)}", {1, 0}},
      {adCmdStoredProc, {param(adParamInput)}, "{call dbo.p(?)}", {0}},
      {adCmdStoredProc, {}, "{call dbo.p}", {}},
      {adCmdText, {param(adParamReturnValue), param(adParamInput), param(adParamInput)}, "dbo.p", {1, 2}},
  };
  for (const Case& c : cases) {
    AdoStatement st;
    st.text = QStringLiteral("dbo.p");
    st.commandType = c.type;
    st.params = c.params;
    std::vector<int> order;
    EXPECT_EQ(OdbcStatementText(st, &order), c.text);
    EXPECT_EQ(order, c.order) << c.text.toStdString();
  }
}
