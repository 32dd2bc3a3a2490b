#include <gtest/gtest.h>

#include "platform/widgets/WinUnits.h"

#include <QApplication>
#include <QPalette>

TEST(WinUnits, WindowsColoursAreBlueGreenRed) {
  struct Case { qint32 win; QColor qt; };
  const Case cases[] = {{0xFFFFFF, QColor(255, 255, 255)}, {0xFDE8C4, QColor(0xC4, 0xE8, 0xFD)},
                        {0xC0C0FF, QColor(0xFF, 0xC0, 0xC0)}, {255, QColor(255, 0, 0)},
                        {0, QColor(0, 0, 0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(WinColorToQColor(c.win), c.qt) << std::hex << c.win;
    EXPECT_EQ(QColorToWinColor(c.qt), c.win) << std::hex << c.win;
  }
  EXPECT_EQ(WinColorToQColor(kWinButtonFace), QApplication::palette().color(QPalette::Button));
  EXPECT_FALSE(WinColorToQColor(static_cast<qint32>(0x800000FE)).isValid());
}

TEST(WinUnits, TwipsAreFifteenToThePixel) {
  EXPECT_EQ(TwipsToPixels(1440), 96);
  EXPECT_EQ(TwipsToPixels(540), 36);
  EXPECT_EQ(TwipsToPixels(7), 0);
  EXPECT_EQ(TwipsToPixels(8), 1);
  EXPECT_EQ(PixelsToTwips(96), 1440);
}
