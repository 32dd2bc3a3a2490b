// The ignored-columns window lists every ignored column of a mode. Times that
// list for 250 to 2,000 tables of three columns each, against reading each
// table's list on its own (one read of the file per table, which is what the
// list cost when every key re-read the file), in the same run. Not a test:
// run it by hand (build/bench/datacompare/qvx_bench_ignored_columns).
#include "core/mdlMain.h"
#include "datacompare/modIgnoreColumns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  gstrIniIgnoredColsData = dir.filePath(QStringLiteral("qvx_ignored_cols_data.ini"));
  std::printf("%8s %12s %14s %8s\n", "tables", "list (ms)", "per table (ms)", "ratio");
  for (int tables : {250, 500, 1000, 2000}) {
    QByteArray ini;
    QStringList keys;
    for (int t = 0; t < tables; ++t) {
      const QString key = QStringLiteral("SRV1.Sales.dbo.Table%1").arg(t);
      keys << key;
      ini += "[" + key.toUtf8() + "]\r\n0=Created\r\n1=Modified\r\n2=RowVersion\r\n\r\n";
    }
    QFile f(gstrIniIgnoredColsData);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    f.write(ini);
    f.close();

    QElapsedTimer t;
    t.start();
    QString text;
    QList<IgnoredColumnRecord> records;
    const qint32 listed = GetAllIgnoredColumns(1, text, records);
    const double listMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    qint32 one = 0;
    qint32 mode = 1;
    for (const QString& key : keys) {
      QStringList cols;
      one += GetIgnoredColumns(mode, key, cols);
    }
    const double perTableMs = double(t.nsecsElapsed()) / 1e6;
    if (listed != 3 * tables || one != listed) return 2;
    std::printf("%8d %12.1f %14.1f %7.1fx\n", tables, listMs, perTableMs, perTableMs / listMs);
  }
  return 0;
}
