#pragma once
// The busy indicator of the progress dialogs: fifteen dots round a centre
// shape, named "Shape1" and "dot_0" ... "dot_14" as the dialogs' code knows
// them; the dialogs blink one dot per timer tick.
#include <QFrame>
#include <QTimer>
#include <QString>
#include <QWidget>

#include <functional>

constexpr int kBusyDotCount = 15;

// "name_i", the name of the i-th control of an indexed group.
QString Indexed(const char* name, int i);

// A 64 x 64 widget holding the shape and the dots.
QWidget* CreateBusyDots(QWidget* parent, QFrame*& shape, QFrame* (&dots)[kBusyDotCount]);

// A timer of a progress dialog under the name its code knows, ticking onTick.
QTimer* CreateNamedTimer(QObject* owner, const char* name, int intervalMs, std::function<void()> onTick);
