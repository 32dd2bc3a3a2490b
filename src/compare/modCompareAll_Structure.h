#pragma once
// The compare-all structure driver: compares every object of the ticked types
// of two databases, writes the plain-text report into gstrReportText and the
// results into the results model (gstrResultsJson), showing its progress on
// the calling dialog.
#include "compare/CompareAllProgress.h"

// True only when the run reached its end (then pstrEncObjTypes holds the
// ticked types). A cancelled run, a failed connection or a failed list read
// leaves gstrReportText as it was and gstrResultsJson empty. The dialog is
// unloaded on every path.
bool CompareAll_Structure(CompareAllProgress& pfrmDialog, QString& pstrEncObjTypes, const CompareAllRunArgs& args);
