#include "compare/forms/FormHooks.h"

#include "core/forms/CFileDialog.h"

namespace {
SaveFileDialogHook g_saveDialog;
}

SaveFileDialogHook SetSaveFileDialogHook(SaveFileDialogHook hook) {
  std::swap(g_saveDialog, hook);
  return hook;
}

bool ShowSaveFileDialog(CFileDialog& dialog) { return g_saveDialog ? g_saveDialog(dialog) : dialog.Show(false); }
