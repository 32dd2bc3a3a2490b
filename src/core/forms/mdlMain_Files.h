#pragma once
// Saving a text through a save dialog.
#include <QString>

class QWidget;

// Saves the trimmed text. Without a preset path a save dialog titled "Specify
// Target File" proposes pstrInitialFolder (the caller passes gstrDataFolder) +
// the default name + the extension (".txt" when empty) and asks before
// overwriting; cancelling gives false. With a preset path the text is written
// there without a dialog. pstrPathOut gets the path written ("" otherwise).
// An empty text writes nothing and gives false. UTF-8, no line break added.
bool CopyToFile(const QString& pstrText, const QString& pstrDefaultName, QWidget* pOwner, QString& pstrPathOut,
                const QString& pstrPresetPath = QString(), const QString& pstrExtension = QString(),
                const QString& pstrInitialFolder = QString());
