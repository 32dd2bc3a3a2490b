#pragma once
// Shows a text in the desktop's text editor through a temporary file.
#include <QString>
#include <functional>

class QWidget;

// Writes the trimmed text to pstrTempFolder (the caller passes gstrTempFolder)
// as "<yyyyMMddHHmmss>.txt" and opens it with the desktop's default
// application for text files. A text of blanks shows "There is nothing to
// send to the text editor." and writes nothing. The file is removed when the
// program quits: an editor that is still starting must still find it. When
// no editor opens, the message names the file, which is kept.
void SendTextToNotepad(QWidget* frmOwner, const QString& pstrText, const QString& pstrTempFolder);

// Replaces how the file is opened (tests); returns the previous opener. The
// default opens it through QDesktopServices.
using DocumentOpener = std::function<bool(const QString& path)>;
DocumentOpener SetNotepadOpener(DocumentOpener opener);
