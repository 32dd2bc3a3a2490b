#pragma once
#include <QString>
#include <QtGlobal>

// One SQL Server connection as the program knows it.
struct ServerRecord {
  QString strName;
  bool SQLAuth = false;  // true: SQL Server login; false: Windows authentication
  QString LoginName;
  QString Password;      // clear in memory, protected in the store
  QString MRUDb;
  qint32 RegIndex = 0;
  QString Version;
  qint32 NumVersion = 0;
  bool SchemaCheckPerformed = false;
  bool AddSchema = false;
};
