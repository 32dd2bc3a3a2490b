#include "core/forms/modPVListBox.h"

#include "core/NumberText.h"
#include "core/ScreenPointer.h"
#include "core/mdlLog.h"
#include "platform/widgets/PVListBox.h"

#include <cmath>

namespace {

void CollectByCheck(const PVListBox& list, bool checked, QStringList& items, qint32& count) {
  items.clear();
  for (int r = 0; r < list.listCount(); ++r)
    if (list.isChecked(r) == checked) items << list.subItem(r, 0);
  count = items.size();
}

// A number as the classic conversion to text writes it: whole numbers without
// a fraction.
QString NumberAsText(double v) {
  if (v == std::floor(v) && std::abs(v) < 1e15) return QString::number(static_cast<qint64>(v));
  return QString::number(v, 'g', 15);
}

}  // namespace

void SetAllPVListBoxItemsChecked(PVListBox& pList, bool pblnState) { pList.setAllChecked(pblnState); }

void SetAllPVListBoxItemsSelected(PVListBox& pList, bool pblnState) { pList.setAllSelected(pblnState); }

void CheckPVListBoxItemsFromArray(PVListBox& pList, const QStringList& parrNames, qint32 plngCount,
                                  bool pblnState) {
  const qint32 n = qBound(0, plngCount, qint32(parrNames.size()));
  for (qint32 i = 0; i < n; ++i) {
    for (int r = 0; r < pList.listCount(); ++r) {
      if (pList.subItem(r, 0) == parrNames[i]) {
        pList.setChecked(r, pblnState);
        break;
      }
    }
  }
}

qint32 CountCheckedPVListBoxItems(const PVListBox& pList) {
  qint32 n = 0;
  for (int r = 0; r < pList.listCount(); ++r)
    if (pList.isChecked(r)) ++n;
  return n;
}

void GetCheckedPVListBoxItems(const PVListBox& pList, QStringList& parrItems, qint32& plngCount) {
  CollectByCheck(pList, true, parrItems, plngCount);
}

void GetUncheckedPVListBoxItems(const PVListBox& pList, QStringList& parrItems, qint32& plngCount) {
  CollectByCheck(pList, false, parrItems, plngCount);
}

qint32 SelectItemInPVListBoxByText(PVListBox& pList, const QString& pstrText, bool pblnAlsoCheck,
                                   bool pblnClearWhenMissing) {
  if (pstrText.isEmpty()) {
    pList.setAllSelected(false);
    return -1;
  }
  for (int r = 0; r < pList.listCount(); ++r) {
    if (pList.subItem(r, 0) == pstrText) {
      pList.setSelected(r, true);
      if (pblnAlsoCheck) pList.setChecked(r, true);
      pList.ensureRowVisible(r);
      return r;
    }
  }
  if (pblnClearWhenMissing) pList.setAllSelected(false);
  return -1;
}

qint32 SelectItemInPVListBoxById(PVListBox& pList, const QString& plngId, qint32 plngColumn) {
  const std::optional<double> id = parseNumber(plngId);
  if (!id) {
    LogError(13, QStringLiteral("Type mismatch"), QStringLiteral("modPVListBox"),
             QStringLiteral("SelectItemInPVListBoxById"), QStringLiteral("plngId = ") + plngId);
    return -1;
  }
  if (*id < 1) return -1;
  qint32 found = -1;
  SetScreenPointer(vbHourglass);
  for (int r = 0; r < pList.listCount(); ++r) {
    const std::optional<double> cell = parseNumber(pList.subItem(r, plngColumn));
    if (cell && NumberAsText(*cell) == plngId) {
      pList.setSelected(r, true);
      found = r;
      break;
    }
  }
  SetScreenPointer(vbDefault);
  return found;
}
