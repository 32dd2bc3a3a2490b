// Compares the structure of two large databases on the SQL Server stand-in
// (procedures and tables, a few percent different) and reports the time,
// the statements and connections per object, and the time as a ratio to the
// stand-in answering the same statements in the same run. Not a test: run it
// by hand,
//   build/bench/compare/qvx_bench_compare_all [procedures [tables]]
// (5000 procedures and 1000 tables per side unless given smaller numbers).
#include "automation/modJSON.h"
#include "compare/CompareAllProgress.h"
#include "compare/modCompareAll_Structure.h"
#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "platform/msgbox/MsgBox.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// One side's script: every 33rd object differs, every 100th exists on one side only.
QString Script(int procedures, int tables, bool target) {
  QString s;
  for (int i = 0; i < tables; ++i) {
    if (i % 100 == (target ? 1 : 2)) continue;
    const QString amount = target && i % 33 == 0 ? QStringLiteral("bigint") : QStringLiteral("int");
    s += QStringLiteral("CREATE TABLE dbo.T%1 (Id int NOT NULL, Name nvarchar(50) NULL, Amount %2 NULL, "
                        "CONSTRAINT PK_T%1 PRIMARY KEY CLUSTERED (Id))\nGO\n")
             .arg(i)
             .arg(amount);
  }
  for (int i = 0; i < procedures; ++i) {
    if (i % 100 == (target ? 1 : 2)) continue;
    const int value = target && i % 33 == 0 ? -i : i;
    s += QStringLiteral("CREATE PROCEDURE dbo.P%1 @Id int\nAS\nSELECT Id, Name FROM dbo.T%2 WHERE Id = @Id + %3\nGO\n")
             .arg(i)
             .arg(tables ? i % tables : 0)
             .arg(value);
  }
  return s;
}

// The connections and statements of the run once more, straight on the
// stand-in: the time the stand-in itself needs for them. The log is taken by
// value, since replaying adds to the server's own log.
qint64 ReplayMs(StandinServer& srv, const QString& db, const QStringList statements, int connections) {
  QElapsedTimer t;
  t.start();
  for (int i = 1; i < connections; ++i) srv.connect(db);
  auto session = srv.connect(db);
  for (const QString& sql : statements) {
    try {
      session->execute(sql);
    } catch (...) {
    }
  }
  return t.elapsed();
}

bool ReadSize(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end || v < 0 || v > 90000) return false;
  *out = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int procedures = 5000;
  int tables = 1000;
  if (argc > 3 || (argc > 1 && !ReadSize(argv[1], &procedures)) || (argc > 2 && !ReadSize(argv[2], &tables))) {
    std::fprintf(stderr, "usage: %s [procedures [tables]]  (default 5000 1000 per side)\n", argv[0]);
    return 2;
  }
  QTemporaryDir home;
  gstrLogFolder = home.path() + QStringLiteral("/");
  gstrProvider = QStringLiteral("SQLOLEDB.1");
  glngTimeout = 30;
  glngCursorLocation = 3;
  gblnQualifyObjectNames = true;
  gblnIgnoreSysObjects = true;
  SetMsgBoxSuppressed(true);
  SetLogErrorHandler([](const ErrorReportArgs& a) {
    std::fprintf(stderr, "error %d: %s (%s.%s)\n", a.plngErrNum, qPrintable(a.pstrErrDesc),
                 qPrintable(a.pstrModuleName), qPrintable(a.pstrProcName));
  });

  QElapsedTimer timer;
  timer.start();
  auto src = StandinServer::create(QStringLiteral("BSRC"), QStringLiteral("10.50.1600.1"));
  auto tgt = StandinServer::create(QStringLiteral("BTGT"), QStringLiteral("10.50.1600.1"));
  src->createDatabase(QStringLiteral("Big"));
  tgt->createDatabase(QStringLiteral("Big"));
  src->runScript(QStringLiteral("Big"), Script(procedures, tables, false));
  tgt->runScript(QStringLiteral("Big"), Script(procedures, tables, true));
  const qint64 scripts = timer.elapsed();
  // The stand-in writes its catalog tables before the first statement that
  // may read them: part of the set-up, not of the first run.
  src->refreshStaleCatalogs();
  tgt->refreshStaleCatalogs();
  std::printf("setup: %d procedures, %d tables per side in %lld ms (scripts %lld ms, catalog tables %lld ms)\n",
              procedures, tables, static_cast<long long>(timer.elapsed()), static_cast<long long>(scripts),
              static_cast<long long>(timer.elapsed() - scripts));

  InstallStandinAdoBackend();
  const char* names[2] = {"BSRC", "BTGT"};
  for (int side = 0; side < 2; ++side) {
    gt_Serv[side] = ServerRecord();
    gt_Serv[side].strName = QString::fromLatin1(names[side]);
    gt_Serv[side].Version = QStringLiteral("10.50.1600.1");
  }

  struct Run {
    const char* what;
    int index;
    int objects;
  };
  const Run runs[] = {{"procedures", 1, procedures}, {"tables", 0, tables}};
  for (const Run& r : runs) {
    src->resetCounters();
    tgt->resetCounters();
    PlainCompareAllProgress dialog;
    dialog.ticks.at(r.index) = 1;
    CompareAllRunArgs args;
    args.sourceDb = args.targetDb = QStringLiteral("Big");
    QString enc;
    timer.restart();
    const bool ok = CompareAll_Structure(dialog, enc, args);
    const qint64 ms = timer.elapsed();
    const int statements = src->statementsRun() + tgt->statementsRun();
    const int connections = src->connectionsOpened() + tgt->connectionsOpened();
    const qint64 inside = ReplayMs(*src, QStringLiteral("Big"), src->statementLog(), src->connectionsOpened()) +
                          ReplayMs(*tgt, QStringLiteral("Big"), tgt->statementLog(), tgt->connectionsOpened());
    std::printf("%-10s %s %7lld ms  %7d statements  %6d connections  %.3f statements/object  "
                "%.3f connections/object  %.2f x the time to run its statements alone (%lld ms)\n",
                r.what, ok ? "ok    " : "FAILED", static_cast<long long>(ms), statements, connections,
                r.objects ? double(statements) / r.objects : 0.0, r.objects ? double(connections) / r.objects : 0.0,
                inside > 0 ? double(ms) / double(inside) : 0.0, static_cast<long long>(inside));
  }
  RemoveStandinAdoBackend();
  StandinServer::removeAll();
  return 0;
}
