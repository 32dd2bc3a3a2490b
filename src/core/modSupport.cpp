#include "core/modSupport.h"

#include "core/mdlLog.h"
#include "core/modDates.h"
#include "platform/fso/AtomicWrite.h"

#include <QCoreApplication>
#include <QDir>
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
  // A failed write or close leaves the old file whole and is reported.
  QString why;
  if (ReplaceFileAtomically(strFilename, (strText + QStringLiteral("\r\n")).toUtf8(), FileAccess::Default, &why))
    return true;
  LogError(75, why, QStringLiteral("modSupport"), QStringLiteral("SaveTextToFile"),
           QStringLiteral("strFilename = ") + strFilename);
  return false;
}
