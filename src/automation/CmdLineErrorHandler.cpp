// Kept apart from modMCP.cpp: it is the one piece that needs the core's error
// logger at link time.
#include "automation/modCmdLine.h"
#include "automation/modMCP.h"

#include <memory>

void InstallCommandLineErrorHandler() {
  auto previous = std::make_shared<ErrorHandler>();
  *previous = SetLogErrorHandler([previous](const ErrorReportArgs& args) {
    if (IsCommandLineMode()) EndRunWithEngineError(args);
    if (*previous) (*previous)(args);
    else ShowErrorReport(args);
  });
}
