#include "core/ScreenPointer.h"

namespace {
ScreenPointer g_pointer = vbDefault;
ScreenPointerHandler g_handler;
}

void SetScreenPointer(ScreenPointer pointer) {
  g_pointer = pointer;
  if (g_handler) g_handler(pointer);
}

ScreenPointer GetScreenPointer() { return g_pointer; }

ScreenPointerHandler SetScreenPointerHandler(ScreenPointerHandler handler) {
  std::swap(g_handler, handler);
  return handler;
}
