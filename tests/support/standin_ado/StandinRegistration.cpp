#include "StandinRegistration.h"

#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "sqlserver/modPasswordCrypto.h"
#include "standin/StandinServer.h"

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

void CreateSourceAndTargetServers(const char* sourceScript, const char* targetScript, bool registerThem) {
  const char* names[2] = {"S1", "S2"};
  const char* dbs[2] = {"A", "B"};
  for (int side : {0, 1}) {
    auto srv = StandinServer::create(QString::fromLatin1(names[side]), QStringLiteral("10.50.1600.1"));
    srv->createDatabase(QString::fromLatin1(dbs[side]));
    srv->runScript(QString::fromLatin1(dbs[side]), QString::fromUtf8(side == 0 ? sourceScript : targetScript));
    if (registerThem) RegisterStandinServer(QString::fromLatin1(names[side]));
  }
}

void UseSourceAndTargetServers() {
  const char* names[2] = {"S1", "S2"};
  for (int side : {0, 1}) {
    gt_Serv[side] = ServerRecord();
    gt_Serv[side].strName = QString::fromLatin1(names[side]);
    gt_Serv[side].Version = QStringLiteral("10.50.1600.1");
    gt_Serv[side].NumVersion = 10;
  }
}
