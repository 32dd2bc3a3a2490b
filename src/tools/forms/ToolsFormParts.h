#pragma once
// What the tool windows share: named buttons and labels, their keys and closing.
#include "core/forms/DialogButtons.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QString>

inline QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text = QString(), bool wrap = false) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(wrap);
  return l;
}

// Enter runs the window's main command and Esc closes it, both keys consumed;
// False for any other key.
template <class MainCommand>
bool EnterRunsEscCloses(QDialog& pDialog, const QKeyEvent* e, MainCommand mainCommand) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    mainCommand();
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    pDialog.reject();
    return true;
  }
  return false;
}

// A closing window is hidden first and pending window messages run.
inline void HideBeforeClosing(QDialog& pDialog) {
  pDialog.hide();
  QApplication::processEvents();
}
