#include "sqlserver/frmAddServer_List.h"

#include "core/ScreenPointer.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "platform/ado/AdoError.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/ServerListStore.h"
#include "sqlserver/modPasswordCrypto.h"

#include <exception>

ServerProbe DefaultServerProbe();  // frmAddServer_Probe.cpp

namespace {

const QString kModule = QStringLiteral("frmAddServer");
const QString kMaster = QStringLiteral("master");
constexpr qint32 kErrNoServer = -2147467259;  // 0x80004005

ServerProbe& Probe() {
  static ServerProbe probe = DefaultServerProbe();
  return probe;
}

QString StoreRefusedText() {
  const QString problem = RegistryStoreProblem();
  return problem.isEmpty() ? QStringLiteral("The settings store refused to save the server list.") : problem;
}

// Restores the silent switch and the pointer however the probe ends.
struct ProbeScope {
  ProbeScope() {
    SetScreenPointer(vbHourglass);
    gblnSilentErrors = true;
  }
  ~ProbeScope() {
    gblnSilentErrors = false;
    SetScreenPointer(vbDefault);
  }
};

}  // namespace

ServerProbe SetServerProbe(ServerProbe probe) {
  std::swap(Probe(), probe);
  return probe;
}

bool IsServerInList(const QString& pstrServerName) {
  // Names as stored: reloading the whole list would report every password
  // that cannot be opened here once more.
  const QString name = pstrServerName.toLower();
  const qint32 count = StoredServerCount();
  for (qint32 n = 1; n <= count; ++n) {
    if (ReadStoredServerEntry(n).Name.toLower() == name) return true;
  }
  return false;
}

bool ServerAddToList(const ServerRecord& p_Serv) {
  QString label = QStringLiteral("10");
  // Read as stored: reloading the list would report unreadable passwords again.
  const qint32 n = StoredServerCount() + 1;

  StoredServerEntry e;
  e.Name = p_Serv.strName;
  e.SQLAuth = p_Serv.SQLAuth ? 1 : 0;
  e.LoginName = p_Serv.LoginName;
  e.MRUDb = p_Serv.MRUDb;
  e.Version = p_Serv.Version;
  label = QStringLiteral("50");
  // The record holds the password as typed, whatever it looks like; it is
  // never stored in clear: without protection nothing is added.
  CryptoFailure why;
  if (!ProtectString(p_Serv.Password, true, e.Pwd, &why)) {
    LogError(why.Number, why.Description, kModule, QStringLiteral("ServerAddToList"), QString(), label);
    return false;
  }

  // A key left past the end by an interrupted removal must not lend its
  // values to the new entry; the count goes last, so a refused write leaves
  // the list as it was.
  label = QStringLiteral("30");
  bool ok = DeleteServerKey(n);
  if (ok) {
    label = QStringLiteral("40");
    CreateRegKey(HKEY_CURRENT_USER, RegKeyServer(n));
    ok = WriteStoredServerEntry(n, e);
  }
  if (ok) {
    label = QStringLiteral("20");
    ok = WriteServerCount(n);
  }
  if (!ok) {
    LogError(kErrServerListWrite, StoreRefusedText(), kModule, QStringLiteral("ServerAddToList"), QString(), label);
  }
  return ok;
}

bool TestServerConnection(const ServerRecord& p_Serv) {
  ProbeScope scope;
  ClearServerProbeError();
  const QString db = p_Serv.MRUDb.isEmpty() ? kMaster : p_Serv.MRUDb;
  const ServerProbe& probe = Probe();
  if (!probe) return false;
  try {
    qint32 result;
    if (db.compare(kMaster, Qt::CaseInsensitive) == 0) {
      result = probe(p_Serv, 1, QStringLiteral("SELECT TOP 1 name FROM sysdatabases"), db);
    } else {
      result = probe(p_Serv, 1, QStringLiteral("SELECT TOP 1 name FROM sys.databases"), db);
      // A server before 2005 lacks the newer views; the typed database must
      // still be there, or every later connection to it would fail.
      if (result == -1) result = probe(p_Serv, 1, QStringLiteral("SELECT TOP 1 name FROM sysdatabases"), db);
    }
    return result != -1;
  } catch (const AdoError& err) {
    MsgBox(err.number == kErrNoServer ? QStringLiteral("SQL Server does not exist or access denied.")
                                      : err.description,
           vbExclamation);
  } catch (const std::exception& err) {
    MsgBox(QString::fromLocal8Bit(err.what()), vbExclamation);
  }
  return false;
}
