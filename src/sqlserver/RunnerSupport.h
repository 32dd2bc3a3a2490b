#pragma once
// Small pieces the runners share.
#include "core/ScreenPointer.h"

#include <QCoreApplication>
#include <QString>

inline const QString kCrLf = QStringLiteral("\r\n");

// One turn of the message loop, so a Cancel button or a closing window gets through.
inline void YieldToEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The wait pointer for the length of a call; the pointer shown before comes
// back on every way out, so nested calls restore correctly.
class WaitPointer {
 public:
  WaitPointer() : m_previous(GetScreenPointer()) { SetScreenPointer(vbHourglass); }
  ~WaitPointer() { Restore(); }
  WaitPointer(const WaitPointer&) = delete;
  WaitPointer& operator=(const WaitPointer&) = delete;
  // Earlier than the end of the call, where a turn of the message loop follows.
  void Restore() {
    if (m_active) SetScreenPointer(m_previous);
    m_active = false;
  }

 private:
  ScreenPointer m_previous;
  bool m_active = true;
};

// A text for use inside a string literal: every "'" doubled.
inline QString QuoteLiteral(const QString& text) {
  QString s = text;
  return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}
