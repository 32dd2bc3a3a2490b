#pragma once
// The Data Analyzer's work on one column: the query that reads it, the count
// of each distinct value, and the records-to-analyse rule. Headless: the
// window shows progress and the results.
#include "core/ServerRecord.h"
#include "core/TwoStr.h"
#include "platform/ado/AdoConnection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// Distinct values in order of first appearance: Str1 the text, Lng1 the
// position, Lng2 the count. A null is a value of its own, apart from any text
// (the text 'NULL' included): its entry reads "NULL" and carries Str2 "NULL"
// (IsNullValueEntry), so the window can show it apart.
class ColumnValueCounter {
 public:
  void Add(const QVariant& pvarValue);
  const QList<TwoStr>& Values() const { return m_values; }
  QList<TwoStr> Take();

 private:
  QHash<QString, qint32> m_index;
  qint32 m_null = -1;
  QList<TwoStr> m_values;
};

bool IsNullValueEntry(const TwoStr& pEntry);

// "SELECT [col] FROM t", with "TOP n" when n is below the record count.
QString BuildAnalyzeColumnSql(const QString& pstrColumn, qint64 plngRecords, qint64 plngRecordCount,
                              const QString& pstrExtTableName);

// The records to analyse from the field's text: a number from 1 to the record
// count less one is kept, anything else means the record count. Counts are
// 64-bit: a table may hold more than 2^31 rows.
qint64 ValidateRecordsToAnalyze(const QString& pstrText, qint64 plngRecordCount);

class AnalyzeProgress {
 public:
  virtual ~AnalyzeProgress() = default;
  // Before row r of total is counted; false: stop (the row is not counted).
  virtual bool Row(qint64 plngRow, qint64 plngTotal) = 0;
};

enum class AnalyzeStatus { Done, Stopped, Failed };

// Reads the column on the open connection and counts its first rows. A stop
// keeps the counts of the rows read so far; a failed query has been reported.
AnalyzeStatus AnalyzeColumn(const AdoConnectionPtr& pcn, const QString& pstrColumn, qint64 plngRecords,
                            qint64 plngRecordCount, const QString& pstrExtTableName, AnalyzeProgress* pProgress,
                            QList<TwoStr>& parrValues);
