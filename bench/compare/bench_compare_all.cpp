// Compares the structure of two large databases on the SQL Server stand-in
// as a distant server answers: every statement and every login waits a round
// trip first. Both sides hold procedures and tables (with defaults, indexes
// and foreign keys), identical except 1%. Prints, for the catalog read whole
// (what compare-all does) with the delay and without it, the time,
// statements per side and logins; then the object-by-object reads of before
// in the same run: their statements counted on the full databases without
// the delay, and timed with the delay on a twentieth of the objects, scaled.
// Every statement runs under the Timeout setting (30 s here): each line
// gives the longest wait for a statement's answer beside it.
// Not a test: run it by hand,
//   build/bench/compare/qvx_bench_compare_all [procedures [tables [delay-ms]]]
// (5000 procedures, 1000 tables per side and 30 ms unless given).
#include "automation/modJSON.h"
#include "compare/CompareAllProgress.h"
#include "compare/modCompareAll_Structure.h"
#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "platform/ado/AdoBackend.h"
#include "platform/ado/AdoConnectionPool.h"
#include "platform/msgbox/MsgBox.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// One side's script: every 100th object differs on the target.
QString Script(int procedures, int tables, bool target) {
  QString s;
  for (int i = 0; i < tables; ++i) {
    const QString amount = target && i % 100 == 0 ? QStringLiteral("bigint") : QStringLiteral("int");
    s += QStringLiteral("CREATE TABLE dbo.T%1 (Id int NOT NULL, Name nvarchar(50) NULL CONSTRAINT DF_T%1_Name "
                        "DEFAULT (N'x'), Amount %2 NULL DEFAULT ((0)), ParentId int NULL, "
                        "CONSTRAINT PK_T%1 PRIMARY KEY CLUSTERED (Id))\nGO\n"
                        "CREATE INDEX IX_T%1_Name ON dbo.T%1 (Name, Id)\nGO\n")
             .arg(i)
             .arg(amount);
    if (i > 0)
      s += QStringLiteral("ALTER TABLE dbo.T%1 ADD CONSTRAINT FK_T%1_T%2 FOREIGN KEY (ParentId) REFERENCES dbo.T%2 (Id)\nGO\n")
               .arg(i)
               .arg(i - 1);
  }
  for (int i = 0; i < procedures; ++i) {
    const int value = target && i % 100 == 0 ? -i : i;
    s += QStringLiteral("CREATE PROCEDURE dbo.P%1 @Id int\nAS\nSELECT Id, Name FROM dbo.T%2 WHERE Id = @Id + %3\nGO\n")
             .arg(i)
             .arg(tables ? i % tables : 0)
             .arg(value);
  }
  return s;
}

struct Servers {
  std::shared_ptr<StandinServer> side[2];
};

Servers Make(const QString& prefix, int procedures, int tables) {
  Servers s;
  for (int i = 0; i < 2; ++i) {
    s.side[i] = StandinServer::create(prefix + (i == 0 ? QStringLiteral("SRC") : QStringLiteral("TGT")),
                                      QStringLiteral("10.50.1600.1"));
    s.side[i]->setDelay(0, 0);
    s.side[i]->createDatabase(QStringLiteral("Big"));
    s.side[i]->runScript(QStringLiteral("Big"), Script(procedures, tables, i == 1));
    // The stand-in writes its catalog tables before the first statement that
    // may read them: part of the set-up, not of the first run.
    s.side[i]->refreshStaleCatalogs();
  }
  return s;
}

struct Outcome {
  bool ok = false;
  qint64 ms = 0;
  int statements[2] = {0, 0};
  int logins[2] = {0, 0};
  qint64 longestMs = 0;  // the longest statement
};

Outcome RunCompareAll(Servers& s, bool inBulk, int delayMs) {
  // Each run logs in afresh, as a program just started does.
  ClearAdoConnectionPool();
  for (int side = 0; side < 2; ++side) {
    s.side[side]->setDelay(delayMs, delayMs);
    s.side[side]->resetCounters();
    gt_Serv[side] = ServerRecord();
    gt_Serv[side].strName = s.side[side]->name();
    gt_Serv[side].Version = s.side[side]->productVersion();
  }
  PlainCompareAllProgress dialog;
  for (int i = 0; i <= 6; ++i) dialog.ticks.at(i) = 1;
  CompareAllRunArgs args;
  args.sourceDb = args.targetDb = QStringLiteral("Big");
  args.catalogInBulk = inBulk;
  QString enc;
  QElapsedTimer timer;
  ResetAdoCounters();
  timer.start();
  Outcome o;
  o.ok = CompareAll_Structure(dialog, enc, args);
  o.ms = timer.elapsed();
  o.longestMs = GetAdoCounters().longestStatementMs;
  for (int side = 0; side < 2; ++side) {
    o.statements[side] = s.side[side]->statementsRun();
    o.logins[side] = s.side[side]->connectionsOpened();
    s.side[side]->setDelay(0, 0);
  }
  return o;
}

void Print(const char* what, const Outcome& o) {
  std::printf("%-44s %s %8lld ms  statements %6d + %6d  logins %d + %d  longest statement %lld ms (Timeout %d s)\n",
              what, o.ok ? "ok    " : "FAILED", static_cast<long long>(o.ms), o.statements[0], o.statements[1],
              o.logins[0], o.logins[1], static_cast<long long>(o.longestMs), glngTimeout);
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
  int delay = 30;
  if (argc > 4 || (argc > 1 && !ReadSize(argv[1], &procedures)) || (argc > 2 && !ReadSize(argv[2], &tables)) ||
      (argc > 3 && !ReadSize(argv[3], &delay))) {
    std::fprintf(stderr, "usage: %s [procedures [tables [delay-ms]]]  (default 5000 1000 30)\n", argv[0]);
    return 2;
  }
  QTemporaryDir home;
  gstrLogFolder = home.path() + QStringLiteral("/");
  gstrProvider = QStringLiteral("SQLOLEDB.1");
  glngTimeout = 30;
  glngCursorLocation = 3;
  gblnQualifyObjectNames = true;
  gblnIgnoreSysObjects = true;
  gblnAnalyzeConstraints = true;
  SetMsgBoxSuppressed(true);
  SetLogErrorHandler([](const ErrorReportArgs& a) {
    std::fprintf(stderr, "error %d: %s (%s.%s)\n", a.plngErrNum, qPrintable(a.pstrErrDesc),
                 qPrintable(a.pstrModuleName), qPrintable(a.pstrProcName));
  });

  QElapsedTimer timer;
  timer.start();
  Servers full = Make(QStringLiteral("B"), procedures, tables);
  constexpr int kScale = 20;
  Servers small = Make(QStringLiteral("S"), procedures / kScale, tables / kScale);
  std::printf("setup: %d procedures, %d tables per side (and a 1/%d copy) in %lld ms; every type compared, "
              "1%% of the objects differ; delay %d ms per statement and per login\n",
              procedures, tables, kScale, static_cast<long long>(timer.elapsed()), delay);

  InstallStandinAdoBackend();
  const Outcome bulkNoDelay = RunCompareAll(full, true, 0);
  Print("catalog read whole, no delay", bulkNoDelay);
  const Outcome bulkDelay = RunCompareAll(full, true, delay);
  Print("catalog read whole, with the delay", bulkDelay);
  std::printf("  with the delay / without: %.2f x\n",
              bulkNoDelay.ms > 0 ? double(bulkDelay.ms) / double(bulkNoDelay.ms) : 0.0);

  const Outcome oneNoDelay = RunCompareAll(full, false, 0);
  Print("object by object, no delay", oneNoDelay);
  const Outcome oneSmall = RunCompareAll(small, false, delay);
  Print("object by object, with the delay, 1/20 of it", oneSmall);
  const int oneStatements = oneNoDelay.statements[0] + oneNoDelay.statements[1];
  std::printf("  object by object with the delay, scaled x%d: %lld ms (the delay alone for its %d statements "
              "and %d logins: %lld ms)\n",
              kScale, static_cast<long long>(oneSmall.ms) * kScale, oneStatements,
              oneNoDelay.logins[0] + oneNoDelay.logins[1],
              static_cast<long long>(oneStatements + oneNoDelay.logins[0] + oneNoDelay.logins[1]) * delay);
  std::printf("  whole / object by object, with the delay: %.3f\n",
              oneSmall.ms > 0 ? double(bulkDelay.ms) / double(oneSmall.ms * kScale) : 0.0);
  RemoveStandinAdoBackend();
  StandinServer::removeAll();
  return 0;
}
