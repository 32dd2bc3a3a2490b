// The stand-in's batch runner on any text: it answers or refuses with an
// error, never crashes. A loop (WHILE, GOTO) runs as long as SQL Server would
// run it, until the client cancels: the harness cancels every batch still
// running after a bound, as a client's time-out would.
#include "FuzzSupport.h"

#include "standin/StandinServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString kSetup = QStringLiteral(
    "CREATE TABLE dbo.T (id int NOT NULL PRIMARY KEY, name nvarchar(40) NULL, amount decimal(10,2) NULL, "
    "at datetime NULL);\n"
    "INSERT INTO dbo.T VALUES (1, N'one', 1.50, '2020-01-02'), (2, NULL, NULL, NULL);\n"
    "CREATE TABLE dbo.U (k varchar(10) NOT NULL, v varbinary(20) NULL);\n"
    "GO\n"
    "CREATE VIEW dbo.V AS SELECT id, name FROM dbo.T;\n"
    "GO\n");

struct Fixture {
  std::shared_ptr<StandinServer> server;
  int runs = 0;
  void Fresh() {
    server = StandinServer::create(QStringLiteral("FZ"));
    server->createDatabase(QStringLiteral("Db"));
    server->runScript(QStringLiteral("Db"), kSetup);
    runs = 0;
  }
};

// Cancels the session again and again from the bound on, until the batch has ended.
class Bound {
public:
  explicit Bound(StandinSession& session) : m_thread([this, &session] {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_done.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_ended; })) return;
    while (!m_ended) {
      session.cancel();
      m_done.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_ended; });
    }
  }) {}
  ~Bound() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ended = true;
    }
    m_done.notify_all();
    m_thread.join();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_ended = false;
  std::thread m_thread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  const QString batch = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  // What earlier inputs built up is cleared now and then, so that one input's
  // outcome does not hang on a long history.
  if (!fixture.server || ++fixture.runs > 200) fixture.Fresh();
  std::unique_ptr<StandinSession> session;
  try {
    session = fixture.server->connect(QStringLiteral("Db"));
    StandinResult r;
    {
      const Bound bound(*session);
      r = session->execute(batch);
    }
    for (const StandinResultSet& set : r.sets)
      for (const QVariantList& row : set.rows) fuzz::Expect(row.size() == set.columns.size(), "a row has its columns");
  } catch (const StandinError&) {
    // The server's refusal or the cancel: an answer like any other.
  }
  // A session cancelled last is closed as a given-up one, its transaction
  // left to SQLite: the next batch sees it rolled back as a client would.
  try {
    if (session) session->execute(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK"));
  } catch (const StandinError&) {
  }
  return 0;
}
