#pragma once
// The rows a definition builder reads: those its own per-object query
// returned, or that object's share of a whole-catalog read (CatalogBulk). The
// builders take either, so a text is built by the same code from both.
#include "platform/ado/AdoRecordset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>
#include <utility>

class CatalogRows {
 public:
  virtual ~CatalogRows() = default;
  virtual bool IsEOF() = 0;
  virtual void MoveNext() = 0;
  // The value of the current row's column (any letter case).
  virtual QVariant Field(const QString& pstrName) = 0;
  QVariant Field(const char* pstrName) { return Field(QString::fromLatin1(pstrName)); }
};

// The rows of a recordset; none when it is missing or closed.
class RecordsetRows final : public CatalogRows {
 public:
  explicit RecordsetRows(AdoRecordsetPtr prs) : m_rs(std::move(prs)) {}
  bool IsEOF() override { return !m_rs || m_rs->State() != adStateOpen || m_rs->IsEOF(); }
  void MoveNext() override { m_rs->MoveNext(); }
  QVariant Field(const QString& pstrName) override { return m_rs->Fields(pstrName).Value(); }
  using CatalogRows::Field;

 private:
  AdoRecordsetPtr m_rs;
};

// Named columns shared by rows held in memory.
struct CatalogColumns {
  QHash<QString, int> byName;  // lower-case name -> index
  void Set(const QStringList& names) {
    byName.clear();
    for (int i = 0; i < names.size(); ++i) byName.insert(names[i].toLower(), i);
  }
};

// Rows in the order given, held as Row: a row of their own (QVariantList) or
// one kept elsewhere (const QVariantList*).
template <typename Row>
class ListedRows final : public CatalogRows {
 public:
  ListedRows(std::shared_ptr<const CatalogColumns> pColumns, QList<Row> pRows)
      : m_columns(std::move(pColumns)), m_rows(std::move(pRows)) {}
  bool IsEOF() override { return m_at >= m_rows.size(); }
  void MoveNext() override { ++m_at; }
  QVariant Field(const QString& pstrName) override {
    const int i = m_columns ? m_columns->byName.value(pstrName.toLower(), -1) : -1;
    if (i < 0 || m_at >= m_rows.size()) return QVariant();
    return Values(m_rows[m_at]).value(i);
  }
  using CatalogRows::Field;

 private:
  static const QVariantList& Values(const QVariantList& row) { return row; }
  static const QVariantList& Values(const QVariantList* row) { return *row; }

  std::shared_ptr<const CatalogColumns> m_columns;
  QList<Row> m_rows;
  qsizetype m_at = 0;
};
// Some rows held in memory elsewhere.
using HeldRows = ListedRows<const QVariantList*>;
// Rows of its own.
using OwnedRows = ListedRows<QVariantList>;

// Every row of one catalog read, found by a key of one or two of its integer
// columns (one grouping or more); a group keeps the rows in the order read.
class CatalogRowTable {
 public:
  // Each grouping: the names of its one or two key columns.
  explicit CatalogRowTable(QList<QStringList> pGroupings) : m_groupings(std::move(pGroupings)) {
    m_groups.resize(m_groupings.size());
  }
  void SetColumns(const QStringList& pNames);
  void Append(QVariantList pRow);
  qsizetype RowCount() const { return m_rows.size(); }
  // The rows of a key in grouping g; none when the key has none.
  HeldRows Rows(qint32 plngKey1, qint32 plngKey2 = 0, int g = 0) const;
  static qint64 Key(qint32 a, qint32 b) { return (qint64(a) << 32) | quint32(b); }

 private:
  QList<QStringList> m_groupings;
  QList<QList<int>> m_keyIndexes;  // per grouping, the key columns' indexes
  std::shared_ptr<CatalogColumns> m_columns = std::make_shared<CatalogColumns>();
  std::vector<std::unique_ptr<QVariantList>> m_rows;
  QList<QHash<qint64, QList<const QVariantList*>>> m_groups;
};
