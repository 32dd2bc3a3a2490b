#include "core/modSupport.h"

#include "core/mdlLog.h"
#include "core/modDates.h"
#include "platform/fso/AtomicWrite.h"
#include "platform/msgbox/MsgBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

QString GetDateTimeStamp(const QDateTime& now) {
  return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString GetUniqueObjectName(const QString& pstrName, bool pblnLongStamp, const QDateTime& now) {
  return pstrName + u'_' + (pblnLongStamp ? PrefillDefaultScriptLocation(now) : GetDateTimeStamp(now));
}

bool MakeFolder(const QString& pstrFolder, QString* pstrWhy) {
  if (QFileInfo(pstrFolder).isDir()) return true;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(QDir::cleanPath(pstrFolder).toStdString()), ec);
  if (QFileInfo(pstrFolder).isDir()) return true;
  if (pstrWhy) {
    *pstrWhy = ec ? QString::fromLocal8Bit(ec.message()) : QStringLiteral("unknown reason");
    // A file where a folder of the path should be: named, as it may be a parent.
    if (ec == std::errc::file_exists || ec == std::errc::not_a_directory) {
      QString blocker = QDir::cleanPath(pstrFolder);
      while (!QFileInfo(blocker).exists() && blocker.contains(QLatin1Char('/')))
        blocker = blocker.left(blocker.lastIndexOf(QLatin1Char('/')));
      *pstrWhy = QStringLiteral("the file ") + QDir::toNativeSeparators(blocker) + QStringLiteral(" is in the way");
    }
  }
  return false;
}

bool CheckFolder(const QString& pstrFolder) {
  QString why;
  if (!MakeFolder(pstrFolder, &why)) {
    MsgBox(QStringLiteral("The folder ") + pstrFolder + QStringLiteral(" cannot be created: ") + why + u'.',
           vbOKOnly | vbExclamation);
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
