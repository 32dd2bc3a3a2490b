// Connections opened against statements sent, with the connection pool and
// with it defeated (every kept session counts as expired), side by side for
// what a main-window action and a command-line replay's start-up read on the
// SQL Server stand-in. Not a test: run it by hand
// (build/bench/qvx_bench_connection_pool [repeats]).
#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoConnectionPool.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/ChoiceList.h"
#include "sqlserver/ObjectList.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modObjects.h"
#include "sqlserver/modOwner.h"
#include "sqlserver/modSqlConnection.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

class Objects : public ObjectList {
 public:
  void LoadListView(const QList<TwoStr>& items, qint32 count, bool, const QString&) override {
    entries = items.mid(0, count);
  }
  void ShowDefinition(ServerRecord&, qint32, const QString&, qint32, qint32, bool) override {}
  QList<TwoStr> entries;
};

class Choices : public ChoiceList {
 public:
  void SetRows(const QStringList& texts, const QList<qint32>&, qint32) override { rows = texts; }
  qint32 SelectedData() const override { return -1; }
  void SelectData(qint32) override {}
  QStringList rows;
};

// A database picked in a panel: its owners, its procedure list and the first
// procedure's definition.
void PickDatabase(ServerRecord& s) {
  Choices owners;
  LoadOwners(s, QStringLiteral("Big"), owners);
  Objects procs;
  qint32 count = 0;
  LoadObjects(s, procs, 10, QStringLiteral("Big"), false, QString(), 0, false, false, count);
  if (!procs.entries.isEmpty())
    GetProcedure(s, procs.entries[0].Str1, QStringLiteral("Big"), 10, procs.entries[0].Lng1);
}

// A command-line replay before its comparison, per side: the database list.
void ReplayStartUp(ServerRecord& s) {
  for (int side = 0; side < 2; ++side) {
    AdoRecordsetPtr rs;
    GetAdoRS(s, 1, QStringLiteral("SELECT name FROM sysdatabases ORDER BY name"), rs, QStringLiteral("master"));
    CloseRecordset(rs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 20;
  QTemporaryDir home;
  gstrLogFolder = home.path() + QStringLiteral("/");
  gstrProvider = QStringLiteral("SQLOLEDB.1");
  glngTimeout = 60;
  glngCursorLocation = 3;
  gblnIgnoreSysObjects = true;
  SetMsgBoxSuppressed(true);

  auto srv = StandinServer::create(QStringLiteral("BENCH"), QStringLiteral("10.50.1600.1"));
  srv->createDatabase(QStringLiteral("Big"));
  QString script;
  for (int i = 0; i < 50; ++i)
    script += QStringLiteral("CREATE PROCEDURE dbo.P%1 AS SELECT %1 AS N\nGO\n").arg(i);
  srv->runScript(QStringLiteral("Big"), script);
  srv->refreshStaleCatalogs();
  InstallStandinAdoBackend();

  ServerRecord s;
  s.strName = QStringLiteral("BENCH");
  s.Version = QStringLiteral("10.50.1600.1");
  s.NumVersion = 10;

  qint64 now = 0;
  bool defeated = false;
  // Defeated: the clock jumps past the idle limit at every look, so no kept session is served.
  SetAdoPoolClock([&] { return defeated ? (now += kAdoPoolIdleMs + 1) : now; });

  std::printf("%-30s %-8s %10s %12s %12s %10s %14s\n", "work", "pool", "ms", "logins", "reused", "statements",
              "logins/stmt");
  const auto measure = [&](const char* what, const std::function<void()>& run) {
    for (bool off : {true, false}) {
      defeated = off;
      ClearAdoConnectionPool();
      srv->resetCounters();
      ResetAdoCounters();
      QElapsedTimer timer;
      timer.start();
      for (int i = 0; i < repeats; ++i) run();
      const AdoCounters c = GetAdoCounters();
      std::printf("%-30s %-8s %10lld %12.2f %12.2f %10.2f %14.3f\n", what, off ? "off" : "on",
                  static_cast<long long>(timer.elapsed()), double(srv->connectionsOpened()) / repeats,
                  double(c.connectionsReused) / repeats, double(srv->statementsRun()) / repeats,
                  srv->statementsRun() ? double(srv->connectionsOpened()) / srv->statementsRun() : 0.0);
    }
  };
  std::printf("per action, averaged over %d repeats\n", repeats);
  measure("main window: pick a database", [&] { PickDatabase(s); });
  measure("replay start-up (both sides)", [&] { ReplayStartUp(s); });

  SetAdoPoolClock({});
  RemoveStandinAdoBackend();
  StandinServer::removeAll();
  return 0;
}
