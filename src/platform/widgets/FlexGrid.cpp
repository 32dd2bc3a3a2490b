#include "platform/widgets/FlexGrid.h"

#include "platform/widgets/WinUnits.h"

#include <QHeaderView>

int FlexGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_cells.size() - 1;
}

int FlexGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_cols; }

FlexCell* FlexGridModel::cell(int row, int col) {
  if (row < 0 || row >= m_cells.size() || col < 0 || col >= m_cols) return nullptr;
  return &m_cells[row][col];
}

const FlexCell* FlexGridModel::cell(int row, int col) const {
  return const_cast<FlexGridModel*>(this)->cell(row, col);
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
  const int row = index.row() + 1;
  const FlexCell* c = cell(row, index.column());
  if (!c) return {};
  switch (role) {
    case Qt::DisplayRole: return c->text;
    case Qt::BackgroundRole:
      if (c->back >= 0) return WinColorToQColor(c->back);
      if (m_alternate >= 0 && row % 2 == 0) return WinColorToQColor(m_alternate);
      return {};
    case Qt::ForegroundRole: return c->fore >= 0 ? QVariant(WinColorToQColor(c->fore)) : QVariant();
    default: return {};
  }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole) {
    const FlexCell* c = cell(0, section);
    return c ? c->text : QString();
  }
  return {};
}

void FlexGridModel::setGridRows(int n) {
  n = qMax(1, n);
  const int old = m_cells.size();
  if (n == old) return;
  if (n > old) {
    beginInsertRows({}, old - 1, n - 2);
    m_cells.resize(n);
    for (int r = old; r < n; ++r) m_cells[r].resize(m_cols);
    endInsertRows();
  } else {
    beginRemoveRows({}, n - 1, old - 2);
    m_cells.resize(n);
    endRemoveRows();
  }
}

void FlexGridModel::setGridCols(int n) {
  n = qMax(0, n);
  if (n == m_cols) return;
  if (n > m_cols) beginInsertColumns({}, m_cols, n - 1);
  else beginRemoveColumns({}, n, m_cols - 1);
  const bool grow = n > m_cols;
  for (auto& row : m_cells) row.resize(n);
  m_cols = n;
  if (grow) endInsertColumns();
  else endRemoveColumns();
}

void FlexGridModel::cellsChanged(int r1, int c1, int r2, int c2) {
  if (!m_live) {
    m_pending = true;
    return;
  }
  if (r1 == 0) emit headerDataChanged(Qt::Horizontal, c1, c2);
  if (r2 >= 1) emit dataChanged(index(qMax(r1, 1) - 1, c1), index(r2 - 1, c2));
}

void FlexGridModel::moveColumn(int from, int to) {
  beginResetModel();
  for (auto& row : m_cells) row.move(from, to);
  endResetModel();
}

void FlexGridModel::setAlternate(qint32 color) {
  m_alternate = color;
  m_pending = true;
  if (m_live) flush();
}

void FlexGridModel::setLive(bool live) {
  m_live = live;
  if (live) flush();
}

void FlexGridModel::flush() {
  if (!m_pending) return;
  m_pending = false;
  if (m_cols == 0) return;
  emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
  if (m_cells.size() > 1) emit dataChanged(index(0, 0), index(m_cells.size() - 2, m_cols - 1));
}

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), m_model(new FlexGridModel(this)) {
  setModel(m_model);
  verticalHeader()->hide();
  // Fixed row heights keep grids of many thousand rows cheap to lay out.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setStretchLastSection(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
}

int FlexGrid::rows() const { return m_model->gridRows(); }
void FlexGrid::setRows(int n) { m_model->setGridRows(n); }
int FlexGrid::cols() const { return m_model->gridCols(); }

void FlexGrid::setCols(int n) {
  m_model->setGridCols(n);
  m_widths.resize(m_model->gridCols(), -1);
  applyWidths();
}

QString FlexGrid::textMatrix(int row, int col) const {
  const FlexCell* c = m_model->cell(row, col);
  return c ? c->text : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
  if (FlexCell* c = m_model->cell(row, col)) {
    c->text = text;
    m_model->cellsChanged(row, col, row, col);
  }
}

qint32 FlexGrid::colWidth(int col) const {
  if (col < 0 || col >= m_widths.size()) return -1;
  return m_widths[col] >= 0 ? m_widths[col] : PixelsToTwips(columnWidth(col));
}

void FlexGrid::setColWidth(int col, qint32 twips) {
  if (col < 0 || col >= m_widths.size()) return;
  m_widths[col] = twips;
  if (twips >= 0) setColumnWidth(col, TwipsToPixels(twips));
}

void FlexGrid::applyWidths() {
  for (int c = 0; c < m_widths.size(); ++c)
    if (m_widths[c] >= 0) setColumnWidth(c, TwipsToPixels(m_widths[c]));
}

void FlexGrid::setColPosition(int col, int pos) {
  if (col < 0 || col >= cols() || pos < 0 || pos >= cols() || col == pos) return;
  m_model->moveColumn(col, pos);
  m_widths.move(col, pos);
  applyWidths();
}

// One colour into a block of cells, clipped to the grid; one change signal.
void FlexGrid::setBlockColor(int r1, int c1, int r2, int c2, qint32 color, qint32 FlexCell::*which) {
  r1 = qMax(0, r1);
  c1 = qMax(0, c1);
  r2 = qMin(r2, rows() - 1);
  c2 = qMin(c2, cols() - 1);
  if (r1 > r2 || c1 > c2) return;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) m_model->cell(r, c)->*which = color;
  m_model->cellsChanged(r1, c1, r2, c2);
}

void FlexGrid::setCellBackColor(int r1, int c1, int r2, int c2, qint32 color) {
  setBlockColor(r1, c1, r2, c2, color, &FlexCell::back);
}

qint32 FlexGrid::cellBackColor(int row, int col) const {
  const FlexCell* c = m_model->cell(row, col);
  return c ? c->back : -1;
}

void FlexGrid::setCellForeColor(int r1, int c1, int r2, int c2, qint32 color) {
  setBlockColor(r1, c1, r2, c2, color, &FlexCell::fore);
}

qint32 FlexGrid::cellForeColor(int row, int col) const {
  const FlexCell* c = m_model->cell(row, col);
  return c ? c->fore : -1;
}

void FlexGrid::setBackColorAlternate(qint32 color) { m_model->setAlternate(color); }
qint32 FlexGrid::backColorAlternate() const { return m_model->alternate(); }
bool FlexGrid::redraw() const { return m_model->live(); }

void FlexGrid::setRedraw(bool on) {
  viewport()->setUpdatesEnabled(on);
  horizontalHeader()->viewport()->setUpdatesEnabled(on);
  m_model->setLive(on);
}

// Shows the pending changes now, also while redraw is off.
void FlexGrid::refresh() {
  const bool live = m_model->live();
  if (!live) {
    m_model->setLive(true);
    m_model->setLive(false);
  }
  viewport()->setUpdatesEnabled(true);
  horizontalHeader()->viewport()->setUpdatesEnabled(true);
  viewport()->repaint();
  horizontalHeader()->viewport()->repaint();
  viewport()->setUpdatesEnabled(live);
  horizontalHeader()->viewport()->setUpdatesEnabled(live);
}

int FlexGrid::topRow() const {
  const int r = rowAt(0);
  return r < 0 ? 1 : r + 1;
}

void FlexGrid::setTopRow(int row) {
  if (rows() < 2) return;
  row = qBound(1, row, rows() - 1);
  scrollTo(m_model->index(row - 1, 0), QAbstractItemView::PositionAtTop);
}
