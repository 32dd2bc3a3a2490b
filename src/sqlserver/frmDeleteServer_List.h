#pragma once
// What removing a registered server does to the list and to the two current
// server records, and what the main window's panels then show.
#include <QString>
#include <QtGlobal>

enum class ServerRemoval { Removed, NotFound, Failed };

// Removes the first entry named exactly so and closes the gap. Entries are
// copied as stored: a password is never opened and closed again, so one that
// cannot be opened here is kept as it was; a plain one is protected on the
// way (kept plain should that fail). Entries move down one key at a time,
// each key cleared before it is written, the count follows and the last key
// goes at the end: a store that refuses a write midway loses no entry (at
// worst one shows twice). NotFound leaves the list unchanged; Failed is
// logged.
ServerRemoval ServerRemoveFromList(const QString& pstrServerName);

// After the list changed (reloaded into gServers): each current record whose
// server is still registered is refreshed from its entry (its key number may
// have moved) and keeps its database. When the removed server was current on
// either side, or a side has no registered server, that takes the first
// registered server, as the panels will show; without servers both are empty.
// Pass an empty name after an addition.
void RefreshCurrentServers(const QString& pstrRemovedServer);

// What the main window selects in its two server combos after a removal
// (LoadServersToComboBox with index 0): empty names, and both panels reset,
// when the removed server was current on either side; otherwise each side's
// remembered name. Agrees with RefreshCurrentServers.
struct PanelServers {
  QString strSelect[2];
  bool blnResetPanels = false;
};
PanelServers PanelsAfterServerRemoval(const QString& pstrRemovedServer, const QString& pstrSourceServer,
                                      const QString& pstrTargetServer);
