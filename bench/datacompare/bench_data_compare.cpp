// The data comparison against a plain read of both tables through the same
// back end, measured side by side in one run: on the SQL Server stand-in and
// on SQLite through its ODBC driver. Two tables of N rows x 10 columns, 1% of
// the rows different; an int key and a 3-column key; target rows in the
// source's order and shuffled. Prints the time of each comparison as a ratio
// to the read, and its peak memory as a ratio to the raw row data.
//
// The tables are written once; every read and every comparison then runs in a
// fresh process of this program, so no case's heap counts against another.
// Both back ends stream their rows: SQLite's ODBC driver as SQLite steps
// (StepAPI), the stand-in as the reader fetches them.
//
//   qvx_bench_data_compare [rows]      (default 100000; 1000000 is the full size)
#include "../BenchMemory.h"
#include "core/mdlMain.h"
#include "datacompare/RecordCompare.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoForwardReader.h"
#include "sqlserver/modSqlConnection.h"
#include "standin/StandinDatabase.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

const char* kCreate =
    "CREATE TABLE T (id int NOT NULL, k2 int NOT NULL, k3 nvarchar(12) NOT NULL, v1 int NULL, v2 nvarchar(24) NULL, "
    "v3 int NULL, v4 nvarchar(24) NULL, v5 bigint NULL, v6 nvarchar(24) NULL, v7 int NULL)";
const char* kSelect = "SELECT id, k2, k3, v1, v2, v3, v4, v5, v6, v7 FROM T";

// Fills the table of a SQLite file: rows in id order, or in a fixed shuffle;
// the target changes v2 of every hundredth row.
void Fill(const QString& file, qint64 rows, bool target, bool shuffled) {
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "DELETE FROM T", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
  std::vector<qint64> order(static_cast<size_t>(rows));
  for (qint64 i = 0; i < rows; ++i) order[size_t(i)] = i + 1;
  if (shuffled) {
    QRandomGenerator g(42);
    for (qint64 i = rows - 1; i > 0; --i) std::swap(order[size_t(i)], order[size_t(g.bounded(i + 1))]);
  }
  for (qint64 id : order) {
    const QByteArray k3 = "K" + QByteArray::number(id % 1000);
    const QByteArray v2 = (target && id % 100 == 7 ? "changed " : "name ") + QByteArray::number(id * 7);
    const QByteArray v4 = "city " + QByteArray::number(id % 977);
    const QByteArray v6 = "note " + QByteArray::number(id % 31);
    sqlite3_bind_int64(st, 1, id);
    sqlite3_bind_int64(st, 2, id / 1000);
    sqlite3_bind_text(st, 3, k3.constData(), int(k3.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 4, id % 7);
    sqlite3_bind_text(st, 5, v2.constData(), int(v2.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 6, id % 13);
    sqlite3_bind_text(st, 7, v4.constData(), int(v4.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 8, id * 1000003);
    sqlite3_bind_text(st, 9, v6.constData(), int(v6.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 10, id % 101);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

class Reader : public RowSource {
 public:
  Reader(AdoConnection& cn, const QString& sql) : m_r(cn, sql) {}
  const QList<AdoColumnInfo>& Columns() const override { return m_r.Columns(); }
  bool Fetch(QList<QVariant>* row) override { return m_r.Fetch(row); }

 private:
  AdoForwardReader m_r;
};

qint64 RawBytes(const QList<QVariant>& row) {
  qint64 n = 0;
  for (const QVariant& v : row) {
    if (v.isNull()) continue;
    switch (v.typeId()) {
      case QMetaType::QString: n += 2 * v.toString().size(); break;
      case QMetaType::LongLong: case QMetaType::Double: n += 8; break;
      default: n += 4;
    }
  }
  return n;
}

// Copies one SQLite file into another through SQLite, so connections that
// hold the target file see the new content.
bool CopyDatabase(const QString& from, const QString& to) {
  sqlite3 *src = nullptr, *dst = nullptr;
  sqlite3_open(from.toUtf8().constData(), &src);
  sqlite3_open(to.toUtf8().constData(), &dst);
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  const bool ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
  if (b) sqlite3_backup_finish(b);
  sqlite3_close(src);
  sqlite3_close(dst);
  return ok;
}

void CreateTable(const QString& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Processor time of this process in ms: other programs on the machine do not
// lengthen it as they do the wall-clock time.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures {
  double ms = 0;
  double cpuMs = 0;
  qint64 peak = 0;
  qint64 raw = 0;
  qint32 diffs = 0;
};

Figures ReadBoth(AdoConnection& a, AdoConnection& b, const QString& sql) {
  Figures f;
  const qint64 base = ResetPeak();
  const double cpu = CpuMs();
  QElapsedTimer t;
  t.start();
  for (AdoConnection* cn : {&a, &b}) {
    Reader r(*cn, sql);
    QList<QVariant> row;
    while (r.Fetch(&row)) f.raw += RawBytes(row);
  }
  f.ms = double(t.nsecsElapsed()) / 1e6;
  f.cpuMs = CpuMs() - cpu;
  f.peak = PeakBytes() - base;
  return f;
}

Figures Compare(AdoConnection& a, AdoConnection& b, const QString& sql, qint64 rows, int method, const QStringList& keys) {
  Figures f;
  const qint64 base = ResetPeak();
  const double cpu = CpuMs();
  QElapsedTimer t;
  t.start();
  Reader s(a, sql), g(b, sql);
  RecordCompareSetup setup;
  setup.lngRecsCount1 = setup.lngRecsCount2 = qint32(rows);
  setup.enmCompMethod = method;
  setup.arrKeys1 = setup.arrKeys2 = keys;
  const RecordCompareResult r = CompareRowSources(s, g, setup, nullptr, nullptr);
  f.ms = double(t.nsecsElapsed()) / 1e6;
  f.cpuMs = CpuMs() - cpu;
  f.peak = PeakBytes() - base;
  f.diffs = r.lngDiffRecsCount;
  return f;
}

struct Case {
  const char* id;
  const char* name;
  int method;
  QStringList keys;
};
const Case kCases[] = {{"pk1", "Primary Key, int key", 1, {"id"}},
                       {"pk3", "Primary Key, 3-column key", 1, {"k2", "k3", "v1"}},
                       {"rbr", "Record by Record", 0, {}}};

// One measurement in this process: "read" or a case id, on the back end
// ("odbc" or "standin") with the target in order or shuffled. Prints
// "ms cpu-ms peak raw diffs".
int RunChild(const QString& dir, qint64 rows, const QString& backEnd, bool shuffled, const QString& what) {
  const QString source = dir + u'/' + backEnd + QStringLiteral("_src.db");
  const QString target = dir + u'/' + backEnd + (shuffled ? QStringLiteral("_tgt_shuffled.db") : QStringLiteral("_tgt.db"));
  AdoConnectionPtr a, b;
  std::shared_ptr<StandinServer> servers[2];
  if (backEnd == u"odbc") {
    a = std::make_shared<AdoConnection>();
    b = std::make_shared<AdoConnection>();
    // StepAPI: the driver hands rows over as SQLite steps through them, as a
    // server streams a result, instead of reading the whole result first.
    a->Open(QStringLiteral("Driver=SQLite3;StepAPI=1;Database=") + source);
    b->Open(QStringLiteral("Driver=SQLite3;StepAPI=1;Database=") + target);
  } else {
    // The stand-in's tables made by its DDL, their rows copied in.
    InstallStandinAdoBackend();
    const char* names[2] = {"S1", "S2"};
    for (int side = 0; side < 2; ++side) {
      servers[side] = StandinServer::create(names[side], "10.50.1600.1");
      servers[side]->createDatabase("D");
      servers[side]->runScript("D", QString::fromLatin1(kCreate));
      if (!CopyDatabase(side == 0 ? source : target, servers[side]->database("D")->schemaFile("dbo"))) return 1;
      gt_Serv[side].strName = QString::fromLatin1(names[side]);
      gt_Serv[side].Version = QStringLiteral("10.50.1600.1");
    }
    gstrProvider = QStringLiteral("SQLOLEDB.1");
    glngTimeout = 0;
    if (!ADO_Connection_Open(a, gt_Serv[0], "D") || !ADO_Connection_Open(b, gt_Serv[1], "D")) return 1;
  }
  a->SetCommandTimeout(0);
  b->SetCommandTimeout(0);
  const QString sql = QString::fromLatin1(kSelect);
  Figures f;
  if (what == u"read") {
    f = ReadBoth(*a, *b, sql);
  } else {
    for (const Case& c : kCases)
      if (what == QLatin1String(c.id)) f = Compare(*a, *b, sql, rows, c.method, c.keys);
  }
  std::printf("%.3f %.3f %lld %lld %d\n", f.ms, f.cpuMs, static_cast<long long>(f.peak),
              static_cast<long long>(f.raw), f.diffs);
  CloseConnection(a);
  CloseConnection(b);
  StandinServer::removeAll();
  return 0;
}

// Writes the tables: for each back end a source and a target in the source's
// order and a shuffled one. The stand-in's files are made by its own DDL.
void WriteTables(const QString& dir, qint64 rows) {
  for (const char* name : {"odbc_src.db", "odbc_tgt.db", "odbc_tgt_shuffled.db"}) CreateTable(dir + u'/' + QLatin1String(name));
  Fill(dir + QStringLiteral("/odbc_src.db"), rows, false, false);
  Fill(dir + QStringLiteral("/odbc_tgt.db"), rows, true, false);
  Fill(dir + QStringLiteral("/odbc_tgt_shuffled.db"), rows, true, true);
  InstallStandinAdoBackend();
  auto server = StandinServer::create("W", "10.50.1600.1");
  server->createDatabase("D");
  server->runScript("D", QString::fromLatin1(kCreate));
  const QString file = server->database("D")->schemaFile("dbo");
  const char* copies[3] = {"standin_src.db", "standin_tgt.db", "standin_tgt_shuffled.db"};
  for (int i = 0; i < 3; ++i) {
    Fill(file, rows, i > 0, i == 2);
    CopyDatabase(file, dir + u'/' + QLatin1String(copies[i]));
  }
  StandinServer::removeAll();
  RemoveStandinAdoBackend();
}

bool Measure(const QString& dir, qint64 rows, const char* backEnd, bool shuffled, const char* what, Figures* out) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--case"), dir, QString::number(rows), QLatin1String(backEnd),
           shuffled ? QStringLiteral("shuffled") : QStringLiteral("in-order"), QLatin1String(what)});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return false;
  const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
  if (v.size() != 5) return false;
  out->ms = v[0].toDouble();
  out->cpuMs = v[1].toDouble();
  out->peak = v[2].toLongLong();
  out->raw = v[3].toLongLong();
  out->diffs = v[4].toInt();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 7 && args[1] == u"--case")
    return RunChild(args[2], args[3].toLongLong(), args[4], args[5] == u"shuffled", args[6]);
  const qint64 rows = args.size() > 1 ? args[1].toLongLong() : 100000;
  QTemporaryDir dir;
  WriteTables(dir.path(), rows);
  for (const char* backEnd : {"odbc", "standin"}) {
    for (bool shuffled : {false, true}) {
      // Each measurement three times, the read and the comparisons taking
      // turns; the lowest time of each counts (other programs only ever add to
      // a time, and on a shared machine one slow run of either side in two
      // swung the ratio by a third).
      QList<const char*> whats{"read"};
      for (const Case& c : kCases)
        if (c.method != 0 || !shuffled) whats << c.id;  // pairs by position: only meaningful in the same order
      QList<Figures> best(whats.size());
      for (int round = 0; round < 3; ++round) {
        for (qsizetype i = 0; i < whats.size(); ++i) {
          Figures f;
          if (!Measure(dir.path(), rows, backEnd, shuffled, whats[i], &f)) {
            std::fprintf(stderr, "Measuring %s on %s failed.\n", whats[i], backEnd);
            return 1;
          }
          Figures& b = best[i];
          if (round == 0 || f.ms < b.ms) b.ms = f.ms;
          if (round == 0 || f.cpuMs < b.cpuMs) b.cpuMs = f.cpuMs;
          b.peak = qMax(b.peak, f.peak);
          b.raw = f.raw;
          b.diffs = f.diffs;
        }
      }
      const Figures& read = best[0];
      for (qsizetype i = 1; i < whats.size(); ++i) {
        const Figures& cmp = best[i];
        const char* name = "";
        for (const Case& c : kCases)
          if (qstrcmp(c.id, whats[i]) == 0) name = c.name;
        std::printf("%-8s %-9s %-26s rows %lld  differences %d  time %.0f ms / read %.0f ms = %.2f  "
                    "(processor time %.0f / %.0f ms = %.2f)  peak %.1f MB / raw %.1f MB = %.2f  "
                    "(read's own peak %.2f)\n",
                    backEnd, shuffled ? "shuffled" : "in order", name, static_cast<long long>(rows), cmp.diffs,
                    cmp.ms, read.ms, cmp.ms / read.ms, cmp.cpuMs, read.cpuMs, cmp.cpuMs / read.cpuMs, cmp.peak / 1e6,
                    read.raw / 1e6, double(cmp.peak) / read.raw, double(read.peak) / read.raw);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
