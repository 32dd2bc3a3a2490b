// What the driver-presence query answers on this machine (unixODBC with
// FreeTDS registered, as the build needs) and through the back-end seam.
#include "platform/ado/AdoBackend.h"
#include "platform/ado/AdoConnectionString.h"
#include "platform/ado/AdoDriverCheck.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct DriverOverride {
  explicit DriverOverride(const QString& driver) { SetOdbcDriverOverride(driver); }
  ~DriverOverride() { SetOdbcDriverOverride(QString()); }
};

}  // namespace

TEST(AdoDriverCheck, DriverManagerAnswersAndKnowsItsDrivers) {
  QTemporaryDir dir;
  const QString library = dir.filePath(QStringLiteral("libsqlserverodbc.so"));
  QFile f(library);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  struct Case {
    QString driver;
    bool installed;
  };
  const Case cases[] = {
      {QStringLiteral("FreeTDS"), true},
      {QStringLiteral("freetds"), true},  // driver names match as ODBC matches them
      {QStringLiteral("No Such SQL Server Driver"), false},
      {library, true},  // a path needs no registration
      {dir.filePath(QStringLiteral("missing.so")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver.toStdString());
    const DataAccessPresence p = QueryOdbcPresence(c.driver);
    EXPECT_TRUE(p.managerLoaded);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+")).match(p.managerVersion).hasMatch())
        << p.managerVersion.toStdString();
    EXPECT_EQ(p.driverInstalled, c.installed);
    EXPECT_EQ(p.Present(), c.installed);
    EXPECT_EQ(p.driver, c.driver);
    EXPECT_FALSE(p.otherBackend);
  }
}

TEST(AdoDriverCheck, TheProgramAsksForTheDriverItConnectsWith) {
  DriverOverride driver(QStringLiteral("No Such SQL Server Driver"));
  DataAccessPresence p = QueryDataAccessPresence();
  EXPECT_EQ(p.driver, QStringLiteral("No Such SQL Server Driver"));
  EXPECT_FALSE(p.Present());

  // Another back end serves the connections: nothing of ODBC is needed.
  SetAdoBackendFactory([](const AdoConnectTarget&) { return std::unique_ptr<AdoBackendSession>(); });
  p = QueryDataAccessPresence();
  SetAdoBackendFactory({});
  EXPECT_TRUE(p.Present());
  EXPECT_TRUE(p.otherBackend);

  // A fake answer wins over both.
  DataAccessPresence fake;
  fake.managerLoaded = false;
  const DataAccessPresenceQuery previous = SetDataAccessPresenceQuery([fake] { return fake; });
  EXPECT_FALSE(QueryDataAccessPresence().managerLoaded);
  SetDataAccessPresenceQuery(previous);
  EXPECT_TRUE(QueryDataAccessPresence().managerLoaded);
}
