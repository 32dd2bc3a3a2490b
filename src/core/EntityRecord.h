#pragma once
#include <QString>
#include <QtGlobal>

// One schema or owner of the checkable entity list (0-based arrays).
struct EntityRecord {
  qint32 Code = 0;
  QString Name;
  QString Text2;
  qint32 CreateDate = 0;  // yyyymmdd
  qint32 CreateTime = 0;  // hhmmss
  qint32 Checked = 0;     // non-zero: checked
};
