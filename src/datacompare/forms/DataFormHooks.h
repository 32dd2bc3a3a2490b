#pragma once
// Seam of the data-tool windows: the report grid's printing, so a test sees
// what would be printed without a printer or a modal preview.
#include <QString>
#include <functional>

class ReportControl;

enum class ReportPrintAction { Print, Preview, PageSetup };
// Default: the report grid's own print, preview and page set-up.
using ReportGridPrinter = std::function<void(ReportControl& report, ReportPrintAction action)>;
ReportGridPrinter SetReportGridPrinter(ReportGridPrinter printer);  // returns the previous one
void RunReportGridPrinter(ReportControl& report, ReportPrintAction action);
