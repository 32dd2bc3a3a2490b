#pragma once
// The program's help file. The desktop's handler for the file opens it; a
// topic cannot be addressed from outside, so every topic opens the whole file.
#include <QString>
#include <QtGlobal>

class QWidget;

inline constexpr qint32 HH_DISPLAY_TOPIC = 0;
inline constexpr qint32 HH_HELP_CONTEXT = 15;

// The help file of the program: by default the program folder and "qvx.chm".
QString AppHelpFile();
void SetAppHelpFile(const QString& path);

// Opens the help file. A missing file or one without a handler shows a
// message and returns false; the program goes on.
bool HtmlHelp(QWidget* owner, const QString& helpFile, qint32 command, qint32 data);

// HH_HELP_CONTEXT of `topic` in AppHelpFile().
bool ShowHelpTopic(QWidget* owner, qint32 topic);
