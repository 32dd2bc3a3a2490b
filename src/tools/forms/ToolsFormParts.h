#pragma once
// Small builders the tool windows share: named buttons and labels.
#include <QLabel>
#include <QPushButton>
#include <QString>

// A push button that Enter does not press by itself (the windows handle Enter).
inline QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption,
                                const QString& tip = QString()) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) b->setToolTip(tip);
  b->setAutoDefault(false);
  return b;
}

inline QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text = QString(), bool wrap = false) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(wrap);
  return l;
}
