#include "datacompare/DataChangeSet.h"

#include "datacompare/modDataCompareGlobals.h"

#include <QByteArray>

namespace {

qint32* CounterOf(DataChangeCounts& c, qint32 kind) {
  switch (kind) {
    case DiffRowColor::SourceOnly: return &c.lngCopy;
    case DiffRowColor::SourceOfPair: return &c.lngUpdate;
    case DiffRowColor::TargetOnly: return &c.lngDelete;
    default: return nullptr;
  }
}

// What a held row costs, roughly: the list, each value and its payload.
qint64 BytesOf(const DataChange& c) {
  qint64 n = 64 + qint64(c.values.size() + c.targetKey.size()) * qint64(sizeof(QVariant)) + c.redCells.size() / 8;
  for (const QList<QVariant>* list : {&c.values, &c.targetKey}) {
    for (const QVariant& v : *list) {
      if (v.typeId() == QMetaType::QString) n += 24 + 2 * static_cast<const QString*>(v.constData())->size();
      else if (v.typeId() == QMetaType::QByteArray) n += 24 + static_cast<const QByteArray*>(v.constData())->size();
    }
  }
  return n;
}

}  // namespace

void DataChangeSet::Reset(const QStringList& columns, const QStringList& keysSource, const QStringList& keysTarget) {
  Clear();
  m_columns = columns;
  m_keys[0] = keysSource;
  m_keys[1] = keysTarget;
  m_prepared = true;
}

void DataChangeSet::Clear() {
  m_columns.clear();
  m_keys[0].clear();
  m_keys[1].clear();
  m_refusal.clear();
  m_rows.clear();
  m_rows.squeeze();
  m_held = m_found = DataChangeCounts();
  m_bytes = 0;
  m_prepared = m_full = false;
}

bool DataChangeSet::Add(DataChange change) {
  qint32* found = CounterOf(m_found, change.lngKind);
  if (!found) return false;
  ++*found;
  if (m_full) return false;
  const qint64 bytes = BytesOf(change);
  if (m_bytes + bytes > m_limit) {
    // Once full, later rows are not taken either: what is held is a prefix.
    m_full = true;
    return false;
  }
  m_bytes += bytes;
  ++*CounterOf(m_held, change.lngKind);
  m_rows.append(std::move(change));
  return true;
}

DataChangeSet& CompareDataChanges() {
  static DataChangeSet changes;
  return changes;
}
