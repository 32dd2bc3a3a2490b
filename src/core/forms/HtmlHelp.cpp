#include "core/forms/HtmlHelp.h"

#include "core/forms/CShellExecute.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace {

QString g_helpFile;

struct TopicPage {
  qint32 topic;
  const char* page;
};

// The topics the windows' Help commands name.
constexpr TopicPage kTopicPages[] = {
    {3, "report.html"},          {8, "database-info.html"},      {10, "index.html"},
    {60, "add-server.html"},     {130, "ignore-columns.html"},   {160, "list-objects.html"},
    {230, "support.html"},       {250, "saved-comparisons.html"},
};

}  // namespace

QString AppHelpFile() {
  if (g_helpFile.isEmpty())
    return ProgramFolder() + PathSeparator() + QStringLiteral("help") + PathSeparator() + QStringLiteral("index.html");
  return g_helpFile;
}

void SetAppHelpFile(const QString& path) { g_helpFile = path; }

QString HelpPageOfTopic(qint32 topic) {
  for (const TopicPage& t : kTopicPages)
    if (t.topic == topic) return QString::fromLatin1(t.page);
  return QStringLiteral("index.html");
}

QList<qint32> HelpTopics() {
  QList<qint32> out;
  for (const TopicPage& t : kTopicPages) out << t.topic;
  return out;
}

bool HtmlHelp(QWidget* owner, const QString& helpFile, qint32 command, qint32 data) {
  if (helpFile.isEmpty() || !QFileInfo(helpFile).isFile()) {
    MsgBox(QStringLiteral("The help was not found:\r\n") + helpFile +
               QStringLiteral("\r\n\r\nThe program looks for its help in the folder \"help\" beside the program."),
           vbOKOnly | vbExclamation);
    return false;
  }
  QString page = helpFile;
  if (command == HH_HELP_CONTEXT) {
    const QString topicPage = QFileInfo(helpFile).dir().filePath(HelpPageOfTopic(data));
    // A page missing from an incomplete copy still leaves the contents.
    if (QFileInfo(topicPage).isFile()) page = topicPage;
  }
  CShellExecute shell;
  if (shell.LaunchDocument(owner, page, QString(), SW_SHOWNORMAL) != -1) {
    MsgBox(QStringLiteral("No web browser is set up to show the help:\r\n") + page, vbOKOnly | vbExclamation);
    return false;
  }
  return true;
}

bool ShowHelpTopic(QWidget* owner, qint32 topic) {
  return HtmlHelp(owner, AppHelpFile(), HH_HELP_CONTEXT, topic);
}
