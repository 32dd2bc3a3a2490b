// Weak stand-ins for the logger, so these tests link before the real log is
// in the library; the real definitions win as soon as they are linked.
#include "core/mdlLog.h"

namespace {
ErrorHandler& handler() {
  static ErrorHandler h;
  return h;
}
}  // namespace

__attribute__((weak)) void LogError(qint32 plngErrNum, const QString& pstrErrDesc, const QString& pstrModuleName,
                                    const QString& pstrProcName, const QString& pstrExtraDesc,
                                    const QString& pstrErl) {
  if (handler()) handler()({plngErrNum, pstrErrDesc, pstrModuleName, pstrProcName, pstrExtraDesc, pstrErl});
}

__attribute__((weak)) ErrorHandler SetLogErrorHandler(ErrorHandler h) {
  ErrorHandler previous = handler();
  handler() = std::move(h);
  return previous;
}

__attribute__((weak)) void WriteLog(const QString&) {}
