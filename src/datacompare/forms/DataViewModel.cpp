#include "datacompare/forms/DataViewModel.h"

#include "datacompare/DiffGrid.h"
#include "platform/ado/AdoError.h"
#include "platform/widgets/WinUnits.h"

#include <QColor>
#include <QFont>

#include <algorithm>

void DataViewModel::SetColumns(const QStringList& parrNames, const QStringList& parrSystemTypes,
                               const QStringList& parrCollations) {
  beginResetModel();
  m_captions = QStringList{QStringLiteral("Row")} + parrNames;
  m_sortOrders.clear();
  for (qsizetype i = 0; i < parrNames.size(); ++i)
    m_sortOrders << ColumnSortOrder(parrSystemTypes.value(i), parrCollations.value(i));
  endResetModel();
}

void DataViewModel::SetRecordCount(qint32 plngCount) {
  beginResetModel();
  m_order.clear();
  m_records = qMax(0, plngCount);
  m_loaded = qMin(m_loaded, m_records);
  endResetModel();
}

void DataViewModel::SetSource(const AdoRecordsetPtr& prs) {
  m_reader = prs ? prs->Clone() : nullptr;
  m_readerRow = 0;
}

void DataViewModel::SetLoaded(qint32 plngCount) {
  const qint32 n = qBound(0, plngCount, m_records);
  if (n == m_loaded) return;
  const qint32 from = qMin(n, m_loaded);
  const qint32 to = qMax(n, m_loaded);
  m_loaded = n;
  emit dataChanged(index(from, 0), index(to - 1, columnCount() - 1));
}

int DataViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_records; }

int DataViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_captions.size());
}

void DataViewModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= m_captions.size() || m_loaded < 2) return;
  QVector<qint32> records(m_loaded);
  for (qint32 i = 0; i < m_loaded; ++i) records[i] = i + 1;
  if (column > 0) {
    QVector<QVariant> values(m_loaded + 1);
    for (qint32 r = 1; r <= m_loaded; ++r) ValueAt(r, column, values[r]);
    const ColumnSortOrder sortOrder = m_sortOrders.value(column - 1);
    auto less = [&values, &sortOrder](qint32 a, qint32 b) { return sortOrder.Compare(values[a], values[b]) < 0; };
    std::stable_sort(records.begin(), records.end(), less);
  }
  if (order == Qt::DescendingOrder) std::reverse(records.begin(), records.end());
  emit layoutAboutToBeChanged();
  m_order = records;
  for (qint32 r = m_loaded + 1; r <= m_records; ++r) m_order << r;
  emit layoutChanged();
}

qint32 DataViewModel::RecordAt(qint32 plngRow) const {
  return plngRow >= 1 && plngRow <= m_order.size() ? m_order[plngRow - 1] : plngRow;
}

QVariant DataViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row() + 1;
  switch (role) {
    case Qt::DisplayRole: return TextMatrix(row, index.column());
    case Qt::BackgroundRole:
      if (m_alternate >= 0 && row % 2 == 0) return WinColorToQColor(m_alternate);
      return {};
    case Qt::ForegroundRole:
      return CellIsNull(row, index.column()) ? QVariant(QColor(kNullCellColor)) : QVariant();
    case Qt::FontRole: {
      if (!CellIsNull(row, index.column())) return {};
      QFont font;
      font.setItalic(true);
      return font;
    }
    default: return {};
  }
}

QVariant DataViewModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole) return m_captions.value(section);
  return {};
}

bool DataViewModel::ValueAt(qint32 plngRecord, qint32 plngCol, QVariant& pvarValue) const {
  if (plngCol < 1 || plngCol >= m_captions.size() || plngRecord < 1 || plngRecord > m_loaded || !m_reader)
    return false;
  try {
    if (m_readerRow != plngRecord) {
      m_reader->SetBookmark(double(plngRecord));
      m_readerRow = plngRecord;
    }
    pvarValue = m_reader->Fields(plngCol - 1).Value();
    return true;
  } catch (const AdoError&) {
    return false;
  }
}

QString DataViewModel::TextMatrix(qint32 plngRow, qint32 plngCol) const {
  if (plngCol < 0 || plngCol >= m_captions.size()) return QString();
  if (plngRow == 0) return m_captions.at(plngCol);
  const qint32 record = RecordAt(plngRow);
  if (record < 1 || record > m_loaded || !m_reader) return QString();
  if (plngCol == 0) return QString::number(record);
  QVariant value;
  return ValueAt(record, plngCol, value) ? DataValueText(value) : QString();
}

bool DataViewModel::CellIsNull(qint32 plngRow, qint32 plngCol) const {
  QVariant value;
  return ValueAt(RecordAt(plngRow), plngCol, value) && (!value.isValid() || value.isNull());
}
