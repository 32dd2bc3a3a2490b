#include "core/forms/mdlMain_Files.h"

#include "core/mdlLog.h"
#include "core/modStrings.h"

#include <QFile>
#include <QFileDialog>

bool CopyToFile(const QString& pstrText, const QString& pstrDefaultName, QWidget* pOwner, QString& pstrPathOut,
                const QString& pstrPresetPath, const QString& pstrExtension, const QString& pstrInitialFolder) {
  pstrPathOut.clear();
  const QString text = trimBlanks(pstrText);
  if (text.isEmpty()) return false;

  QString path = pstrPresetPath;
  if (path.isEmpty()) {
    const QString extension = pstrExtension.isEmpty() ? QStringLiteral(".txt") : pstrExtension;
    path = QFileDialog::getSaveFileName(pOwner, QStringLiteral("Specify Target File"),
                                        pstrInitialFolder + pstrDefaultName + extension,
                                        QStringLiteral("All files (*)"));
    if (path.isEmpty()) return false;
  }

  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
    const int number = 75;
    WriteLog(QStringLiteral("Error in Sub CopyToFile, error nr %1 (%2).").arg(number).arg(file.errorString()));
    LogError(number, file.errorString(), QStringLiteral("mdlMain"), QStringLiteral("CopyToFile"));
    return false;
  }
  file.close();
  pstrPathOut = path;
  return true;
}
