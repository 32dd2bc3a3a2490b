/*
 * Provides a fake data-layer back end and a shared fixture for the runner tests. A factory
 * installed in SetUp hands each connect target a FakeSession bound to one shared FakeServer. Each
 * Execute records the statement and asks FakeServer::answer for a FakeAnswer, which either throws
 * its error or is wrapped in a FakeResults. SetUp also saves the previous message-box, error,
 * exit, unload and pointer hooks and installs recording replacements; TearDown puts them back. A
 * test sets its answers through Answer, AnswerRows or FailStatements before running the code, then
 * inspects server, boxes, errors and pointers.
 */
#pragma once
// A recording stand-in for the data layer's back end, and the fixture the
// runner tests share: process-wide values reset, message boxes, error reports
// and pointer changes recorded, the process end turned into an exception.
#include <gtest/gtest.h>

#include "automation/modCmdLine.h"
#include "automation/modMCP.h"
#include "automation/modResultCollector.h"
#include "core/ScreenPointer.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoBackend.h"
#include "platform/ado/AdoError.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/modSql.h"
#include "sqlserver/modSqlConnection.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// gtest uses this overload to print QString values in failure messages as quoted text instead of
// raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Thrown by the exit hook installed in SetUp, so code that would end the process unwinds back into
// the test carrying its exit status.
struct ProcessEnded {
  int status;
};

// One answer of the stand-in to a statement.
struct FakeAnswer {
  // FakeResults reports RowsAffected 0 for an answer without columns and -1 for a rowset.
  QList<AdoColumnInfo> columns;      // empty: no rows
  QList<QList<QVariant>> rows;
  // Execute pads a short list with the inputs of the remaining parameters, so unanswered output
  // parameters echo what was sent.
  QList<QVariant> outputs;           // one per statement parameter, when given
  // When set, Execute records the statement first and then throws this error, so failed statements
  // still appear in FakeServer::statements.
  std::optional<AdoError> error;
};

// Every fake column gets a defined size of 50, and its type defaults to adVarWChar.
inline AdoColumnInfo FakeColumn(const QString& name, DataTypeEnum type = adVarWChar) {
  AdoColumnInfo c;
  c.name = name;
  c.type = type;
  c.definedSize = 50;
  return c;
}

// What the stand-in saw and how it answers. Shared by every session it opens.
struct FakeServer {
  // Holds only targets that have a spec, and each is appended before connectError is checked, so
  // refused connects are listed too.
  QList<AdoConnectTarget> connects;
  QList<AdoStatement> statements;
  // Counts live FakeSession objects: the constructor increments it and the destructor decrements
  // it, so zero means every session was released.
  int openSessions = 0;
  // When set, the factory throws it after recording the target, and no session is created.
  std::optional<AdoError> connectError;
  // The default answer has no columns, rows, outputs or error.
  std::function<FakeAnswer(const AdoStatement&)> answer = [](const AdoStatement&) { return FakeAnswer{}; };
  QString currentDatabase = QStringLiteral("Sales");
  QList<QStringList> tables;  // TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
  // Overwritten by each Tables call, so it holds only the last request.
  QStringList tableRequest;   // restrictions of the last Tables call
};

// A single result set over fixed rows: NextResult is always false, and Cancel on the session does
// nothing.
class FakeResults : public AdoBackendResults {
 public:
  FakeResults(QList<AdoColumnInfo> columns, QList<QList<QVariant>> rows, QList<QVariant> outputs)
      : m_columns(std::move(columns)), m_rows(std::move(rows)), m_outputs(std::move(outputs)) {}
  const QList<AdoColumnInfo>& Columns() const override { return m_columns; }
  qint64 RowsAffected() const override { return m_columns.isEmpty() ? 0 : -1; }
  // Hands out rows in order by advancing m_next; past the end it returns false and leaves *row
  // untouched.
  bool Fetch(QList<QVariant>* row) override {
    if (m_next >= m_rows.size()) return false;
    *row = m_rows[m_next++];
    return true;
  }
  bool NextResult() override { return false; }
  QList<QVariant> OutputValues() const override { return m_outputs; }

 private:
  QList<AdoColumnInfo> m_columns;
  QList<QList<QVariant>> m_rows;
  QList<QVariant> m_outputs;
  int m_next = 0;
};

class FakeSession : public AdoBackendSession {
 public:
  explicit FakeSession(std::shared_ptr<FakeServer> server) : m_server(std::move(server)) { ++m_server->openSessions; }
  ~FakeSession() override { --m_server->openSessions; }
  std::unique_ptr<AdoBackendResults> Execute(const AdoStatement& statement) override {
    m_server->statements.append(statement);
    FakeAnswer a = m_server->answer(statement);
    if (a.error) throw *a.error;
    QList<QVariant> outputs = a.outputs;
    while (outputs.size() < statement.params.size()) outputs.append(statement.params[outputs.size()].value);
    return std::make_unique<FakeResults>(a.columns, a.rows, outputs);
  }
  void Cancel() override {}
  QString CurrentDatabase() override { return m_server->currentDatabase; }
  QStringList PrimaryKeyColumns(const QString&, const QString&, const QString&) override { return {}; }
  // The restrictions do not filter anything: every entry of FakeServer::tables is returned, and
  // each entry must hold at least four strings because t[0] to t[3] are read.
  std::unique_ptr<AdoBackendResults> Tables(const QString& catalog, const QString& schema, const QString& table,
                                            const QString& type) override {
    m_server->tableRequest = {catalog, schema, table, type};
    QList<QList<QVariant>> rows;
    for (const QStringList& t : m_server->tables) rows.append({t[0], t[1], t[2], t[3]});
    return std::make_unique<FakeResults>(
        QList<AdoColumnInfo>{FakeColumn("TABLE_CATALOG"), FakeColumn("TABLE_SCHEMA"), FakeColumn("TABLE_NAME"),
                             FakeColumn("TABLE_TYPE")},
        rows, QList<QVariant>{});
  }
  QString SourceName() const override { return QStringLiteral("Fake SQL Server"); }

 private:
  std::shared_ptr<FakeServer> m_server;
};

// The source defaults to the same name SourceName reports, so errors look as if they came from the
// fake session.
inline AdoError ServerError(qint32 number, const QString& text,
                            const QString& source = QStringLiteral("Fake SQL Server")) {
  return AdoError(number, text, source);
}

class RunnerTest : public ::testing::Test {
 protected:
  // Resets the process-wide settings and flags first, so no value leaks between tests, and then
  // installs the recording hooks.
  void SetUp() override {
    ResetTestHome();
    gstrLogFolder = TestHome() + QStringLiteral("/logs/");
    gstrLogDate = QStringLiteral("20260101");
    gstrProvider = QStringLiteral("SQLOLEDB.1");
    glngTimeout = 30;
    glngCursorLocation = 3;
    glngCacheSize = 50;
    gblnTerminating = gblnCancel = gblnDebugMode = gblnSilentErrors = false;
    gblnConnStringLogged = gblnSqlExecSilent = false;
    gstrJsonOut.clear();
    glngCmdRunSavedProc = 0;
    gblnListSavedComps = false;
    InitResultCollector(0, QString());
    SetMsgBoxSuppressed(false);

    boxes.clear();
    errors.clear();
    server = std::make_shared<FakeServer>();
    // The lambda captures the shared_ptr, so sessions and factory keep the same server alive. A
    // target without a spec yields nullptr and is not recorded.
    SetAdoBackendFactory([s = server](const AdoConnectTarget& t) -> std::unique_ptr<AdoBackendSession> {
      if (!t.spec) return nullptr;
      s->connects.append(t);
      if (s->connectError) throw *s->connectError;
      return std::make_unique<FakeSession>(s);
    });
    // Each box is recorded and answered with its default answer, so no dialog blocks the test.
    m_prevBox = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes.append(r);
      return r.defaultAnswer();
    });
    m_prevError = SetLogErrorHandler([this](const ErrorReportArgs& a) { errors.append(a); });
    m_prevExit = SetProcessExitHook([](int status) { throw ProcessEnded{status}; });
    m_prevUnload = SetUnloadAllFormsHook([] {});
    m_prevPointer = SetScreenPointerHandler([this](ScreenPointer p) { pointers.append(p); });
    // Resets the pointer before clearing the list, so the recording starts empty.
    SetScreenPointer(vbDefault);
    pointers.clear();

    sqlLogin.strName = QStringLiteral("SRV1");
    sqlLogin.SQLAuth = true;
    sqlLogin.LoginName = QStringLiteral("sa");
    sqlLogin.Password = QStringLiteral("p;w}=d");
    windowsAuth.strName = QStringLiteral("SRV2");
    windowsAuth.SQLAuth = false;
  }

  void TearDown() override {
    // The factory is cleared with an empty function rather than restored.
    SetAdoBackendFactory({});
    SetMsgBoxHandler(m_prevBox);
    SetLogErrorHandler(m_prevError);
    SetProcessExitHook(m_prevExit);
    SetUnloadAllFormsHook(m_prevUnload);
    SetScreenPointerHandler(m_prevPointer);
    SetScreenPointer(vbDefault);
    gstrJsonOut.clear();
    glngCmdRunSavedProc = 0;
    gblnTerminating = gblnCancel = gblnDebugMode = gblnSilentErrors = false;
  }

  // An interactive run, a command-line run showing its messages, or a
  // command-line run writing a JSON document.
  void CommandLineRun(bool json) {
    // A nonzero glngCmdRunSavedProc marks a command-line run; gstrJsonOut is set only for the JSON
    // variant.
    glngCmdRunSavedProc = 1;
    if (json) gstrJsonOut = TestHome() + QStringLiteral("/result.json");
  }

  QString LogText() const {
    QFile f(LogFilePath());
    // Returns an empty string both when no log exists and when it cannot be opened.
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
  }

  // The answer for every statement from now on.
  void Answer(FakeAnswer a) {
    // Captures the answer by value, so later changes to the caller's object do not reach the
    // server.
    server->answer = [a](const AdoStatement&) { return a; };
  }
  void AnswerRows(const QList<AdoColumnInfo>& columns, const QList<QList<QVariant>>& rows) {
    FakeAnswer a;
    a.columns = columns;
    a.rows = rows;
    Answer(a);
  }
  void FailStatements(const AdoError& e) {
    FakeAnswer a;
    a.error = e;
    Answer(a);
  }

  std::shared_ptr<FakeServer> server;
  QList<MsgBoxRequest> boxes;
  QList<ErrorReportArgs> errors;
  QList<ScreenPointer> pointers;
  // A prepared SQL-login server record and a Windows-authentication record, both filled in by
  // SetUp.
  ServerRecord sqlLogin;
  ServerRecord windowsAuth;

 private:
  // The hooks that were active before SetUp, restored in TearDown.
  MsgBoxHandler m_prevBox;
  ErrorHandler m_prevError;
  ProcessExitHook m_prevExit;
  AutomationHook m_prevUnload;
  ScreenPointerHandler m_prevPointer;
};
