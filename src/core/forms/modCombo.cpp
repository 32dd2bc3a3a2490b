#include "core/forms/modCombo.h"

#include "core/mdlMain.h"
#include "platform/widgets/CodeJockCombo.h"

namespace {

qint32 SelectByText(QComboBox& combo, const QString& text) {
  if (!text.isEmpty()) {
    for (int i = 0; i < combo.count(); ++i) {
      if (combo.itemText(i) == text) {
        combo.setCurrentIndex(i);
        return i;
      }
    }
  }
  combo.setCurrentIndex(-1);
  return -1;
}

}  // namespace

void SelectItemInCombo_CodeJock(CodeJockCombo& pCombo, qint32 plngItemId, qint32& plngIndex) {
  plngIndex = -1;
  if (gblnTerminating) return;
  if (plngItemId < 1) {
    pCombo.setCurrentIndex(-1);
    return;
  }
  for (int i = 0; i < pCombo.count(); ++i) {
    if (pCombo.itemData32(i) == plngItemId) {
      pCombo.setCurrentIndex(i);
      plngIndex = i;
      return;
    }
  }
}

qint32 SelectItemInComboByText(QComboBox& pCombo, const QString& pstrText) {
  if (gblnTerminating) return -1;
  return SelectByText(pCombo, pstrText);
}

qint32 SelectItemInComboByString_CodeJock(CodeJockCombo& pCombo, const QString& pstrItem) {
  if (gblnTerminating) return -1;
  return SelectByText(pCombo, pstrItem);
}
