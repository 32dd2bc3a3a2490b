#pragma once
// A stand-in server "SRC" as the Source side, with a database made from a
// fixture script; the data tools' fixture is the database "Tools".
#include "standin_ado/StandinTestBase.h"

#include "core/mdlMain.h"
#include "standin/StandinServer.h"
#include "support/TestEnv.h"

class SourceServerFixture : public StandinTestBase {
 protected:
  void StartSource(const QString& db, const QString& script) {
    ResetTestHome();
    ResetRunnerSettings();
    StartRecordingOnStandin();
    srv = StandinServer::create(QStringLiteral("SRC"), QStringLiteral("9.00.3042.00"));
    srv->createDatabase(db);
    srv->runScriptFile(db, QStringLiteral(QVX_STANDIN_FIXTURES "/") + script);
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

  std::shared_ptr<StandinServer> srv;
};

class DataToolsFixture : public SourceServerFixture {
 protected:
  void SetUp() override { StartSource(QStringLiteral("Tools"), QStringLiteral("data_tools.sql")); }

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
};
