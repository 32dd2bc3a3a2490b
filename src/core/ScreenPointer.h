#pragma once
// The screen's mouse pointer. Core code only says which pointer it wants; the
// forms layer installs the handler that shows it (nothing happens headless).
#include <functional>

enum ScreenPointer : int { vbDefault = 0, vbHourglass = 11 };

void SetScreenPointer(ScreenPointer pointer);
ScreenPointer GetScreenPointer();

using ScreenPointerHandler = std::function<void(ScreenPointer)>;
ScreenPointerHandler SetScreenPointerHandler(ScreenPointerHandler handler);  // returns the previous one
