#include "sqlserver/mdlMain_Server.h"

#include "core/mdlMain.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/modSqlConnection.h"

QString GetServerVersion(const ServerRecord& p_Serv) {
  // Put back on every way out, also when a command-line run ends in ReportMessage.
  struct SilentProbe {
    bool saved = gblnSilentErrors;
    SilentProbe() { gblnSilentErrors = true; }
    ~SilentProbe() { gblnSilentErrors = saved; }
  } probe;
  QString version;
  AdoRecordsetPtr rs;
  try {
    GetAdoRS(p_Serv, adCmdText, QStringLiteral("SELECT serverproperty('ProductVersion') AS ServerVer"), rs,
             QStringLiteral("Master"));
    if (rs && rs->State() == adStateOpen && !(rs->IsBOF() && rs->IsEOF()))
      version = rs->Fields(QStringLiteral("ServerVer")).Value().toString();
  } catch (const AdoError&) {
    version.clear();
  }
  CloseRecordset(rs);
  return version;
}
