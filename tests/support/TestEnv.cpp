#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace { QString g_home; }

void SetTestHomeForProcess(const QString& home) { g_home = home; }
QString TestHome() { return g_home; }

void ResetTestHome() {
  QDir dir(g_home);
  for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    QFileInfo fi(dir.filePath(entry));
    if (fi.isDir()) QDir(fi.filePath()).removeRecursively();
    else QFile::remove(fi.filePath());
  }
}
