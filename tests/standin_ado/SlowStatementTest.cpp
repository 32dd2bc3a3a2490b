// A busy server: a slow statement runs past the connection's time-out, the
// client cancels it and the server never acknowledges: the link is gone, and
// the long run's connection is opened afresh for its next statement.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoRecordset.h"
#include "sqlserver/modSqlConnection.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QElapsedTimer>

namespace {

qint32 ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const AdoError& e) {
    return e.number;
  }
  return 0;
}

TEST(SlowStatement, ATimedOutStatementLosesTheLinkAndTheConnectionIsOpenedAfresh) {
  auto srv = StandinServer::create(QStringLiteral("BUSY"));
  srv->createDatabase(QStringLiteral("Db"));
  srv->runScript(QStringLiteral("Db"), QStringLiteral("CREATE TABLE dbo.T (Id int NOT NULL)\n"));
  InstallStandinAdoBackend();
  srv->slowStatement(QStringLiteral("FROM dbo\\.T"), 5000, 1);
  auto cn = std::make_shared<AdoConnection>();
  cn->SetCommandTimeout(1);
  cn->Open(QStringLiteral("Provider=SQLOLEDB.1;Data Source=BUSY;Initial Catalog=Db;Integrated Security=SSPI"));

  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT Id FROM dbo.T")); }), adoErrTimeout);
  EXPECT_LT(timer.elapsed(), 4000) << "stopped at the time-out, not when the server was done";
  EXPECT_TRUE(cn->SessionFailed());
  // The server never answered the cancel: nothing more goes over that link.
  EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT 1")); }), adoErrFail);

  const int logins = srv->connectionsOpened();
  EXPECT_TRUE(ReopenIfBroken(cn));
  EXPECT_EQ(srv->connectionsOpened(), logins + 1);
  EXPECT_FALSE(cn->SessionFailed());
  // The pattern was slow once: the same statement now answers at once.
  EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT Id FROM dbo.T")); }), 0);
  EXPECT_FALSE(ReopenIfBroken(cn)) << "a fit connection is kept";

  cn->Close();
  RemoveStandinAdoBackend();
  StandinServer::removeAll();
}

}  // namespace
