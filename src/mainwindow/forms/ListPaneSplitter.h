#pragma once
// The bar between a panel's object list and its definition pane: dragged up
// or down it hands the distance (pixels, from where the drag began) to its
// owner, and says when the drag ends.
#include <QWidget>

#include <functional>

class ListPaneSplitter : public QWidget {
 public:
  explicit ListPaneSplitter(QWidget* parent);

  std::function<void()> onPressed;
  std::function<void(int dy)> onDragged;
  std::function<void()> onReleased;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int m_startY = 0;
  bool m_dragging = false;
};
