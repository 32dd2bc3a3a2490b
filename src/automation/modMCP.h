#pragma once
// Process-wide automation state and the two services every command-line exit
// goes through: unloading the windows and routing a message for the user.
#include "core/mdlLog.h"

#include <QString>
#include <functional>

extern QString gstrJsonOut;         // non-empty: JSON-output mode
extern bool gblnListSavedComps;
extern bool gblnQuiet;              // accepted on the command line; nothing reads it
extern QString gstrSavedProcName;   // saved comparison being replayed

bool IsJsonOutputMode();

// Unloads every window (the most recently loaded first, failures ignored),
// then releases the shared file-system object.
void UnloadAllForms();

// In JSON-output mode records ENGINE_ERROR, writes the document with null
// results and ends the process; otherwise shows an information box and returns.
void ReportMessage(const QString& pstrMessage);

// A statement the server did not answer in time (the text of TimeoutMessage):
// as ReportMessage, but recorded as TIMEOUT (exit status 7), in a warning box;
// held instead by a TimeoutCatch while one lives.
void ReportTimeout(const QString& pstrMessage);

// Closing the windows is the forms layer's: the start-up code installs a hook
// that closes every top-level window, the last loaded first. Returns the
// previous hook.
using AutomationHook = std::function<void()>;
AutomationHook SetUnloadAllFormsHook(AutomationHook hook);

// What the error logger does in command-line mode: records ENGINE_ERROR
// ("Error n: desc (in module.proc - Line: x - context)"), or TIMEOUT with the
// time-out's own text,
// writes the document (null results) when a JSON path is set, unloads the
// windows and ends the process.
[[noreturn]] void EndRunWithEngineError(const ErrorReportArgs& args);

// Ends a command-line run that ran out of memory: gives back the memory
// reserve, records ENGINE_ERROR "out of memory" (with the detail, when there
// is one), writes the document when a JSON path is set and ends the process
// with status 5 (6 when the document could not be written). No window is
// closed: that could need memory too. A second entry ends the process at once.
[[noreturn]] void EndRunOutOfMemory(const QString& pstrDetail = QString());

// Installs the error logger's handler: the command-line ending above while
// IsCommandLineMode(), the handler installed before it (the error-report
// dialog) otherwise.
void InstallCommandLineErrorHandler();
