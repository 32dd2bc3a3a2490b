#include "core/forms/modSupport_Paint.h"

#include "platform/widgets/WinUnits.h"
#include "core/mdlLog.h"

#include <QPalette>
#include <QWidget>

void PaintProgressCircle(QWidget* frm, qint32 plngColor) {
  const QColor color = WinColorToQColor(plngColor);
  QStringList names{QStringLiteral("Shape1")};
  for (int i = 0; i <= 14; ++i) names << QStringLiteral("dot_%1").arg(i);
  for (const QString& name : names) {
    QWidget* shape = frm ? frm->findChild<QWidget*>(name) : nullptr;
    if (!shape) {
      LogError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(name), QStringLiteral("modSupport"),
               QStringLiteral("PaintProgressCircle"));
      continue;
    }
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::WindowText, color);
    shape->setPalette(p);
    shape->setAutoFillBackground(true);
  }
}
