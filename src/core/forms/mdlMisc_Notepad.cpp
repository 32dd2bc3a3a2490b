#include "core/forms/mdlMisc_Notepad.h"

#include "core/mdlLog.h"
#include "core/mdlMisc_Text.h"
#include "core/modStrings.h"
#include "core/modVBFileDisk.h"
#include "platform/msgbox/MsgBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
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
    MsgBox(QStringLiteral("There is nothing to send to the text editor."), vbInformation | vbOKOnly);
    return;
  }
  const QString lstrDataFile =
      AddBackslash(pstrTempFolder) + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
      QStringLiteral(".txt");
  QFile file(lstrDataFile);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
    LogError(75, file.errorString(), QStringLiteral("mdlMisc"), QStringLiteral("SendTextToNotepad"),
             QStringLiteral("lstrDataFile = ") + lstrDataFile);
    return;
  }
  file.close();
  if (!opener()(lstrDataFile)) {
    // The file stays: it is where the text can still be read.
    MsgBox(QStringLiteral("The text could not be opened in the desktop's text editor: no program is set up to "
                          "open .txt files.") +
               QStringLiteral("\r\n\r\nThe text is saved in the file\r\n'") + QDir::toNativeSeparators(lstrDataFile) +
               QStringLiteral("'"),
           vbExclamation | vbOKOnly);
    return;
  }
  removeAtQuit(lstrDataFile);
}
