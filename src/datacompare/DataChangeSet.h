#pragma once
// Every difference a comparison by key found, kept for the target update. The
// differences grid shows at most Rows to Display of them; the update applies
// what this set holds, which is every difference unless the set reached its
// memory limit (ByteLimit): it then keeps counting and says how many it holds
// of how many were found. Memory grows with the differing rows only.
//
// Rows stand in the source's column order (Columns): a row only in the target
// is placed under the source's columns by name.
#include <QBitArray>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

struct DataChange {
  qint32 lngRowNumber = 0;  // as the differences grid numbers it
  qint32 lngKind = 0;       // a DiffRowColor: SourceOfPair, SourceOnly or TargetOnly
  QList<QVariant> values;   // an invalid QVariant is NULL
  QBitArray redCells;       // SourceOfPair: the columns whose values differ
  // SourceOfPair and TargetOnly: the target row's own values of the target key
  // columns (Keys(1), in order), which find it in the target.
  QList<QVariant> targetKey;
};

// Rows of each kind of change.
struct DataChangeCounts {
  qint32 lngCopy = 0;    // only in the source
  qint32 lngUpdate = 0;  // differing pairs
  qint32 lngDelete = 0;  // only in the target
  qint64 Total() const { return qint64(lngCopy) + lngUpdate + lngDelete; }
};

class DataChangeSet {
 public:
  // 1 GiB of values: the update then works on at most that much at once.
  static constexpr qint64 kDefaultByteLimit = qint64(1) << 30;

  // A new comparison by key over these columns and key columns (every key
  // column, in pairing order, per side).
  void Reset(const QStringList& columns, const QStringList& keysSource, const QStringList& keysTarget);
  // No comparison by key: nothing to update.
  void Clear();
  bool IsPrepared() const { return m_prepared; }

  // Counts the change and holds it while under the limit; false when not held.
  bool Add(DataChange change);

  const QStringList& Columns() const { return m_columns; }
  const QStringList& Keys(int side) const { return m_keys[side ? 1 : 0]; }
  qint32 Count() const { return qint32(m_rows.size()); }
  const DataChange& At(qint32 i) const { return m_rows.at(i); }
  const DataChangeCounts& Held() const { return m_held; }
  const DataChangeCounts& Found() const { return m_found; }
  // Why the target must not be updated from these differences ("" when it may).
  void SetUpdateRefusal(const QString& why) { m_refusal = why; }
  const QString& UpdateRefusal() const { return m_refusal; }
  bool IsComplete() const { return m_found.Total() == m_held.Total(); }

  void SetByteLimit(qint64 bytes) { m_limit = bytes; }
  qint64 ByteLimit() const { return m_limit; }

 private:
  QStringList m_columns;
  QStringList m_keys[2];
  QString m_refusal;
  QList<DataChange> m_rows;
  DataChangeCounts m_held, m_found;
  qint64 m_bytes = 0;
  qint64 m_limit = kDefaultByteLimit;
  bool m_prepared = false;
  bool m_full = false;
};

// The differences of the last comparison shown in the differences window, one
// shared instance (beside its grid).
DataChangeSet& CompareDataChanges();
