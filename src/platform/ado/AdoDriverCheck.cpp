/*
 * Asks the ODBC driver manager, through the ODBC C API, whether data access can work here.
 * WithOdbcEnvironment opens an ODBC 3 environment for the length of one callback and then frees
 * it, and ForEachDriver lists the registered drivers in that environment as name and library
 * pairs, which the public functions filter. QueryDataAccessPresence first consults a replaceable
 * query kept under g_queryMutex, then checks for a non-ODBC back end, and only after that asks the
 * manager.
 */
#include "platform/ado/AdoDriverCheck.h"

#include "platform/ado/AdoBackend.h"
#include "platform/ado/AdoConnectionString.h"

#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <vector>

namespace {

// The query is copied out under this lock and called after the lock is released, so an installed
// query may itself call SetDataAccessPresenceQuery without deadlocking.
QMutex g_queryMutex;
DataAccessPresenceQuery g_query;

// chars counts UTF-16 units, so the buffer needs no terminator.
QString FromW(const SQLWCHAR* p, qsizetype chars) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), chars);
}

// A name containing "/" is taken as a library path, not a registered driver name.
bool IsPath(const QString& driver) { return driver.contains(QLatin1Char('/')); }

// "Driver=..." of a driver's attribute list (NUL-separated pairs).
QString DriverLibrary(const QString& attributes) {
  // SkipEmptyParts drops the empty pieces left by the trailing NULs; 7 is the length of "Driver=".
  for (const QString& pair : attributes.split(QChar(0), Qt::SkipEmptyParts)) {
    if (pair.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive)) return pair.mid(7).trimmed();
  }
  return QString();
}

// Runs use(env) on an ODBC 3 environment, when one can be made.
template <typename Use>
void WithOdbcEnvironment(Use use) {
  SQLHENV env = SQL_NULL_HENV;
  // When no environment can be made, use is never called, so callers keep their defaults, such as
  // managerLoaded false.
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return;
  if (SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
    use(env);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// Calls visit(name, library) for each driver the environment lists, until it
// returns true; whether one did.
template <typename Visit>
bool ForEachDriver(SQLHENV env, Visit visit) {
  // The first call asks for SQL_FETCH_FIRST and later calls for SQL_FETCH_NEXT. The loop ends,
  // returning false, once SQLDriversW stops succeeding, which happens after the last driver or on
  // an error.
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  std::vector<SQLWCHAR> description(512);
  std::vector<SQLWCHAR> attributes(4096);
  for (;;) {
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    const SQLRETURN rc =
        SQLDriversW(env, direction, description.data(), SQLSMALLINT(description.size()), &descriptionLength,
                    attributes.data(), SQLSMALLINT(attributes.size()), &attributesLength);
    if (!SQL_SUCCEEDED(rc)) return false;
    direction = SQL_FETCH_NEXT;
    // A reported length can exceed the buffer when the text was truncated, so it is clamped to the
    // characters actually written.
    const QString name = FromW(description.data(), qMin<qsizetype>(descriptionLength, description.size() - 1));
    const QString library =
        DriverLibrary(FromW(attributes.data(), qMin<qsizetype>(attributesLength, attributes.size() - 1)));
    if (visit(name, library)) return true;
  }
}

// A bare library name is left to the loader's search path.
bool LibraryMayLoad(const QString& library) { return !IsPath(library) || QFileInfo(library).isFile(); }

// True when the environment lists the driver and its library is not known to be missing.
bool DriverRegistered(SQLHENV env, const QString& driver) {
  // Stops at the first name that matches without regard to case; only that entry's library decides
  // the result.
  bool loads = false;
  ForEachDriver(env, [&](const QString& name, const QString& library) {
    if (name.compare(driver, Qt::CaseInsensitive) != 0) return false;
    loads = LibraryMayLoad(library);
    return true;
  });
  return loads;
}

}  // namespace

// Both the name and the file name are lowercased, so "FreeTDS" and "libtdsodbc.so" each qualify.
bool IsSqlServerOdbcDriver(const QString& name, const QString& library) {
  const QString n = name.toLower();
  const QString file = QFileInfo(library).fileName().toLower();
  return n.contains(QLatin1String("sql server")) || n.contains(QLatin1String("freetds")) ||
         file.startsWith(QLatin1String("libtdsodbc")) || file.startsWith(QLatin1String("libmsodbcsql"));
}

QStringList InstalledSqlServerOdbcDrivers() {
  QStringList out;
  WithOdbcEnvironment([&](SQLHENV env) {
    ForEachDriver(env, [&](const QString& name, const QString& library) {
      // visit always returns false, so every driver is seen; a name already listed, in any case,
      // is skipped, and the first one wins.
      if (IsSqlServerOdbcDriver(name, library) && !out.contains(name, Qt::CaseInsensitive) && LibraryMayLoad(library))
        out << name;
      return false;
    });
  });
  return out;
}

DataAccessPresence QueryOdbcPresence(const QString& driver) {
  DataAccessPresence out;
  out.driver = driver;
  WithOdbcEnvironment([&](SQLHENV env) {
    // Set only inside the callback, that is, only when an ODBC 3 environment was obtained.
    out.managerLoaded = true;
    // The manager answers this one itself, without a connection.
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
      SQLWCHAR version[64] = {};
      SQLSMALLINT bytes = 0;
      // SQLGetInfoW takes and returns lengths in bytes; the count is turned into characters and
      // capped at 63.
      if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DM_VER, version, sizeof(version), &bytes)))
        out.managerVersion = FromW(version, qMin<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 63));
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    out.driverInstalled = IsPath(driver) ? QFileInfo(driver).isFile() : DriverRegistered(env, driver);
  });
  return out;
}

DataAccessPresence QueryDataAccessPresence() {
  DataAccessPresenceQuery query;
  {
    QMutexLocker lock(&g_queryMutex);
    query = g_query;
  }
  if (query) return query();
  if (IsAdoBackendFactoryInstalled()) {
    DataAccessPresence out;
    // A back end other than ODBC counts as present without consulting the manager; managerVersion
    // and driver stay empty.
    out.managerLoaded = out.driverInstalled = out.otherBackend = true;
    return out;
  }
  return QueryOdbcPresence(CurrentOdbcDriver().driver);
}

DataAccessPresenceQuery SetDataAccessPresenceQuery(DataAccessPresenceQuery query) {
  QMutexLocker lock(&g_queryMutex);
  // The old query comes back to the caller, so tests can restore it, and installing an empty one
  // restores the real answer.
  std::swap(g_query, query);
  return query;
}
