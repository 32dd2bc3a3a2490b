// The data tools against a plain fetch of the same rows through the same back
// end (the SQL Server stand-in), measured side by side in one run: the data
// viewer showing a table of N rows in its grid (time and peak memory), the
// analyzer counting a column of N distinct values, the export writing the
// viewer's grid to CSV and HTML, and the import inserting a file of lines.
//
//   qvx_bench_data_tools [rows]      (default 200000; 1000000 is the full size)
#include "../BenchMemory.h"
#include "core/mdlMain.h"
#include "datacompare/forms/DataViewModel.h"
#include "datacompare/forms/frmDataView.h"
#include "datacompare/modDataAnalyze.h"
#include "datacompare/modExport.h"
#include "datacompare/modImportFromFile.h"
#include "platform/ado/AdoCommand.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/modSqlConnection.h"
#include "standin/StandinDatabase.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const char* kCreate = "CREATE TABLE T (id int NOT NULL, name nvarchar(24) NULL, city nvarchar(24) NULL, amount int NULL)";
const char* kCreateImport =
    "CREATE TABLE Offenders (OffenderNumber varchar(8) NOT NULL, OffLastName varchar(15) NULL, OffFirstName "
    "varchar(15) NULL, Origin varchar(20) NULL, SenderlastName varchar(20) NULL, SenderFirstName varchar(15) NULL)";

// Rows straight into the stand-in's file: every name distinct, cities repeat.
void Fill(const QString& file, qint64 rows) {
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?,?,?,?)", -1, &st, nullptr);
  for (qint64 id = 1; id <= rows; ++id) {
    const QByteArray name = "name " + QByteArray::number(id * 7);
    const QByteArray city = "city " + QByteArray::number(id % 977);
    sqlite3_bind_int64(st, 1, id);
    sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, city.constData(), int(city.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 4, id % 1000);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

struct Figures {
  double ms = 0;
  qint64 peak = 0;
};

Figures Measure(const std::function<void()>& step) {
  Figures f;
  const qint64 base = ResetPeak();
  QElapsedTimer t;
  t.start();
  step();
  f.ms = double(t.nsecsElapsed()) / 1e6;
  f.peak = PeakBytes() - base;
  return f;
}

// The plain fetch every figure is compared with: the rows of the query as a recordset.
Figures Fetch(const QString& sql, AdoRecordsetPtr* keep = nullptr) {
  return Measure([&] {
    AdoRecordsetPtr rs;
    GetAdoRS(gt_Serv[0], 1, sql, rs, QStringLiteral("D"));
    if (rs) rs->RecordCount();
    if (keep) *keep = rs;
  });
}

void Print(const char* what, qint64 count, const char* unit, const Figures& f, const Figures& fetch) {
  std::printf("%-30s %lld %-6s time %.0f ms / fetch %.0f ms = %.2f\n", what, static_cast<long long>(count), unit,
              f.ms, fetch.ms, f.ms / fetch.ms);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200000;
  SetMsgBoxHandler([](const MsgBoxRequest& r) {
    std::printf("message: %s\n", qPrintable(r.prompt));
    return r.defaultAnswer();
  });
  QTemporaryDir dir;
  InstallStandinAdoBackend();
  auto server = StandinServer::create("S1", "10.50.1600.1");
  server->createDatabase("D");
  server->runScript("D", QString::fromLatin1(kCreate));
  server->runScript("D", QString::fromLatin1(kCreateImport));
  gt_Serv[0].strName = QStringLiteral("S1");
  gt_Serv[0].Version = QStringLiteral("10.50.1600.1");
  gt_Serv[0].NumVersion = 10;
  gstrProvider = QStringLiteral("SQLOLEDB.1");
  glngTimeout = 0;
  glngCursorLocation = 3;
  Fill(server->database("D")->schemaFile("dbo"), rows);

  // Data viewer: the window from its opening until every row is in its grid.
  Fetch(QStringLiteral("SELECT * FROM [dbo].[T]"));  // a first pass warms the back end's caches
  const Figures fetch = Fetch(QStringLiteral("SELECT * FROM [dbo].[T]"));
  Figures view;
  double paintMs = 0;
  {
    const qint64 base = ResetPeak();
    QElapsedTimer t;
    t.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* frm = qobject_cast<frmDataView*>(QApplication::activeModalWidget());
      if (!frm || frm->Loading() || !frm->VSFlexGrid1->isVisible()) return;
      poll.stop();
      view.ms = double(t.nsecsElapsed()) / 1e6;
      view.peak = PeakBytes() - base;
      QElapsedTimer p;
      p.start();
      frm->VSFlexGrid1->scrollToBottom();
      frm->VSFlexGrid1->grab();
      paintMs = double(p.nsecsElapsed()) / 1e6;
      frm->cmdExit_Click();
    });
    poll.start(1);
    frmDataView::ShowUp(QStringLiteral("[dbo].[T]"), QStringLiteral("T"), QStringLiteral("D"), 0, 0);
  }
  Print("data viewer, rows shown", rows, "rows", view, fetch);
  std::printf("%-30s peak %.1f MB / fetch's peak %.1f MB = %.2f; last page painted in %.1f ms\n",
              "data viewer, memory", view.peak / 1e6, fetch.peak / 1e6, double(view.peak) / double(fetch.peak), paintMs);

  // Analyzer: one column of distinct values, on one open connection.
  {
    AdoConnectionPtr cn;
    ADO_Connection_Open(cn, gt_Serv[0], QStringLiteral("D"), 2);
    cn->SetCommandTimeout(0);
    const QString column = QStringLiteral("SELECT [name] FROM [dbo].[T]");
    const Figures read = Measure([&] {
      AdoRecordsetPtr rs;
      GetAdoRS_FAST(cn, 1, column, rs);
      if (rs) rs->RecordCount();
    });
    QList<TwoStr> values;
    const Figures analyze = Measure([&] {
      AnalyzeColumn(cn, QStringLiteral("name"), qint32(rows), qint32(rows), QStringLiteral("[dbo].[T]"), nullptr, values);
    });
    Print("analyzer, distinct values", values.size(), "values", analyze, read);
    CloseConnection(cn);
  }

  // Export: the viewer's grid (the record number and four columns) to both formats.
  {
    AdoRecordsetPtr rs;
    const Figures read = Fetch(QStringLiteral("SELECT * FROM [dbo].[T]"), &rs);
    DataViewModel grid;
    grid.SetColumns({"id", "name", "city", "amount"});
    grid.SetRecordCount(qint32(rows));
    grid.SetSource(rs);
    grid.SetLoaded(qint32(rows));
    GridHtmlHeading heading;
    heading.lngMode = 2;
    heading.lngAltRowColor = 0xFDE8C4;
    const qint64 cells = rows * 5;
    Print("export CSV, cells", cells, "cells",
          Measure([&] { ExportGridToCSV(dir.filePath("v.csv"), grid, true); }), read);
    Print("export HTML, cells", cells, "cells",
          Measure([&] { ExportGridToHtml(dir.filePath("v.htm"), grid, heading); }), read);
  }

  // Import: a file of fixed-width lines through one prepared INSERT.
  {
    const qint64 lines = qMin<qint64>(rows, 100000);
    QFile f(dir.filePath("import.txt"));
    f.open(QIODevice::WriteOnly);
    for (qint64 i = 1; i <= lines; ++i)
      f.write(QByteArray::number(i).leftJustified(8) + QByteArray("Last").leftJustified(15) +
              QByteArray("First").leftJustified(15) + QByteArray("Origin").leftJustified(20) +
              QByteArray("Sender").leftJustified(20) + "Name\r\n");
    f.close();
    AdoConnectionPtr cn;
    ADO_Connection_Open(cn, gt_Serv[0], QStringLiteral("D"), 2);
    cn->SetCommandTimeout(0);
    ImportOutcome out;
    ResetAdoCounters();
    const Figures import = Measure([&] { out = ImportData(cn, QStringLiteral("Offenders"), f.fileName(), false, nullptr); });
    const qint64 statements = GetAdoCounters().statementsExecuted;
    CloseConnection(cn);
    Print("import, rows inserted", out.lngRowsImported, "rows", import, Fetch(QStringLiteral("SELECT * FROM Offenders")));
    std::printf("%-30s %lld executions of one command for %lld lines\n", "import, statements",
                static_cast<long long>(statements), static_cast<long long>(lines));
  }
  // Import of a large file: the peak memory up to the first row (the run is
  // stopped there), against holding the file's lines in memory as the
  // import once did, side by side.
  {
    const qint64 mb = argc > 2 ? QByteArray(argv[2]).toLongLong() : 200;
    QFile f(dir.filePath("large.txt"));
    f.open(QIODevice::WriteOnly);
    const QByteArray line = QByteArray("1").leftJustified(8) + QByteArray("Last").leftJustified(15) +
                            QByteArray("First").leftJustified(15) + QByteArray("Origin").leftJustified(20) +
                            QByteArray("Sender").leftJustified(20) + "Name\r\n";
    QByteArray block;
    while (block.size() < (1 << 20)) block += line;
    for (qint64 written = 0; written < mb << 20; written += block.size()) f.write(block);
    f.close();
    struct StopAtSecond : ImportProgress {
      bool Line(qint64 line, qint64, const QString&) override { return line < 2; }
    } stop;
    AdoConnectionPtr cn;
    ADO_Connection_Open(cn, gt_Serv[0], QStringLiteral("D"), 2);
    const Figures streamed = Measure([&] { ImportData(cn, QStringLiteral("Offenders"), f.fileName(), false, &stop); });
    CloseConnection(cn);
    const Figures held = Measure([&] {
      QFile in(f.fileName());
      in.open(QIODevice::ReadOnly);
      const QStringList lines = SplitImportLines(in.readAll());
      std::printf("%-30s %lld lines held\n", "import, whole file", static_cast<long long>(lines.size()));
    });
    std::printf("%-30s %lld MB file: peak %lld MB streamed / %lld MB held = %.3f\n", "import, large file",
                static_cast<long long>(f.size() >> 20), static_cast<long long>(streamed.peak >> 20),
                static_cast<long long>(held.peak >> 20), double(streamed.peak) / double(qMax<qint64>(1, held.peak)));
  }
  StandinServer::removeAll();
  return 0;
}
