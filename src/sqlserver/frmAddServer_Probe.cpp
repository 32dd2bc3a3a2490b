// The add-server dialog's ties to the query layer.
#include "sqlserver/frmAddServer_List.h"

#include "platform/ado/AdoConnectionString.h"
#include "platform/ado/AdoDriverCheck.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/modSqlConnection.h"

namespace {
QString g_lastProbeError;
}

ServerProbe DefaultServerProbe() {
  return [](const ServerRecord& p_Serv, qint32 plngCmdType, const QString& pstrSQL, const QString& pstrDb) {
    AdoRecordsetPtr rs;
    qint32 number = 0;
    QString text;
    const qint32 result = GetAdoRS(p_Serv, plngCmdType, pstrSQL, rs, pstrDb, {}, &number, &text);
    CloseRecordset(rs);
    if (result == -1) g_lastProbeError = text.trimmed();
    return result;
  };
}

QString LastServerProbeError() { return g_lastProbeError; }
void ClearServerProbeError() { g_lastProbeError.clear(); }

QString CannotConnectMessage(const QString& pstrReason) {
  const QString crlf = QStringLiteral("\r\n");
  QString text = QStringLiteral("Cannot connect to the server.") + crlf + crlf;
  if (!pstrReason.isEmpty()) text += QStringLiteral("The driver says: ") + pstrReason + crlf + crlf;
  text += QStringLiteral("Please check the server name (with its port or instance), the database, the login and "
                         "the password.") +
          crlf + crlf;
  const QString driver = CurrentOdbcDriver().driver;
  text += QStringLiteral("(The program connects through the ODBC driver '") + driver + QStringLiteral("'. ");
  QStringList others = InstalledSqlServerOdbcDrivers();
  const bool installed = others.removeIf([&driver](const QString& d) {
                           return d.compare(driver, Qt::CaseInsensitive) == 0;
                         }) > 0;
  if (!installed) text += QStringLiteral("The driver manager does not list it as installed. ");
  if (others.isEmpty()) {
    text += installed ? QStringLiteral("It is the only SQL Server ODBC driver installed on this computer.)")
                      : QStringLiteral("No other SQL Server ODBC driver is installed on this computer.)");
    return text;
  }
  text += QStringLiteral("Other SQL Server ODBC drivers installed on this computer: ") +
          others.join(QStringLiteral(", ")) + QStringLiteral(".") + crlf;
  text += OdbcDriverSetByEnvironment()
              ? QStringLiteral("The environment variable QVX_ODBC_DRIVER chooses the driver for this run.)")
              : QStringLiteral("Another driver can be chosen on the Options window, available via menu item "
                               "Tools | Options.)");
  return text;
}
