/*
 * Wrappers over the panel's combos and object lists that tag a list "OFF" while they change it and
 * put the earlier tag back afterwards, so a list being filled is recognisable by its tag. The
 * object-list wrapper loads rows, shows a definition, reads the ids of column 2 and keeps a chosen
 * subset of rows. WalkDatabaseRows reads a recordset's first field into a walk state and tolerates
 * one deleted-row error.
 */
#include "mainwindow/forms/PanelLists.h"

#include "platform/ado/AdoError.h"
#include "platform/ado/AdoRecordset.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "sqlserver/forms/ListAdapters.h"
#include "sqlserver/forms/modNew_Pane.h"

#include <QVector>

namespace {

const QString kOff = QStringLiteral("OFF");

// Tags a list "OFF" for the length of a change, its earlier tag back after.
template <class L>
class OffTag {
 public:
  explicit OffTag(L& list) : m_list(list), m_previous(list.tag()) { m_list.setTag(kOff); }
  // If the earlier tag was itself "OFF", the list ends up untagged rather than left off; the class
  // cannot be copied, so only one object puts each tag back.
  ~OffTag() { m_list.setTag(m_previous == kOff ? QString() : m_previous); }
  OffTag(const OffTag&) = delete;
  OffTag& operator=(const OffTag&) = delete;

 private:
  L& m_list;
  QString m_previous;
};

}  // namespace

void ComboChoiceList::SetRows(const QStringList& texts, const QList<qint32>& data, qint32 selected) {
  OffTag<CodeJockCombo> off(m_combo);
  m_combo.setItems(texts, QVector<qint32>(data.begin(), data.end()));
  // A row index at or beyond the count selects nothing.
  m_combo.setCurrentIndex(selected < m_combo.count() ? selected : -1);
}

qint32 ComboChoiceList::SelectedData() const {
  const int row = m_combo.currentIndex();
  return row < 0 ? -1 : m_combo.itemData32(row);
}

// The first row with matching data is selected; without a match the selection is cleared.
void ComboChoiceList::SelectData(qint32 data) {
  for (int i = 0; i < m_combo.count(); ++i) {
    if (m_combo.itemData32(i) != data) continue;
    m_combo.setCurrentIndex(i);
    return;
  }
  m_combo.setCurrentIndex(-1);
}

void PanelObjectList::LoadListView(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                                   const QString& pstrDbName) {
  OffTag<PVListBox> off(m_list);
  FillObjectRows(m_list, parrItems, plngCount, pblnAppend, pstrDbName);
}

void PanelObjectList::ShowDefinition(ServerRecord& p_Serv, qint32 penmObjectType, const QString& pstrDbName,
                                     qint32 plngRow, qint32 penmServerIndex, bool pblnRestorePointer) {
  // Selecting a first row inside must not run the window's handler again;
  // UpdateProcedureTextBox clears the tag when done.
  m_list.setTag(kOff);
  UpdateProcedureTextBox(p_Serv, m_list, penmObjectType, pstrDbName, QString(), plngRow, penmServerIndex,
                         pblnRestorePointer, m_pane);
}

QList<qint32> PanelObjectList::RowIds() const {
  QList<qint32> ids;
  ids.reserve(m_list.listCount());
  // Column 2 is read as a number; text that does not parse gives 0.
  for (int row = 0; row < m_list.listCount(); ++row) ids << m_list.subItem(row, 2).toInt();
  return ids;
}

// The cells are copied before setRows replaces the rows they come from, in the order given, so a
// repeated row index appears twice.
void PanelObjectList::KeepRows(const QList<qint32>& parrRows) {
  QVector<QStringList> rows;
  rows.reserve(parrRows.size());
  const int columns = m_list.columnCount();
  for (qint32 row : parrRows) {
    QStringList cells;
    for (int c = 0; c < columns; ++c) cells << m_list.subItem(row, c);
    rows << cells;
  }
  OffTag<PVListBox> off(m_list);
  m_list.setUpdatesEnabled(false);
  m_list.setRows(std::move(rows));
  // The first kept row is selected while the tag is still "OFF".
  if (m_list.listCount() > 0) m_list.setSelected(0, true);
  m_list.setUpdatesEnabled(true);
}

void WalkDatabaseRows(AdoRecordset& rs, const std::function<bool(const QString&)>& keep, DatabaseWalk& walk) {
  try {
    // The count is kept from an earlier call when RecordCount throws.
    walk.rows = qint32(rs.RecordCount());
  } catch (const AdoError&) {
    // The count serves the error handling only.
  }
  try {
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
      // The counter counts every row read, kept or not, and is never reset here; without a keep
      // function every name is kept.
      ++walk.counter;
      const QString name = rs.Fields(0).Value().toString();
      if (!keep || keep(name)) walk.names << QStringList{name};
    }
    walk.finished = true;
  } catch (const AdoError& e) {
    // Only a deleted-row error with a known positive count and no earlier error is absorbed;
    // walk.finished then stays false and the names read so far stay in the walk.
    if (e.number != adoErrDeletedRow || walk.rows <= 0 || walk.errors > 0) throw;
    ++walk.errors;
  }
}
