// The data comparison against a plain read of both tables through the same
// back end, measured side by side in one run: on the SQL Server stand-in and
// on SQLite through its ODBC driver. Two tables of N rows x 10 columns, 1% of
// the rows different; an int key and a 3-column key; target rows in the
// source's order and shuffled. Prints the time of each comparison as a ratio
// to the read, and its peak memory as a ratio to the raw row data.
//
//   qvx_bench_data_compare [rows]      (default 200000; 1000000 is the full size)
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
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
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

qint64 StatusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}
// Resets the peak to now (Linux: clear_refs 5) and returns the resident size in bytes.
qint64 ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
  return StatusKb("VmRSS:") * 1024;
}
qint64 PeakBytes() { return StatusKb("VmHWM:") * 1024; }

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

struct Figures {
  double ms = 0;
  qint64 peak = 0;
  qint64 raw = 0;
  qint32 diffs = 0;
};

Figures ReadBoth(AdoConnection& a, AdoConnection& b, const QString& sql) {
  Figures f;
  const qint64 base = ResetPeak();
  QElapsedTimer t;
  t.start();
  for (AdoConnection* cn : {&a, &b}) {
    Reader r(*cn, sql);
    QList<QVariant> row;
    while (r.Fetch(&row)) f.raw += RawBytes(row);
  }
  f.ms = double(t.nsecsElapsed()) / 1e6;
  f.peak = PeakBytes() - base;
  return f;
}

Figures Compare(AdoConnection& a, AdoConnection& b, const QString& sql, qint64 rows, int method, const QStringList& keys) {
  Figures f;
  const qint64 base = ResetPeak();
  QElapsedTimer t;
  t.start();
  Reader s(a, sql), g(b, sql);
  RecordCompareSetup setup;
  setup.lngRecsCount1 = setup.lngRecsCount2 = qint32(rows);
  setup.enmCompMethod = method;
  for (int k = 0; k < 3; ++k) setup.arrKeys1[k] = setup.arrKeys2[k] = keys.value(k);
  const RecordCompareResult r = CompareRowSources(s, g, setup, nullptr, nullptr);
  f.ms = double(t.nsecsElapsed()) / 1e6;
  f.peak = PeakBytes() - base;
  f.diffs = r.lngDiffRecsCount;
  return f;
}

void RunCases(const char* backEnd, AdoConnection& a, AdoConnection& b, const QString& sql, qint64 rows,
              const std::function<void(bool shuffled)>& reorder) {
  for (bool shuffled : {false, true}) {
    reorder(shuffled);
    const Figures read = ReadBoth(a, b, sql);
    struct Case {
      const char* name;
      int method;
      QStringList keys;
    };
    const Case cases[] = {{"Primary Key, int key", 1, {"id"}},
                          {"Primary Key, 3-column key", 1, {"k2", "k3", "v1"}},
                          {"Record by Record", 0, {}}};
    for (const Case& c : cases) {
      if (c.method == 0 && shuffled) continue;  // pairs by position: only meaningful in the same order
      const Figures cmp = Compare(a, b, sql, rows, c.method, c.keys);
      std::printf("%-10s %-9s %-26s rows %lld  differences %d  time %.0f ms / read %.0f ms = %.2f  "
                  "peak %.1f MB / raw %.1f MB = %.2f  (read's own peak %.2f)\n",
                  backEnd, shuffled ? "shuffled" : "in order", c.name, static_cast<long long>(rows), cmp.diffs,
                  cmp.ms, read.ms, cmp.ms / read.ms, cmp.peak / 1e6, read.raw / 1e6, double(cmp.peak) / read.raw,
                  double(read.peak) / read.raw);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200000;
  QTemporaryDir dir;

  // SQLite through its ODBC driver.
  {
    const QString files[2] = {dir.filePath("src.db"), dir.filePath("tgt.db")};
    for (const QString& f : files) {
      sqlite3* db = nullptr;
      sqlite3_open(f.toUtf8().constData(), &db);
      sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    Fill(files[0], rows, false, false);
    auto a = std::make_shared<AdoConnection>(), b = std::make_shared<AdoConnection>();
    a->SetCommandTimeout(0);
    b->SetCommandTimeout(0);
    a->Open(QStringLiteral("Driver=SQLite3;Database=") + files[0]);
    b->Open(QStringLiteral("Driver=SQLite3;Database=") + files[1]);
    RunCases("ODBC", *a, *b, QString::fromLatin1(kSelect), rows,
             [&](bool shuffled) { Fill(files[1], rows, true, shuffled); });
  }

  // The stand-in: the tables made by its DDL, their rows written into its files.
  {
    InstallStandinAdoBackend();
    const char* names[2] = {"S1", "S2"};
    std::shared_ptr<StandinServer> servers[2];
    for (int side = 0; side < 2; ++side) {
      servers[side] = StandinServer::create(names[side], "10.50.1600.1");
      servers[side]->createDatabase("D");
      servers[side]->runScript("D", QString::fromLatin1(kCreate));
      gt_Serv[side].strName = QString::fromLatin1(names[side]);
      gt_Serv[side].Version = QStringLiteral("10.50.1600.1");
    }
    gstrProvider = QStringLiteral("SQLOLEDB.1");
    glngTimeout = 0;
    Fill(servers[0]->database("D")->schemaFile("dbo"), rows, false, false);
    AdoConnectionPtr a, b;
    if (!ADO_Connection_Open(a, gt_Serv[0], "D") || !ADO_Connection_Open(b, gt_Serv[1], "D")) return 1;
    a->SetCommandTimeout(0);
    b->SetCommandTimeout(0);
    RunCases("stand-in", *a, *b, QString::fromLatin1(kSelect), rows,
             [&](bool shuffled) { Fill(servers[1]->database("D")->schemaFile("dbo"), rows, true, shuffled); });
    CloseConnection(a);
    CloseConnection(b);
    StandinServer::removeAll();
  }
  return 0;
}
