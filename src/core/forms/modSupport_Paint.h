#pragma once
// The busy indicator of the long-running dialogs.
#include <QtGlobal>

class QWidget;

// Sets fill (palette Window) and border (palette WindowText) colour of the
// dialog's shape "Shape1" and of its 15 shapes "dot" (control array: the
// elements are the children named "dot_0" .. "dot_14") to the Windows colour.
// A missing shape is skipped and reported through LogError.
void PaintProgressCircle(QWidget* frm, qint32 plngColor);
