#pragma once
// A stand-in server "SRC" with the data tools' fixture database "Tools" as
// the Source side.
#include "standin_ado/StandinTestBase.h"

#include "core/mdlMain.h"
#include "standin/StandinServer.h"
#include "support/TestEnv.h"

class DataToolsFixture : public StandinTestBase {
 protected:
  void SetUp() override {
    ResetTestHome();
    ResetRunnerSettings();
    StartRecordingOnStandin();
    srv = StandinServer::create(QStringLiteral("SRC"), QStringLiteral("9.00.3042.00"));
    srv->createDatabase(QStringLiteral("Tools"));
    srv->runScriptFile(QStringLiteral("Tools"), QStringLiteral(QVX_STANDIN_FIXTURES "/data_tools.sql"));
    gt_Serv[0] = ServerRecord();
    gt_Serv[0].strName = QStringLiteral("SRC");
    gt_Serv[0].Version = QStringLiteral("9.00.3042.00");
    gt_Serv[0].NumVersion = 9;
  }
  void TearDown() override {
    gt_Serv[0] = ServerRecord();
    srv.reset();
    StopRecordingOnStandin();
  }

  // The rows of a query on the fixture database, each row's values as text.
  QList<QStringList> Rows(const QString& sql) {
    QList<QStringList> out;
    auto s = srv->connect(QStringLiteral("Tools"));
    const StandinResult r = s->execute(sql);
    for (const auto& row : r.sets.value(0).rows) {
      QStringList line;
      for (const QVariant& v : row) line << (v.isNull() ? QStringLiteral("<null>") : v.toString());
      out << line;
    }
    return out;
  }

  std::shared_ptr<StandinServer> srv;
};
