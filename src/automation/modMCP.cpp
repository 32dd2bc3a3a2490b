#include "automation/modMCP.h"

#include "automation/modResultCollector.h"
#include "platform/msgbox/MsgBox.h"

QString gstrJsonOut;
bool gblnListSavedComps = false;
bool gblnQuiet = false;
QString gstrSavedProcName;

namespace {
AutomationHook m_unloadAllForms;
AutomationHook m_restoreMousePointer;
}  // namespace

bool IsJsonOutputMode() { return !gstrJsonOut.isEmpty(); }

AutomationHook SetUnloadAllFormsHook(AutomationHook hook) {
  std::swap(m_unloadAllForms, hook);
  return hook;
}

AutomationHook SetRestoreMousePointerHook(AutomationHook hook) {
  std::swap(m_restoreMousePointer, hook);
  return hook;
}

void UnloadAllForms() {
  // The hook ignores a window that refuses to close; nothing may stop the exit.
  try {
    if (m_unloadAllForms) m_unloadAllForms();
  } catch (...) {
  }
  // The shared file-system object has no counterpart here: nothing to release.
}

void ReportMessage(const QString& pstrMessage) {
  if (m_restoreMousePointer) m_restoreMousePointer();
  if (IsJsonOutputMode()) {
    AddError(QStringLiteral("ENGINE_ERROR"), pstrMessage, QString());
    WriteJsonFile(gstrJsonOut, QString());
    UnloadAllForms();
    ExitWithStatus();
  }
  MsgBox(pstrMessage, vbOKOnly | vbInformation, QString::fromLatin1(kProgramTitle));
}

QString CommandLineErrorMessage(const ErrorReportArgs& args) {
  QString location = args.pstrModuleName + QStringLiteral(".") + args.pstrProcName;
  if (!args.pstrErl.isEmpty()) location += QStringLiteral(" - Line: ") + args.pstrErl;
  if (!args.pstrExtraDesc.isEmpty()) location += QStringLiteral(" - ") + args.pstrExtraDesc;
  return QStringLiteral("Error %1: ").arg(args.plngErrNum) + args.pstrErrDesc + QStringLiteral(" (in ") +
         location + QStringLiteral(")");
}

void EndRunWithEngineError(const ErrorReportArgs& args) {
  AddError(QStringLiteral("ENGINE_ERROR"), CommandLineErrorMessage(args), QString());
  if (IsJsonOutputMode()) WriteJsonFile(gstrJsonOut, QString());
  UnloadAllForms();
  ExitWithStatus();
}
