#pragma once
// Start-up of the program.
#include <QStringList>

// The whole start-up; returns the process exit code.
int Main(int argc, char** argv);

// Message boxes (unless a JSON result was asked for: they go to the log then),
// the error-report dialog and the mouse pointer.
void InstallStartupHandlers(bool jsonOutputMode);

// The fixed switches, folders, debug mode, settings, registered servers and
// registry values of a start, in their order. Needs no window.
void RunStartupSteps();

// Reading the command line, with what it decides.
struct CommandLineOutcome {
  bool proceed = true;          // false: the process ends with exitCode
  int exitCode = 0;
  bool commandLineMode = false; // load the main window hidden and replay
};
CommandLineOutcome RunCommandLineSteps(const QStringList& arguments);
