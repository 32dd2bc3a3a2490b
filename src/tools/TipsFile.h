#pragma once
// The tips file of the tip of the day: a text file in the program folder,
// one tip a line after six header lines; five blanks in a row mark a
// paragraph break.
#include <QString>
#include <QStringList>

inline constexpr const char* kTipsFileName = "TipOfDay.txt";

// The tips of the file, paragraph breaks as CR LF CR LF. False (tips
// untouched) for an empty path or a file that is missing or unreadable.
bool ReadTipsFile(const QString& pstrPath, QStringList& parrTips);

// Every run of five blanks, left to right, becomes CR LF CR LF.
QString ExpandTipParagraphs(QString pstrLine);
