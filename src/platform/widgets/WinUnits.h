#pragma once
// The two unit conversions every stand-in control shares: Windows colour
// values (0x00BBGGRR, or 0x800000nn for a system colour) and twips.
#include <QColor>
#include <QtGlobal>

inline constexpr qint32 kWinWhite = 0xFFFFFF;
inline constexpr qint32 kWinButtonFace = static_cast<qint32>(0x8000000F);
inline constexpr int kTwipsPerPixel = 15;

// A system colour (high bit set) maps to the matching palette role of the
// running application; an invalid QColor comes back for an unknown index.
QColor WinColorToQColor(qint32 winColor);
// Always a plain 0x00BBGGRR value; the alpha channel is dropped.
qint32 QColorToWinColor(const QColor& color);

int TwipsToPixels(qint32 twips);
qint32 PixelsToTwips(int pixels);
