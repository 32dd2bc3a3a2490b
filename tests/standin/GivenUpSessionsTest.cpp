// A statement its client gave up (a time-out) ends later on its own thread,
// while the client goes on with the same server: the server's counts, its
// statement log and the sessions in each database stay whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "OneDatabaseTest.h"
#include "standin/StandinDatabase.h"

namespace {

class GivenUpSessions : public OneDatabaseTest {
protected:
  void SetUp() override {
    Open(QStringLiteral("GIVENUP"));
    server->runScript(QStringLiteral("Db"), QStringLiteral("CREATE TABLE T (Id int NOT NULL)\nGO\n"));
  }
};

TEST_F(GivenUpSessions, CountsAndTheSessionsInADatabaseStayWhole) {
  server->resetCounters();
  // The server hears the cancel only once the statement is done, as a busy SQL Server does.
  server->slowStatement(QStringLiteral("FROM T WHERE Id = -1"), 200, 1, StandinServer::Cancel::Ignored);
  constexpr int kLate = 40;    // statements of the session given up, after the slow one
  constexpr int kMain = 60;    // statements the client runs meanwhile
  constexpr int kOpened = 20;  // sessions it opens and closes meanwhile
  std::unique_ptr<StandinSession> givenUp = server->connect(QStringLiteral("Db"));
  StandinSession* cancelling = givenUp.get();
  std::atomic<bool> cancelled{false};
  std::thread late([&, s = std::move(givenUp)]() mutable {
    try {
      s->execute(QStringLiteral("SELECT Id FROM T WHERE Id = -1"));
    } catch (const StandinError&) {
      // HY008: the client cancelled it.
    }
    while (!cancelled) std::this_thread::yield();
    for (int i = 0; i < kLate; ++i) s->execute(QStringLiteral("INSERT INTO T VALUES (%1)").arg(i));
    s.reset();  // closed on its own thread
  });
  cancelling->cancel();
  cancelled = true;
  auto master = server->connect();
  int inUse = 0;
  for (int i = 0; i < kMain; ++i) {
    session->execute(QStringLiteral("SELECT COUNT(*) FROM T"));
    if (i < kOpened) server->connect(QStringLiteral("Db"));  // opened and closed at once
  }
  try {
    master->execute(QStringLiteral("DROP DATABASE Db"));
  } catch (const StandinError& e) {
    inUse = e.number();
  }
  late.join();
  EXPECT_EQ(inUse, 3702) << "this session is in it";
  EXPECT_EQ(server->statementsRun(), 1 + kLate + kMain + 1);
  EXPECT_EQ(server->statementLog().size(), server->statementsRun());
  EXPECT_EQ(server->statementSessions().size(), server->statementsRun());
  EXPECT_EQ(server->connectionsOpened(), 1 + 1 + kOpened);
  EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT COUNT(*) FROM T"))), QStringList{QString::number(kLate)});
  // Every session but this one has left: once it leaves too, the database can be dropped.
  EXPECT_EQ(server->database(QStringLiteral("Db"))->sessionsIn(), 1);
  session.reset();
  master->execute(QStringLiteral("DROP DATABASE Db"));
  EXPECT_EQ(server->database(QStringLiteral("Db")), nullptr);
}

}  // namespace
