#include "automation/forms/SavedCompForms.h"

#include <QListView>
#include <QPushButton>
#include <QStringListModel>

QPushButton* MakeSavedCompButton(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setToolTip(tip);
  return b;
}

QListView* MakeSavedCompList(QWidget* parent, const char* name) {
  auto* list = new QListView(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setToolTip(QStringLiteral("Previously saved comparison processes"));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setModel(new QStringListModel(list));
  return list;
}

void SetSavedCompNames(QListView& list, const QStringList& names) {
  static_cast<QStringListModel*>(list.model())->setStringList(names);
  list.clearSelection();
  list.setCurrentIndex(QModelIndex());
}

QString SelectedSavedCompName(const QListView& list) {
  const QModelIndexList rows = list.selectionModel()->selectedRows();
  return rows.isEmpty() ? QString() : rows.first().data().toString();
}
