#pragma once
// Seams of the comparison windows: modal file dialogs and the services of
// other subsystems are reached through replaceable functions, so a test (or a
// run without a screen) never waits on a dialog nobody answers.
#include <functional>

class CFileDialog;

// Shows a save dialog; true when the user chose a file (FileName is then set).
// The default opens the dialog (CFileDialog::Show(false)).
using SaveFileDialogHook = std::function<bool(CFileDialog& dialog)>;
SaveFileDialogHook SetSaveFileDialogHook(SaveFileDialogHook hook);  // returns the previous one
bool ShowSaveFileDialog(CFileDialog& dialog);
