#include "core/forms/modGrid.h"

#include "core/NumberText.h"
#include "core/mdlLog.h"
#include "core/modArrays.h"
#include "platform/widgets/FlexGrid.h"
#include "platform/widgets/PVListBox.h"

#include <QStringList>

QString GetSelectedItem(const PVListBox& pList, qint32 plngIdColumn, qint32& plngId) {
  plngId = 0;
  const int row = pList.currentRow();
  if (row < 0) return QString();
  if (plngIdColumn > 0) {
    const QString cell = pList.subItem(row, plngIdColumn);
    const std::optional<double> v = parseNumber(cell);
    const std::optional<qint32> id = v ? roundToLong(*v) : std::nullopt;
    if (id) {
      plngId = *id;
    } else if (!cell.isEmpty()) {
      LogError(13, QStringLiteral("Type mismatch"), QStringLiteral("modGrid"), QStringLiteral("GetSelectedItem"));
    }
  }
  return pList.subItem(row, 0);
}

qint32 FindGridColumnByHeader(const FlexGrid& pGrid, const QString& pstrHeader) {
  for (int c = 0; c < pGrid.cols(); ++c)
    if (pGrid.textMatrix(0, c) == pstrHeader) return c;
  return -1;
}

void SortGridColumnsByName(FlexGrid& pGrid) {
  const int n = pGrid.cols();
  if (n < 1) return;
  QStringList headers;
  headers.reserve(n);
  for (int c = 0; c < n; ++c) headers << pGrid.textMatrix(0, c);
  QuickSortStringArray(headers, 0, n - 1);
  for (int i = 0; i < n; ++i) {
    const qint32 c = FindGridColumnByHeader(pGrid, headers[i]);
    if (c >= 0) pGrid.setColPosition(c, i);
  }
}
