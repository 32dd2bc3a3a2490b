#pragma once
// The primary-key query behind the constraint text and the constraint list,
// and the names of constraints the server named itself.
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Without a name: the list of clustered primary keys, one row per key with the
// columns name, refdate, id (the table's), indid and tablename, ordered by
// name. With a name: the key columns of that one key in key order, also the
// column name in [column]; the key is picked by its table's id when
// plngTableId is 1 or more, else by schema and name ("sales.PK_Orders") or,
// for a bare name, the one in dbo first.
QString GetPKIndexSql(const QString& pstrIndexName, qint32 plngTableId = 0);
// The key columns of every clustered primary key as the one-key form gives
// them, ordered by table id (column id), then key order.
QString PrimaryKeyColumnsSql();

// The names of the keys, defaults, checks and foreign keys that the server
// named itself (the catalog's is_system_named, SQL Server 2005 and later): of
// the whole database, or only those among pOnly when it is not empty. One
// query, on pcnConnection when given. False when it failed (pNamesOut is then
// empty); earlier servers do not say, and give false without a query.
bool GetSystemNamedConstraints(const ServerRecord& p_Serv, const QString& pstrDbName, const QStringList& pOnly,
                               QSet<QString>& pNamesOut, const AdoConnectionPtr& pcnConnection = nullptr);
