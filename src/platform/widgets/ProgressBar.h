#pragma once
// The progress bar standing in for the Codejock progress bar (ProgressBar,
// prbProgressBar...): Qt's minimum/maximum/value plus Windows back and bar
// colours and the scrolling style (0 blocks, 1 smooth).
#include <QProgressBar>

class ProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr);
  qint32 backColor() const { return m_back; }
  void setBackColor(qint32 winColor);
  qint32 barColor() const { return m_bar; }
  void setBarColor(qint32 winColor);
  int scrolling() const { return m_scrolling; }
  void setScrolling(int style) { m_scrolling = style; }

 private:
  qint32 m_back;
  qint32 m_bar;
  int m_scrolling = 0;
};
