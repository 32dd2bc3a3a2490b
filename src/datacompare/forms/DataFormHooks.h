#pragma once
// Seams of the data-tool windows: the ignored-columns dialog (its own
// windows install it) and the report grid's printing, so a test sees what
// would be printed without a printer or a modal preview.
#include <QString>
#include <functional>

class ReportControl;

// Edits the ignored columns of a table (mode, side, server, database, table,
// object id); true when the list changed, with its new length in count.
using IgnoreColumnsEditor = std::function<bool(qint32 mode, qint32 side, const QString& server, const QString& db,
                                               const QString& table, qint32 objId, qint32& count)>;
IgnoreColumnsEditor SetIgnoreColumnsEditor(IgnoreColumnsEditor editor);  // returns the previous one
const IgnoreColumnsEditor& CurrentIgnoreColumnsEditor();

enum class ReportPrintAction { Print, Preview, PageSetup };
// Default: the report grid's own print, preview and page set-up.
using ReportGridPrinter = std::function<void(ReportControl& report, ReportPrintAction action)>;
ReportGridPrinter SetReportGridPrinter(ReportGridPrinter printer);  // returns the previous one
void RunReportGridPrinter(ReportControl& report, ReportPrintAction action);
