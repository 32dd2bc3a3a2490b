#include "core/forms/modDebug.h"

#include "core/forms/JsonOutputMode.h"
#include "core/mdlMain.h"
#include "platform/widgets/FlexGrid.h"

void SetGridRedraw(FlexGrid& pGrid, bool pblnOn) {
  if (InJsonOutputMode()) return;
  pGrid.setRedraw(pblnOn);
}

void RefreshGrid(FlexGrid& pGrid) { pGrid.refresh(); }

void SetGridProperty7(FlexGrid& pGrid, qint32 plngRows) {
  if (plngRows >= 0) pGrid.setRows(plngRows);
}

void RefreshGridEveryNRecords(FlexGrid& pGrid, qint32 plngRecord, qint32 plngStep) {
  // A step below 1 would divide by zero; such a grid is never refreshed.
  if (plngStep < 1 || plngRecord % plngStep != 0) return;
  const qint32 r = plngRecord > 40 ? plngRecord - 40 : plngRecord;
  if (glngGridRefreshNumber == 1) pGrid.setTopRow(r);
  SetGridRedraw(pGrid, true);
  RefreshGrid(pGrid);
  SetGridRedraw(pGrid, false);
}
