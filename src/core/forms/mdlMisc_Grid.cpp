#include "core/forms/mdlMisc_Grid.h"

#include "platform/widgets/FlexGrid.h"
#include "platform/widgets/PVListBox.h"

#include <QStringList>
#include <QVector>

void FillGridHeaderRow(FlexGrid& pGrid, const QList<TableLineRecord>& parrColumns, qint32 plngLastIndex) {
  if (plngLastIndex < 0) return;
  pGrid.setCols(plngLastIndex + 2);
  pGrid.setTextMatrix(0, 0, QStringLiteral("Row"));
  for (qint32 i = 0; i <= plngLastIndex; ++i) {
    pGrid.setTextMatrix(0, i + 1, i < parrColumns.size() ? parrColumns[i].strName : QString());
    pGrid.setColWidth(i + 1, 1440);
  }
}

void LoadColumnsToGrid(PVListBox& pList, const QList<TableLineRecord>& parrColumns, qint32 plngLastIndex,
                       qint32 plngFirstColWidth) {
  pList.setTag(QStringLiteral("OFF"));
  pList.clearRows();
  pList.setColumnCount(2);
  pList.setColumnWidth(0, plngFirstColWidth);
  QVector<QStringList> rows;
  const qint32 n = qMin(plngLastIndex + 1, qint32(parrColumns.size()));
  rows.reserve(qMax(0, n));
  for (qint32 i = 0; i < n; ++i) rows.append({parrColumns[i].strName, parrColumns[i].TypeText});
  pList.setRows(std::move(rows));
}
