// Closed connections are kept and handed out again, reset, within their idle
// time; SQLite through ODBC stands in for the server.
#include "AdoTestDb.h"

#include "platform/ado/AdoConnectionPool.h"

#include <gtest/gtest.h>

namespace {

class AdoPool : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAdoConnectionPool();
    m_prevClock = SetAdoPoolClock([this] { return m_now; });
  }
  void TearDown() override {
    SetAdoPoolClock(m_prevClock);
    ClearAdoConnectionPool();
  }

  // Logins and reuses since the last call.
  std::pair<qint64, qint64> Taken() {
    const AdoCounters now = GetAdoCounters();
    const std::pair<qint64, qint64> out{now.connectionsOpened - m_seen.connectionsOpened,
                                        now.connectionsReused - m_seen.connectionsReused};
    m_seen = now;
    return out;
  }

  static qint64 Count(const AdoConnectionPtr& cn, const QString& table) {
    return cn->Execute(QStringLiteral("SELECT count(*) FROM ") + table)->Fields(0).Value().toLongLong();
  }

  qint64 m_now = 1000;
  AdoCounters m_seen = GetAdoCounters();

 private:
  AdoPoolClock m_prevClock;
};

// {logins, reuses}
using Opens = std::pair<qint64, qint64>;

TEST_F(AdoPool, AClosedConnectionServesTheSameConnectionStringAgain) {
  AdoTestDb db;
  AdoTestDb other;
  auto cn = db.Open();
  cn->Execute(QStringLiteral("CREATE TABLE t (a integer)"));
  cn->Close();
  EXPECT_EQ(Taken(), Opens(1, 0));

  cn->Open(db.ConnectionString());
  EXPECT_EQ(Count(cn, QStringLiteral("t")), 0);
  EXPECT_EQ(Taken(), Opens(0, 1)) << "no second login";
  cn.reset();  // released while open: back to the pool as well

  auto elsewhere = other.Open();
  EXPECT_EQ(Taken(), Opens(1, 0)) << "another connection string never takes it";
  EXPECT_THROW(Count(elsewhere, QStringLiteral("t")), AdoError);
  EXPECT_EQ(PooledAdoSessionCount(), 1);

  auto again = db.Open();
  auto second = db.Open();
  EXPECT_EQ(Taken(), Opens(1, 1)) << "a pooled session serves one connection at a time";
}

TEST_F(AdoPool, AnOpenTransactionIsRolledBackBeforeReuse) {
  AdoTestDb db;
  db.Exec(QStringLiteral("CREATE TABLE t (a integer)"));
  auto cn = db.Open();
  cn->Execute(QStringLiteral("BEGIN"));
  cn->Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
  EXPECT_EQ(Count(cn, QStringLiteral("t")), 1);
  cn->Close();
  Taken();

  cn->Open(db.ConnectionString());
  EXPECT_EQ(Taken(), Opens(0, 1));
  EXPECT_EQ(Count(cn, QStringLiteral("t")), 0) << "the row of the unfinished transaction is gone";
  // No transaction is left open: a new one can begin.
  cn->Execute(QStringLiteral("BEGIN"));
  cn->Execute(QStringLiteral("INSERT INTO t VALUES (2)"));
  cn->Execute(QStringLiteral("COMMIT"));
  EXPECT_EQ(Count(db.Open(), QStringLiteral("t")), 1);
}

TEST_F(AdoPool, ASessionIdleForMoreThanAMinuteIsClosed) {
  AdoTestDb db;
  db.Open()->Close();
  Taken();
  m_now += kAdoPoolIdleMs;
  db.Open()->Close();
  EXPECT_EQ(Taken(), Opens(0, 1)) << "60 s idle: still served";
  m_now += kAdoPoolIdleMs + 1;
  auto cn = db.Open();
  EXPECT_EQ(Taken(), Opens(1, 0));
  EXPECT_EQ(PooledAdoSessionCount(), 0) << "the stale session was closed, not kept";
}

TEST_F(AdoPool, ASessionWhoseStatementWasCancelledIsNeverReused) {
  AdoTestDb db;
  auto cn = db.Open();
  cn->SetCommandTimeout(1);
  EXPECT_THROW(
      cn->Execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c")),
      AdoError);
  cn->Close();
  EXPECT_EQ(PooledAdoSessionCount(), 0);
  Taken();
  cn->Open(db.ConnectionString());
  EXPECT_EQ(Taken(), Opens(1, 0));
  // A statement error of the ordinary kind leaves the session fit for reuse.
  EXPECT_THROW(cn->Execute(QStringLiteral("SELECT * FROM missing")), AdoError);
  cn->Close();
  db.Open();
  EXPECT_EQ(Taken(), Opens(0, 1));
}

// A session that cannot be reset is closed and a fresh one opened instead.
class RefusingSession : public AdoBackendSession {
 public:
  explicit RefusingSession(int* resets) : m_resets(resets) {}
  std::unique_ptr<AdoBackendResults> Execute(const AdoStatement&) override { throw AdoError(adoErrFail, "x"); }
  void Cancel() override {}
  QString CurrentDatabase() override { return QStringLiteral("Shop"); }
  QStringList PrimaryKeyColumns(const QString&, const QString&, const QString&) override { return {}; }
  std::unique_ptr<AdoBackendResults> Tables(const QString&, const QString&, const QString&, const QString&) override {
    return nullptr;
  }
  QString SourceName() const override { return QStringLiteral("fake"); }
  bool Pooled() const override { return true; }
  bool ResetForReuse(const QString& loginDatabase) override {
    EXPECT_EQ(loginDatabase, QStringLiteral("Shop"));
    ++*m_resets;
    return false;
  }

 private:
  int* m_resets;
};

TEST_F(AdoPool, ASessionThatFailsItsResetIsReplacedByANewLogin) {
  int resets = 0;
  int logins = 0;
  SetAdoBackendFactory([&](const AdoConnectTarget&) -> std::unique_ptr<AdoBackendSession> {
    ++logins;
    return std::make_unique<RefusingSession>(&resets);
  });
  const QString text = QStringLiteral("Provider=SQLOLEDB.1;Data Source=S;Initial Catalog=Shop;Integrated Security=SSPI");
  auto cn = std::make_shared<AdoConnection>();
  cn->Open(text);
  cn->Close();
  cn->Open(text);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(logins, 2);
  EXPECT_EQ(cn->State(), adStateOpen);
  cn->Close();
  SetAdoBackendFactory({});
  EXPECT_EQ(PooledAdoSessionCount(), 0) << "a new back end starts with an empty pool";
}

}  // namespace
