#include "sqlserver/ServerListStore.h"

#include "core/mdlMain.h"
#include "core/modRegistry.h"

namespace {

const QString kSuccess = QStringLiteral("Success");
ServerListWriteObserver g_observer;

void AboutToWrite() {
  if (g_observer) g_observer();
}

QString Text(const QString& key, const char* name) {
  return GetRegString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), QString());
}

}  // namespace

qint32 StoredServerCount() {
  return qMax<qint32>(0, GetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), QStringLiteral("Count"), 0));
}

StoredServerEntry ReadStoredServerEntry(qint32 n) {
  const QString key = RegKeyServer(n);
  StoredServerEntry e;
  e.Name = Text(key, "Name");
  e.SQLAuth = GetRegDWord(HKEY_CURRENT_USER, key, QStringLiteral("SQLAuth"), 0);
  e.LoginName = Text(key, "LoginName");
  e.Pwd = Text(key, "Pwd");
  e.MRUDb = Text(key, "MRUDb");
  e.Version = Text(key, "Version");
  return e;
}

bool WriteServerValue(qint32 n, const QString& valueName, const QString& value) {
  AboutToWrite();
  return SetRegString(HKEY_CURRENT_USER, RegKeyServer(n), valueName, value) == kSuccess;
}

bool WriteStoredServerEntry(qint32 n, const StoredServerEntry& e) {
  if (!WriteServerValue(n, QStringLiteral("Name"), e.Name)) return false;
  AboutToWrite();
  if (SetRegDWord(HKEY_CURRENT_USER, RegKeyServer(n), QStringLiteral("SQLAuth"), e.SQLAuth) != kSuccess) {
    return false;
  }
  return WriteServerValue(n, QStringLiteral("LoginName"), e.LoginName) &&
         WriteServerValue(n, QStringLiteral("Pwd"), e.Pwd) &&
         WriteServerValue(n, QStringLiteral("MRUDb"), e.MRUDb) &&
         WriteServerValue(n, QStringLiteral("Version"), e.Version);
}

bool WriteServerCount(qint32 count) {
  AboutToWrite();
  return SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), QStringLiteral("Count"), count) == kSuccess;
}

bool DeleteServerKey(qint32 n) {
  AboutToWrite();
  const QString key = RegKeyServer(n);
  if (DeleteRegKey(HKEY_CURRENT_USER, key) == kSuccess) return true;
  // "Not found" and a refused delete give the same status; in a readable store
  // a key whose values are all missing is gone as far as the list is concerned.
  if (!RegistryStoreProblem().isEmpty()) return false;
  const QString missing(QChar(1));
  for (const char* name : {"Name", "LoginName", "Pwd", "MRUDb", "Version"}) {
    if (GetRegString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), missing) != missing) return false;
  }
  return GetRegDWord(HKEY_CURRENT_USER, key, QStringLiteral("SQLAuth"), -7) == -7;
}

ServerListWriteObserver SetServerListWriteObserver(ServerListWriteObserver observer) {
  std::swap(g_observer, observer);
  return observer;
}
