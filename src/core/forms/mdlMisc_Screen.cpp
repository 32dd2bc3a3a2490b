#include "core/forms/mdlMisc_Screen.h"

#include <QGuiApplication>
#include <QScreen>

bool IsScreen640x480() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->size() == QSize(640, 480);
}
