#include "core/forms/modForms.h"

#include "core/cInifile.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "platform/widgets/WinUnits.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QWidget* GetFormNamed(const QString& pstrFormName) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isWindow() && w->objectName().compare(pstrFormName, Qt::CaseInsensitive) == 0) return w;
  return nullptr;
}

bool IsFormLoaded(const QString& pstrFormName) { return GetFormNamed(pstrFormName) != nullptr; }

void CenterForm(QWidget& pForm) {
  const QScreen* screen = pForm.screen() ? pForm.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  const QSize f = pForm.frameGeometry().size();
  pForm.move(s.left() + (s.width() - f.width()) / 2, s.top() + (s.height() - f.height()) / 2);
}

void SaveFormPosition(cInifile& pIni, QWidget& pForm) {
  const QString key = pIni.Key();
  if (!pForm.isMinimized()) {
    const bool maximised = pForm.isMaximized();
    pIni.setKey(QStringLiteral("Maximised"));
    pIni.setValue(maximised ? QStringLiteral("1") : QStringLiteral("0"));
    if (!maximised) {
      const QRect g = pForm.geometry();
      const struct {
        const char* name;
        int pixels;
      } place[] = {{"Left", g.x()}, {"Top", g.y()}, {"Width", g.width()}, {"Height", g.height()}};
      for (const auto& p : place) {
        pIni.setKey(QString::fromLatin1(p.name));
        pIni.setValue(QString::number(PixelsToTwips(p.pixels)));
      }
    }
  }
  pIni.setKey(key);
}

void LoadFormPosition(cInifile& pIni, QWidget& pForm, qint32 plngMinWidth, qint32 plngMinHeight) {
  const QString key = pIni.Key();
  const QString def = pIni.Default();
  pIni.setDefault(QStringLiteral("FAIL"));
  const QRect g = pForm.geometry();
  auto read = [&](const char* name, int pixels) {
    pIni.setKey(QString::fromLatin1(name));
    return pIni.CLngDefault(pIni.Value(), PixelsToTwips(pixels));
  };
  qint32 left = read("Left", g.x()), top = read("Top", g.y());
  qint32 width = qMax(read("Width", g.width()), plngMinWidth);
  qint32 height = qMax(read("Height", g.height()), plngMinHeight);
  const QScreen* screen = pForm.screen() ? pForm.screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect s = screen->geometry();
    const qint32 sw = PixelsToTwips(s.width()), sh = PixelsToTwips(s.height());
    const qint32 mx = 4 * kTwipsPerPixel, my = 4 * kTwipsPerPixel;
    left = qMax(left, mx);
    top = qMax(top, my);
    if (left + width > sw - mx) {
      left = qMax(sw - mx - width, mx);
      if (left + width > sw - mx) width = sw - left - mx;
    }
    if (top + height > sh - my) {
      top = qMax(sh - my - height, my);
      if (top + height > sh - my) height = sh - top - my;
    }
  }
  if (width >= plngMinWidth && height >= plngMinHeight)
    pForm.setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
  pIni.setKey(QStringLiteral("Maximised"));
  pIni.setDefault(QStringLiteral("0"));
  if (pIni.CLngDefault(pIni.Value(), 0) != 0) pForm.setWindowState(pForm.windowState() | Qt::WindowMaximized);
  pIni.setKey(key);
  pIni.setDefault(def);
}

void SaveWindowPlacement(const QWidget& pForm, const QString& pstrValueName) {
  // move() places the frame, so the place saved is the frame's.
  const bool maximised = pForm.isMaximized();
  const QRect r = maximised || pForm.isMinimized() ? pForm.normalGeometry() : QRect(pForm.pos(), pForm.size());
  if (!r.isValid()) return;
  SetRegString(HKEY_CURRENT_USER, RegKeyRoot(), pstrValueName,
               QStringLiteral("%1,%2,%3,%4,%5").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(maximised));
}

bool RestoreWindowPlacement(QWidget& pForm, const QString& pstrValueName) {
  const QStringList parts =
      GetRegString(HKEY_CURRENT_USER, RegKeyRoot(), pstrValueName, QString()).split(QLatin1Char(','));
  if (parts.size() != 5) return false;
  QList<int> v;
  for (const QString& p : parts) {
    bool ok = false;
    v << p.trimmed().toInt(&ok);
    if (!ok) return false;
  }
  QRect r(v[0], v[1], v[2], v[3]);
  const QScreen* screen = QGuiApplication::screenAt(r.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect();
  r.setWidth(qMax(r.width(), pForm.width()));
  r.setHeight(qMax(r.height(), pForm.height()));
  if (avail.isValid()) {
    r.setWidth(qMin(r.width(), avail.width()));
    r.setHeight(qMin(r.height(), avail.height()));
    if (!avail.intersects(r)) r.moveTopLeft(avail.topLeft());
  }
  pForm.resize(r.size());
  pForm.move(r.topLeft());
  if (v[4] == 1) pForm.setWindowState(pForm.windowState() | Qt::WindowMaximized);
  return true;
}
