/*
 * Builds on CoreFixture to give each test an empty registered-server list and no current servers.
 * Test data is written directly as settings values, one key per server plus a Count value.
 * Register writes those values and then loads them with ReadServersData. StoredCount, StoredList
 * and KeyHasValues read the raw stored values back without going through the list code. SetUp
 * removes the server probe and TearDown restores it, after first detaching any write observer a
 * test installed.
 */
#pragma once
// A fresh user with a registered-server list written straight into the
// settings store, and readers that look at the stored values as they are.
#include "core/CoreFixture.h"
#include "sqlserver/ServerListStore.h"
#include "sqlserver/frmAddServer_List.h"
#include "sqlserver/modPasswordCrypto.h"

#include <QVector>
#include <ostream>

// Compares all six stored fields, so EXPECT_EQ on single entries and on vectors checks whole
// entries.
inline bool operator==(const StoredServerEntry& a, const StoredServerEntry& b) {
  return a.Name == b.Name && a.SQLAuth == b.SQLAuth && a.LoginName == b.LoginName && a.Pwd == b.Pwd &&
         a.MRUDb == b.MRUDb && a.Version == b.Version;
}
// Prints Pwd exactly as stored, protected or not, so failure messages show the raw value.
inline std::ostream& operator<<(std::ostream& os, const StoredServerEntry& e) {
  return os << "{" << e.Name.toStdString() << ", " << e.SQLAuth << ", " << e.LoginName.toStdString() << ", "
            << e.Pwd.toStdString() << ", " << e.MRUDb.toStdString() << ", " << e.Version.toStdString() << "}";
}

struct ServerListFixture : CoreFixture {
  ServerProbe prevProbe;

  void SetUp() override {
    CoreFixture::SetUp();
    InstallPasswordUnprotector();
    gServers.clear();
    gblnServersLoaded = false;
    gt_Serv[0] = ServerRecord();
    gt_Serv[1] = ServerRecord();
    // SetServerProbe returns the probe it replaces; it is kept for TearDown.
    prevProbe = SetServerProbe(nullptr);
  }
  void TearDown() override {
    SetServerListWriteObserver(nullptr);
    SetServerProbe(prevProbe);
    CoreFixture::TearDown();
  }

  static QString Protect(const QString& clear) {
    QString stored;
    // EXPECT_TRUE marks the test as failed but still returns, with whatever was stored.
    EXPECT_TRUE(ProtectString(clear, true, stored));
    return stored;
  }

  // A server entry with values derived from its name.
  static StoredServerEntry Entry(const QString& name, const QString& pwd) {
    // Example: Entry("A", "x") gives {"A", 1, "login_A", "x", "db_A", "15.0.2000"}.
    return {name, 1, "login_" + name, pwd, "db_" + name, "15.0.2000"};
  }

  // Writes the entries as keys Server1.. and the count, then loads the list.
  static void Register(const QVector<StoredServerEntry>& entries) {
    // Key numbers start at 1, so entries[0] goes to key Server1.
    for (qint32 n = 1; n <= entries.size(); ++n) {
      const StoredServerEntry& e = entries[n - 1];
      const QString key = RegKeyServer(n);
      SetRegString(HKEY_CURRENT_USER, key, "Name", e.Name);
      SetRegDWord(HKEY_CURRENT_USER, key, "SQLAuth", e.SQLAuth);
      SetRegString(HKEY_CURRENT_USER, key, "LoginName", e.LoginName);
      SetRegString(HKEY_CURRENT_USER, key, "Pwd", e.Pwd);
      SetRegString(HKEY_CURRENT_USER, key, "MRUDb", e.MRUDb);
      SetRegString(HKEY_CURRENT_USER, key, "Version", e.Version);
    }
    // Count is written after the entries and equals the vector size, so an empty vector stores
    // Count 0.
    SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), "Count", qint32(entries.size()));
    ReadServersData();
  }

  // Returns -1 when Count is absent; StoredList then yields nothing.
  static qint32 StoredCount() { return GetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), "Count", -1); }

  // Entries 1 to Count as stored.
  static QVector<StoredServerEntry> StoredList() {
    QVector<StoredServerEntry> out;
    for (qint32 n = 1; n <= StoredCount(); ++n) out << ReadStoredServerEntry(n);
    return out;
  }

  static bool KeyHasValues(qint32 n) {
    // A key counts as having values only if its Name can be read.
    return GetRegString(HKEY_CURRENT_USER, RegKeyServer(n), "Name", "<none>") != "<none>";
  }
};
