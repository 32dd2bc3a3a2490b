#include "sqlserver/forms/ListAdapters.h"

#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/PVListBox.h"

#include <QSignalBlocker>
#include <QVector>

void BlockedComboList::SetRows(const QStringList& texts, const QList<qint32>& data, qint32 selected) {
  QSignalBlocker block(m_combo);
  m_combo.setItems(texts, QVector<qint32>(data.begin(), data.end()));
  m_combo.setCurrentIndex(selected < m_combo.count() ? selected : -1);
}

qint32 BlockedComboList::SelectedData() const {
  const int row = m_combo.currentIndex();
  return row < 0 ? -1 : m_combo.itemData32(row);
}

void BlockedComboList::SelectData(qint32 data) {
  QSignalBlocker block(m_combo);
  m_combo.setCurrentIndex(-1);
  for (int i = 0; i < m_combo.count(); ++i)
    if (m_combo.itemData32(i) == data) m_combo.setCurrentIndex(i);
}

void FillObjectRows(PVListBox& pList, const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                    const QString& pstrDbName) {
  QVector<QStringList> rows = ObjectListRows(parrItems, plngCount, pblnAppend, pstrDbName);
  if (pblnAppend)
    pList.appendRows(rows);
  else
    pList.setRows(std::move(rows));
  if (pList.listCount() > 0) pList.setSelected(0, true);
}
