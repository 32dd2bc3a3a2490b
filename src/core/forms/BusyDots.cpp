#include "core/forms/BusyDots.h"

#include <QtMath>

QString Indexed(const char* name, int i) { return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i); }

QWidget* CreateBusyDots(QWidget* parent, QFrame*& shape, QFrame* (&dots)[kBusyDotCount]) {
  auto* indicator = new QWidget(parent);
  indicator->setFixedSize(64, 64);
  shape = new QFrame(indicator);
  shape->setObjectName(QStringLiteral("Shape1"));
  shape->setGeometry(24, 24, 16, 16);
  for (int i = 0; i < kBusyDotCount; ++i) {
    dots[i] = new QFrame(indicator);
    dots[i]->setObjectName(Indexed("dot", i));
    const double a = 2 * M_PI * i / kBusyDotCount - M_PI / 2;
    dots[i]->setGeometry(int(32 + 26 * qCos(a)) - 3, int(32 + 26 * qSin(a)) - 3, 7, 7);
  }
  return indicator;
}

QTimer* CreateNamedTimer(QObject* owner, const char* name, int intervalMs, std::function<void()> onTick) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(intervalMs);
  QObject::connect(timer, &QTimer::timeout, owner, std::move(onTick));
  return timer;
}
