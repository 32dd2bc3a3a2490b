#include "platform/widgets/WinUnits.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

QColor WinColorToQColor(qint32 winColor) {
  const quint32 v = static_cast<quint32>(winColor);
  if (v & 0x80000000u) {
    const QPalette pal = QApplication::palette();
    switch (v & 0xFF) {
      case 0x05: return pal.color(QPalette::Base);             // window background
      case 0x08: return pal.color(QPalette::Text);             // window text
      case 0x0D: return pal.color(QPalette::Highlight);
      case 0x0E: return pal.color(QPalette::HighlightedText);
      case 0x0F: return pal.color(QPalette::Button);           // button face
      case 0x12: return pal.color(QPalette::ButtonText);
      default: return QColor();
    }
  }
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

qint32 QColorToWinColor(const QColor& color) {
  return static_cast<qint32>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

int TwipsToPixels(qint32 twips) {
  return static_cast<int>(std::lround(twips / double(kTwipsPerPixel)));
}

qint32 PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }
