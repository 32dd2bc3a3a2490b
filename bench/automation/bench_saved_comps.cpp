// How the start-up of a replay grows with the number of saved comparisons.
// Runs the built program as a script would (/RunSavedComp:<id> /JsonOut:...)
// in a temporary HOME whose qvx_comps.ini holds 10 and then 5,000 saved
// comparisons, replaying the last one. No server is registered, so each run
// ends right after the program has found and read the comparison: the time is
// the replay's start-up. Also times deleting a section of a 100 KB INI file of
// repeated sections. Not a test: run it by hand
// (build/bench/automation/qvx_bench_saved_comps [runs]).
#include "platform/profile/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray SavedComparisons(int count) {
  QByteArray ini;
  for (int id = 1; id <= count; ++id) {
    const QByteArray n = QByteArray::number(id);
    ini += "[Nightly " + n + "]\r\nName=Nightly " + n +
           "\r\nCompType=1\r\nCompSubType=10\r\nCompSubSubType=20\r\nEncObjTypes=1,1,1,1,1,1,0,0\r\n"
           "CompMethod=-1\r\nServerName1=srv1\r\nServerName2=srv2\r\nDbName1=Sales\r\nDbName2=Sales_QA\r\n"
           "TableName1=\r\nTableName2=\r\nExportFilePath=\r\nExportType=0\r\nId=" +
           n + "\r\nSelCompCountSource=0\r\nSelCompCountTarget=0\r\nPrint=False\r\nObjId1=0\r\nObjId2=0\r\n"
               "CSVWrapInQuot=False\r\nAutoClose=False\r\n\r\n";
  }
  return ini;
}

// Median wall time of the runs, in ms; -1 when a run did not end as expected.
double ReplayStartUp(int count, int runs) {
  QTemporaryDir home;
  QDir(home.path()).mkpath(QStringLiteral("Documents"));
  QFile ini(home.filePath(QStringLiteral("Documents/qvx_comps.ini")));
  if (!ini.open(QIODevice::WriteOnly)) return -1;
  ini.write(SavedComparisons(count));
  ini.close();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DOCUMENTS_DIR"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
  const QStringList args = {QStringLiteral("/RunSavedComp:%1").arg(count),
                            QStringLiteral("/JsonOut:") + home.filePath(QStringLiteral("r.json"))};

  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(QVX_EXECUTABLE), args);
    if (!p.waitForFinished(600000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    times.push_back(double(t.nsecsElapsed()) / 1e6);
    // Exit status 5: the comparison was found and read, its server is not registered.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 5) return -1;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double DeleteRepeatedSection() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("repeated.ini"));
  QByteArray ini;
  for (int i = 0; ini.size() < 100 * 1024; ++i)
    ini += (i % 2 ? "[Keep]\r\n" : "[Gone]\r\n") + QByteArray("Key=") + QByteArray::number(i) + "\r\n";
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return -1;
  f.write(ini);
  f.close();
  QElapsedTimer t;
  t.start();
  if (!WritePrivateProfileString(QStringLiteral("Gone"), std::nullopt, std::nullopt, path)) return -1;
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const double few = ReplayStartUp(10, runs);
  const double many = ReplayStartUp(5000, runs);
  if (few <= 0 || many <= 0) {
    std::printf("a replay did not end as expected\n");
    return 1;
  }
  std::printf("replay start-up, 10 saved comparisons:    %8.1f ms (median of %d runs)\n", few, runs);
  std::printf("replay start-up, 5,000 saved comparisons: %8.1f ms (median of %d runs)\n", many, runs);
  std::printf("ratio 5,000 / 10:                          %8.2f (goal: under 2)\n", many / few);
  const double del = DeleteRepeatedSection();
  if (del >= 0) std::printf("deleting a section repeated through a 100 KB INI file: %.1f ms\n", del);
  return 0;
}
