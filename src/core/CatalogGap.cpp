#include "core/CatalogGap.h"

#include "platform/ado/AdoError.h"

#include <QRegularExpression>
#include <QSet>

namespace {

CatalogGapCatch* g_catch = nullptr;

// SQL Server's compatibility views; a name outside sys and INFORMATION_SCHEMA
// that is not one of these is a user's object.
bool IsCompatibilityView(const QString& name) {
  static const QSet<QString> views = {
      QStringLiteral("sysaltfiles"),    QStringLiteral("syscacheobjects"), QStringLiteral("syscharsets"),
      QStringLiteral("syscolumns"),     QStringLiteral("syscomments"),     QStringLiteral("sysconfigures"),
      QStringLiteral("sysconstraints"), QStringLiteral("syscurconfigs"),   QStringLiteral("sysdatabases"),
      QStringLiteral("sysdepends"),     QStringLiteral("sysdevices"),      QStringLiteral("sysfilegroups"),
      QStringLiteral("sysfiles"),       QStringLiteral("sysforeignkeys"),  QStringLiteral("sysfulltextcatalogs"),
      QStringLiteral("sysindexes"),     QStringLiteral("sysindexkeys"),    QStringLiteral("syslanguages"),
      QStringLiteral("syslockinfo"),    QStringLiteral("syslogins"),       QStringLiteral("sysmembers"),
      QStringLiteral("sysmessages"),    QStringLiteral("sysobjects"),      QStringLiteral("sysoledbusers"),
      QStringLiteral("sysopentapes"),   QStringLiteral("sysperfinfo"),     QStringLiteral("syspermissions"),
      QStringLiteral("sysprocesses"),   QStringLiteral("sysprotects"),     QStringLiteral("sysreferences"),
      QStringLiteral("sysremotelogins"), QStringLiteral("sysservers"),     QStringLiteral("systypes"),
      QStringLiteral("sysusers"),
  };
  return views.contains(name);
}

}  // namespace

QString MissingCatalogView(qint32 plngErrNum, const QString& pstrErrDesc) {
  if (plngErrNum != adoErrInvalidObject) return QString();
  // SQL Server's 208 names the object as the statement wrote it.
  static const QRegularExpression invalid(QStringLiteral("^Invalid object name '([^']+)'\\.?$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = invalid.match(pstrErrDesc.trimmed());
  if (!m.hasMatch()) return QString();
  QStringList parts = m.captured(1).remove(u'[').remove(u']').split(u'.');
  // master.dbo.sysdatabases, master..sysdatabases, dbo.sysobjects: the view is the last part.
  const QString last = parts.constLast().toLower();
  const QString schema = parts.size() > 1 ? parts.at(parts.size() - 2).toLower() : QString();
  if (schema == QLatin1String("sys") || schema == QLatin1String("information_schema"))
    return schema + u'.' + last;
  if ((schema.isEmpty() || schema == QLatin1String("dbo")) && IsCompatibilityView(last)) return last;
  return QString();
}

namespace {

// "The server SRC lacks the catalog views a, b and c": the head both the
// message and the status bar's notice say.
QString LacksViews(const QString& pstrServer, const QStringList& pViews) {
  QString names;
  for (int i = 0; i < pViews.size(); ++i) {
    if (i > 0) names += i == pViews.size() - 1 ? QStringLiteral(" and ") : QStringLiteral(", ");
    names += pViews.at(i);
  }
  const QString server = pstrServer.isEmpty() ? QStringLiteral("The server") : QStringLiteral("The server ") + pstrServer;
  return server + QStringLiteral(" lacks the catalog view") +
         (pViews.size() > 1 ? QStringLiteral("s ") : QStringLiteral(" ")) + names;
}

}  // namespace

QString CatalogGapMessage(const QString& pstrServer, const QStringList& pViews) {
  return LacksViews(pstrServer, pViews) +
         QStringLiteral(", which Quorvex reads to show and compare definitions: what needs ") +
         (pViews.size() > 1 ? QStringLiteral("them") : QStringLiteral("it")) +
         QStringLiteral(" cannot be read from this server.");
}

QString CatalogGapNotice(const QString& pstrServer, const QStringList& pViews) {
  return LacksViews(pstrServer, pViews) + u'.';
}

CatalogGapCatch::CatalogGapCatch() : m_previous(g_catch) { g_catch = this; }

CatalogGapCatch::~CatalogGapCatch() { g_catch = m_previous; }

bool CatalogGapCatch::Take(const QString& pstrView) {
  if (!g_catch) return false;
  if (!g_catch->m_views.contains(pstrView)) g_catch->m_views << pstrView;
  return true;
}
