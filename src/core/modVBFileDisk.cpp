#include "core/modVBFileDisk.h"

#include "core/mdlLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

bool FileExists(const QString& pstrPath) {
  if (pstrPath.isEmpty()) return false;
  const QFileInfo info(pstrPath);
  const QString name = info.fileName();
  if (name.contains(u'*') || name.contains(u'?')) {
    return !QDir(info.path()).entryList({name}, QDir::Files | QDir::Hidden).isEmpty();
  }
  return info.isFile();
}

qint32 GetFileTextToArray(const QString& pstrPath, QStringList& parrLines) {
  parrLines.clear();
  QFile file(pstrPath);
  if (!file.open(QIODevice::ReadOnly)) {
    LogError(53, QStringLiteral("File not found"), QStringLiteral("modVBFileDisk"), QStringLiteral("GetFileTextToArray"));
    return 0;
  }
  const QByteArray bytes = file.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  if (text.isEmpty()) return 0;
  if (text.endsWith(u'\n')) text.chop(1);
  parrLines = text.split(u'\n');
  for (QString& line : parrLines)
    if (line.endsWith(u'\r')) line.chop(1);
  return qint32(parrLines.size());
}

bool KillFile(const QString& strFile) {
  if (!QFileInfo(strFile).isFile()) return true;
  if (!QFile::remove(strFile)) {
    LogError(75, QStringLiteral("Path/File access error"), QStringLiteral("modVBFileDisk"), QStringLiteral("KillFile"),
             QStringLiteral("strFile = ") + strFile);
    return false;
  }
  QCoreApplication::processEvents();
  return true;
}
