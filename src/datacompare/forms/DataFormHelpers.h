#pragma once
// Small pieces the data-tool dialogs share: selecting a combo row by text,
// the connection step that says when it fails, the main command's run, the
// Enter/Esc keys and the rows of names and buttons.
#include "core/ScreenPointer.h"
#include "core/ServerRecord.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/CodeJockCombo.h"
#include "sqlserver/modSqlConnection.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <functional>
#include <tuple>
#include <initializer_list>
#include <utility>

// Selects the row of exactly that text (letter case counts); none: no selection.
inline void SelectComboText(CodeJockCombo& combo, const QString& text) {
  QSignalBlocker block(combo);
  combo.setCurrentIndex(combo.findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// Opens a connection to the database; when that fails: default pointer,
// "Cannot establish connection." in the status line and in a message box.
inline bool OpenConnectionOrSay(AdoConnectionPtr& pcn, const ServerRecord& p_Serv, const QString& pstrDbName,
                                QLabel& plblStatus) {
  if (ADO_Connection_Open(pcn, p_Serv, pstrDbName, 2)) return true;
  const QString text = QStringLiteral("Cannot establish connection.");
  SetScreenPointer(vbDefault);
  plblStatus.setText(text);
  MsgBox(text, vbExclamation);
  return false;
}

// Enter runs the main command while its button is enabled, Esc closes the
// dialog; true when the key was one of them.
inline bool EnterRunsEscCloses(QDialog& pDialog, QKeyEvent* e, const QPushButton& pcmdFinish,
                               const std::function<void()>& pRun) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (pcmdFinish.isEnabled()) pRun();
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    pDialog.reject();
    return true;
  }
  return false;
}

// The main command (Finish): only once the dialog is active, not while it is
// busy and while its button is enabled; it runs under the hourglass on a
// connection to the database, opened first and closed after; the dialog
// closes when pRun says so.
inline void RunFinishOnConnection(QDialog& pDialog, bool pblnActivated, bool& pblnBusy, const QPushButton& pcmdFinish,
                                  const ServerRecord& p_Serv, const QString& pstrDbName, QLabel& plblStatus,
                                  const std::function<bool(AdoConnectionPtr& cn)>& pRun) {
  if (!pblnActivated || pblnBusy || !pcmdFinish.isEnabled()) return;
  pblnBusy = true;
  SetScreenPointer(vbHourglass);
  AdoConnectionPtr cn;
  bool close = false;
  if (OpenConnectionOrSay(cn, p_Serv, pstrDbName, plblStatus)) close = pRun(cn);
  CloseConnection(cn);
  SetScreenPointer(vbDefault);
  pblnBusy = false;
  if (close) pDialog.accept();
}

// Two columns of name labels under their headings, a row for each pair, each
// row led by its caption ("Server", "Database", ...).
inline QGridLayout* MakeSideBySideLabels(QWidget* parent, const QString& pstrLeft, const QString& pstrRight,
                                         std::initializer_list<std::tuple<QString, QLabel*, QLabel*>> rows) {
  auto* g = new QGridLayout;
  QFont bold = parent->font();
  bold.setBold(true);
  auto heading = [&](const QString& text, int column) {
    auto* l = new QLabel(text, parent);
    l->setFont(bold);
    g->addWidget(l, 0, column);
  };
  heading(pstrLeft, 1);
  heading(pstrRight, 2);
  int row = 1;
  for (const auto& [caption, left, right] : rows) {
    g->addWidget(new QLabel(caption, parent), row, 0);
    g->addWidget(left, row, 1);
    g->addWidget(right, row++, 2);
  }
  g->setColumnStretch(1, 1);
  g->setColumnStretch(2, 1);
  return g;
}

// The bottom row: the status line, taking the spare width, then the buttons.
inline QHBoxLayout* MakeStatusButtonRow(QLabel* plblStatus, std::initializer_list<QPushButton*> buttons) {
  auto* h = new QHBoxLayout;
  h->addWidget(plblStatus, 1);
  for (QPushButton* b : buttons) h->addWidget(b);
  return h;
}
