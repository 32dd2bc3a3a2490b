#pragma once
// The lists and schema tests run the readers on simulated servers: the shop
// fixture database (plus the list cases of catalog_lists.sql) on servers of
// the version under test. Error reports and message boxes are recorded.
#include <gtest/gtest.h>

#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/modOwner.h"
#include "sqlserver/modSchema.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"
#include "support/TestEnv.h"

#include <QList>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline QString ListsFixture(const QString& file) { return QStringLiteral(QVX_STANDIN_FIXTURES) + u'/' + file; }

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestHome();
    gstrLogFolder = TestHome() + QStringLiteral("/logs/");
    gstrProvider = QStringLiteral("SQLOLEDB.1");
    glngTimeout = 30;
    glngCursorLocation = 3;
    gblnTerminating = gblnCancel = gblnDebugMode = gblnSilentErrors = false;
    gblnQualifyObjectNames = true;
    gblnIgnoreSysObjects = true;
    gblnAnalyzeConstraints = false;
    gblnShowOwners = true;
    ResetSchemaFilter(0);
    ResetSchemaFilter(1);
    m_prevBox = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes.append(r);
      return r.defaultAnswer();
    });
    m_prevError = SetLogErrorHandler([this](const ErrorReportArgs& a) { errors.append(a); });
    InstallStandinAdoBackend();
  }

  void TearDown() override {
    RemoveStandinAdoBackend();
    StandinServer::removeAll();
    SetMsgBoxHandler(m_prevBox);
    SetLogErrorHandler(m_prevError);
    ResetSchemaFilter(0);
    ResetSchemaFilter(1);
  }

  // A server of that version holding the database "Shop" (the shop fixture
  // and, with lists, the list cases), and its record as the program keeps it.
  ServerRecord Server(const QString& version, bool lists = true, const QString& name = QStringLiteral("SRC")) {
    srv = StandinServer::create(name, version);
    srv->createDatabase(QStringLiteral("Shop"));
    srv->runScriptFile(QStringLiteral("Shop"), ListsFixture(QStringLiteral("shop_source.sql")));
    if (lists) srv->runScriptFile(QStringLiteral("Shop"), ListsFixture(QStringLiteral("catalog_lists.sql")));
    srv->resetCounters();
    ServerRecord r;
    r.strName = name;
    r.Version = version;
    r.NumVersion = version.section(u'.', 0, 0).toInt();
    return r;
  }

  std::shared_ptr<StandinServer> srv;
  QList<MsgBoxRequest> boxes;
  QList<ErrorReportArgs> errors;

 private:
  MsgBoxHandler m_prevBox;
  ErrorHandler m_prevError;
};
