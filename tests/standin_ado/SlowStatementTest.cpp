// A busy server: a slow statement runs past the connection's time-out, the
// client cancels it and the server never acknowledges: the link is gone, and
// the long run's connection is opened afresh for its next statement.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoConnectionPool.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoForwardReader.h"
#include "platform/ado/AdoRecordset.h"
#include "platform/ado/AdoStatementRun.h"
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

// Under a fence, the first statement past the time-out is the last one sent:
// every statement after fails at once as a time-out, so a busy server costs
// the work one time-out, not one per read. Once the fence is down statements
// go to the server again, on the connection opened afresh.
TEST(SlowStatement, UnderAFenceNothingIsSentAfterATimeOut) {
  auto srv = StandinServer::create(QStringLiteral("FENCED"));
  srv->createDatabase(QStringLiteral("Db"));
  srv->runScript(QStringLiteral("Db"), QStringLiteral("CREATE TABLE dbo.T (Id int NOT NULL)\n"));
  InstallStandinAdoBackend();
  srv->slowStatement(QStringLiteral("FROM dbo\\.T"), 3000, 1);
  auto cn = std::make_shared<AdoConnection>();
  cn->SetCommandTimeout(1);
  cn->Open(QStringLiteral("Provider=SQLOLEDB.1;Data Source=FENCED;Initial Catalog=Db;Integrated Security=SSPI"));
  int trips = 0;
  {
    AdoTimeoutFence fence([&] { ++trips; });
    EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT 1")); }), 0) << "sent before any time-out";
    EXPECT_FALSE(fence.Tripped());
    EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT Id FROM dbo.T")); }), adoErrTimeout);
    EXPECT_TRUE(fence.Tripped());
    EXPECT_TRUE(ReopenIfBroken(cn));
    const int statements = srv->statementsRun();
    EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT 2")); }), adoErrTimeout);
    EXPECT_EQ(ErrorOf([&] { AdoForwardReader reader(*cn, QStringLiteral("SELECT 3")); }), adoErrTimeout);
    EXPECT_EQ(srv->statementsRun(), statements) << "nothing sent after the time-out";
    EXPECT_FALSE(cn->SessionFailed()) << "a statement not sent leaves the connection as it is";
  }
  EXPECT_EQ(trips, 1);
  EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT 4")); }), 0);
  cn->Close();
  RemoveStandinAdoBackend();
  StandinServer::removeAll();
}

// A server busy in a long statement hears the cancel only once the statement
// is done, and a driver waits that long for its acknowledgement. The run
// waits the time-out and a short grace, no more: the connection gives the
// session up to the statement, which closes it once the server answers; it
// never serves again, neither on that connection nor from the pool.
TEST(SlowStatement, AStatementWhoseCancelTheServerIgnoresEndsAtTheTimeoutAndItsSessionIsNeverReused) {
  const QString kOpen = QStringLiteral("Provider=SQLOLEDB.1;Data Source=DEAF;Initial Catalog=Db;Integrated Security=SSPI");
  struct Case {
    const char* name;
    std::function<void(AdoConnection&)> run;
    qint32 error;
  } cases[] = {
      {"a statement read whole", [](AdoConnection& cn) { cn.Execute(QStringLiteral("SELECT Id FROM dbo.T")); },
       adoErrTimeout},
      {"a statement read as it is fetched",
       [](AdoConnection& cn) { AdoForwardReader reader(cn, QStringLiteral("SELECT Id FROM dbo.T")); }, adoErrTimeout},
      {"a statement the user stops",
       [](AdoConnection& cn) {
         QElapsedTimer asked;
         asked.start();
         AdoForwardReader reader(cn, QStringLiteral("SELECT Id FROM dbo.T"), [&] { return asked.elapsed() < 200; });
       },
       adoErrCancelled},
  };
  auto srv = StandinServer::create(QStringLiteral("DEAF"));
  srv->createDatabase(QStringLiteral("Db"));
  srv->runScript(QStringLiteral("Db"), QStringLiteral("CREATE TABLE dbo.T (Id int NOT NULL)\n"));
  InstallStandinAdoBackend();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearAdoConnectionPool();
    srv->slowStatement(QStringLiteral("FROM dbo\\.T"), 2500, 1, StandinServer::Cancel::Ignored);
    auto cn = std::make_shared<AdoConnection>();
    cn->SetCommandTimeout(1);
    cn->Open(kOpen);
    const int logins = srv->connectionsOpened();

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ErrorOf([&] { c.run(*cn); }), c.error);
    EXPECT_LT(timer.elapsed(), 1000 + kAdoCancelGraceMs + 700) << "not when the server was done";
    EXPECT_TRUE(cn->SessionFailed());
    EXPECT_EQ(AbandonedAdoSessionCount(), 1) << "the statement is still at the server";

    // Nothing more goes over the session given up: the connection says the link is gone.
    const int statements = srv->statementsRun();
    EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT 1")); }), adoErrFail);
    EXPECT_EQ(srv->statementsRun(), statements);
    cn->Close();
    EXPECT_EQ(PooledAdoSessionCount(), 0);

    // The statement ends at the server; its session is closed then, not pooled.
    EXPECT_TRUE(WaitForAbandonedAdoSessions(5000));
    EXPECT_EQ(PooledAdoSessionCount(), 0);
    cn->Open(kOpen);
    EXPECT_EQ(srv->connectionsOpened(), logins + 1) << "a fresh login";
    EXPECT_EQ(ErrorOf([&] { cn->Execute(QStringLiteral("SELECT Id FROM dbo.T")); }), 0);
    cn->Close();
  }
  ClearAdoConnectionPool();
  RemoveStandinAdoBackend();
  StandinServer::removeAll();
}

}  // namespace
