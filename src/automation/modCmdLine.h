#pragma once
// The command line: decides between an interactive run and an automation run.
// Switches begin with "/" or "-"; a value follows the name after a colon.
#include <QString>
#include <QStringList>
#include <QtGlobal>

extern qint32 glngCmdRunSavedProc;  // /RunSavedComp id, 0 when none

// Parses the arguments of the process (without the program's own path), sets
// glngCmdRunSavedProc, gblnListSavedComps, gstrJsonOut and gblnQuiet, records
// BAD_ARGS errors and warnings in the result collector. False when this parse
// recorded a BAD_ARGS error. A JSON path turns message boxes off for good.
bool ParseCommandLine(const QStringList& parrArgs);
// The same for a whole command-line text, split as Windows passes it.
bool ParseCommandLine(const QString& pstrCmdLine);

bool IsCommandLineMode();
QString StripQuotes(const QString& pstrText);
bool IsIntegerText(const QString& pstrText);

// argv without the program's own path.
QStringList CommandLineArguments(int argc, char** argv);

// What the start-up code needs before any Qt application object exists: the
// mode and the JSON path the parse will arrive at. Records nothing, sets nothing.
// A run whose arguments are bad, or that is in command-line mode, never needs a
// visible window.
struct CommandLinePreview {
  bool blnArgumentsOk = true;
  bool blnCommandLineMode = false;
  QString strJsonOut;
};
CommandLinePreview PreviewCommandLine(const QStringList& parrArgs);
