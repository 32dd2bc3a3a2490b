#pragma once
// Whether data access can work on this machine: the ODBC driver manager
// answers and the SQL Server driver that connections name is installed.
#include <QString>
#include <QStringList>

#include <functional>

struct DataAccessPresence {
  bool managerLoaded = false;  // the driver manager gave an ODBC 3 environment
  QString managerVersion;      // as the manager reports it, e.g. "03.52.0002.0003"
  bool driverInstalled = false;
  QString driver;              // the SQL Server driver looked for
  bool otherBackend = false;   // a back end other than ODBC serves the connections

  bool Present() const { return managerLoaded && driverInstalled; }
};

// Asks the driver manager about the named driver: registered under that name,
// or, for a name that is a path (ODBC accepts one without registration), an
// existing file. A registered driver whose library is given by full path must
// have that file too.
DataAccessPresence QueryOdbcPresence(const QString& driver);

// The answer the program goes by: a fake one when tests installed it; present
// when a back end other than ODBC is installed (SetAdoBackendFactory);
// otherwise the driver manager's answer for CurrentOdbcDriver().
DataAccessPresence QueryDataAccessPresence();

using DataAccessPresenceQuery = std::function<DataAccessPresence()>;
// Empty function: the real answer again. Returns the previous one.
DataAccessPresenceQuery SetDataAccessPresenceQuery(DataAccessPresenceQuery query);

// True for a driver that speaks to SQL Server: FreeTDS or one of Microsoft's
// SQL Server drivers, told by its registered name or its library's file name.
bool IsSqlServerOdbcDriver(const QString& name, const QString& library);

// The SQL Server drivers the driver manager lists (odbcinst.ini), in its
// order, those whose library is known to be missing left out. Empty when the
// manager cannot be loaded.
QStringList InstalledSqlServerOdbcDrivers();
