#include "platform/fso/FileSystemObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool FileSystemObject::FileExists(const QString& path) const {
  if (path.isEmpty()) return false;
  const QFileInfo fi(path);
  return fi.exists() && !fi.isDir();
}

bool FileSystemObject::FolderExists(const QString& path) const {
  return !path.isEmpty() && QFileInfo(path).isDir();
}

bool FileSystemObject::CreateFolder(const QString& path) const {
  return !path.isEmpty() && QDir().mkdir(path);
}

bool FileSystemObject::DeleteFile(const QString& path) const {
  return FileExists(path) && QFile::remove(path);
}
