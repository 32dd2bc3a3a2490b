#pragma once
// The compare-all entry of the main window's menus and of replayed structure
// comparisons (bulk or selective) of one object type, the driver's
// installation, and the unticking of stored ignored columns in a column list.
#include "compare/forms/frmCompareAllTables.h"
#include "compare/forms/frmListObjects.h"
#include "compare/forms/frmReport.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class PVListBox;

// Installs the structure driver into the compare-all dialogs (start-up).
void InstallCompareAllStructureDriver();

// The windows the entry opens; the defaults open frmListObjects,
// frmCompareAllTables and frmReport modally. Tests replace them.
struct CompareAllEntryWindows {
  std::function<void(ListObjectsShowUpArgs& args)> pickObjects;
  // handOver: a selection to hand to the dialog before it runs (selective and
  // not every object picked); result: the comparison ran to its end.
  std::function<bool(const CompareAllTablesShowUpArgs& args, bool handOver, qint32 selCountSource,
                     qint32 selCountTarget, const QStringList& selSource, const QStringList& selTarget)>
      runComparison;
  std::function<void(const ReportShowUpArgs& args)> showReport;
};
CompareAllEntryWindows SetCompareAllEntryWindows(CompareAllEntryWindows windows);  // returns the previous ones
// The windows in use (the data comparison of picked tables opens the same ones).
const CompareAllEntryWindows& CompareAllEntry();

// The objects a compare-all of one type runs on: in a selective run the
// replayed picks, or those of the object list (false when it was cancelled);
// handOver when the picks are to be handed to the dialog (not every object).
struct CompareAllSelection {
  qint32 countSource = 0;
  qint32 countTarget = 0;
  QStringList source;
  QStringList target;
  bool handOver = false;
};
bool GatherCompareAllSelection(qint32 penmObjectType, const QString& pstrDbName1, const QString& pstrDbName2,
                               bool pblnSelective, bool pblnPlayingSavedProc, qint32 plngSelCountSource,
                               qint32 plngSelCountTarget, const QStringList& parrSource,
                               const QStringList& parrTarget, CompareAllSelection& out);

// Gathers the selection (as above) and runs the compare-all dialog of the
// run's type on it; false when the pick was cancelled or the run did not end.
bool RunCompareAllSelection(const CompareAllTablesShowUpArgs& run, bool pblnSelective, bool pblnPlayingSavedProc,
                            qint32 plngSelCountSource, qint32 plngSelCountTarget, const QStringList& parrSource,
                            const QStringList& parrTarget, CompareAllSelection& picked);
// The selection's counts and names in the report.
void SetReportSelection(ReportShowUpArgs& report, const CompareAllSelection& picked);

// Compares all (or, selective, the picked) objects of the menu row's type
// (0-7: tables, procedures, functions, views, triggers, relationships,
// constraints, permissions) and shows the report, unless in JSON-output mode.
void MenuCompareAll_Click(qint32 plngIndex, const QString& pstrDbName1, const QString& pstrDbName2,
                          bool pblnSelective, bool pblnDetails, bool pblnPlayingSavedProc,
                          const QString& pstrExportFilePath, qint32 plngSelCountSource, qint32 plngSelCountTarget,
                          const QStringList& parrSource, const QStringList& parrTarget, bool pblnPrint);

// Unticks, in the column list, the first row named by each column stored as
// ignored for the table in the mode's ignored-columns file (1 data
// comparison, 2 structure comparison, 3 data analysis). pstrTableKey is the
// table part of the key (TableKeyName: schema and name).
void CheckIgnoredColumnsInList(qint32& penmMode, PVListBox& ppvlList, const QString& pstrServerName,
                               const QString& pstrDbName, const QString& pstrTableKey);
