#include "sqlserver/frmDeleteServer_List.h"

#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/mdlMisc_Text.h"
#include "core/modRegistry.h"
#include "sqlserver/ServerListStore.h"
#include "sqlserver/frmAddServer_List.h"
#include "sqlserver/modPasswordCrypto.h"

#include <QVector>

namespace {

const QString kModule = QStringLiteral("frmDeleteServer");

bool SameServer(const QString& a, const QString& b) { return !a.isEmpty() && a.toUpper() == b.toUpper(); }

bool WasCurrent(const QString& removed, const QString& source, const QString& target) {
  return !removed.isEmpty() && (SameServer(source, removed) || SameServer(target, removed));
}

const ServerRecord* FindEntry(const QString& name) {
  for (const ServerRecord& s : gServers) {
    if (SameServer(name, s.strName)) return &s;
  }
  return nullptr;
}

}  // namespace

ServerRemoval ServerRemoveFromList(const QString& pstrServerName) {
  const QString proc = QStringLiteral("ServerRemoveFromList");
  // Entries are copied as stored; the caller reloads the list afterwards.
  const qint32 count = StoredServerCount();
  const QString context = QStringLiteral("llngServerCount = ") + QString::number(count);

  QVector<StoredServerEntry> stored;
  qint32 pos = 0;
  for (qint32 n = 1; n <= count; ++n) {
    stored << ReadStoredServerEntry(n);
    if (pos == 0 && stored.back().Name == pstrServerName) pos = n;
  }
  if (pos == 0) return ServerRemoval::NotFound;

  QString label = QStringLiteral("40");
  auto refused = [&] {
    const QString problem = RegistryStoreProblem();
    LogError(kErrServerListWrite,
             problem.isEmpty() ? QStringLiteral("The settings store refused to save the server list.") : problem,
             kModule, proc, context, label);
    return ServerRemoval::Failed;
  };

  const qint32 kept = count - 1;
  for (qint32 j = 1; j <= kept; ++j) {
    const qint32 from = j < pos ? j : j + 1;
    StoredServerEntry e = stored.at(from - 1);
    bool pwdChanged = false;
    if (!e.Pwd.isEmpty() && !IsProtectedString(e.Pwd)) {
      QString protectedPwd;
      CryptoFailure why;
      if (ProtectString(e.Pwd, true, protectedPwd, &why)) {
        e.Pwd = protectedPwd;
        pwdChanged = true;
      } else {
        LogError(why.Number, why.Description, kModule, proc, context, QStringLiteral("45"));
      }
    }
    if (from == j) {
      // Still under its own key: only a newly protected password to write.
      if (pwdChanged && !WriteServerValue(j, QStringLiteral("Pwd"), e.Pwd)) return refused();
      continue;
    }
    // Key j's old entry is already one key down (or is the removed one).
    if (!DeleteServerKey(j) || !WriteStoredServerEntry(j, e)) return refused();
  }
  label = QStringLiteral("50");
  if (!WriteServerCount(kept)) return refused();
  // Past the count the old last key is no longer part of the list.
  if (!DeleteServerKey(count)) {
    WriteDebugLog(QStringLiteral("ServerRemoveFromList: the key past the list end could not be deleted: ") +
                  RegKeyServer(count));
  }
  return ServerRemoval::Removed;
}

void RefreshCurrentServers(const QString& pstrRemovedServer) {
  const bool resetBoth = WasCurrent(pstrRemovedServer, gt_Serv[0].strName, gt_Serv[1].strName);
  for (ServerRecord& current : gt_Serv) {
    const ServerRecord* entry = resetBoth ? nullptr : FindEntry(current.strName);
    const bool keepDb = entry != nullptr;
    if (!entry && !gServers.isEmpty()) entry = &gServers.front();
    if (!entry) {
      current = ServerRecord();
      continue;
    }
    if (!keepDb) current.MRUDb = entry->MRUDb;
    if (!keepDb || current.Version != entry->Version) current.NumVersion = GetIdFromExtendedName(entry->Version);
    current.strName = entry->strName;
    current.SQLAuth = entry->SQLAuth;
    current.LoginName = entry->LoginName;
    current.Password = entry->Password;
    current.RegIndex = entry->RegIndex;
    current.Version = entry->Version;
  }
}

PanelServers PanelsAfterServerRemoval(const QString& pstrRemovedServer, const QString& pstrSourceServer,
                                      const QString& pstrTargetServer) {
  PanelServers p;
  if (WasCurrent(pstrRemovedServer, pstrSourceServer, pstrTargetServer)) {
    p.blnResetPanels = true;
  } else {
    p.strSelect[0] = pstrSourceServer;
    p.strSelect[1] = pstrTargetServer;
  }
  return p;
}
