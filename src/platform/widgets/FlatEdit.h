#pragma once
// The one-line edit standing in for the Codejock flat edit (txtScriptName,
// fedRecsToAnalyze...): Qt's text(), setSelection(), setFocus() plus the
// selection start and length the helpers read back.
#include <QLineEdit>

class FlatEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;
  // Start of the selection, or the cursor position when nothing is selected.
  int selStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
  int selLength() const { return selectionLength(); }
};
