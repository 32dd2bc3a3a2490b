#pragma once
// The combo box standing in for the Codejock combo (cmbServerNew, cmbTypeNew,
// cmbOwners...): Qt's count(), itemText(), currentIndex() / setCurrentIndex()
// (-1 selects nothing) and clear(), plus a 32-bit item data per item, the index
// of the item added last, a whole-list fill and the Tag.
#include <QComboBox>
#include <QVector>

class CodeJockCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit CodeJockCombo(QWidget* parent = nullptr);

  qint32 itemData32(int index) const;
  void setItemData32(int index, qint32 data);
  // Index of the item added last, -1 when none was added since the last clear.
  int newIndex() const { return m_newIndex; }

  // Replaces all items in one go and leaves nothing selected; no change
  // signal fires. data, when given, holds one value per text.
  void setItems(const QStringList& texts, const QVector<qint32>& data = {});

  QString tag() const { return m_tag; }
  void setTag(const QString& tag) { m_tag = tag; }

 private:
  int m_newIndex = -1;
  QString m_tag;
};
