#include "platform/widgets/ReportControl.h"

#include "platform/widgets/WinUnits.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QStyledItemDelegate>

Qt::Alignment ReportAlignment(int code) {
  switch (code) {
    case 1: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

namespace {

// Columns with choices edit through a drop-down of their captions.
class ChoiceDelegate : public QStyledItemDelegate {
 public:
  ChoiceDelegate(ReportModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const ReportColumn& c = m_model->columns[index.column()];
    if (c.choices.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    box->setEditable(!c.restrictToList);
    for (const ReportColumnChoice& ch : c.choices) box->addItem(ch.caption, ch.data);
    return box;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      box->setCurrentText(index.data(Qt::EditRole).toString());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      model->setData(index, box->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  ReportModel* m_model;
};

}  // namespace

int ReportModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shown; }

int ReportModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns.size();
}

ReportItem* ReportModel::item(int row, int col) {
  if (row < 0 || row >= m_shown || col < 0 || col >= columns.size()) return nullptr;
  ReportRecord& r = records[row];
  const int i = columns[col].itemIndex;
  return i >= 0 && i < r.size() ? &r[i] : nullptr;
}

const ReportItem* ReportModel::item(int row, int col) const {
  return const_cast<ReportModel*>(this)->item(row, col);
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  const ReportItem* it = item(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ReportAlignment(columns[index.column()].alignment));
  if (!it) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return it->value;
    case Qt::CheckStateRole:
      return it->hasCheckbox ? QVariant(it->checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::BackgroundRole:
      return it->backColor >= 0 ? QVariant(WinColorToQColor(it->backColor)) : QVariant();
    case Qt::ForegroundRole: return it->isNull ? QVariant(QColor(0x80, 0x80, 0x80)) : QVariant();
    case Qt::FontRole: {
      if (!it->isNull) return {};
      QFont font;
      font.setItalic(true);
      return font;
    }
    default: return {};
  }
}

QVariant ReportModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || section < 0 || section >= columns.size()) return {};
  if (role == Qt::DisplayRole) return columns[section].caption;
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ReportAlignment(columns[section].alignment));
  return {};
}

bool ReportModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  ReportItem* it = item(index.row(), index.column());
  if (!it) return false;
  if (role == Qt::CheckStateRole && it->hasCheckbox) {
    it->checked = value.toInt() == Qt::Checked;
    itemChanged(index.row(), index.column());
    emit checkToggled(index.row(), index.column());
    return true;
  }
  if (role == Qt::EditRole && columns[index.column()].editable) {
    it->value = value;
    itemChanged(index.row(), index.column());
    return true;
  }
  return false;
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const ReportItem* it = item(index.row(), index.column());
  if (it && it->hasCheckbox) f |= Qt::ItemIsUserCheckable;
  if (it && columns[index.column()].editable) f |= Qt::ItemIsEditable;
  return f;
}

void ReportModel::reset(int shownRows) {
  beginResetModel();
  m_shown = qBound(0, shownRows, int(records.size()));
  endResetModel();
}

void ReportModel::itemChanged(int row, int col) {
  const QModelIndex i = index(row, col);
  emit dataChanged(i, i);
}

ReportControl::ReportControl(QWidget* parent) : QTreeView(parent), m_model(new ReportModel(this)) {
  setModel(m_model);
  setItemDelegate(new ChoiceDelegate(m_model, this));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(false);
  connect(m_model, &ReportModel::checkToggled, this, &ReportControl::itemCheck);
}

void ReportModel::clearColumns() {
  beginResetModel();
  m_shown = 0;
  columns.clear();
  endResetModel();
}

int ReportModel::appendColumn(const ReportColumn& c) {
  const int col = columns.size();
  beginInsertColumns({}, col, col);
  columns.append(c);
  endInsertColumns();
  return col;
}

void ReportControl::clearColumns() { m_model->clearColumns(); }

int ReportControl::addColumn(int itemIndex, const QString& caption, int width, bool resizable) {
  ReportColumn c;
  c.itemIndex = itemIndex;
  c.caption = caption;
  c.width = width;
  c.resizable = resizable;
  const int col = m_model->appendColumn(c);
  applyColumn(col);
  return col;
}

int ReportControl::columnCount() const { return m_model->columns.size(); }
const ReportColumn& ReportControl::column(int col) const { return m_model->columns.at(col); }

void ReportControl::applyColumn(int col) {
  const ReportColumn& c = m_model->columns[col];
  header()->setSectionResizeMode(col, c.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
  setColumnWidth(col, c.width);
  setColumnHidden(col, !c.visible);
}

void ReportControl::setColumnAlignment(int col, int code) {
  if (col < 0 || col >= columnCount()) return;
  m_model->columns[col].alignment = code;
  emit m_model->headerDataChanged(Qt::Horizontal, col, col);
  viewport()->update();
}

void ReportControl::setColumnVisible(int col, bool visible) {
  if (col < 0 || col >= columnCount()) return;
  m_model->columns[col].visible = visible;
  applyColumn(col);
}

void ReportControl::setColumnEditOptions(int col, bool editable, bool restrictToList) {
  if (col < 0 || col >= columnCount()) return;
  m_model->columns[col].editable = editable;
  m_model->columns[col].restrictToList = restrictToList;
}

void ReportControl::addColumnChoice(int col, const QString& caption, qint32 data) {
  if (col < 0 || col >= columnCount()) return;
  m_model->columns[col].choices.append({caption, data});
}

void ReportControl::setAllowEdit(bool on) {
  setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                     : QAbstractItemView::NoEditTriggers);
}

void ReportControl::clearRecords() {
  m_model->reset(0);
  m_model->records.clear();
}

int ReportControl::addRecord(const ReportRecord& record) {
  m_model->records.append(record);
  return m_model->records.size() - 1;
}

int ReportControl::recordCount() const { return m_model->records.size(); }
const ReportRecord& ReportControl::record(int index) const { return m_model->records.at(index); }
void ReportControl::populate() { m_model->reset(m_model->records.size()); }
int ReportControl::rowCount() const { return m_model->rowCount(); }
int ReportControl::rowRecord(int row) const { return row >= 0 && row < rowCount() ? row : -1; }

QVariant ReportControl::itemValue(int row, int col) const {
  const ReportItem* it = m_model->item(row, col);
  return it ? it->value : QVariant();
}

bool ReportControl::isItemNull(int row, int col) const {
  const ReportItem* it = m_model->item(row, col);
  return it && it->isNull;
}

bool ReportControl::hasItemCheckbox(int row, int col) const {
  const ReportItem* it = m_model->item(row, col);
  return it && it->hasCheckbox;
}

bool ReportControl::isItemChecked(int row, int col) const {
  const ReportItem* it = m_model->item(row, col);
  return it && it->checked;
}

void ReportControl::setItemChecked(int row, int col, bool checked) {
  if (ReportItem* it = m_model->item(row, col)) {
    it->checked = checked;
    m_model->itemChanged(row, col);
  }
}

int ReportControl::selectedRow() const {
  int best = -1;
  for (const QModelIndex& i : selectionModel()->selectedRows())
    if (best < 0 || i.row() < best) best = i.row();
  return best;
}

void ReportControl::setSelectedRow(int row) {
  if (row < 0 || row >= rowCount()) {
    selectionModel()->clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ReportControl::setPaintFonts(const QFont& font) {
  setFont(font);
  header()->setFont(font);
}
