#pragma once
// Texts of the object search: the name filter and what the dialog says.
#include <QString>
#include <QtGlobal>

// LIKE '%text%' with every "'" doubled; %, _ and [ keep their LIKE meaning.
QString FindNameFilter(const QString& pstrFind);
// "Enter the name - or part of the name - of the procedure you want to search for"
QString FindPrompt(const QString& pstrTypeWord);
// "Not found", "Found 1 procedure", "Found 3 procedures".
QString FoundLabelText(qint32 plngTotal, const QString& pstrTypeWord);
// The text of the "Search Finished" box.
QString FindFinishedMessage(qint32 plngCount, const QString& pstrTypeWord);
