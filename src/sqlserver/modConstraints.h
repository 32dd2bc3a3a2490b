#pragma once
// The primary-key query behind the constraint text and the constraint list.
#include <QString>
#include <QtGlobal>

// Without a name: the list of clustered primary keys, one row per key with the
// columns name, refdate, id (the table's), indid and tablename, ordered by
// name. With a name: the key columns of that one key in key order, also the
// column name in [column]; the key is picked by its table's id when
// plngTableId is 1 or more, else by schema and name ("sales.PK_Orders") or,
// for a bare name, the one in dbo first.
QString GetPKIndexSql(const QString& pstrIndexName, qint32 plngTableId = 0);
