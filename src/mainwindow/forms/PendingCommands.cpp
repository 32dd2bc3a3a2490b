#include "mainwindow/forms/PendingCommands.h"

#include "core/mdlLog.h"
#include "core/mdlMain.h"

#include <utility>

namespace {
PendingCommandObserver g_observer;
}

void PendingCommand(const QString& call) {
  if (gblnDebugMode) WriteDebugLog(QStringLiteral("Not available in this build: ") + call);
  if (g_observer) g_observer(call);
}

PendingCommandObserver SetPendingCommandObserver(PendingCommandObserver observer) {
  std::swap(g_observer, observer);
  return observer;
}
