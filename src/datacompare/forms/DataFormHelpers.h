#pragma once
// Small pieces the data-tool dialogs share: selecting a combo row by text,
// the connection step that says when it fails, and the Enter/Esc keys.
#include "core/ScreenPointer.h"
#include "core/ServerRecord.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/CodeJockCombo.h"
#include "sqlserver/modSqlConnection.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <functional>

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
