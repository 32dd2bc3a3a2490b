#pragma once
// Shared set-up of the automation tests: a fresh collector and automation
// state, message boxes recorded, and the process end turned into an exception.
#include <gtest/gtest.h>

#include "automation/modCmdLine.h"
#include "automation/modMCP.h"
#include "automation/modResultCollector.h"
#include "platform/msgbox/MsgBox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct ProcessEnded {
  int status;
};

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gstrJsonOut.clear();
    gblnListSavedComps = false;
    gblnQuiet = false;
    gstrSavedProcName.clear();
    glngCmdRunSavedProc = 0;
    InitResultCollector(0, QString());
    SetMsgBoxSuppressed(false);
    m_prevExit = SetProcessExitHook([](int status) { throw ProcessEnded{status}; });
    m_prevBox = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes.append(r);
      return r.defaultAnswer();
    });
    m_prevUnload = SetUnloadAllFormsHook([this] { ++unloads; });
  }
  void TearDown() override {
    SetProcessExitHook(m_prevExit);
    SetMsgBoxHandler(m_prevBox);
    SetUnloadAllFormsHook(m_prevUnload);
    SetMsgBoxSuppressed(false);
    gstrJsonOut.clear();
    glngCmdRunSavedProc = 0;
    gblnListSavedComps = false;
  }

  QList<MsgBoxRequest> boxes;
  int unloads = 0;

 private:
  ProcessExitHook m_prevExit;
  MsgBoxHandler m_prevBox;
  AutomationHook m_prevUnload;
};

// The two time stamps of a document vary: replace their values by T.
inline QString MaskTimes(QString text) {
  static const QRegularExpression re(
      QStringLiteral("\"(started_utc|finished_utc)\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\""));
  return text.replace(re, QStringLiteral("\"\\1\": \"T\""));
}

inline QString Crlf(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

inline ::testing::AssertionResult ParsesAsJson(const QString& text) {
  QJsonParseError err;
  QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error == QJsonParseError::NoError) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << err.errorString().toStdString() << " at " << err.offset;
}

inline bool OnlyDocumentCharacters(const QString& text) {
  for (const QChar ch : text)
    if (!(ch == u'\r' || ch == u'\n' || (ch.unicode() >= 32 && ch.unicode() <= 126))) return false;
  return true;
}
