#include "platform/widgets/CodeJockCombo.h"

#include <QSignalBlocker>
#include <QStandardItemModel>

CodeJockCombo::CodeJockCombo(QWidget* parent) : QComboBox(parent) {
  connect(model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int, int last) { m_newIndex = last; });
  connect(model(), &QAbstractItemModel::modelReset, this, [this] { m_newIndex = -1; });
  connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] {
    if (m_newIndex >= count()) m_newIndex = count() - 1;
  });
}

qint32 CodeJockCombo::itemData32(int index) const {
  return itemData(index, Qt::UserRole).toInt();
}

void CodeJockCombo::setItemData32(int index, qint32 data) {
  if (index >= 0 && index < count()) setItemData(index, data, Qt::UserRole);
}

void CodeJockCombo::setItems(const QStringList& texts, const QVector<qint32>& data) {
  const QSignalBlocker block(this);
  clear();
  QList<QStandardItem*> items;
  items.reserve(texts.size());
  for (int i = 0; i < texts.size(); ++i) {
    auto* it = new QStandardItem(texts[i]);
    it->setData(i < data.size() ? data[i] : 0, Qt::UserRole);
    items.append(it);
  }
  if (auto* m = qobject_cast<QStandardItemModel*>(model())) m->invisibleRootItem()->appendRows(items);
  setCurrentIndex(-1);
}
