// Reads the object lists and definitions of a large database on the SQL
// Server stand-in and reports time, statements and connections per object.
// Not a test: run it by hand (build/bench/qvx_bench_catalog_lists [procs tables]).
#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/ObjectList.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modSqlConnection.h"
#include "sqlserver/modObjects.h"
#include "sqlserver/modSchema.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class CountingList : public ObjectList {
 public:
  void LoadListView(const QList<TwoStr>& items, qint32 count, bool, const QString&) override {
    entries = items.mid(0, count);
  }
  void ShowDefinition(ServerRecord&, qint32, const QString&, qint32, qint32, bool) override {}
  QList<TwoStr> entries;
};

struct Step {
  const char* what;
  qint64 ms;
  int statements;
  int connections;
  int objects;
};

void Report(const Step& s) {
  std::printf("%-34s %7lld ms  %6d statements  %6d connections  %6d objects  %.4f statements/object  %.4f connections/object\n",
              s.what, static_cast<long long>(s.ms), s.statements, s.connections, s.objects,
              s.objects ? double(s.statements) / s.objects : 0.0, s.objects ? double(s.connections) / s.objects : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int procedures = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int tables = argc > 2 ? std::atoi(argv[2]) : 1000;
  QTemporaryDir home;
  gstrLogFolder = home.path() + QStringLiteral("/");
  gstrProvider = QStringLiteral("SQLOLEDB.1");
  // The stand-in answers catalog queries over thousands of objects slowly.
  glngTimeout = 3600;
  glngCursorLocation = 3;
  gblnQualifyObjectNames = true;
  gblnIgnoreSysObjects = true;
  SetMsgBoxSuppressed(true);
  SetLogErrorHandler([](const ErrorReportArgs& a) {
    std::fprintf(stderr, "error %d: %s (%s.%s)\n", a.plngErrNum, qPrintable(a.pstrErrDesc), qPrintable(a.pstrModuleName),
                 qPrintable(a.pstrProcName));
  });

  QElapsedTimer timer;
  timer.start();
  auto srv = StandinServer::create(QStringLiteral("BENCH"), QStringLiteral("10.50.1600.1"));
  srv->createDatabase(QStringLiteral("Big"));
  // A tenth of the procedures repeat their names in a second schema.
  QString script = QStringLiteral("CREATE SCHEMA hr\nGO\n");
  for (int i = 0; i < tables; ++i)
    script += QStringLiteral("CREATE TABLE dbo.T%1 (Id int IDENTITY(1,1) NOT NULL, Name nvarchar(50) NULL, "
                             "Amount decimal(18,2) NOT NULL DEFAULT ((0)), CONSTRAINT PK_T%1 PRIMARY KEY CLUSTERED (Id))\nGO\n")
                  .arg(i);
  for (int i = 0; i < procedures; ++i) {
    const QString schema = i % 10 == 9 ? QStringLiteral("hr") : QStringLiteral("dbo");
    const int n = i % 10 == 9 ? i - 9 : i;
    script += QStringLiteral("CREATE PROCEDURE %1.P%2 @Id int AS SELECT Id, Name FROM dbo.T%3 WHERE Id = @Id\nGO\n")
                  .arg(schema)
                  .arg(n)
                  .arg(tables ? n % tables : 0);
  }
  srv->runScript(QStringLiteral("Big"), script);
  srv->refreshStaleCatalogs();  // written before the first statement that may read them
  std::printf("set-up: %d tables, %d procedures in %lld ms\n", tables, procedures, static_cast<long long>(timer.elapsed()));
  InstallStandinAdoBackend();

  ServerRecord s;
  s.strName = QStringLiteral("BENCH");
  s.Version = QStringLiteral("10.50.1600.1");
  s.NumVersion = 10;

  const auto measure = [&](const char* what, const std::function<int()>& run) {
    srv->resetCounters();
    timer.restart();
    const int objects = run();
    Report({what, timer.elapsed(), srv->statementsRun(), srv->connectionsOpened(), objects});
  };

  CountingList procs, tabs;
  measure("procedure list (LoadObjects)", [&] {
    qint32 count = 0;
    LoadObjects(s, procs, 10, QStringLiteral("Big"), false, QString(), 0, false, false, count);
    return count;
  });
  measure("table list (LoadObjects)", [&] {
    qint32 count = 0;
    LoadObjects(s, tabs, 50, QStringLiteral("Big"), false, QString(), 0, false, false, count);
    return count;
  });
  measure("all objects (GetListOfAllObjects)", [&] {
    QList<TwoStr> all;
    qint32 count = 0;
    GetListOfAllObjects(s, QStringLiteral("Big"), all, count, 0);
    return count;
  });
  measure("qualified names (GetExtendedObjectName)", [&] {
    for (const TwoStr& t : procs.entries) GetExtendedObjectName(s, QStringLiteral("Big"), t.Str1, 10, t.Lng1);
    return int(procs.entries.size());
  });

  measure("procedure texts (GetProcedure)", [&] {
    for (const TwoStr& t : procs.entries) GetProcedure(s, t.Str1, QStringLiteral("Big"), 10, t.Lng1);
    return int(procs.entries.size());
  });
  measure("procedure texts, one connection", [&] {
    AdoConnectionPtr cn;
    if (!ADO_Connection_Open(cn, s, QStringLiteral("Big"))) return 0;
    for (const TwoStr& t : procs.entries) GetProcedure_FAST(cn, t.Str1, QStringLiteral("Big"), 10, t.Lng1);
    CloseConnection(cn);
    return int(procs.entries.size());
  });
  measure("table texts (GetTableText)", [&] {
    for (const TwoStr& t : tabs.entries) {
      qint32 ignored = 0;
      GetTableText(s, t.Str1, QStringLiteral("Big"), false, ignored, t.Lng1, QString(), false, QString(), false);
    }
    return int(tabs.entries.size());
  });

  RemoveStandinAdoBackend();
  StandinServer::removeAll();
  return 0;
}
