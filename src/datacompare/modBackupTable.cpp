#include "datacompare/modBackupTable.h"

#include "core/modDates.h"
#include "core/modSqlConnection.h"
#include "core/modSupport.h"
#include "sqlserver/modSql.h"
#include "sqlserver/modSqlConnection.h"

QString DefaultBackupTableName(const QString& pstrTable, const QDateTime& now) {
  // The update's form: no character that needs brackets is added.
  return GetUniqueObjectName(pstrTable, false, now);
}

BackupNameCheck CheckBackupTableName(const ServerRecord& p_Serv, const QString& pstrTargetDb, const QString& pstrName,
                                     const QString& pstrSchema) {
  if (pstrName.isEmpty()) return BackupNameCheck::Empty;
  // TableExists looks in the connection's own database, so ask the destination.
  AdoConnectionPtr cn;
  bool taken = false;
  if (ADO_Connection_Open(cn, p_Serv, pstrTargetDb, 2)) taken = TableExists(cn, pstrName, pstrSchema);
  CloseConnection(cn);
  return taken ? BackupNameCheck::Taken : BackupNameCheck::Ok;
}

QString BackupNameMessage(BackupNameCheck check, const QString& pstrName) {
  switch (check) {
    case BackupNameCheck::Empty:
      return QStringLiteral("Please enter name of the backup table to be created in target database.");
    case BackupNameCheck::Taken:
      return QStringLiteral("Table '") + pstrName + QStringLiteral("' already exists.\r\n") +
             QStringLiteral("Please enter a unique name for the table to be created.");
    case BackupNameCheck::Ok: break;
  }
  return QString();
}

TableBackupPlace LocateTableBackup(const AdoConnectionPtr& pcnSource, const ServerRecord& p_Serv,
                                   const QString& pstrSourceDb, const QString& pstrTable, qint32 plngObjId,
                                   const QString& pstrTargetDb) {
  TableBackupPlace place;
  // Not found: the copy of the name as given reports the server's own error.
  if (!GetTableSchemaAndName(pcnSource, p_Serv, pstrTable, plngObjId, place.strSchema, place.strTable))
    place.strTable = pstrTable;
  // Beside the table, as the update places its backup: the connection's
  // default schema may be another one.
  const bool sameDb = pstrTargetDb.isEmpty() || pstrTargetDb == pstrSourceDb;
  place.strCopySchema = sameDb && !place.strSchema.isEmpty() ? place.strSchema : QStringLiteral("dbo");
  return place;
}

bool RunTableBackup(const AdoConnectionPtr& pcnSource, const QString& pstrSourceDb, const TableBackupPlace& place,
                    const QString& pstrName, bool pblnStructureOnly, const QString& pstrTargetDb) {
  return BackupTable(pcnSource, pstrSourceDb, place.strTable, true, pstrName, pblnStructureOnly, pstrTargetDb,
                     place.strSchema, place.strSchema);
}
