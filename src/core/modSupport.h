#pragma once
// Time stamps for unique names, folder creation and writing a text file.
#include <QDateTime>
#include <QString>

// yyyyMMddHHmmss: 14 digits.
QString GetDateTimeStamp(const QDateTime& now = QDateTime::currentDateTime());

// name "_" stamp: PrefillDefaultScriptLocation (12 digits) with pblnLongStamp
// on, GetDateTimeStamp (14 digits) with it off.
QString GetUniqueObjectName(const QString& pstrName, bool pblnLongStamp,
                            const QDateTime& now = QDateTime::currentDateTime());

// Creates the folder (its last level; the parent must exist) when missing and
// lets pending events run. True when the folder exists afterwards; a failed
// creation is also reported through LogError.
bool CheckFolder(const QString& pstrFolder);

// Creates or replaces the file with the text followed by CR LF (UTF-8), never
// leaving a half-written file in place of the old one. A failed write or close
// is reported through LogError; returns whether the file was written.
bool SaveTextToFile(const QString& strFilename, const QString& strText);
