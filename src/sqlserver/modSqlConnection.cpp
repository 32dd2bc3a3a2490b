#include "sqlserver/modSqlConnection.h"

#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "platform/ado/AdoConnectionString.h"
#include "sqlserver/RunnerSupport.h"

bool gblnConnStringLogged = false;

namespace {
const QString kMaskedCredential = QStringLiteral("xxxxxxxxxx");

QString ConnectionHead(const QString& pstrServer, const QString& pstrDatabase, bool pblnCatalog) {
  QString s = QStringLiteral("Provider=") + gstrProvider + QStringLiteral(";Persist Security Info=False;Data Source=") +
              pstrServer + QLatin1Char(';');
  if (pblnCatalog) s += QStringLiteral("Initial Catalog=") + pstrDatabase + QLatin1Char(';');
  return s;
}
}  // namespace

QString AlternativeSQLProvider(const QString&) {
  return gstrProvider == QLatin1String("SQLNCLI11") ? QStringLiteral("SQLOLEDB.1") : QStringLiteral("SQLNCLI11");
}

QString GetStoredOdbcDriver() {
  return GetRegString(HKEY_CURRENT_USER, RegKeyRoot(), QStringLiteral("OdbcDriver"), QString()).trimmed();
}

bool OdbcDriverSetByEnvironment() { return !qEnvironmentVariable("QVX_ODBC_DRIVER").trimmed().isEmpty(); }

void ApplyStoredOdbcDriver() {
  if (!OdbcDriverSetByEnvironment()) SetOdbcDriverOverride(GetStoredOdbcDriver());
}

void AppendAuthentication(bool pblnSQLAuth, QString& pstrConnection, const QString& pstrPassword,
                          const QString& pstrLogin) {
  QString masked;
  if (pblnSQLAuth) {
    if (gblnDebugMode)
      masked = pstrConnection + QStringLiteral("Password=") + kMaskedCredential + QStringLiteral(";User ID=") +
               kMaskedCredential;
    pstrConnection += QStringLiteral("Password=") + pstrPassword + QStringLiteral(";User ID=") + pstrLogin;
  } else {
    pstrConnection += QStringLiteral("Integrated Security=SSPI");
    if (gblnDebugMode) masked = pstrConnection;
  }
  if (gblnDebugMode && !gblnConnStringLogged) {
    gblnConnStringLogged = true;
    WriteDebugLog(masked);
  }
}

QString MaskConnectionPassword(const QString& pstrConnection) {
  static const QString key = QStringLiteral("Password=");
  const qsizetype at = pstrConnection.indexOf(key, 0, Qt::CaseInsensitive);
  if (at < 0) return pstrConnection;
  const qsizetype valueStart = at + key.size();
  const qsizetype end = pstrConnection.indexOf(QLatin1Char(';'), valueStart);
  return pstrConnection.left(valueStart) + QStringLiteral("***") + (end < 0 ? QString() : pstrConnection.mid(end));
}

ServerConnection BuildServerConnection(const ServerRecord& p_Serv, const QString& pstrDatabase, bool pblnCatalog) {
  ServerConnection c;
  const QString head = ConnectionHead(p_Serv.strName, pstrDatabase, pblnCatalog);
  c.strConnection = head;
  AppendAuthentication(p_Serv.SQLAuth, c.strConnection, p_Serv.Password, p_Serv.LoginName);
  // Built from the known parts: masking the finished string would show the
  // part of a password after a ";" it holds.
  c.strMasked = head + (p_Serv.SQLAuth ? QStringLiteral("Password=***;User ID=") + p_Serv.LoginName
                                       : QStringLiteral("Integrated Security=SSPI"));
  c.spec.provider = gstrProvider;
  c.spec.dataSource = p_Serv.strName;
  if (pblnCatalog) c.spec.initialCatalog = pstrDatabase;
  c.spec.integratedSecurity = !p_Serv.SQLAuth;
  if (p_Serv.SQLAuth) {
    c.spec.userId = p_Serv.LoginName;
    c.spec.password = p_Serv.Password;
  }
  return c;
}

AdoConnectionPtr NewServerConnection(const ServerConnection& target) {
  auto cn = std::make_shared<AdoConnection>();
  cn->SetConnectionSpec(target.spec);
  cn->SetCursorLocation(CursorLocationEnum(glngCursorLocation));
  cn->SetConnectionTimeout(glngTimeout > 0 ? glngTimeout : 15);
  // Every statement on it, catalog reads of a long run included, waits as
  // long as the user allows (0: no limit), not the data layer's default.
  cn->SetCommandTimeout(glngTimeout);
  return cn;
}

bool ADO_Connection_Open(AdoConnectionPtr& pcn, const ServerRecord& p_Serv, const QString& pstrDatabase,
                         qint32 /*plngUnused*/) {
  bool ok = false;
  YieldToEvents();
  if (!gblnCancel) {
    const ServerConnection target = BuildServerConnection(p_Serv, pstrDatabase, true);
    ok = true;
    QString erl = QStringLiteral("3");
    try {
      pcn = NewServerConnection(target);
      pcn->Open(QString(), QString(), QString(), adOptionUnspecified);
    } catch (const AdoError& e) {
      ok = false;
      LogError(e.number, e.description, QStringLiteral("mdlData"), QStringLiteral("ADO_Connection_Open"),
               QStringLiteral("pstrDatabase = ") + pstrDatabase, erl);
    }
  }
  YieldToEvents();
  return ok;
}

bool ReopenIfBroken(const AdoConnectionPtr& pcn) {
  if (!pcn || !pcn->SessionFailed()) return false;
  try {
    if (pcn->State() == adStateOpen) pcn->Close();
    pcn->Open(QString(), QString(), QString(), adOptionUnspecified);
    WriteLog(QStringLiteral("A connection left unfit by a failed statement was opened again."));
    return true;
  } catch (const AdoError& e) {
    WriteLog(QStringLiteral("A connection left unfit could not be opened again: ") + e.description);
    return false;
  }
}

void CloseConnection(AdoConnectionPtr& pcn) {
  try {
    if (pcn && pcn->State() == adStateOpen) pcn->Close();
  } catch (...) {
  }
  pcn.reset();
}

void CloseRecordset(AdoRecordsetPtr& prs) {
  try {
    if (prs && prs->State() != adStateClosed) prs->Close();
  } catch (...) {
  }
  prs.reset();
}
