#pragma once
#include "compare/DiffPane.h"

// True when the two panes hold the same lines, whatever their order: both
// line lists are sorted and compared by the same exact rule (letter case,
// blanks and empty lines count). An empty pane gives false; a pane that
// cannot be read shows a warning and gives false.
bool CompareProcs_IgnoreColumnsOrder(const DiffPane& sedSource, const DiffPane& sedTarget);
