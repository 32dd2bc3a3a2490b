#include "sqlserver/CatalogProbe.h"

#include "automation/modMCP.h"
#include "core/CatalogGap.h"
#include "core/StatementTimeout.h"
#include "core/mdlLog.h"
#include "platform/ado/AdoRecordset.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace {

// The compatibility views the program's statements read in a database.
// sysobjects comes first: every list reads it, so it is asked only to tell
// whether the answer can be trusted.
const QStringList& ProbedViews() {
  static const QStringList views = {
      QStringLiteral("sysobjects"),  QStringLiteral("syscolumns"),    QStringLiteral("systypes"),
      QStringLiteral("syscomments"), QStringLiteral("sysindexes"),    QStringLiteral("sysindexkeys"),
      QStringLiteral("sysreferences"), QStringLiteral("sysusers"),
  };
  return views;
}

struct ServerViews {
  QSet<QString> lacking;
  bool said = false;  // said without a catch already
};

QMutex g_mutex;
QHash<QString, ServerViews> g_servers;  // by server name, lower case

// Nullopt when the question could not be asked (asked again next time); an
// answer that cannot be trusted finds nothing lacking.
std::optional<QSet<QString>> Probe(const AdoConnectionPtr& pcn) {
  try {
    AdoRecordsetPtr rs = pcn->Execute(CatalogProbeSql());
    QSet<QString> lacking;
    if (!rs || rs->State() != adStateOpen || rs->IsEOF()) return lacking;
    if (rs->Fields(ProbedViews().first()).Value().isNull()) return lacking;
    for (const QString& view : ProbedViews())
      if (rs->Fields(view).Value().isNull()) lacking.insert(view);
    return lacking;
  } catch (const AdoError& e) {
    WriteLog(QStringLiteral("Catalog question failed: ") + e.description);
    return std::nullopt;
  }
}

// The message for the views of pViews the server is known to lack, held or
// said; "" when it lacks none of them. Called with g_mutex held; releases it.
QString SayGap(QMutexLocker<QMutex>& lock, const QString& pstrServer, const QStringList& pViews, bool pblnSay) {
  const auto it = g_servers.find(pstrServer.toLower());
  if (it == g_servers.end()) return QString();
  QStringList missing;
  for (const QString& view : pViews)
    if (it->lacking.contains(view)) missing << view;
  if (missing.isEmpty()) return QString();
  bool held = false;
  for (const QString& view : missing) held = CatalogGapCatch::Take(view) || held;
  const bool say = pblnSay && !held && !it->said;
  if (say) it->said = true;
  lock.unlock();
  const QString message = CatalogGapMessage(pstrServer, missing);
  if (say) ReportMessage(message);
  return message;
}

}  // namespace

QStringList CatalogViewsRead(const QString& pstrSQL) {
  // Bracketed names are the users' objects; the program names its catalog views bare.
  static const QRegularExpression read(
      QStringLiteral("(?:\\bFROM|\\bJOIN|,)\\s+(?:(?:master\\s*\\.\\s*(?:dbo\\s*)?\\.|dbo\\s*\\.)\\s*)?(sys[a-z]+)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  QStringList views;
  for (auto it = read.globalMatch(pstrSQL); it.hasNext();) {
    const QString view = it.next().captured(1).toLower();
    if (ProbedViews().contains(view) && view != ProbedViews().first() && !views.contains(view)) views << view;
  }
  return views;
}

QString CatalogProbeSql() {
  QStringList ids;
  // Only whether each view is there: its id is the server's own.
  for (const QString& view : ProbedViews())
    ids << QStringLiteral("CASE WHEN OBJECT_ID(N'sys.%1') IS NOT NULL THEN 1 END AS [%1]").arg(view);
  return QStringLiteral("SELECT ") + ids.join(QStringLiteral(", "));
}

QString CatalogGapBeforeRun(const QString& pstrServer, const QString& pstrSQL, bool pblnSay) {
  if (pstrServer.isEmpty()) return QString();
  QMutexLocker lock(&g_mutex);
  if (g_servers.isEmpty()) return QString();
  const QStringList read = CatalogViewsRead(pstrSQL);
  if (read.isEmpty()) return QString();
  return SayGap(lock, pstrServer, read, pblnSay);
}

QString CatalogGapAfterFailure(const QString& pstrServer, const AdoConnectionPtr& pcn, const QString& pstrSQL,
                               const AdoError& pError, bool pblnSay) {
  if (pstrServer.isEmpty() || !pcn || pcn->State() != adStateOpen) return QString();
  if (IsTimeoutError(pError.number) || pError.number == adoErrCancelled || AdoIsLinkFailure(pError)) return QString();
  const QStringList read = CatalogViewsRead(pstrSQL);
  if (read.isEmpty()) return QString();
  const QString key = pstrServer.toLower();
  {
    QMutexLocker lock(&g_mutex);
    if (g_servers.contains(key)) return SayGap(lock, pstrServer, read, pblnSay);
  }
  const std::optional<QSet<QString>> lacking = Probe(pcn);
  if (!lacking) return QString();
  QMutexLocker lock(&g_mutex);
  if (!g_servers.contains(key)) g_servers.insert(key, ServerViews{*lacking, false});
  return SayGap(lock, pstrServer, read, pblnSay);
}

void ForgetCatalogProbe(const QString& pstrServer) {
  QMutexLocker lock(&g_mutex);
  if (pstrServer.isEmpty()) g_servers.clear();
  else g_servers.remove(pstrServer.toLower());
}
