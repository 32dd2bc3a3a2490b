#pragma once
// Compare-all runs on two simulated servers: SRC with the database CmpSrc and
// TGT with CmpTgt, set up from the compare-all fixtures. Message boxes and
// error reports are recorded.
#include <gtest/gtest.h>

#include "standin_ado/StandinTestBase.h"

#include "automation/modCompResults.h"
#include "automation/modJSON.h"
#include "automation/modMCP.h"
#include "compare/CompareAllProgress.h"
#include "compare/modCompareAll_Structure.h"
#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/modSchema.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline QString DriverFixture(const QString& file) {
  return QStringLiteral(QVX_STANDIN_FIXTURES "/") + file;
}

// The report with its elapsed time replaced by "hh:mm:ss".
inline QString WithoutTime(const QString& report) {
  QString s = report;
  static const QRegularExpression time(QStringLiteral("Time Elapsed: \\d\\d:\\d\\d:\\d\\d$"));
  return s.replace(time, QStringLiteral("Time Elapsed: hh:mm:ss"));
}

class DriverTest : public StandinTestBase {
 protected:
  void SetUp() override {
    ResetTestHome();
    ResetRunnerSettings();
    gblnIgnoreIndexes = gblnIgnoreComments = gblnIgnoreWhitespace = gblnCaseSensitive = false;
    gblnIgnoreColSeq = gblnAnalyzeConstraints = false;
    gblnIgnoreSysObjects = true;
    gblnSchemaFilterSource = gblnSchemaFilterTarget = false;
    gstrJsonOut.clear();
    gstrReportText = QStringLiteral("(before)");
    StartRecordingOnStandin();
  }

  void TearDown() override {
    StopRecordingOnStandin();
    gblnCancel = gblnTerminating = false;
    gstrJsonOut.clear();
  }

  // Source SRC.CmpSrc and target TGT.CmpTgt from the given scripts.
  void Servers(const QString& sourceScript = QStringLiteral("compare_all_source.sql"),
               const QString& targetScript = QStringLiteral("compare_all_target.sql"),
               const QString& version = QStringLiteral("9.00.3042.00")) {
    src = StandinServer::create(QStringLiteral("SRC"), version);
    src->createDatabase(QStringLiteral("CmpSrc"));
    if (!sourceScript.isEmpty()) src->runScriptFile(QStringLiteral("CmpSrc"), DriverFixture(sourceScript));
    tgt = StandinServer::create(QStringLiteral("TGT"), version);
    tgt->createDatabase(QStringLiteral("CmpTgt"));
    if (!targetScript.isEmpty()) tgt->runScriptFile(QStringLiteral("CmpTgt"), DriverFixture(targetScript));
    src->resetCounters();
    tgt->resetCounters();
    for (int side = 0; side < 2; ++side) {
      gt_Serv[side] = ServerRecord();
      gt_Serv[side].strName = side == 0 ? QStringLiteral("SRC") : QStringLiteral("TGT");
      gt_Serv[side].Version = version;
      gt_Serv[side].NumVersion = 0;
    }
  }

  // Runs the driver with the ticked indexes (0 tables .. 6 constraints).
  bool Run(std::initializer_list<int> ticked, CompareAllRunArgs args = {}) {
    for (int i : ticked) dialog.ticks.at(i) = 1;
    if (args.sourceDb.isEmpty()) args.sourceDb = QStringLiteral("CmpSrc");
    if (args.targetDb.isEmpty()) args.targetDb = QStringLiteral("CmpTgt");
    return CompareAll_Structure(dialog, encObjTypes, args);
  }

  std::shared_ptr<StandinServer> src;
  std::shared_ptr<StandinServer> tgt;
  PlainCompareAllProgress dialog;
  QString encObjTypes;
};
