#include "mainwindow/forms/ListPaneSplitter.h"

#include <QMouseEvent>
#include <QPainter>

ListPaneSplitter::ListPaneSplitter(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SizeVerCursor);
  setToolTip(QStringLiteral("Drag to share the height between the object list and the definition pane"));
}

void ListPaneSplitter::paintEvent(QPaintEvent*) {
  // A short grip in the middle; the rest stays see-through.
  QPainter p(this);
  p.setPen(QColor(0x90, 0x90, 0x90));
  const int y = height() / 2;
  const int x = width() / 2;
  p.drawLine(x - 12, y, x + 12, y);
}

void ListPaneSplitter::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  m_dragging = true;
  m_startY = qRound(e->globalPosition().y());
  if (onPressed) onPressed();
}

void ListPaneSplitter::mouseMoveEvent(QMouseEvent* e) {
  if (!m_dragging) return QWidget::mouseMoveEvent(e);
  if (onDragged) onDragged(qRound(e->globalPosition().y()) - m_startY);
}

void ListPaneSplitter::mouseReleaseEvent(QMouseEvent* e) {
  if (!m_dragging || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  m_dragging = false;
  if (onReleased) onReleased();
}
