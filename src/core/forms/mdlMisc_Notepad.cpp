#include "core/forms/mdlMisc_Notepad.h"

#include "core/mdlLog.h"
#include "core/mdlMisc_Text.h"
#include "core/modStrings.h"
#include "core/modVBFileDisk.h"
#include "platform/fso/AtomicWrite.h"
#include "platform/msgbox/MsgBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace {

bool openWithDesktop(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

DocumentOpener& opener() {
  static DocumentOpener current = openWithDesktop;
  return current;
}

// Files handed to the editor stay until the program quits.
void removeAtQuit(const QString& path) {
  if (auto* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, [path] { QFile::remove(path); });
}

}  // namespace

DocumentOpener SetNotepadOpener(DocumentOpener newOpener) {
  DocumentOpener previous = opener();
  opener() = newOpener ? std::move(newOpener) : DocumentOpener(openWithDesktop);
  return previous;
}

void SendTextToNotepad(QWidget* /*frmOwner*/, const QString& pstrText, const QString& pstrTempFolder) {
  const QString text = trimBlanks(pstrText);
  if (text.isEmpty()) {
    MsgBox(QStringLiteral("There is nothing to send to the Notepad."), vbInformation | vbOKOnly);
    return;
  }
  const QString lstrDataFile =
      AddBackslash(pstrTempFolder) + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
      QStringLiteral(".txt");
  QString why;
  if (!ReplaceFileAtomically(lstrDataFile, text.toUtf8(), FileAccess::Default, &why)) {
    LogError(75, why, QStringLiteral("mdlMisc"), QStringLiteral("SendTextToNotepad"),
             QStringLiteral("lstrDataFile = ") + lstrDataFile);
    return;
  }
  if (!opener()(lstrDataFile)) {
    MsgBox(QStringLiteral("Error on LaunchProgram: 0"), vbOKOnly);
    KillFile(lstrDataFile);
    return;
  }
  removeAtQuit(lstrDataFile);
}
