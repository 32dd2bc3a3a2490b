#pragma once
// The OLE DB provider that connection strings name.
#include <QString>
#include <QtGlobal>

extern qint32 glngProvider;   // 0, 1 or 2
extern QString gstrProvider;  // "SQLNCLI11", "SQLOLEDB.1" or "MSOLEDBSQL"

// The setting "Provider" (default 1): 0 and 2 as stored, anything else 1.
qint32 SQLProvider();
// gstrProvider from glngProvider.
void SetSQLProviderString();
