#include "platform/widgets/PVListBox.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

int PVListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_rows.size();
}

int PVListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_columns;
}

QVariant PVListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return cell(index.row(), index.column());
  if (role == Qt::CheckStateRole && m_checkBoxes && index.column() == 0)
    return m_checked[index.row()] ? Qt::Checked : Qt::Unchecked;
  return {};
}

bool PVListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0) return false;
  setChecked(index.row(), value.toInt() == Qt::Checked);
  emit checkToggled(index.row(), m_checked[index.row()] != 0);
  return true;
}

Qt::ItemFlags PVListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (m_checkBoxes && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

void PVListModel::setColumns(int n) {
  beginResetModel();
  m_columns = qMax(1, n);
  endResetModel();
}

void PVListModel::setCheckBoxes(bool on) {
  beginResetModel();
  m_checkBoxes = on;
  endResetModel();
}

void PVListModel::setRows(QVector<QStringList> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  m_checked = QVector<char>(m_rows.size(), 0);
  endResetModel();
}

void PVListModel::appendRows(const QVector<QStringList>& rows) {
  if (rows.isEmpty()) return;
  beginInsertRows({}, m_rows.size(), m_rows.size() + rows.size() - 1);
  m_rows += rows;
  m_checked.resize(m_rows.size());
  endInsertRows();
}

QString PVListModel::cell(int row, int col) const {
  if (row < 0 || row >= m_rows.size()) return QString();
  return m_rows[row].value(col);
}

bool PVListModel::isChecked(int row) const {
  return row >= 0 && row < m_checked.size() && m_checked[row];
}

void PVListModel::setChecked(int row, bool on) {
  if (row < 0 || row >= m_checked.size() || (m_checked[row] != 0) == on) return;
  m_checked[row] = on;
  const QModelIndex i = index(row, 0);
  emit dataChanged(i, i, {Qt::CheckStateRole});
}

void PVListModel::setAllChecked(bool on) {
  if (m_checked.isEmpty()) return;
  m_checked.fill(on);
  emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0), {Qt::CheckStateRole});
}

PVListBox::PVListBox(QWidget* parent) : QTreeView(parent), m_model(new PVListModel(this)) {
  setModel(m_model);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setHeaderHidden(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(true);
  connect(m_model, &PVListModel::checkToggled, this, &PVListBox::itemCheck);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) {
            int row = -1;
            for (const QItemSelectionRange& r : selected)
              if (row < 0 || r.top() < row) row = r.top();
            if (row >= 0) selectionMoved(row);
          });
}

void PVListBox::selectionMoved(int row) {
  if (m_inputDepth > 0)
    m_rowMovedDuringInput = row;
  else
    emit selectChange(row);
}

template <class Handle>
void PVListBox::afterInput(Handle handle) {
  ++m_inputDepth;
  const int before = m_rowMovedDuringInput;
  m_rowMovedDuringInput = -1;
  handle();
  const int moved = m_rowMovedDuringInput;
  m_rowMovedDuringInput = before;
  --m_inputDepth;
  if (moved >= 0) selectionMoved(moved);
}

void PVListBox::keyPressEvent(QKeyEvent* e) {
  afterInput([&] { QTreeView::keyPressEvent(e); });
}

void PVListBox::mousePressEvent(QMouseEvent* e) {
  afterInput([&] { QTreeView::mousePressEvent(e); });
}

void PVListBox::setColumnCount(int n) { m_model->setColumns(n); }
int PVListBox::columnCount() const { return m_model->columnCount(); }
void PVListBox::setCheckBoxes(bool on) { m_model->setCheckBoxes(on); }

void PVListBox::setMultiSelect(bool on) {
  setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void PVListBox::setRows(QVector<QStringList> rows) { m_model->setRows(std::move(rows)); }
void PVListBox::appendRows(const QVector<QStringList>& rows) { m_model->appendRows(rows); }
int PVListBox::listCount() const { return m_model->rowCount(); }
QString PVListBox::subItem(int row, int col) const { return m_model->cell(row, col); }
QString PVListBox::text() const {
  int row = currentRow();
  if (!isSelected(row)) {
    const QModelIndexList sel = selectionModel()->selectedRows();
    row = sel.isEmpty() ? -1 : sel.first().row();
  }
  return row < 0 ? QString() : m_model->cell(row, 0);
}
bool PVListBox::isChecked(int row) const { return m_model->isChecked(row); }
void PVListBox::setChecked(int row, bool on) { m_model->setChecked(row, on); }
void PVListBox::setAllChecked(bool on) { m_model->setAllChecked(on); }

bool PVListBox::isSelected(int row) const {
  return row >= 0 && row < listCount() && selectionModel()->isRowSelected(row, {});
}

void PVListBox::setSelected(int row, bool on) {
  if (row < 0 || row >= listCount()) return;
  const QModelIndex i = m_model->index(row, 0);
  if (on) {
    const auto mode = selectionMode() == QAbstractItemView::SingleSelection
                          ? QItemSelectionModel::ClearAndSelect
                          : QItemSelectionModel::Select;
    selectionModel()->setCurrentIndex(i, mode | QItemSelectionModel::Rows);
  } else {
    selectionModel()->select(i, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
}

void PVListBox::setAllSelected(bool on) {
  if (!on) {
    selectionModel()->clearSelection();
  } else if (listCount() > 0) {
    const QItemSelection all(m_model->index(0, 0),
                             m_model->index(listCount() - 1, m_model->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::Select);
  }
}

int PVListBox::currentRow() const {
  const QModelIndex i = selectionModel()->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void PVListBox::ensureRowVisible(int row) {
  if (row >= 0 && row < listCount()) scrollTo(m_model->index(row, 0));
}
