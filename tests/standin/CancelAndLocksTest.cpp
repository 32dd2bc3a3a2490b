// What a client's cancel (its query time-out) ends, and how a session waits
// for another's locks: a batch runs until it ends or is cancelled, however
// long it loops (WHILE, GOTO), as on SQL Server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "OneDatabaseTest.h"

namespace {

using namespace std::chrono_literals;

class CancelAndLocks : public OneDatabaseTest {
protected:
  void SetUp() override {
    Open(QStringLiteral("WAITS"));
    server->runScript(QStringLiteral("Db"), QStringLiteral("CREATE TABLE T (Id int NOT NULL, Name nvarchar(20) NULL)\n"
                                                           "GO\nINSERT T VALUES (1, N'a')\nGO\n"));
  }

  // Runs `batch` on `s` on a thread of its own and cancels it after `after`
  // (again and again, until the batch has ended); "number sqlstate" of its
  // error (and its message, unless a cancel's), "" when it ran to its end.
  static QString cancelledAfter(StandinSession& s, const QString& batch, std::chrono::milliseconds after) {
    std::atomic<bool> done{false};
    QString outcome;
    std::thread run([&] {
      try {
        s.execute(batch);
      } catch (const StandinError& e) {
        outcome = QStringLiteral("%1 %2").arg(e.number()).arg(e.sqlState());
        if (e.number() != 0) outcome += u' ' + e.message();  // told apart from a cancel when it fails
      }
      done = true;
    });
    std::this_thread::sleep_for(after);
    while (!done) {
      s.cancel();
      std::this_thread::sleep_for(5ms);
    }
    run.join();
    return outcome;
  }
};

// A loop that never ends, a jump back without end and either inside TRY: the
// client's cancel ends the batch (no CATCH takes it), and the session serves
// its next batch.
TEST_F(CancelAndLocks, EndlessLoopsEndWithTheClientsCancel) {
  const char* batches[] = {
      "DECLARE @n int = 0 WHILE 1 = 1 BEGIN SET @n = @n + 1 END",
      "WHILE 1 = 1 SELECT 1",
      "again: UPDATE T SET Name = N'b' GOTO again",
      "BEGIN TRY WHILE 1 = 1 BEGIN DECLARE @x int END END TRY BEGIN CATCH SELECT 1 END CATCH",
      "EXEC ('l: PRINT 1 GOTO l')",
      "WHILE 1 = 1 EXEC sp_executesql N'SELECT 1'",
  };
  for (const char* batch : batches) {
    EXPECT_EQ(cancelledAfter(*session, QString::fromUtf8(batch), 30ms), QStringLiteral("0 HY008")) << batch;
    EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("1")) << batch;
  }
}

}  // namespace
