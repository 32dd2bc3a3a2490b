#pragma once
// Process-wide state owned by the structure comparison, and the options the
// comparison routines take as parameters.
#include <QString>
#include <functional>

// Set by the Cancel buttons of the compare-all dialogs (and by closing the
// main window); cleared by each compare-all run when it starts.
extern bool gblnCancel;

struct CompareOptions {
  bool caseSensitive = false;
  bool ignoreWhitespace = false;
  bool ignoreComments = false;
  bool ignoreIndexes = false;
  bool ignoreColSeq = false;
};

// The options as the settings stand now (gblnCaseSensitive, ...). Drivers and
// windows call this at the moment they compare; the routines never read the
// settings themselves.
CompareOptions CompareOptionsFromSettings();

// Asked between steps of a long comparison; true stops it.
using CancelPoll = std::function<bool()>;
// What the drivers pass: lets pending events run once (so a Cancel button
// gets through), then reports gblnCancel.
bool PollCancel();
