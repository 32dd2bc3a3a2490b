#pragma once
// The target update after a comparison by key, without its window: rows only
// in the source are inserted, the red cells of differing rows are copied into
// the target row, rows only in the target are deleted, each kind when chosen.
// The grid's row colours say which rows need which change; its typed values
// (never the display texts) go into the statements as parameters.
//
// The whole change of one table is one transaction. Every statement must
// touch exactly one row; any other count, an error or a cancel rolls all of
// it back, and a failure names the row and the reason. A key that is not
// unique in the target is refused before anything runs.
#include "datacompare/DiffGrid.h"

#include <QString>
#include <QtGlobal>

// What frmDataUpdate.ShowUp receives besides the grid, in its order.
struct DataUpdateArgs {
  QString pstrServerName1, pstrServerName2;
  QString pstrDbName1, pstrDbName2;
  QString pstrTableName1, pstrTableName2;  // as the comparison names them
  QString pstrTableFullPath1Desc, pstrTableFullPath2Desc;
  bool pblnBackupTargetData = false;
  bool pblnCopyRecords = false;
  bool pblnUpdateRecords = false;
  bool pblnDeleteRecords = false;
  qint32 plngDiffRecsCount = 0;
  qint32 penmCompMethod = 1;
  QString pstrPrimaryCompKey_Source, pstrSecondaryCompKey_Source, pstrTertiaryCompKey_Source;
  QString pstrPrimaryCompKey_Target, pstrSecondaryCompKey_Target, pstrTertiaryCompKey_Target;
  // The backup table the prompt announced; "" names it after the table and now.
  QString strBackupTableName;
  qint32 lngTableId1 = 0, lngTableId2 = 0;  // 0: found by name
};

// Rows of each kind of change the grid holds.
struct DataUpdateCounts {
  qint32 lngCopy = 0;    // only in the source
  qint32 lngUpdate = 0;  // source part of a differing pair
  qint32 lngDelete = 0;  // only in the target
};
DataUpdateCounts CountGridChanges(const DiffGridModel& grid);

// What the update sees of its window.
class DataUpdateProgress {
 public:
  virtual ~DataUpdateProgress() = default;
  // The step text; with total above 0 one more change done (done of total).
  virtual void DisplayProgress(const QString& text, qint64 done, qint64 total) = 0;
  // The elapsed time shown and pending events run; false once the user cancelled.
  virtual bool DisplayElapsedTime() = 0;
};

enum class DataUpdateOutcome { Updated, Cancelled, Failed };

struct DataUpdateResult {
  DataUpdateOutcome enmOutcome = DataUpdateOutcome::Failed;
  qint32 lngAdded = 0, lngUpdated = 0, lngRemoved = 0;  // committed
  // "[schema].[name]" of the backup table made before the changes; it stays
  // in the target whatever the outcome. "" when none was made.
  QString strBackupTable;
};

// Runs the update on connections of its own to gt_Serv 0 and 1 (the source
// one only when rows are inserted). Failures are shown as messages; a cancel
// shows none.
DataUpdateResult UpdateData(const DiffGridModel& grid, const DataUpdateArgs& args, DataUpdateProgress& progress);
