#pragma once
// The push buttons and button rows the dialogs build alike.
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <initializer_list>

// A named push button that Enter does not press unless it is made the default
// (the windows handle Enter themselves).
inline QPushButton* MakeDialogButton(QWidget* parent, const QString& name, const QString& caption,
                                     const QString& tip = QString()) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  if (!tip.isEmpty()) b->setToolTip(tip);
  b->setAutoDefault(false);
  return b;
}

// A row of buttons: the left ones, a gap, the right ones.
inline QHBoxLayout* MakeButtonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right) {
  auto* h = new QHBoxLayout;
  for (QWidget* w : left) h->addWidget(w);
  h->addStretch();
  for (QWidget* w : right) h->addWidget(w);
  return h;
}

// Lays such a row out on a bottom bar (picBottom), edge to edge.
inline void LayOutButtonBar(QWidget* bar, std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right) {
  QHBoxLayout* h = MakeButtonRow(left, right);
  h->setContentsMargins(0, 0, 0, 0);
  bar->setLayout(h);
}
