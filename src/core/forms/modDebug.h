#pragma once
// Redraw and refresh of a data grid while it loads.
#include <QtGlobal>

class FlexGrid;

// Nothing in JSON-output mode, where no grid is shown.
void SetGridRedraw(FlexGrid& pGrid, bool pblnOn);
void RefreshGrid(FlexGrid& pGrid);
// The grid's row count (header row included) when the value is 0 or more.
void SetGridProperty7(FlexGrid& pGrid, qint32 plngRows);
// Every plngStep records: scrolls the newest rows into view (when
// glngGridRefreshNumber is 1) and repaints once, leaving redraw off.
void RefreshGridEveryNRecords(FlexGrid& pGrid, qint32 plngRecord, qint32 plngStep);
