#include "core/forms/HtmlHelp.h"

#include "core/forms/CShellExecute.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/SpecialFolders.h"

#include <QFileInfo>

namespace {
QString g_helpFile;
}

QString AppHelpFile() {
  if (g_helpFile.isEmpty()) return ProgramFolder() + PathSeparator() + QStringLiteral("qvx.chm");
  return g_helpFile;
}

void SetAppHelpFile(const QString& path) { g_helpFile = path; }

bool HtmlHelp(QWidget* owner, const QString& helpFile, qint32 /*command*/, qint32 /*data*/) {
  if (helpFile.isEmpty() || !QFileInfo(helpFile).isFile()) {
    MsgBox(QStringLiteral("The help file was not found:\r\n") + helpFile, vbOKOnly | vbExclamation);
    return false;
  }
  CShellExecute shell;
  if (shell.LaunchDocument(owner, helpFile, QString(), SW_SHOWNORMAL) != -1) {
    MsgBox(QStringLiteral("No program is set up to show the help file:\r\n") + helpFile,
           vbOKOnly | vbExclamation);
    return false;
  }
  return true;
}

bool ShowHelpTopic(QWidget* owner, qint32 topic) {
  return HtmlHelp(owner, AppHelpFile(), HH_HELP_CONTEXT, topic);
}
