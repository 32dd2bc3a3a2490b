#pragma once
// File existence, reading a text file into lines, deleting a file.
#include <QString>
#include <QStringList>
#include <QtGlobal>

// True when a regular file exists at the path (a folder does not count); a path
// with wildcards (* ?) in its last part is true when any file fits. "" gives false.
bool FileExists(const QString& pstrPath);

// The lines of the file (UTF-8, else Latin-1; without their line breaks) into
// the 0-based array, emptied first; returns their number. A file that cannot
// be read is reported through LogError and gives 0.
qint32 GetFileTextToArray(const QString& pstrPath, QStringList& parrLines);

// Deletes the file when it exists and lets pending events run. True when the
// file is gone (also when there was none); a failed delete is reported
// through LogError and gives false.
bool KillFile(const QString& strFile);
