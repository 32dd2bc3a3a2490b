#include "StandinRegistration.h"

#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "sqlserver/modPasswordCrypto.h"

qint32 RegisterStandinServer(const QString& name, bool sqlAuth, const QString& login, const QString& password,
                             const QString& defaultDatabase) {
  const qint32 n = qMax<qint32>(0, GetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), QStringLiteral("Count"), 0)) + 1;
  const QString key = RegKeyServer(n);
  QString stored;
  if (!password.isEmpty() && !ProtectString(password, false, stored)) stored.clear();
  CreateRegKey(HKEY_CURRENT_USER, key);
  SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), name);
  SetRegDWord(HKEY_CURRENT_USER, key, QStringLiteral("SQLAuth"), sqlAuth ? 1 : 0);
  SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("LoginName"), sqlAuth ? login : QString());
  SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Pwd"), sqlAuth ? stored : QString());
  SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("MRUDb"), defaultDatabase);
  SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Version"), QString());
  SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), QStringLiteral("Count"), n);
  return n;
}
