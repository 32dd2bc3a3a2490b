#pragma once
// Small pieces the data-tool dialogs share: combos filled by the catalog
// readers, the connection step that says when it fails, and the Enter/Esc keys.
#include "core/ScreenPointer.h"
#include "core/ServerRecord.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/CodeJockCombo.h"
#include "sqlserver/ChoiceList.h"
#include "sqlserver/modSqlConnection.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <functional>

// A combo as the catalog fillers see it; fills raise no change handler.
class ComboRows : public ChoiceList {
 public:
  explicit ComboRows(CodeJockCombo& combo) : m_combo(combo) {}
  void SetRows(const QStringList& texts, const QList<qint32>& data, qint32 selected) override {
    QSignalBlocker block(m_combo);
    m_combo.setItems(texts, QVector<qint32>(data.begin(), data.end()));
    m_combo.setCurrentIndex(selected < m_combo.count() ? selected : -1);
  }
  qint32 SelectedData() const override {
    const int row = m_combo.currentIndex();
    return row < 0 ? -1 : m_combo.itemData32(row);
  }
  void SelectData(qint32 data) override {
    QSignalBlocker block(m_combo);
    m_combo.setCurrentIndex(-1);
    for (int i = 0; i < m_combo.count(); ++i)
      if (m_combo.itemData32(i) == data) m_combo.setCurrentIndex(i);
  }

 private:
  CodeJockCombo& m_combo;
};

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
