#include "core/forms/modTextBox.h"

#include <QLineEdit>

void SelectText(QLineEdit& pTextBox) { pTextBox.setSelection(0, pTextBox.text().length()); }

qint16 FilterKeyPressNumeric(qint16 pintKeyAscii, bool pblnIntegerOnly) {
  if (pintKeyAscii == 8) return pintKeyAscii;
  if (pintKeyAscii >= 48 && pintKeyAscii <= 57) return pintKeyAscii;
  if (!pblnIntegerOnly && (pintKeyAscii == 46 || pintKeyAscii == 45)) return pintKeyAscii;
  return 0;
}
