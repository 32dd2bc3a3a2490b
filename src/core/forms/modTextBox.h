#pragma once
// Text box keys and selection.
#include <QtGlobal>

class QLineEdit;

void SelectText(QLineEdit& pTextBox);
// For the key-press handlers of numeric boxes: the key to keep, 0 to swallow
// it. Backspace always passes; digits pass; "." and "-" only when fractions
// and signs are allowed (pblnIntegerOnly false).
qint16 FilterKeyPressNumeric(qint16 pintKeyAscii, bool pblnIntegerOnly);

// The box drops every typed key FilterKeyPressNumeric would swallow (integer
// only: digits and backspace); pasted text is not filtered.
void InstallNumericKeyFilter(QLineEdit& pTextBox);
// The box selects its whole text whenever it receives the focus.
void SelectTextOnFocus(QLineEdit& pTextBox);
