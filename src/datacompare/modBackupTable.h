#pragma once
// Table backup without the window: the proposed name, the checks on a typed
// name and the copy itself (one SELECT * INTO through BackupTable).
#include "core/mdlMain.h"
#include "platform/ado/AdoConnection.h"

#include <QDateTime>
#include <QString>

// table + "_" + yyyyMMddHHmmss of now, the form the update names its backup by.
QString DefaultBackupTableName(const QString& pstrTable, const QDateTime& now = QDateTime::currentDateTime());

enum class BackupNameCheck { Ok, Empty, Taken };

// pstrName is already trimmed. Taken looks in the destination database on a
// connection of its own, letter case ignored, in pstrSchema when one is named
// (the schema the copy goes in), else in every schema.
BackupNameCheck CheckBackupTableName(const ServerRecord& p_Serv, const QString& pstrTargetDb, const QString& pstrName,
                                     const QString& pstrSchema = QString());
// The message for a refused name; "" for Ok.
QString BackupNameMessage(BackupNameCheck check, const QString& pstrName);

// The table a backup copies, as the catalog names it, and the schema its copy
// goes in: beside it in its own database, dbo in another.
struct TableBackupPlace {
  QString strSchema;
  QString strTable;
  QString strCopySchema;
};
// The table is the one of plngObjId when given (1 or more), else the one its
// list name means; one catalog statement on the open source connection.
TableBackupPlace LocateTableBackup(const AdoConnectionPtr& pcnSource, const ServerRecord& p_Serv,
                                   const QString& pstrSourceDb, const QString& pstrTable, qint32 plngObjId,
                                   const QString& pstrTargetDb);

// Copies the located table (rows, or structure only) into pstrName of the
// destination database on the open connection to the source database. Names
// are bracketed, so nothing typed into a name reaches the statement as SQL.
bool RunTableBackup(const AdoConnectionPtr& pcnSource, const QString& pstrSourceDb, const TableBackupPlace& place,
                    const QString& pstrName, bool pblnStructureOnly, const QString& pstrTargetDb);
