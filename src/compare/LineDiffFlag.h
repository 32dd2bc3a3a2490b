#pragma once
#include <QtGlobal>

// The mark of one line of a text under comparison (CompLine::Flag).
enum LineDiffFlag : qint32 {
  ldfUnset = 0,         // no rule has marked the line
  ldfSame = 10,         // an equal partner on the other side
  ldfChanged = 20,      // paired with a differing line of the other side
  ldfOnlyInTarget = 30,
  ldfOnlyInSource = 40,
};
