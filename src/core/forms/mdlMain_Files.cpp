#include "core/forms/mdlMain_Files.h"

#include "core/mdlLog.h"
#include "core/modStrings.h"

#include "platform/fso/AtomicWrite.h"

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

  // Beside the old report and renamed over it once every byte is on the disk:
  // a full disk or a kill leaves the old report whole.
  QString why;
  if (!ReplaceFileAtomically(path, text.toUtf8(), FileAccess::Default, &why)) {
    const int number = 75;
    WriteLog(QStringLiteral("Error in Sub CopyToFile, error nr %1 (%2).").arg(number).arg(why));
    LogError(number, why, QStringLiteral("mdlMain"), QStringLiteral("CopyToFile"));
    return false;
  }
  pstrPathOut = path;
  return true;
}
