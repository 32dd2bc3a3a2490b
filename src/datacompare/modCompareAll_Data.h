#pragma once
// The data comparison of all (or the selected) tables of two databases, run
// inside the compare-all dialog: each table pair of the same schema and name is
// compared with the stored per-table settings, and a text report names the
// tables whose data differ, the tables on one side only and the identical
// ones. The report goes to gstrReportText; each pair goes to the results model.
#include "compare/CompareAllProgress.h"

// True when the run reached its end; false after a cancel (gblnCancel) or a
// failed list. The dialog is unloaded either way.
bool CompareAll_Data(CompareAllProgress& pfrmDialog, const CompareAllRunArgs& args);
