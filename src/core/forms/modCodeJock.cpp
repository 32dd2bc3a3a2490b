#include "core/forms/modCodeJock.h"

#include "core/forms/JsonOutputMode.h"
#include "core/mdlLog.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/ProgressBar.h"
#include "platform/widgets/WinUnits.h"

#include <QLineEdit>

namespace {
const QString kModule = QStringLiteral("modCodeJock");
constexpr qint32 kErrSubscript = 9;
const QString kErrSubscriptText = QStringLiteral("Subscript out of range");
}  // namespace

void SelectText_FlatEdit(QLineEdit& pFlatEdit) { pFlatEdit.setSelection(0, pFlatEdit.text().length()); }

void SetFocus_FlatEdit(QLineEdit& pFlatEdit) {
  SelectText_FlatEdit(pFlatEdit);
  if (pFlatEdit.isVisible() && pFlatEdit.isEnabled()) pFlatEdit.setFocus();
}

bool ComboCodeJock_SelectByString(CodeJockCombo& pCombo, const QString& pstrItem, qint32& plngIndex) {
  plngIndex = -1;
  if (!pstrItem.isEmpty()) {
    for (int i = 0; i < pCombo.count(); ++i) {
      if (pCombo.itemText(i) == pstrItem) {
        pCombo.setCurrentIndex(i);
        plngIndex = i;
        return true;
      }
    }
  }
  pCombo.setCurrentIndex(-1);
  return false;
}

bool ComboCodeJock_PopulateFromArray(CodeJockCombo& pCombo, const QList<TwoStr>& parrItems, qint32 plngCount) {
  const qint32 n = qBound(0, plngCount, qint32(parrItems.size()));
  QStringList texts;
  QVector<qint32> data;
  texts.reserve(n);
  data.reserve(n);
  for (qint32 i = 0; i < n; ++i) {
    texts << parrItems[i].Str1;
    data << parrItems[i].Lng1;
  }
  pCombo.setItems(texts, data);
  // A count beyond the array fills what there is and reports the overrun.
  if (plngCount > parrItems.size())
    LogError(kErrSubscript, kErrSubscriptText, kModule, QStringLiteral("ComboCodeJock_PopulateFromArray"),
             QStringLiteral("plngCount = %1").arg(plngCount));
  return true;
}

bool ComboCodeJock_PopulateFromStringArray(CodeJockCombo& pCombo, const QStringList& parrItems,
                                           qint32 plngCount) {
  const qint32 n = qBound(0, plngCount, qint32(parrItems.size()));
  pCombo.setItems(parrItems.mid(0, n));
  if (plngCount > parrItems.size())
    LogError(kErrSubscript, kErrSubscriptText, kModule, QStringLiteral("ComboCodeJock_PopulateFromStringArray"));
  return true;
}

bool ComboCodeJock_PopulateFromCombo(const CodeJockCombo& pSource, CodeJockCombo& pTarget, bool pblnCopySelection) {
  QStringList texts;
  texts.reserve(pSource.count());
  for (int i = 0; i < pSource.count(); ++i) texts << pSource.itemText(i);
  pTarget.setItems(texts);
  if (pblnCopySelection) pTarget.setCurrentIndex(pSource.currentIndex());
  return true;
}

void ComboCodeJock_GetSelTextAndId(const CodeJockCombo& pCombo, QString& pstrSelText, qint32& plngId) {
  pstrSelText.clear();
  plngId = 0;
  const int i = pCombo.currentIndex();
  if (i < 0) return;  // nothing selected: empty text and id 0
  pstrSelText = pCombo.itemText(i);
  plngId = pCombo.itemData32(i);
}

void ProgressBarConfigure(ProgressBar& pProgressBar, qint32 plngBackColor) {
  if (InJsonOutputMode()) return;
  pProgressBar.setRange(0, 100);
  pProgressBar.setValue(0);
  pProgressBar.setScrolling(1);
  pProgressBar.setBackColor(plngBackColor == 0 ? kWinButtonFace : plngBackColor);
  pProgressBar.setBarColor(0xFDE8C4);
}
