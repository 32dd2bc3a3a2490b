#pragma once
// Reaching a server: the connection string the program builds, logs and shows,
// the long-lived connection of long runs, and releasing connections and
// recordsets. The provider name itself (gstrProvider) lives in the core.
#include "core/ServerRecord.h"
#include "core/modSqlConnection.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoRecordset.h"

#include <QString>

// The first connection string of the run has been logged (debug mode only).
extern bool gblnConnStringLogged;

// The provider to suggest after a failed connection.
QString AlternativeSQLProvider(const QString& pstrUnused = QString());

// The SQL Server ODBC driver the user chose in the Options dialog: the text
// value "OdbcDriver" of the root key, empty for the default (FreeTDS).
QString GetStoredOdbcDriver();
// True when the environment variable QVX_ODBC_DRIVER names the driver: it
// wins over the stored choice for the whole run.
bool OdbcDriverSetByEnvironment();
// Puts the stored choice in force unless the environment names a driver.
void ApplyStoredOdbcDriver();

// Appends "Password=pw;User ID=login" (SQL login) or "Integrated Security=SSPI".
// In debug mode the first string of the run goes to the log with the password
// and login hidden (ten x each).
void AppendAuthentication(bool pblnSQLAuth, QString& pstrConnection, const QString& pstrPassword,
                          const QString& pstrLogin);

// The value after "Password=" (any letter case) up to the next ";" as "***".
QString MaskConnectionPassword(const QString& pstrConnection);

// One connection as the runners open it: the program's connection string and
// the structured form handed to the data layer, so that a password holding
// ; = or } reaches the server as it is.
struct ServerConnection {
  QString strConnection;  // the OLE DB form; holds the password in clear: never log it
  QString strMasked;      // the same with the password as "***", for failure logs
  ConnectionSpec spec;
};
// "Provider=...;Persist Security Info=False;Data Source=server;" then, with
// pblnCatalog, "Initial Catalog=db;", then the authentication part.
ServerConnection BuildServerConnection(const ServerRecord& p_Serv, const QString& pstrDatabase, bool pblnCatalog);
// A closed connection set up for it: cursor location glngCursorLocation, a
// login time-out of glngTimeout seconds (15 when that is 0), so an unreachable
// server never keeps the program waiting, and glngTimeout as the time-out of
// every statement run on it.
AdoConnectionPtr NewServerConnection(const ServerConnection& target);

// Opens a connection for a long run. plngUnused is what callers pass (2 or 0).
// False when a step failed (logged through LogError); pcn may then hold a
// connection that is not open: release it with CloseConnection.
bool ADO_Connection_Open(AdoConnectionPtr& pcn, const ServerRecord& p_Serv, const QString& pstrDatabase,
                         qint32 plngUnused = 2);

// A long run's connection that a failed statement left unfit (a time-out, a
// lost link) is opened afresh in its place, so that the run's next statement
// reaches the server. False when it was fit, or could not be opened again.
bool ReopenIfBroken(const AdoConnectionPtr& pcn);

// Close when open, then release; failures are ignored.
void CloseConnection(AdoConnectionPtr& pcn);
void CloseRecordset(AdoRecordsetPtr& prs);
