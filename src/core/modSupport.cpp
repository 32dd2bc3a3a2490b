#include "core/modSupport.h"

#include "core/mdlLog.h"
#include "core/modDates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString GetDateTimeStamp(const QDateTime& now) {
  return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString GetUniqueObjectName(const QString& pstrName, bool pblnLongStamp, const QDateTime& now) {
  return pstrName + u'_' + (pblnLongStamp ? PrefillDefaultScriptLocation(now) : GetDateTimeStamp(now));
}

bool CheckFolder(const QString& pstrFolder) {
  if (QFileInfo(pstrFolder).isDir()) return true;
  if (!QDir().mkdir(pstrFolder)) {
    LogError(75, QStringLiteral("Path/File access error"), QStringLiteral("frmDeploy"), QStringLiteral("CheckFolder"),
             QStringLiteral("pstrFolder = ") + pstrFolder);
    return false;
  }
  QCoreApplication::processEvents();
  return true;
}

bool SaveTextToFile(const QString& strFilename, const QString& strText) {
  QFile file(strFilename);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write((strText + QStringLiteral("\r\n")).toUtf8()) < 0) {
    LogError(75, file.errorString(), QStringLiteral("modSupport"), QStringLiteral("SaveTextToFile"),
             QStringLiteral("strFilename = ") + strFilename);
    return false;
  }
  file.close();  // an error while closing is ignored
  return true;
}
