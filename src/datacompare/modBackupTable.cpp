#include "datacompare/modBackupTable.h"

#include "core/modDates.h"
#include "core/modSqlConnection.h"
#include "sqlserver/modSql.h"
#include "sqlserver/modSqlConnection.h"

QString DefaultBackupTableName(const QString& pstrTable, const QDateTime& now) {
  return pstrTable + QLatin1Char('-') + PrefillDefaultScriptLocation(now);
}

BackupNameCheck CheckBackupTableName(const ServerRecord& p_Serv, const QString& pstrTargetDb,
                                     const QString& pstrName) {
  if (pstrName.isEmpty()) return BackupNameCheck::Empty;
  // TableExists looks in the connection's own database, so ask the destination.
  AdoConnectionPtr cn;
  bool taken = false;
  if (ADO_Connection_Open(cn, p_Serv, pstrTargetDb, 2)) taken = TableExists(cn, pstrName);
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

bool RunTableBackup(const AdoConnectionPtr& pcnSource, const QString& pstrSourceDb, const QString& pstrTable,
                    const QString& pstrName, bool pblnStructureOnly, const QString& pstrTargetDb) {
  return BackupTable(pcnSource, pstrSourceDb, pstrTable, true, pstrName, pblnStructureOnly, pstrTargetDb);
}
