#pragma once
// One registered server's values exactly as the registry holds them, read and
// written without touching the password: the writers of the server list copy
// stored entries through this, so a password that cannot be opened here (one
// protected elsewhere) is kept as it is.
#include <QString>
#include <QtGlobal>
#include <functional>

struct StoredServerEntry {
  QString Name;
  qint32 SQLAuth = 0;  // 1 SQL Server login, 0 Windows authentication
  QString LoginName;
  QString Pwd;         // stored form: "DPAPI1:" + hex, a plain password, or ""
  QString MRUDb;
  QString Version;
};

// The stored Count, a negative one as 0; the list in memory is not reloaded.
qint32 StoredServerCount();

// The values of key "Server" + n; missing ones read as empty (SQLAuth 0).
StoredServerEntry ReadStoredServerEntry(qint32 n);

// Writes key "Server" + n: Name, SQLAuth, LoginName, Pwd, MRUDb, Version in
// that order. Stops at the first write the store refuses and returns false.
bool WriteStoredServerEntry(qint32 n, const StoredServerEntry& entry);

// Single steps of the list writers; false when the store refused the step.
bool WriteServerValue(qint32 n, const QString& valueName, const QString& value);
bool WriteServerCount(qint32 count);
// Deletes key "Server" + n; true when the key is gone afterwards.
bool DeleteServerKey(qint32 n);

// Called before every write or delete of the server list (tests break the
// store at a chosen step with it). Returns the previous observer.
using ServerListWriteObserver = std::function<void()>;
ServerListWriteObserver SetServerListWriteObserver(ServerListWriteObserver observer);
