#pragma once
// A fresh SQLite database file reached through unixODBC's SQLite3 driver
// (registered by Debian's libsqliteodbc package).
#include "platform/ado/AdoCommand.h"
#include "platform/ado/AdoRecordset.h"

#include <QTemporaryDir>

class AdoTestDb {
 public:
  AdoTestDb() : m_path(m_dir.path() + QStringLiteral("/test.db")) {}

  QString ConnectionString() const { return QStringLiteral("Driver=SQLite3;Database=") + m_path; }

  AdoConnectionPtr Open() const {
    auto cn = std::make_shared<AdoConnection>();
    cn->Open(ConnectionString());
    return cn;
  }

  void Exec(const QString& sql) const { Open()->Execute(sql, nullptr, adCmdText | adExecuteNoRecords); }

  AdoRecordsetPtr Query(const QString& sql, LockTypeEnum lock = adLockBatchOptimistic) const {
    auto rs = std::make_shared<AdoRecordset>();
    rs->SetCursorLocation(adUseClient);
    rs->Open(sql, Open(), adOpenStatic, lock, adCmdText);
    return rs;
  }

 private:
  QTemporaryDir m_dir;
  QString m_path;
};
