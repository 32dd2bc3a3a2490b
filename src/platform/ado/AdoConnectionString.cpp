#include "platform/ado/AdoConnectionString.h"

#include "platform/ado/AdoError.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

namespace {

enum class Key { Unknown, Provider, DataSource, Catalog, UserId, Password, Integrated, Timeout, Other };

Key KeyOf(const QString& rawKey) {
  const QString k = rawKey.simplified().toLower();
  static const QHash<QString, Key> keys = {
      {QStringLiteral("provider"), Key::Provider},
      {QStringLiteral("data source"), Key::DataSource},
      {QStringLiteral("server"), Key::DataSource},
      {QStringLiteral("address"), Key::DataSource},
      {QStringLiteral("addr"), Key::DataSource},
      {QStringLiteral("network address"), Key::DataSource},
      {QStringLiteral("initial catalog"), Key::Catalog},
      {QStringLiteral("database"), Key::Catalog},
      {QStringLiteral("user id"), Key::UserId},
      {QStringLiteral("uid"), Key::UserId},
      {QStringLiteral("user"), Key::UserId},
      {QStringLiteral("password"), Key::Password},
      {QStringLiteral("pwd"), Key::Password},
      {QStringLiteral("integrated security"), Key::Integrated},
      {QStringLiteral("trusted_connection"), Key::Integrated},
      {QStringLiteral("connect timeout"), Key::Timeout},
      {QStringLiteral("connection timeout"), Key::Timeout},
      {QStringLiteral("timeout"), Key::Timeout},
      {QStringLiteral("persist security info"), Key::Other},
      {QStringLiteral("application name"), Key::Other},
      {QStringLiteral("workstation id"), Key::Other},
      {QStringLiteral("network library"), Key::Other},
      {QStringLiteral("packet size"), Key::Other},
      {QStringLiteral("auto translate"), Key::Other},
      {QStringLiteral("use encryption for data"), Key::Other},
      {QStringLiteral("encrypt"), Key::Other},
      {QStringLiteral("trustservercertificate"), Key::Other},
      {QStringLiteral("current language"), Key::Other},
      {QStringLiteral("language"), Key::Other},
      {QStringLiteral("failover partner"), Key::Other},
      {QStringLiteral("multipleactiveresultsets"), Key::Other},
      {QStringLiteral("driver"), Key::Other},
      {QStringLiteral("dsn"), Key::Other},
  };
  return keys.value(k, Key::Unknown);
}

struct Pair {
  QString key;
  QString value;
};

// A value quoted with " or ' counts as quoted only when its closing quote ends
// the segment; otherwise the quote is part of the value.
bool TakeQuoted(const QString& text, int start, QString* value, int* next) {
  const QChar q = text.at(start);
  QString out;
  int i = start + 1;
  while (i < text.size()) {
    if (text.at(i) == q) {
      if (i + 1 < text.size() && text.at(i + 1) == q) {
        out += q;
        i += 2;
        continue;
      }
      int j = i + 1;
      while (j < text.size() && text.at(j).isSpace()) ++j;
      if (j == text.size() || text.at(j) == QLatin1Char(';')) {
        *value = out;
        *next = j;
        return true;
      }
      return false;
    }
    out += text.at(i++);
  }
  return false;
}

QList<Pair> SplitOleDb(const QString& text) {
  QList<Pair> pairs;
  int i = 0;
  while (i < text.size()) {
    int end = text.indexOf(QLatin1Char(';'), i);
    if (end < 0) end = text.size();
    const QString segment = text.mid(i, end - i);
    const int eq = segment.indexOf(QLatin1Char('='));
    const Key key = eq < 0 ? Key::Unknown : KeyOf(segment.left(eq));
    if (key == Key::Unknown) {
      // Not a keyword of ours: part of the previous value (a ';' inside a password).
      if (!pairs.isEmpty()) pairs.last().value += QLatin1Char(';') + segment;
      i = end + 1;
      continue;
    }
    Pair p{segment.left(eq).simplified(), QString()};
    int valueStart = i + eq + 1;
    while (valueStart < end && text.at(valueStart) == QLatin1Char(' ')) ++valueStart;
    int next = end;
    if (valueStart < text.size() &&
        (text.at(valueStart) == QLatin1Char('"') || text.at(valueStart) == QLatin1Char('\'')) &&
        TakeQuoted(text, valueStart, &p.value, &next)) {
      end = next;
    } else {
      p.value = text.mid(i + eq + 1, end - (i + eq + 1));
    }
    pairs.append(p);
    i = end + 1;
  }
  return pairs;
}

bool IsTrue(const QString& v) {
  const QString s = v.trimmed().toLower();
  return s == QLatin1String("sspi") || s == QLatin1String("true") || s == QLatin1String("yes");
}

QMutex g_driverMutex;
QString g_driverOverride;

}  // namespace

ConnectionSpec ParseOleDbConnectionString(const QString& text) {
  ConnectionSpec spec;
  for (const Pair& p : SplitOleDb(text)) {
    switch (KeyOf(p.key)) {
      case Key::Provider: spec.provider = p.value.trimmed(); break;
      case Key::DataSource: spec.dataSource = p.value.trimmed(); break;
      case Key::Catalog: spec.initialCatalog = p.value.trimmed(); break;
      case Key::UserId: spec.userId = p.value; break;
      case Key::Password: spec.password = p.value; break;
      case Key::Integrated: spec.integratedSecurity = IsTrue(p.value); break;
      case Key::Timeout: spec.connectTimeout = p.value.trimmed().toInt(); break;
      default: break;
    }
  }
  return spec;
}

QString BuildOleDbConnectionString(const ConnectionSpec& spec) {
  QString s = QStringLiteral("Provider=") + spec.provider +
              QStringLiteral(";Persist Security Info=False;Data Source=") + spec.dataSource +
              QLatin1Char(';');
  if (spec.initialCatalog) s += QStringLiteral("Initial Catalog=") + *spec.initialCatalog + QLatin1Char(';');
  if (spec.integratedSecurity)
    s += QStringLiteral("Integrated Security=SSPI");
  else
    s += QStringLiteral("Password=") + spec.password + QStringLiteral(";User ID=") + spec.userId;
  return s;
}

bool IsOdbcConnectionString(const QString& text) {
  bool odbc = false;
  for (const QString& segment : text.split(QLatin1Char(';'))) {
    const QString key = segment.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    if (key == QLatin1String("provider")) return false;
    if (key == QLatin1String("driver") || key == QLatin1String("dsn") || key == QLatin1String("filedsn"))
      odbc = true;
  }
  return odbc;
}

QString OdbcQuoteValue(const QString& value, bool rawBraces) {
  if (rawBraces) {
    if (value.contains(QLatin1String("};")))
      throw AdoError(adoErrFail,
                     QStringLiteral("A connection value holds \"};\", which the installed FreeTDS driver cannot "
                                    "receive."),
                     QStringLiteral("ADODB.Connection"));
    return QLatin1Char('{') + value + QLatin1Char('}');
  }
  QString v = value;
  v.replace(QLatin1Char('}'), QStringLiteral("}}"));
  return QLatin1Char('{') + v + QLatin1Char('}');
}

OdbcDriverChoice CurrentOdbcDriver() {
  OdbcDriverChoice choice;
  QString driver;
  {
    QMutexLocker lock(&g_driverMutex);
    driver = g_driverOverride;
  }
  if (driver.isEmpty()) driver = qEnvironmentVariable("QVX_ODBC_DRIVER").trimmed();
  if (!driver.isEmpty()) choice.driver = driver;
  const QString lower = choice.driver.toLower();
  choice.freeTds = lower.contains(QLatin1String("freetds")) || lower.contains(QLatin1String("tdsodbc"));
  choice.extraOptions = qEnvironmentVariable("QVX_ODBC_OPTIONS").trimmed();
  return choice;
}

void SetOdbcDriverOverride(const QString& driver) {
  QMutexLocker lock(&g_driverMutex);
  g_driverOverride = driver.trimmed();
}

QString BuildOdbcConnectionString(const ConnectionSpec& spec, const OdbcDriverChoice& driver) {
  QString host = spec.dataSource.trimmed();
  if (host.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive)) host = host.mid(4);
  QString port;
  const int comma = host.indexOf(QLatin1Char(','));
  if (comma >= 0) {
    port = host.mid(comma + 1).trimmed();
    host = host.left(comma).trimmed();
  }
  QString instance;
  const int slash = host.indexOf(QLatin1Char('\\'));
  if (slash >= 0) {
    instance = host.mid(slash + 1).trimmed();
    host = host.left(slash).trimmed();
  }
  if (host.isEmpty() || host == QLatin1String(".") || host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
    host = QStringLiteral("localhost");

  QStringList parts;
  auto add = [&parts, &driver](const char* key, const QString& value) {
    parts << QLatin1String(key) + QLatin1Char('=') + OdbcQuoteValue(value, driver.rawBraces);
  };
  add("Driver", driver.driver);
  if (driver.freeTds) {
    // FreeTDS finds a named instance's port through the browser service itself.
    add("Server", instance.isEmpty() ? host : host + QLatin1Char('\\') + instance);
    if (!port.isEmpty())
      add("Port", port);
    else if (instance.isEmpty())
      add("Port", QStringLiteral("1433"));
  } else {
    QString server = host;
    if (!instance.isEmpty()) server += QLatin1Char('\\') + instance;
    if (!port.isEmpty()) server += QLatin1Char(',') + port;
    add("Server", server);
  }
  if (spec.initialCatalog && !spec.initialCatalog->isEmpty()) add("Database", *spec.initialCatalog);
  if (spec.integratedSecurity) {
    add("Trusted_Connection", QStringLiteral("Yes"));
  } else {
    add("UID", spec.userId);
    add("PWD", spec.password);
  }
  if (driver.freeTds) {
    add("TDS_Version", QStringLiteral("7.4"));
    add("ClientCharset", QStringLiteral("UTF-8"));
  }
  if (!driver.extraOptions.isEmpty()) parts << driver.extraOptions;
  // FreeTDS 1.3 fails with "Memory allocation failure" on some braced values
  // that end the string, so the string always ends with ';'.
  QString s = parts.join(QLatin1Char(';'));
  if (!s.endsWith(QLatin1Char(';'))) s += QLatin1Char(';');
  return s;
}
