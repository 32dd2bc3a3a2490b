#pragma once
// Commands of the main window whose windows or engines are not in this build
// yet. The window calls PendingCommand with the procedure it would run and
// its arguments ("RunSavedProcess(0)"); nothing else happens. Tests watch the
// calls to check that every command reaches the right procedure.
#include <QString>
#include <functional>

void PendingCommand(const QString& call);

using PendingCommandObserver = std::function<void(const QString& call)>;
PendingCommandObserver SetPendingCommandObserver(PendingCommandObserver observer);  // returns the previous one
