#pragma once
// Connection strings. The program speaks the OLE DB form
//   Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;Initial Catalog=db;
//   Password=pw;User ID=login            (or ...;Integrated Security=SSPI)
// and the layer turns it into an ODBC string for a SQL Server driver. Every value
// placed in the ODBC string is brace-quoted, so a password holding ; = or } reaches
// the server intact. The OLE DB form itself cannot quote, so code that holds the
// password should hand a ConnectionSpec to the connection instead of a string.
#include <QString>

#include <optional>

struct ConnectionSpec {
  QString provider;                       // "SQLOLEDB.1", "SQLNCLI11", "MSOLEDBSQL"
  QString dataSource;                     // "host", "host\\instance", "host,port"
  std::optional<QString> initialCatalog;  // unset: no catalog part at all
  bool integratedSecurity = false;        // Windows authentication (Kerberos here)
  QString userId;
  QString password;
  qint32 connectTimeout = 0;  // "Connect Timeout=" seconds; 0 = not given
};

// Parses the OLE DB form. Keys are case-insensitive; a value may be quoted with
// "..." or '...' (quote doubled inside). A segment whose key is not a known
// keyword belongs to the value before it, so "Password=a;b=c;User ID=x" keeps the
// password "a;b=c". A password containing ";<known keyword>=" cannot be told
// apart from the next key: use ConnectionSpec for such values.
ConnectionSpec ParseOleDbConnectionString(const QString& text);

// The program's own form, in its fixed key order (for logs and masking).
QString BuildOleDbConnectionString(const ConnectionSpec& spec);

// True for a string meant for ODBC as it is ("Driver=..." or "DSN=...").
bool IsOdbcConnectionString(const QString& text);

// {value} with every "}" doubled, as ODBC has it. With rawBraces the value goes
// between the braces as it is, for drivers that read up to "};" without undoing
// "}}" (FreeTDS 1.3); a value holding "};" cannot be written then and raises
// adoErrFail rather than send a wrong password.
QString OdbcQuoteValue(const QString& value, bool rawBraces = false);

// Which ODBC driver serves SQL Server connections: FreeTDS unless the
// environment variable QVX_ODBC_DRIVER (or SetOdbcDriverOverride) names another,
// e.g. "ODBC Driver 18 for SQL Server". QVX_ODBC_OPTIONS adds raw
// "key=value;..." pairs at the end (later keys win in both drivers).
struct OdbcDriverChoice {
  QString driver = QStringLiteral("FreeTDS");
  bool freeTds = true;
  QString extraOptions;
  bool rawBraces = false;  // see OdbcQuoteValue; the ODBC back end probes FreeTDS for it
};
OdbcDriverChoice CurrentOdbcDriver();
void SetOdbcDriverOverride(const QString& driver);  // empty: back to the environment

// The ODBC string for the driver: Server/Port/Database/UID/PWD (or the
// integrated sign-on), a data source "host\\instance" or "host,port" split as the
// driver wants it. FreeTDS also gets TDS_Version=7.4 and ClientCharset=UTF-8.
QString BuildOdbcConnectionString(const ConnectionSpec& spec, const OdbcDriverChoice& driver);
