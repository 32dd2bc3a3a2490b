#include "compare/modCompareGlobals.h"

#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"

#include <QCoreApplication>
#include <utility>

bool gblnCancel = false;
bool gblnShowPermissions = false;

namespace {
CompareMessageReporter& reporter() {
  static CompareMessageReporter r;
  return r;
}
}  // namespace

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

CompareMessageReporter SetCompareMessageReporter(CompareMessageReporter r) {
  return std::exchange(reporter(), std::move(r));
}

void ReportCompareMessage(const QString& message) {
  if (reporter()) {
    reporter()(message);
    return;
  }
  MsgBox(message, vbInformation | vbOKOnly);
}
