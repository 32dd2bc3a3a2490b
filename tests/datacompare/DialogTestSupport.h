#pragma once
// Driving the data-comparison dialogs in tests: acting on a modal dialog once
// it is up, ticking column-list rows as a user does, and the picture folder.
#include "platform/widgets/PVListBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <functional>

// Runs act on the first visible modal dialog of type T (a window may run
// queries, and so events, before it shows), then closes it if act left it
// open. ran tells whether act ran.
template <typename T>
void WhenShown(std::function<void(T&)> act, bool& ran) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act, &ran] {
    auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    ran = true;
    QPointer<T> guard(dlg);
    act(*dlg);
    if (guard && guard->isVisible()) guard->reject();
  });
  poll->start(5);
}

// A tick change in a column list as the user makes it.
inline bool TickColumn(PVListBox* list, const QString& column, bool on) {
  for (int r = 0; r < list->listCount(); ++r) {
    if (list->subItem(r, 0) != column) continue;
    list->model()->setData(list->model()->index(r, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return true;
  }
  return false;
}

inline QStringList UntickedColumns(const PVListBox* list) {
  QStringList out;
  for (int r = 0; r < list->listCount(); ++r)
    if (!list->isChecked(r)) out << list->subItem(r, 0);
  return out;
}

inline QString WidgetShotsDir() {
  const QString dir = QCoreApplication::applicationDirPath() + "/widget-shots";
  QDir().mkpath(dir);
  return dir;
}
