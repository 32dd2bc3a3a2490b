#pragma once
// Lookups in check lists and data grids.
#include <QString>
#include <QtGlobal>

class PVListBox;
class FlexGrid;

// Column 0 of the current row; plngId the number in column plngIdColumn of
// that row when the column is above 0, else 0.
QString GetSelectedItem(const PVListBox& pList, qint32 plngIdColumn, qint32& plngId);
// The first column whose header (row 0) equals the text; -1 when none.
qint32 FindGridColumnByHeader(const FlexGrid& pGrid, const QString& pstrHeader);
void SortGridColumnsByName(FlexGrid& pGrid);
