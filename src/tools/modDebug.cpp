#include "tools/modDebug.h"

#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/modSql_Catalog.h"

#include <exception>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
QString TrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

QString Debug_FormatServerRecord(const ServerRecord& p_Serv) {
  return kCrLf + QStringLiteral("AddSchema: ") + TrueFalse(p_Serv.AddSchema) + kCrLf +
         QStringLiteral("SchemaCheckPerformed: ") + TrueFalse(p_Serv.SchemaCheckPerformed) + kCrLf +
         QStringLiteral("SQLAuth: ") + TrueFalse(p_Serv.SQLAuth) + kCrLf + QStringLiteral("RegIndex: ") +
         QString::number(p_Serv.RegIndex) + kCrLf + QStringLiteral("LoginName: ") + p_Serv.LoginName + kCrLf +
         QStringLiteral("MRUDb: ") + p_Serv.MRUDb + kCrLf + QStringLiteral("Name: ") + p_Serv.strName + kCrLf +
         QStringLiteral("Password: ***") + kCrLf + QStringLiteral("Version: ") + p_Serv.Version;
}

void Debug_ShowServerRecords() {
  MsgBox(QStringLiteral("Server 1") + kCrLf + Debug_FormatServerRecord(gt_Serv[0]) + kCrLf + kCrLf +
         QStringLiteral("Server 2") + kCrLf + Debug_FormatServerRecord(gt_Serv[1]));
}

bool Debug_DebugGetObjSchemaById(ServerRecord& p_Serv, qint32 penmObjectType, const QString& pstrDbName,
                                 const QString& pstrObjectName, qint32 plngObjId) {
  try {
    MsgBox(QStringLiteral("Server ver: ") + p_Serv.Version + QStringLiteral(", NumVersion = ") +
           QString::number(p_Serv.NumVersion) + kCrLf + kCrLf + QStringLiteral("Object Name: ") + pstrObjectName +
           kCrLf + kCrLf + QStringLiteral("Object Id: ") + QString::number(plngObjId));
    QString schema;
    if (Db_GetObjSchemaById(p_Serv, penmObjectType, pstrDbName, plngObjId, schema))
      MsgBox(QStringLiteral("lstrSchema: ") + schema);
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("modDebug"),
             QStringLiteral("Debug_DebugGetObjSchemaById"));
  }
  return false;
}
