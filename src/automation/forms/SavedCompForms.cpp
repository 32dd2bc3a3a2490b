#include "automation/forms/SavedCompForms.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

namespace {

class ListKeysToWindow : public QObject {
 public:
  ListKeysToWindow(QWidget& window, bool withDelete, QObject* parent)
      : QObject(parent), m_window(window), m_withDelete(withDelete) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || (m_withDelete && key == Qt::Key_Delete)) {
        QCoreApplication::sendEvent(&m_window, e);
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QWidget& m_window;
  bool m_withDelete;
};

}  // namespace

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

void PassListKeysToWindow(QListView& list, QWidget& window, bool withDelete) {
  list.installEventFilter(new ListKeysToWindow(window, withDelete, &list));
}
