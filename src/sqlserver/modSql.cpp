#include "sqlserver/modSql.h"

#include "automation/modMCP.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modStrings.h"
#include "core/modSupport.h"
#include "platform/ado/AdoRecordset.h"
#include "sqlserver/RunnerSupport.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modSqlConnection.h"

bool gblnSqlExecSilent = false;

namespace {
const QString kModule = QStringLiteral("modSql");
const QString kAborting = QStringLiteral("Error occured - aborting.");
}  // namespace

bool SQL_Execute(const ServerRecord& p_Serv, const QString& pstrDbName, const QString& pstrSQL) {
  const QString wrapped = BuildExecWrapper(pstrSQL, pstrDbName);
  if (ExecAdoCmd(p_Serv, adCmdText, wrapped, pstrDbName) == -1) {
    ReportMessage(kAborting);
    return false;
  }
  return true;
}

bool SQL_Execute_Proc_FAST(const AdoConnectionPtr& pcnConnection, const QString& pstrDbName, const QString& pstrSQL) {
  YieldToEvents();
  if (gblnCancel) return false;
  const QString wrapped = BuildExecWrapper(pstrSQL, pstrDbName);
  if (ExecAdoCmd_FAST(pcnConnection, adCmdText, wrapped) == -1) {
    ReportMessage(kAborting);
    return false;
  }
  return true;
}

bool SQL_Execute_FAST(const AdoConnectionPtr& pcnConnection, const QString& pstrSQL, bool pblnSilent) {
  YieldToEvents();
  if (gblnCancel) return false;
  struct Quiet {  // off again on every way out
    explicit Quiet(bool on) { gblnSqlExecSilent = on; }
    ~Quiet() { gblnSqlExecSilent = false; }
  } quiet(pblnSilent);
  if (ExecAdoCmd_FAST(pcnConnection, adCmdText, pstrSQL) == -1) {
    gblnSqlExecSilent = false;
    if (!pblnSilent) ReportMessage(kAborting);
    return false;
  }
  return true;
}

QString BuildIndexDropStatement(const TableLineRecord& ptIndex, const QString& pstrTable) {
  if (pstrTable.isEmpty() || ptIndex.IndexText.isEmpty() || ptIndex.strName.isEmpty()) return QString();
  QString rest;
  const QString kind = GetFirstWord(ptIndex.IndexText, rest, QStringLiteral(" "));
  return QStringLiteral("ALTER TABLE [") + BracketName(pstrTable) + QStringLiteral("] DROP ") + kind +
         QStringLiteral(" [") + BracketName(ptIndex.strName) + QLatin1Char(']');
}

QString BuildIndexCreateStatement(const TableLineRecord& ptIndex, const QString& pstrTable) {
  if (pstrTable.isEmpty() || ptIndex.IndexText.isEmpty() || ptIndex.strName.isEmpty()) return QString();
  return QStringLiteral("ALTER TABLE [") + BracketName(pstrTable) + QStringLiteral("] ADD ") + ptIndex.IndexText;
}

bool TableExists(const AdoConnectionPtr& pcnConnection, const QString& strTableName) {
  YieldToEvents();
  if (gblnCancel) return false;
  bool found = false;
  AdoRecordsetPtr rs;
  try {
    if (!pcnConnection) AdoThrowInvalidConnection();
    rs = pcnConnection->OpenSchema(
        adSchemaTables, {pcnConnection->DefaultDatabase(), QVariant(), QVariant(), QStringLiteral("Table")});
    const QString wanted = strTableName.toUpper();
    while (!rs->IsEOF()) {
      if (rs->Fields(QStringLiteral("TABLE_NAME")).Value().toString().toUpper() == wanted) {
        found = true;
        break;
      }
      rs->MoveNext();
    }
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("TableExists"),
             QStringLiteral("strTableName = ") + strTableName);
  }
  CloseRecordset(rs);
  return found;
}

QString BuildBackupTableStatement(const QString& pstrDbName, const QString& pstrTable, bool pblnLongStamp,
                                  const QString& pstrBackupName, bool pblnStructureOnly,
                                  const QString& pstrTargetDb) {
  const QString newName = pstrBackupName.isEmpty() ? GetUniqueObjectName(pstrTable, pblnLongStamp) : pstrBackupName;
  const QString tail = pblnStructureOnly ? QStringLiteral(" WHERE 1 = 2") : QString();
  QString source, target;
  if (pstrTargetDb.isEmpty() || pstrTargetDb == pstrDbName) {
    source = QLatin1Char('[') + BracketName(pstrTable) + QLatin1Char(']');
    target = QLatin1Char('[') + BracketName(newName) + QLatin1Char(']');
  } else {
    source = QLatin1Char('[') + BracketName(pstrDbName) + QStringLiteral("].[dbo].[") + BracketName(pstrTable) +
             QLatin1Char(']');
    target = QLatin1Char('[') + BracketName(pstrTargetDb) + QStringLiteral("].[dbo].[") + BracketName(newName) +
             QLatin1Char(']');
  }
  return QStringLiteral("SELECT * INTO ") + target + QStringLiteral(" FROM ") + source + tail;
}

bool BackupTable(const AdoConnectionPtr& pcnConnection, const QString& pstrDbName, const QString& pstrTable,
                 bool pblnLongStamp, const QString& pstrBackupName, bool pblnStructureOnly,
                 const QString& pstrTargetDb) {
  return SQL_Execute_Proc_FAST(pcnConnection, pstrDbName,
                               BuildBackupTableStatement(pstrDbName, pstrTable, pblnLongStamp, pstrBackupName,
                                                         pblnStructureOnly, pstrTargetDb));
}

bool SetIdentityInsertOn(const AdoConnectionPtr& pcnConnection, const QString& pstrTableName) {
  YieldToEvents();
  if (gblnCancel) return false;
  return SQL_Execute_FAST(pcnConnection,
                          QStringLiteral("SET IDENTITY_INSERT [") + BracketName(pstrTableName) +
                              QStringLiteral("] ON"),
                          true);
}
