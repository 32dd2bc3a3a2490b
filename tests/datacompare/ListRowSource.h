#pragma once
// Rows held in memory, handed out as a forward-only source; onFetch, when
// set, sees every fetch (the rows given so far, and whether it was the end).
#include "datacompare/RecordCompare.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <utility>

class ListRowSource : public RowSource {
 public:
  ListRowSource(QList<AdoColumnInfo> columns, QList<QList<QVariant>> rows)
      : m_columns(std::move(columns)), m_rows(std::move(rows)) {}
  const QList<AdoColumnInfo>& Columns() const override { return m_columns; }
  bool Fetch(QList<QVariant>* row) override {
    const bool more = m_next < m_rows.size();
    if (more) *row = m_rows[m_next++];
    if (onFetch) onFetch(m_next, !more);
    return more;
  }
  std::function<void(qsizetype fetched, bool atEnd)> onFetch;

 private:
  QList<AdoColumnInfo> m_columns;
  QList<QList<QVariant>> m_rows;
  qsizetype m_next = 0;
};
