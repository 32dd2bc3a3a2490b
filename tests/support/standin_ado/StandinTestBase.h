#pragma once
// Base of the test fixtures that run program code on simulated servers:
// message boxes and error reports are recorded (boxes answer with their
// default button) and the stand-in serves every connection.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "platform/msgbox/MsgBox.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QList>

// The connection settings the program starts with, a log folder in the test
// home and no run state left from an earlier test.
inline void ResetRunnerSettings() {
  gstrLogFolder = TestHome() + QStringLiteral("/logs/");
  gstrProvider = QStringLiteral("SQLOLEDB.1");
  glngTimeout = 30;
  glngCursorLocation = 3;
  gblnTerminating = gblnCancel = gblnDebugMode = gblnSilentErrors = false;
  gblnQualifyObjectNames = true;
}

class StandinTestBase : public ::testing::Test {
 protected:
  void StartRecordingOnStandin() {
    m_prevBox = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes.append(r);
      return r.defaultAnswer();
    });
    m_prevError = SetLogErrorHandler([this](const ErrorReportArgs& a) { errors.append(a); });
    InstallStandinAdoBackend();
  }

  void StopRecordingOnStandin() {
    RemoveStandinAdoBackend();
    StandinServer::removeAll();
    SetMsgBoxHandler(m_prevBox);
    SetLogErrorHandler(m_prevError);
  }

  QList<MsgBoxRequest> boxes;
  QList<ErrorReportArgs> errors;

 private:
  MsgBoxHandler m_prevBox;
  ErrorHandler m_prevError;
};
