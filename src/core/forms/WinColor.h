#pragma once
#include <QColor>
#include <QtGlobal>

// A Windows colour value (0x00BBGGRR) as a QColor; a system colour
// (0x800000nn) is taken from the application palette (button face for 15 and
// anything unknown).
QColor winColorToQColor(qint32 color);
