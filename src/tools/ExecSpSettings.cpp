#include "tools/ExecSpSettings.h"

#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "sqlserver/modPasswordCrypto.h"

QString RegKeyExecSp() { return RegKeyRoot() + QStringLiteral("\\ExecSp"); }

ExecSpConnection GetExecSpConnection() {
  const QString key = RegKeyExecSp();
  ExecSpConnection c;
  c.Server = GetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Server"), QStringLiteral("\\SQLEXPRESS"));
  c.Database = GetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Database"), QStringLiteral("Northwind"));
  c.Login = GetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Login"), QStringLiteral("sa"));
  const QString stored = GetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Pwd"), QString());
  c.Password = QStringLiteral("qexubaf");
  if (!stored.isEmpty()) UnprotectString(stored, c.Password);
  return c;
}

ServerRecord ExecSpServerRecord(const ExecSpConnection& c) {
  ServerRecord r;
  r.strName = c.Server;
  r.SQLAuth = true;
  r.LoginName = c.Login;
  r.Password = c.Password;
  r.MRUDb = c.Database;
  return r;
}
