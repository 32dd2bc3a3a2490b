#include "compare/modCompareGlobals.h"

#include "core/mdlMain.h"

#include <QCoreApplication>

CompareOptions CompareOptionsFromSettings() {
  CompareOptions o;
  o.caseSensitive = gblnCaseSensitive;
  o.ignoreWhitespace = gblnIgnoreWhitespace;
  o.ignoreComments = gblnIgnoreComments;
  o.ignoreIndexes = gblnIgnoreIndexes;
  o.ignoreColSeq = gblnIgnoreColSeq;
  return o;
}

bool PollCancel() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  return gblnCancel;
}
