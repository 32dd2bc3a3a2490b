#pragma once
// The server probes of the main module that need the query layer.
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"

#include <QString>

// The server's product version ("SELECT serverproperty('ProductVersion')"
// in master), "" when nothing was read. Probes quietly: nothing is shown
// outside command-line runs.
QString GetServerVersion(const ServerRecord& p_Serv);
// The same read on a connection already open (to any database of the
// server): no login of its own. "" when it failed; nothing is shown.
QString GetServerVersion(const AdoConnectionPtr& pcn);
