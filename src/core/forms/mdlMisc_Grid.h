#pragma once
// Column records of a table into grids and lists.
#include "core/TableLineRecord.h"

#include <QList>
#include <QtGlobal>

class FlexGrid;
class PVListBox;

// Header row of a data grid: "Row", then one 1440-twip column per record
// 0..plngLastIndex; nothing when plngLastIndex is below 0.
void FillGridHeaderRow(FlexGrid& pGrid, const QList<TableLineRecord>& parrColumns, qint32 plngLastIndex);
// Two columns: the column name (first column plngFirstColWidth pixels wide)
// and its type text. The list's tag is "OFF" afterwards and stays so.
void LoadColumnsToGrid(PVListBox& pList, const QList<TableLineRecord>& parrColumns, qint32 plngLastIndex,
                       qint32 plngFirstColWidth);
