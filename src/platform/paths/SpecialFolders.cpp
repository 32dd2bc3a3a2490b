#include "platform/paths/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QChar PathSeparator() { return QDir::separator(); }

QString SpecialFolderPath(int csidl) {
  QString path;
  switch (csidl) {
    case CSIDL_PERSONAL:
      path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      break;
    case CSIDL_COMMON_DOCUMENTS:
      // No machine-wide documents folder for one user here: a per-user data
      // folder of the program takes its place.
      path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
      if (!path.isEmpty()) path += QStringLiteral("/Quorvex");
      break;
    default:
      return {};
  }
  return path.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString ProgramFolder() {
  QString dir;
  if (QCoreApplication::instance()) {
    dir = QCoreApplication::applicationDirPath();
  } else {
    dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    dir = dir.isEmpty() ? QDir::currentPath() : QFileInfo(dir).absolutePath();
  }
  return QDir::toNativeSeparators(dir);
}

QString ProgramConfigFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir::toNativeSeparators(base + QStringLiteral("/Quorvex"));
}
