#pragma once
// The server and database chosen last on each side of the main window
// (0 source, 1 target; every value other than 1 means the source), and the
// position of a server in the registered list.
#include <QString>
#include <QtGlobal>

// PreserveDbSel as last read by InitCurrentServers; the main window reads it.
extern bool gblnPreserveDbSel;

QString GetMRUKey(qint32 pesiServerIndex);  // "\MRU\Target" for 1, "\MRU\Source" otherwise
void SaveMRUServerAndDatabase(qint32 pesiServerIndex, const QString& pstrServer, const QString& pstrDatabase);
void GetMRUServerAndDatabase(qint32 pesiServerIndex, QString& pstrServer, QString& pstrDatabase);
void ClearMRU(qint32 pesiServerIndex);
// Clears every side whose last server is this one (letter case ignored).
void RemoveServerFromMRU(const QString& pstrServer);
// 1-based position in the registered list (reloaded first), letter case and
// surrounding blanks ignored; -1 when blank or not registered.
qint32 GetServerIndex(const QString& pstrServer);

// Sets both current server records from the registered list and, with
// PreserveDbSel on, the last choices of each side.
void InitCurrentServers();
