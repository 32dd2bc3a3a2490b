#pragma once
// Numbered copies of one object in its own database, for trying the program
// on a large database: each copy is the object's CREATE script under a new name.
#include "core/ServerRecord.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

inline constexpr qint32 kMaxObjectCopies = 10000;

// name + separator + n, the number formatted with a pattern such as "0000"
// (zero-padded to the pattern's digits) or plain when the format is empty.
QString CopyNumberText(qint32 n, const QString& pstrFormat);
QString MakeCopyName(const QString& pstrObjectName, const QString& pstrSeparator, const QString& pstrFormat, qint32 n);

// The count typed in the box (trimmed; the locale's thousands separators
// ignored, rounded halves to even). False with the message to show.
bool ValidateObjectsCount(const QString& pstrText, qint32& plngCount, QString& pstrMessage);
// "2,500"
QString FormatCount(qint32 n);

class ObjectCopiesProgress {
 public:
  virtual ~ObjectCopiesProgress() = default;
  // Before copy n of count: shows "Processing n of count ..."; false stops the run.
  virtual bool Step(qint32 n, qint32 count) = 0;
};

struct ObjectCopiesResult {
  qint32 created = 0;
  QStringList skipped;  // names an object already had: never dropped, never replaced
  bool completed = false;
};

// The object to copy and where.
struct ObjectCopiesSource {
  ServerRecord serv;
  QString dbName;
  QString objectName;
  qint32 objectType = 0;
  qint32 objectId = 0;
};

// USE, SET ANSI_NULLS ON and SET QUOTED_IDENTIFIER ON, then the CREATE of
// every copy, all on one connection to the database. Stops at the first
// failure (reported as "Error occurred - aborting.") or when asked to; copies made stay.
ObjectCopiesResult CreateObjectCopies(ObjectCopiesSource& src, qint32 plngCount, const QString& pstrSeparator,
                                      const QString& pstrFormat, ObjectCopiesProgress& progress);

// The three set-up statements alone on a connection of their own; False at the first failure.
bool TestObjectCopiesSetup(const ServerRecord& p_Serv, const QString& pstrDbName);
