#include "platform/widgets/ProgressBar.h"

#include "platform/widgets/WinUnits.h"

ProgressBar::ProgressBar(QWidget* parent)
    : QProgressBar(parent), m_back(kWinButtonFace), m_bar(QColorToWinColor(palette().color(QPalette::Highlight))) {
  setTextVisible(false);
}

void ProgressBar::setBackColor(qint32 winColor) {
  m_back = winColor;
  QPalette p = palette();
  p.setColor(QPalette::Base, WinColorToQColor(winColor));
  p.setColor(QPalette::Window, WinColorToQColor(winColor));
  setPalette(p);
}

void ProgressBar::setBarColor(qint32 winColor) {
  m_bar = winColor;
  QPalette p = palette();
  p.setColor(QPalette::Highlight, WinColorToQColor(winColor));
  setPalette(p);
}
