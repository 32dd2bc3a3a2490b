// The add-server dialog's ties to the query layer.
#include "sqlserver/frmAddServer_List.h"

#include "sqlserver/mdlData.h"
#include "sqlserver/modSqlConnection.h"

ServerProbe DefaultServerProbe() {
  return [](const ServerRecord& p_Serv, qint32 plngCmdType, const QString& pstrSQL, const QString& pstrDb) {
    AdoRecordsetPtr rs;
    const qint32 result = GetAdoRS(p_Serv, plngCmdType, pstrSQL, rs, pstrDb);
    CloseRecordset(rs);
    return result;
  };
}

QString CannotConnectMessage() {
  const QString crlf = QStringLiteral("\r\n");
  return QStringLiteral("Cannot connect to the server - server does not exist or access denied.") + crlf +
         QStringLiteral("Please enter correct server data.") + crlf + crlf +
         QStringLiteral("(The program is currently using SQL Provider '") + gstrProvider +
         QStringLiteral("' for connection.") + crlf + QStringLiteral("Switching the provider to '") +
         AlternativeSQLProvider() + QStringLiteral("' may help.") + crlf +
         QStringLiteral("This can be done on the Options window, available via menu item Tools | Options.)");
}
