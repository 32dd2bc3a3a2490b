#include "core/forms/mdlMisc_Shell.h"

#include "core/forms/CShellExecute.h"
#include "platform/msgbox/MsgBox.h"

#include <QCoreApplication>

void OpenURL(QWidget* owner, const QString& address, bool noTag) {
  QCoreApplication::processEvents();
  CShellExecute shell;
  const QString url = noTag ? address : address + QStringLiteral("?src=qvx#");
  const qint32 result = shell.LaunchURL(owner, url);
  if (result != -1) {
    // Only this launch failed; ending the program here would lose the user's work.
    MsgBox(QStringLiteral("Error on launching URL: ") + QString::number(result), vbOKOnly);
  }
  QCoreApplication::processEvents();
}
