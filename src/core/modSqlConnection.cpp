#include "core/modSqlConnection.h"

#include "core/mdlMain.h"
#include "core/modRegistry.h"

qint32 glngProvider = 0;
QString gstrProvider;

qint32 SQLProvider() {
  switch (GetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QStringLiteral("Provider"), 1)) {
    case 0: return 0;
    case 2: return 2;
    default: return 1;
  }
}

void SetSQLProviderString() {
  switch (glngProvider) {
    case 0: gstrProvider = QStringLiteral("SQLNCLI11"); break;
    case 2: gstrProvider = QStringLiteral("MSOLEDBSQL"); break;
    default: gstrProvider = QStringLiteral("SQLOLEDB.1"); break;
  }
}
