// The test build of the program with its servers simulated: the setup named
// by QVX_STANDIN_SETUP is loaded before start-up, or the run ends at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "TestEnv.h"
#include "core/mdlMain.h"

namespace {

struct ProgramRun {
  int exitCode = -1;
  QString stderrText;
};

ProgramRun runProgram(const QString& setup, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("QVX_STANDIN_SETUP"), setup);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QVX_STANDIN_EXECUTABLE), args);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "the program did not end";
  }
  return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

QString writeSetup(const QTemporaryDir& dir, const QString& script) {
  const QString path = dir.filePath(QStringLiteral("setup.json"));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral(R"({"servers": [
      {"name": "SRC", "version": "9.00.3042.00",
       "databases": [{"name": "ShopSource", "scripts": ["%1"]}],
       "register": {"database": "ShopSource"}},
      {"name": "TGT", "logins": [{"login": "app", "password": "pw"}],
       "register": {"sqlAuth": true, "login": "app", "password": "pw"}}]})")
              .arg(script)
              .toUtf8());
  return path;
}

TEST(QuorvexOnStandin, LoadsTheServersAndRegistersThemOnce) {
  ResetTestHome();
  QTemporaryDir dir;
  const QString setup = writeSetup(dir, QStringLiteral(QVX_STANDIN_FIXTURES "/shop_source.sql"));
  const QString json = dir.filePath(QStringLiteral("list.json"));
  for (int i = 0; i < 2; ++i) {
    const ProgramRun r = runProgram(setup, {QStringLiteral("/ListSavedComps"), QStringLiteral("/JsonOut:") + json});
    EXPECT_NE(r.exitCode, 70) << r.stderrText.toStdString();
    EXPECT_TRUE(QFile::exists(json));
  }
  ReadServersData();
  ASSERT_EQ(gServers.size(), 2);
  EXPECT_EQ(gServers[0].strName, QStringLiteral("SRC"));
  EXPECT_EQ(gServers[0].MRUDb, QStringLiteral("ShopSource"));
  EXPECT_EQ(gServers[1].strName, QStringLiteral("TGT"));
  EXPECT_TRUE(gServers[1].SQLAuth);
}

TEST(QuorvexOnStandin, ABrokenSetupEndsTheRunWithItsReason) {
  ResetTestHome();
  QTemporaryDir dir;
  const ProgramRun r = runProgram(writeSetup(dir, QStringLiteral("missing.sql")), {QStringLiteral("/ListSavedComps")});
  EXPECT_EQ(r.exitCode, 70);
  EXPECT_TRUE(r.stderrText.contains(QStringLiteral("stand-in setup failed: cannot read")) && r.stderrText.contains(QStringLiteral("missing.sql"))) << r.stderrText.toStdString();
}

}  // namespace
