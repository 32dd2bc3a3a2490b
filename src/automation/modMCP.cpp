#include "automation/modMCP.h"

#include "automation/modCmdLine.h"
#include "automation/modResultCollector.h"
#include "core/MemoryReserve.h"
#include "core/ScreenPointer.h"
#include "core/StatementTimeout.h"
#include "core/mdlMain.h"
#include "platform/fso/FileSystemObject.h"
#include "platform/msgbox/MsgBox.h"

#include <atomic>
#include <cstdlib>

QString gstrJsonOut;
bool gblnListSavedComps = false;
bool gblnQuiet = false;
QString gstrSavedProcName;

namespace {
AutomationHook m_unloadAllForms;
}  // namespace

bool IsJsonOutputMode() { return !gstrJsonOut.isEmpty(); }

AutomationHook SetUnloadAllFormsHook(AutomationHook hook) {
  std::swap(m_unloadAllForms, hook);
  return hook;
}

void UnloadAllForms() {
  // The hook ignores a window that refuses to close; nothing may stop the exit.
  try {
    if (m_unloadAllForms) m_unloadAllForms();
  } catch (...) {
  }
  gobjFSO.reset();
}

void ReportMessage(const QString& pstrMessage) {
  SetScreenPointer(vbDefault);
  if (IsJsonOutputMode()) {
    AddError(QStringLiteral("ENGINE_ERROR"), pstrMessage, QString());
    WriteJsonFile(gstrJsonOut, QString());
    UnloadAllForms();
    ExitWithStatus();
  }
  // Without a JSON path the run still ends with a status: the failure must count in it.
  if (IsCommandLineMode()) AddError(QStringLiteral("ENGINE_ERROR"), pstrMessage, QString());
  MsgBox(pstrMessage, vbOKOnly | vbInformation, QString::fromLatin1(kProgramTitle));
}

void ReportTimeout(const QString& pstrMessage) {
  SetScreenPointer(vbDefault);
  if (TimeoutCatch::Take(pstrMessage)) return;
  if (IsJsonOutputMode()) {
    AddError(QStringLiteral("TIMEOUT"), pstrMessage, QString());
    WriteJsonFile(gstrJsonOut, QString());
    UnloadAllForms();
    ExitWithStatus();
  }
  if (IsCommandLineMode()) AddError(QStringLiteral("TIMEOUT"), pstrMessage, QString());
  MsgBox(pstrMessage, vbOKOnly | vbExclamation, QString::fromLatin1(kProgramTitle));
}

void EndRunWithEngineError(const ErrorReportArgs& args) {
  if (IsTimeoutError(args.plngErrNum))
    AddError(QStringLiteral("TIMEOUT"), args.pstrErrDesc, QString());
  else
    AddError(QStringLiteral("ENGINE_ERROR"), BuildCommandLineErrorMessage(args), QString());
  if (IsJsonOutputMode()) WriteJsonFile(gstrJsonOut, QString());
  UnloadAllForms();
  ExitWithStatus();
}

void EndRunOutOfMemory(const QString& pstrDetail) {
  static std::atomic<bool> ending{false};
  ReleaseMemoryReserve();
  if (!ending.exchange(true)) {
    try {
      QString message = QStringLiteral("The program ran out of memory; the run was stopped.");
      if (!pstrDetail.isEmpty()) message += QStringLiteral(" (") + pstrDetail + u')';
      AddError(QStringLiteral("ENGINE_ERROR"), message, QString());
      if (IsJsonOutputMode()) WriteJsonFile(gstrJsonOut, QString());
    } catch (...) {
      // Even the reserve did not suffice: the status still says it.
      if (glngExitStatus == ExitSuccess || glngExitStatus == ExitWarnings) glngExitStatus = ExitEngineError;
    }
  }
  ExitWithStatus();
  std::_Exit(glngExitStatus);
}
