// A distant server's round trips: the delay a simulated server adds to every
// statement and login, set by a test or by the environment.
#include <gtest/gtest.h>

#include "standin/StandinServer.h"

#include <QtGlobal>

namespace {

class DistantServer : public ::testing::Test {
protected:
  void TearDown() override {
    qunsetenv("QVX_STANDIN_DELAY_MS");
    StandinServer::removeAll();
  }
};

TEST_F(DistantServer, TheEnvironmentSetsTheDelayOfNewServers) {
  struct Case {
    const char* value;  // nullptr: unset
    int statementMs;
    int loginMs;
  };
  const Case cases[] = {{nullptr, 0, 0}, {"30", 30, 30}, {"30,100", 30, 100}, {" 5 , 0", 5, 0}, {"-4", 0, 0},
                        {"x", 0, 0}};
  for (const Case& c : cases) {
    if (c.value) qputenv("QVX_STANDIN_DELAY_MS", c.value);
    else qunsetenv("QVX_STANDIN_DELAY_MS");
    auto srv = StandinServer::create(QStringLiteral("FAR"));
    EXPECT_EQ(srv->statementDelayMs(), c.statementMs) << (c.value ? c.value : "unset");
    EXPECT_EQ(srv->loginDelayMs(), c.loginMs) << (c.value ? c.value : "unset");
  }
}

TEST_F(DistantServer, ASetupValueOverridesTheEnvironmentAndCountsStayTheSame) {
  qputenv("QVX_STANDIN_DELAY_MS", "1");
  auto srv = StandinServer::create(QStringLiteral("FAR"));
  srv->setDelay(2, 3);
  EXPECT_EQ(srv->statementDelayMs(), 2);
  EXPECT_EQ(srv->loginDelayMs(), 3);
  srv->createDatabase(QStringLiteral("D"));
  srv->runScript(QStringLiteral("D"), QStringLiteral("CREATE TABLE T (a int)\nGO\n"));
  auto s = srv->connect(QStringLiteral("D"));
  s->execute(QStringLiteral("SELECT a FROM T"));
  EXPECT_EQ(srv->connectionsOpened(), 1);
  EXPECT_EQ(srv->statementsRun(), 1);
}

}  // namespace
