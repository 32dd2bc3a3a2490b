#pragma once
// The program's help: HTML pages in the folder "help" beside the program,
// opened in the desktop's browser. A topic number names a page; a topic
// without a page of its own opens the contents page.
#include <QList>
#include <QString>
#include <QtGlobal>

class QWidget;

inline constexpr qint32 HH_DISPLAY_TOPIC = 0;
inline constexpr qint32 HH_HELP_CONTEXT = 15;

// The contents page: by default the program folder, "help" and "index.html".
QString AppHelpFile();
void SetAppHelpFile(const QString& path);

// The page file of a topic ("index.html" for the contents and unknown topics).
QString HelpPageOfTopic(qint32 topic);
// Every topic a Help command of the program opens.
QList<qint32> HelpTopics();

// Opens the topic's page of the help whose contents page is helpFile (the
// contents page itself for HH_DISPLAY_TOPIC). A missing help, or no browser
// to show it, says so in a message and returns false; the program goes on.
bool HtmlHelp(QWidget* owner, const QString& helpFile, qint32 command, qint32 data);

// HH_HELP_CONTEXT of `topic` in AppHelpFile().
bool ShowHelpTopic(QWidget* owner, qint32 topic);
