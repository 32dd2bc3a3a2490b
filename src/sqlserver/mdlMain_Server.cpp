#include "sqlserver/mdlMain_Server.h"

#include "core/mdlMain.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/modSqlConnection.h"

namespace {
const QString kVersionSql = QStringLiteral("SELECT serverproperty('ProductVersion') AS ServerVer");
}  // namespace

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
    GetAdoRS(p_Serv, adCmdText, kVersionSql, rs, QStringLiteral("Master"));
    if (rs && rs->State() == adStateOpen && !(rs->IsBOF() && rs->IsEOF()))
      version = rs->Fields(QStringLiteral("ServerVer")).Value().toString();
  } catch (const AdoError&) {
    version.clear();
  }
  CloseRecordset(rs);
  return version;
}

QString GetServerVersion(const AdoConnectionPtr& pcn) {
  QString version;
  AdoRecordsetPtr rs;
  try {
    rs = pcn->Execute(kVersionSql);
    if (rs && rs->State() == adStateOpen && !rs->IsEOF()) version = rs->Fields(0).Value().toString();
  } catch (const AdoError&) {
    version.clear();
  }
  // Read to its end and closed: the connection takes its next statement.
  CloseRecordset(rs);
  return version;
}
