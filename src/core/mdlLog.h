#pragma once
// The log and the one central error logger.
#include <QString>
#include <QtGlobal>
#include <functional>

extern QString gstrLogDate;

void WriteDebugLog(const QString& text, const QString& prefix = QString());
void WriteLog(const QString& text);
void DeleteErrorLog();

struct ErrorReportArgs {
  qint32 plngErrNum = 0;
  QString pstrErrDesc;
  QString pstrModuleName;
  QString pstrProcName;
  QString pstrExtraDesc;
  QString pstrErl;
};

// Logs the failure, then hands it to the installed error handler: the
// error-report dialog in an interactive run (default: ShowErrorReport), the
// command-line handler (ENGINE_ERROR, JSON document, process end) otherwise.
// A statement time-out goes on with TimeoutMessage() as its description:
// ShowErrorReport shows it in a message box, the command-line handler records
// TIMEOUT.
void LogError(qint32 plngErrNum, const QString& pstrErrDesc, const QString& pstrModuleName,
              const QString& pstrProcName, const QString& pstrExtraDesc = QString(),
              const QString& pstrErl = QString());
void ShowErrorReport(const ErrorReportArgs& args);

using ErrorHandler = std::function<void(const ErrorReportArgs&)>;
ErrorHandler SetLogErrorHandler(ErrorHandler handler);       // returns the previous one
// Called first when the failure being logged is std::bad_alloc (or logging
// it runs out of memory), with an empty text, or when it happens at the
// address-space limit (a thread or a buffer that could not be had), with its
// description; returns the previous one.
using OutOfMemoryHandler = std::function<void(const QString& detail)>;
OutOfMemoryHandler SetOutOfMemoryHandler(OutOfMemoryHandler handler);
ErrorHandler SetErrorReportPresenter(ErrorHandler presenter);  // the dialog behind ShowErrorReport

// The result message of a command-line run's error: "Error n: desc (in
// module.proc - Line: x - ctx)", the label and context parts only when given.
QString BuildCommandLineErrorMessage(const ErrorReportArgs& args);

// The file the next log line goes to (prefix empty: "qvx_").
QString LogFilePath(const QString& prefix = QString());

// Message boxes refused in a run without windows (or in JSON-output mode) are
// written to the log instead.
void InstallSuppressedMsgBoxLogSink();
