// The data comparison of many tables on a busy target server: one table's
// rows outlast the Timeout and the server never acknowledges the cancel. That
// table fails with the time-out said as one (TIMEOUT in a command-line run);
// the tables after it are compared on a fresh connection.
#include <gtest/gtest.h>

#include "standin_ado/StandinTestBase.h"

#include "automation/modCmdLine.h"
#include "automation/modCompResults.h"
#include "automation/modMCP.h"
#include "automation/modResultCollector.h"
#include "compare/CompareAllProgress.h"
#include "core/mdlMain.h"
#include "datacompare/modCompareAll_Data.h"
#include "datacompare/modIgnoreColumns.h"
#include "standin/StandinServer.h"
#include "support/TestEnv.h"

namespace {

class DataTimeoutTest : public StandinTestBase {
 protected:
  void SetUp() override {
    ResetTestHome();
    ResetRunnerSettings();
    StartRecordingOnStandin();
    gstrIniIgnoredColsData = TestHome() + QStringLiteral("/qvx_ignored_cols_data.ini");
    InstallIgnoredColumnsReader();
    gstrJsonOut.clear();
    BeginCompResults("SRC", "A", "TGT", "B");
    SetComparisonType("data");
  }
  void TearDown() override {
    glngCmdRunSavedProc = 0;
    glngTimeout = 30;
    for (ServerRecord& s : gt_Serv) s = ServerRecord();
    StopRecordingOnStandin();
    InitResultCollector(0, QString());
  }
};

TEST_F(DataTimeoutTest, ATableWhoseRowsOutlastTheTimeoutFailsAsATimeOutAndTheOthersGoOn) {
  QString script;
  for (const char* t : {"T1", "T2", "T3"})
    script += QStringLiteral("CREATE TABLE dbo.%1 (Id int NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\nGO\n"
                             "INSERT INTO dbo.%1 VALUES (1, 'a')\nGO\n")
                  .arg(QLatin1String(t));
  const char* names[2] = {"SRC", "TGT"};
  const char* dbs[2] = {"A", "B"};
  std::shared_ptr<StandinServer> srv[2];
  for (int side : {0, 1}) {
    srv[side] = StandinServer::create(names[side], "10.50.1600.1");
    srv[side]->createDatabase(dbs[side]);
    srv[side]->runScript(dbs[side], script);
    gt_Serv[side] = ServerRecord();
    gt_Serv[side].strName = QString::fromLatin1(names[side]);
    gt_Serv[side].Version = QStringLiteral("10.50.1600.1");
    gt_Serv[side].NumVersion = 10;
  }
  srv[1]->slowStatement(QStringLiteral("^SELECT \\[Id\\],\\[Name\\] FROM .*T2"), 5000, 1);
  glngTimeout = 1;
  glngCmdRunSavedProc = 1;  // a command-line run records its errors
  InitResultCollector(1, QStringLiteral("busy"));

  PlainCompareAllProgress dialog;
  CompareAllRunArgs args;
  args.sourceDb = QStringLiteral("A");
  args.targetDb = QStringLiteral("B");
  ASSERT_TRUE(CompareAll_Data(dialog, args));

  ASSERT_EQ(ResultErrors().size(), 1) << ResultErrors().value(0).Message.toStdString();
  EXPECT_EQ(ResultErrors()[0].Code, "TIMEOUT");
  EXPECT_EQ(ResultErrors()[0].Message,
            QStringLiteral("Cannot compare the data of table T2 - Reading the target table failed: The server did "
                           "not answer within 1 s while reading the rows of the target table; raise Tools \u203A "
                           "Options \u203A Timeout"));
  EXPECT_EQ(glngExitStatus, ExitTimeout);
  // T3 came after the lost link and was read all the same.
  const QString json = BuildResultsJson();
  EXPECT_TRUE(json.contains("\"tables_identical\": 2")) << json.toStdString();
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
