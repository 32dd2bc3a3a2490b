#pragma once
// Start-up of the program.
#include <QStringList>

// The whole start-up; returns the process exit code.
int Main(int argc, char** argv);

// Message boxes (unless a JSON result was asked for or no display is there to
// show them: they go to the log then), the error-report dialog, the mouse
// pointer, and the command-line ends of the error logger and of the windows.
void InstallStartupHandlers(bool jsonOutputMode);

// The fixed switches, folders, debug mode, settings, registered servers and
// registry values of a start, in their order. Needs no window.
void RunStartupSteps();

// Reading the command line, with what it decides. Bad arguments and the
// saved-comparisons list end the process inside (ExitWithStatus).
struct CommandLineOutcome {
  bool proceed = true;          // false: the process ends with exitCode
  int exitCode = 0;
  bool commandLineMode = false; // load the main window hidden and replay
};
CommandLineOutcome RunCommandLineSteps(const QStringList& arguments);
