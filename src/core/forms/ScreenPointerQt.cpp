#include "core/forms/ScreenPointerQt.h"

#include "core/ScreenPointer.h"

#include <QApplication>
#include <QCursor>

void InstallScreenPointerHandler() {
  SetScreenPointerHandler([](ScreenPointer p) {
    if (!qApp) return;
    if (p == vbHourglass) {
      if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
      while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
  });
}
