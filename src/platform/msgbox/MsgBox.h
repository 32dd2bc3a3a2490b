#pragma once
// Every message box of the program goes through MsgBox, so tests can see and
// answer them and JSON-output runs can refuse to show any.
#include <QString>
#include <functional>

// Button and icon flags, combined with |, and the answers; same values as the
// classic message-box API so call sites read like the texts they come from.
enum MsgBoxStyle : int {
  vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3,
  vbYesNo = 4, vbRetryCancel = 5,
  vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
  vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4,
  vbIgnore = 5, vbYes = 6, vbNo = 7 };

inline constexpr const char* kProgramTitle = "Quorvex";

struct MsgBoxRequest {
  QString prompt;
  int style = vbOKOnly;
  QString title;  // never empty: the program title when the caller gives none
  int buttons() const { return style & 7; }
  int icon() const { return style & 0x70; }
  // The answer of the default button (what Enter would choose).
  MsgBoxResult defaultAnswer() const;
};

using MsgBoxHandler = std::function<MsgBoxResult(const MsgBoxRequest&)>;

// Shows the box through the installed handler. With no handler installed (a
// run without windows) or while boxes are suppressed, the box is not shown:
// the text goes to the suppressed-box sink and the default answer comes back.
MsgBoxResult MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// Installs the handler; returns the previous one (tests restore it).
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);

// JSON-output runs: no box is ever shown; each refused box is handed to the sink
// (the log) instead.
void SetMsgBoxSuppressed(bool suppressed);
bool IsMsgBoxSuppressed();
using SuppressedMsgBoxSink = std::function<void(const MsgBoxRequest&)>;
void SetSuppressedMsgBoxSink(SuppressedMsgBoxSink sink);
