#pragma once
// A combo as the catalog fillers see it; fills raise no change handler.
#include "platform/widgets/CodeJockCombo.h"
#include "sqlserver/ChoiceList.h"

#include <QSignalBlocker>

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
