#include "core/forms/WinColor.h"

#include <QApplication>
#include <QPalette>

QColor winColorToQColor(qint32 color) {
  const quint32 c = quint32(color);
  if (c & 0x80000000u) {
    const QPalette palette = QApplication::palette();
    switch (c & 0xFFu) {
      case 5: return palette.color(QPalette::Base);           // window background
      case 8: return palette.color(QPalette::Text);           // window text
      case 18: return palette.color(QPalette::ButtonText);
      default: return palette.color(QPalette::Button);        // 15: button face
    }
  }
  return QColor(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
}
