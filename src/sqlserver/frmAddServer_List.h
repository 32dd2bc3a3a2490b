#pragma once
// What the add-server dialog does to the registered-server list: the
// duplicate check, the connection test and appending the new entry.
#include "core/ServerRecord.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// Error number logged when the settings store refuses a write of the list.
inline constexpr qint32 kErrServerListWrite = 75;

// True when a registered server has this name, letter case ignored.
bool IsServerInList(const QString& pstrServerName);

// Appends the record as the next "Server" key. The password is protected
// unless it already is in stored form. The entry's values are written before
// the count, so a store that refuses a write leaves the list as it was.
// False (logged) when nothing usable was added.
bool ServerAddToList(const ServerRecord& p_Serv);

// Whether the server answers for the record: a catalog query in its database
// ("master" when none); for another database the newer catalog, then the
// older one, so a database that does not exist fails.
// Quiet: the query layer shows nothing while it runs.
bool TestServerConnection(const ServerRecord& p_Serv);

// The query TestServerConnection runs: the runner's result (-1 on failure) for
// the record, command type, SQL text and database. Defaults to GetAdoRS.
using ServerProbe =
    std::function<qint32(const ServerRecord& p_Serv, qint32 plngCmdType, const QString& pstrSQL, const QString& pstrDb)>;
ServerProbe SetServerProbe(ServerProbe probe);  // returns the previous one

// The message of a failed connection test, lines joined with CR LF: the
// driver's own reason when there is one, and the SQL Server ODBC drivers of
// this computer the user can switch to.
QString CannotConnectMessage(const QString& pstrReason = QString());

// The driver's text of the last failed query of the default probe (empty when
// the last test gave none); TestServerConnection clears it first.
QString LastServerProbeError();
void ClearServerProbeError();
