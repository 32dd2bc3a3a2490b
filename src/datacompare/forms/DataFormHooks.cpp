#include "datacompare/forms/DataFormHooks.h"

#include "platform/widgets/ReportControl.h"

#include <utility>

namespace {
IgnoreColumnsEditor g_ignoreEditor;
ReportGridPrinter g_reportPrinter;
}  // namespace

IgnoreColumnsEditor SetIgnoreColumnsEditor(IgnoreColumnsEditor editor) {
  std::swap(g_ignoreEditor, editor);
  return editor;
}

const IgnoreColumnsEditor& CurrentIgnoreColumnsEditor() { return g_ignoreEditor; }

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
