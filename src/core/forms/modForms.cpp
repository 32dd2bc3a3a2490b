#include "core/forms/modForms.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

QWidget* GetFormNamed(const QString& pstrFormName) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isWindow() && w->objectName().compare(pstrFormName, Qt::CaseInsensitive) == 0) return w;
  return nullptr;
}

void CenterForm(QWidget& pForm) {
  const QScreen* screen = pForm.screen() ? pForm.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  const QSize f = pForm.frameGeometry().size();
  pForm.move(s.left() + (s.width() - f.width()) / 2, s.top() + (s.height() - f.height()) / 2);
}
