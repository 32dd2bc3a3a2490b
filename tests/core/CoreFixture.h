#pragma once
// A fresh user for each test: empty temporary HOME, folders set up, the log
// starting anew, no handlers left over.
#include <gtest/gtest.h>

#include "core/ScreenPointer.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/registry/RegistryStore.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QStringList>

struct CoreFixture : ::testing::Test {
  QList<MsgBoxRequest> boxes;
  QList<ErrorReportArgs> errors;

  void SetUp() override {
    ResetTestHome();
    gstrLogDate.clear();
    gstrVersion = "6.0.206";
    gblnDebugMode = false;
    InitPaths();
    RegistryStoreProblem();  // the fresh store re-arms the problem report
    SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes << r;
      return r.defaultAnswer();
    });
    SetLogErrorHandler([this](const ErrorReportArgs& a) { errors << a; });
  }
  void TearDown() override {
    SetMsgBoxHandler(nullptr);
    SetLogErrorHandler(nullptr);
    SetErrorReportPresenter(nullptr);
    SetScreenPointerHandler(nullptr);
    SetScreenPointer(vbDefault);
  }

  static QString StorePath() { return RegistryStore::User().filePath(); }
  static QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static void WriteText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // The log lines of today's file, each without its time stamp.
  static QStringList LogTexts() {
    QStringList out;
    const QString text = ReadText(LogFilePath());
    for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts)) {
      const int at = line.indexOf(": v. 6.0.206 ");
      out << (at >= 0 ? line.mid(at + 13) : line);
    }
    return out;
  }
};
