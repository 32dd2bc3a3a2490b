#include "datacompare/forms/DataFormHooks.h"

#include "platform/widgets/ReportControl.h"

#include <utility>

namespace {
ReportGridPrinter g_reportPrinter;
}  // namespace

ReportGridPrinter SetReportGridPrinter(ReportGridPrinter printer) {
  std::swap(g_reportPrinter, printer);
  return printer;
}

void RunReportGridPrinter(ReportControl& report, ReportPrintAction action) {
  if (g_reportPrinter) {
    g_reportPrinter(report, action);
    return;
  }
  switch (action) {
    case ReportPrintAction::Print: report.printDocument(); break;
    case ReportPrintAction::Preview: report.printPreview(); break;
    case ReportPrintAction::PageSetup: report.pageSetup(); break;
  }
}
