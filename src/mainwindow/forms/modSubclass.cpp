#include "mainwindow/forms/modSubclass.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QObject>
#include <QWidget>

qint16 gintActiveScrollTextBox = 0;

namespace {

class MouseWheelHook : public QObject {
 public:
  MouseWheelHook(QObject* parent, qint16 index, std::function<void()> onWheel)
      : QObject(parent), m_index(index), m_onWheel(std::move(onWheel)) {
    setObjectName(index == 0 ? QStringLiteral("MouseWheelProc0") : QStringLiteral("MouseWheelProc1"));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Wheel) {
      gintActiveScrollTextBox = m_index;
      if (m_onWheel) m_onWheel();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  qint16 m_index;
  std::function<void()> m_onWheel;
};

// Wheel events of a scroll area arrive on its viewport.
QWidget* WheelTarget(QWidget& pane) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(&pane)) return area->viewport();
  return &pane;
}

MouseWheelHook* FindHook(const QWidget& pane) {
  for (QObject* child : pane.children())
    if (auto* hook = dynamic_cast<MouseWheelHook*>(child)) return hook;
  return nullptr;
}

}  // namespace

void HookMouseWheel(QWidget& pane, qint16 index, std::function<void()> onWheel) {
  UnhookMouseWheel(pane, index);
  auto* hook = new MouseWheelHook(&pane, index == 0 ? 0 : 1, std::move(onWheel));
  WheelTarget(pane)->installEventFilter(hook);
}

void UnhookMouseWheel(QWidget& pane, qint16 /*index*/) {
  MouseWheelHook* hook = FindHook(pane);
  if (!hook) return;
  WheelTarget(pane)->removeEventFilter(hook);
  delete hook;
}

bool IsMouseWheelHooked(const QWidget& pane) { return FindHook(pane) != nullptr; }
