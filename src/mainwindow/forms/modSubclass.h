#pragma once
// Mouse-wheel hooks of the two definition panes: a wheel turn over a pane makes
// it the leading pane and starts the synchronised scrolling. The pane still
// scrolls by its own wheel handling.
#include <QtGlobal>
#include <functional>

class QWidget;

// Index of the leading pane: 0 source, 1 target.
extern qint16 gintActiveScrollTextBox;

// Hooks the pane (index 0, any other index means 1); onWheel runs at each
// wheel turn over it, before the pane scrolls (the main window switches its
// scroll following on there). A pane already hooked gets the new hook instead.
void HookMouseWheel(QWidget& pane, qint16 index, std::function<void()> onWheel);
// Removes the hook; a pane never hooked is left alone.
void UnhookMouseWheel(QWidget& pane, qint16 index);
bool IsMouseWheelHooked(const QWidget& pane);
