#include "platform/msgbox/MsgBox.h"

namespace {
MsgBoxHandler g_handler;
SuppressedMsgBoxSink g_sink;
bool g_suppressed = false;
}

MsgBoxResult MsgBoxRequest::defaultAnswer() const {
  static const MsgBoxResult answers[6][3] = {
      {vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel},
      {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel},
      {vbYes, vbNo, vbNo},          {vbRetry, vbCancel, vbCancel}};
  const int set = buttons() <= 5 ? buttons() : 0;
  const int which = (style >> 8) & 3;
  return answers[set][which > 2 ? 0 : which];
}

MsgBoxResult MsgBox(const QString& prompt, int style, const QString& title) {
  MsgBoxRequest req{prompt, style, title.isEmpty() ? QString::fromLatin1(kProgramTitle) : title};
  if (g_suppressed || !g_handler) {
    if (g_sink) g_sink(req);
    return req.defaultAnswer();
  }
  return g_handler(req);
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
  std::swap(g_handler, handler);
  return handler;
}

void SetMsgBoxSuppressed(bool suppressed) { g_suppressed = suppressed; }
bool IsMsgBoxSuppressed() { return g_suppressed; }
void SetSuppressedMsgBoxSink(SuppressedMsgBoxSink sink) { g_sink = std::move(sink); }
