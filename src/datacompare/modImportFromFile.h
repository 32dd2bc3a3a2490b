#pragma once
// Import of a fixed-width text file into a table: one row per line, six
// fields at fixed places, written through one prepared INSERT.
#include "platform/ado/AdoConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The lines of the file's bytes (system code page), split at CR LF or LF.
QStringList SplitImportLines(const QByteArray& pbytData);

// The six fields of a line, each trimmed of blanks; a field beyond the end of
// the line is empty.
QStringList CutImportFields(const QString& pstrLine);

// "INSERT INTO <table> ([OffenderNumber] ,... ) VALUES (?, ?, ?, ?, ?, ?)";
// the table name is bracketed part by part, "]" doubled.
QString BuildImportInsertSql(const QString& pstrTableName);

// The columns the import writes, in the order of the line's fields.
QStringList ImportColumnNames();
// Those of them the table's columns lack (letter case aside): a table without
// all six cannot take the import.
QStringList MissingImportColumns(const QStringList& parrTableColumns);

class ImportProgress {
 public:
  virtual ~ImportProgress() = default;
  // Before line p (from 1) of t; false: the user cancelled.
  virtual bool Line(qint64 plngLine, qint64 plngTotal, const QString& pstrRaw) = 0;
};

enum class ImportStatus { Done, Cancelled, Failed };

struct ImportOutcome {
  ImportStatus status = ImportStatus::Done;
  qint64 lngRowsImported = 0;
  qint64 lngStoppedAtLine = 0;  // the line (from 1) not imported when cancelled or failed
};

// Reads the file line by line and inserts its lines; a failure is logged and
// ends the import at that line, a line that is not text in the system's
// encoding being one. Rows written before a failure or a cancel stay.
ImportOutcome ImportData(const AdoConnectionPtr& pcn, const QString& pstrTableName, const QString& pstrFilePath,
                         bool pblnSkipFirstLine, ImportProgress* pProgress);

// What the dialog tells the user afterwards.
QString ImportOutcomeMessage(const ImportOutcome& pOutcome);
