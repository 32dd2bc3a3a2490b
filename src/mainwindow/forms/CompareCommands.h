#pragma once
// What the main window's comparison commands share with the rest of the
// program: the compare-and-print switch and a look at every report window
// they open.
#include "compare/forms/frmReport.h"

#include <functional>

// Set while the compare-and-print run compares one pair after another: the
// panes are printed instead of a report window opening.
extern bool gblnCompareAndPrint;

// Told about each report window the commands open, just before it shows
// (generic: the CREATE statement window, only args.Caption is set). The
// window still opens; tests read the values the window was given.
using ReportWindowObserver = std::function<void(const ReportShowUpArgs& args, bool deploy, bool generic)>;
ReportWindowObserver SetReportWindowObserver(ReportWindowObserver observer);  // returns the previous one
