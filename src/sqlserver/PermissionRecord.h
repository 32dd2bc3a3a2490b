#pragma once
#include <QString>
#include <QtGlobal>

// One permission granted or denied on an object or a column (SQL Server 2005
// and later). The record at index i of an array has PermissionId i + 1.
struct PermissionRecord {
  qint32 PermissionId = 0;
  qint32 ObjectId = 0;
  QString TypeDesc;        // of the object, such as USER_TABLE
  QString SchemaName;
  QString ObjectName;
  qint32 MinorId = 0;      // column id, 0 for the object itself
  QString MinorName;       // column name or ""
  QString StateDesc;       // GRANT, DENY ...
  QString PermissionName;  // SELECT, EXECUTE ...
  QString ObjectType;      // two-character type code, possibly padded ("U ")
};
