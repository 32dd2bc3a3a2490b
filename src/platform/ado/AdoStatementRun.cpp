#include "platform/ado/AdoStatementRun.h"

#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoWatchdog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Threads kept for statements, so a statement costs a hand-over rather than a
// thread start. One whose statement was given up stays busy until the driver
// returns; the next statement gets another. Never destroyed: a given-up
// statement may still be in its driver when the program ends.
class StatementThreads {
 public:
  // False when no thread could be started for the task.
  bool Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (qsizetype(m_tasks.size()) <= m_idle) {
      m_wake.notify_one();
      return true;
    }
    try {
      std::thread([this] { Loop(); }).detach();
    } catch (const std::system_error&) {
      m_tasks.pop_back();
      return false;
    }
    return true;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      ++m_idle;
      const bool got = m_wake.wait_for(lock, std::chrono::seconds(60), [this] { return !m_tasks.empty(); });
      --m_idle;
      if (!got) return;
      std::function<void()> task = std::move(m_tasks.front());
      m_tasks.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_tasks;
  qsizetype m_idle = 0;
};

StatementThreads& Threads() {
  static auto* threads = new StatementThreads;
  return *threads;
}

struct Abandoned {
  std::mutex mutex;
  std::condition_variable none;
  int count = 0;
};

Abandoned& TheAbandoned() {
  static auto* abandoned = new Abandoned;
  return *abandoned;
}

void CountAbandoned(int delta) {
  Abandoned& a = TheAbandoned();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.count += delta;
  if (a.count == 0) a.none.notify_all();
}

// Shared by the caller and the statement's thread; the caller's decision to
// give up and the thread's end are taken under its lock, so exactly one of
// them closes what the statement used.
struct Job {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  std::exception_ptr error;
  AdoBackendSession* session = nullptr;
  AdoStatementWork work;
  std::unique_ptr<AdoBackendResults> results;
  std::unique_ptr<AdoBackendSession> givenUp;
};

void RunJob(const std::shared_ptr<Job>& job) {
  try {
    job->work(*job->session, job->results);
  } catch (...) {
    job->error = std::current_exception();
  }
  std::unique_ptr<AdoBackendResults> results;
  std::unique_ptr<AdoBackendSession> session;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->done = true;
    if (job->abandoned) {
      results = std::move(job->results);
      session = std::move(job->givenUp);
      job->error = nullptr;
    }
    job->finished.notify_all();
  }
  if (!session) return;
  // The caller is gone: the statement's handle first, then the link, here on
  // the thread that used them last.
  results.reset();
  session.reset();
  CountAbandoned(-1);
}

// waitingError: what the caller's waiting() threw, said instead of the stop.
[[noreturn]] void ThrowStopped(const QString& source, bool stopped, const std::exception_ptr& waitingError) {
  if (waitingError) std::rethrow_exception(waitingError);
  if (stopped)
    throw AdoError(adoErrCancelled, QStringLiteral("Operation cancelled by the user"), source,
                   QStringLiteral("HY008"));
  throw AdoError(adoErrTimeout, QStringLiteral("Query timeout expired"), source, QStringLiteral("HYT00"));
}

thread_local AdoTimeoutFence* t_fence = nullptr;

void RunStatement(AdoConnection& connection, qint32 timeoutSeconds, const AdoStatementWork& work,
                  std::unique_ptr<AdoBackendResults>* results, const std::function<bool()>& waiting) {
  AdoBackendSession& session = connection.Session();
  std::unique_ptr<AdoBackendResults> unused;
  std::unique_ptr<AdoBackendResults>& slot = results ? *results : unused;
  AdoTimeoutGuard guard(session, timeoutSeconds);

  auto job = std::make_shared<Job>();
  job->session = &session;
  job->work = work;
  const bool threaded = (timeoutSeconds > 0 || waiting) && Threads().Post([job] { RunJob(job); });
  if (!threaded) {
    // No deadline asked for, or no thread to spare: the statement runs here.
    try {
      work(session, slot);
    } catch (const AdoError& e) {
      RethrowStatementError(connection, guard, e);
    }
    return;
  }

  const auto grace = std::chrono::milliseconds(kAdoCancelGraceMs);
  auto giveUpAt = timeoutSeconds > 0 ? Clock::now() + std::chrono::seconds(timeoutSeconds) + grace
                                     : Clock::time_point::max();
  bool stopped = false;
  std::exception_ptr waitingError;
  std::unique_lock<std::mutex> lock(job->mutex);
  while (!job->done) {
    Clock::time_point until = giveUpAt;
    if (waiting && !stopped) until = std::min(until, Clock::now() + std::chrono::milliseconds(50));
    if (until == Clock::time_point::max())
      job->finished.wait(lock, [&] { return job->done; });
    else
      job->finished.wait_until(lock, until, [&] { return job->done; });
    if (job->done) break;
    lock.unlock();
    if (Clock::now() >= giveUpAt) {
      // No Cancel may reach the session once the statement's thread owns it.
      guard.Disarm();
      const QString source = session.SourceName();
      lock.lock();
      if (job->done) break;
      job->abandoned = true;
      job->givenUp = connection.GiveUpSession();
      CountAbandoned(1);
      lock.unlock();
      ThrowStopped(source, stopped, waitingError);
    }
    bool goOn = true;
    if (waiting && !stopped) {
      // Its failure must not leave the statement's thread on a session the caller drops.
      try {
        goOn = waiting();
      } catch (...) {
        waitingError = std::current_exception();
        goOn = false;
      }
    }
    if (!goOn) {
      stopped = true;
      session.Cancel();
      giveUpAt = std::min(giveUpAt, Clock::now() + grace);
    }
    lock.lock();
  }
  lock.unlock();

  if (stopped) {
    job->results.reset();
    connection.MarkSessionFailed();
    ThrowStopped(session.SourceName(), true, waitingError);
  }
  if (job->error) {
    try {
      std::rethrow_exception(job->error);
    } catch (const AdoError& e) {
      RethrowStatementError(connection, guard, e);
    }
  }
  slot = std::move(job->results);
}

}  // namespace

AdoTimeoutFence::AdoTimeoutFence(std::function<void()> onTrip) : m_previous(t_fence), m_onTrip(std::move(onTrip)) {
  t_fence = this;
}

AdoTimeoutFence::~AdoTimeoutFence() { t_fence = m_previous; }

void AdoRunStatement(AdoConnection& connection, qint32 timeoutSeconds, const AdoStatementWork& work,
                     std::unique_ptr<AdoBackendResults>* results, const std::function<bool()>& waiting) {
  AdoTimeoutFence* fence = t_fence;
  if (fence && fence->m_tripped)
    throw AdoError(adoErrTimeout, QStringLiteral("Query timeout expired (not sent: an earlier statement timed out)"),
                   QString(), QStringLiteral("HYT00"));
  try {
    RunStatement(connection, timeoutSeconds, work, results, waiting);
  } catch (const AdoError& e) {
    if (fence && e.number == adoErrTimeout && !fence->m_tripped) {
      fence->m_tripped = true;
      if (fence->m_onTrip) fence->m_onTrip();
    }
    throw;
  }
}

int AbandonedAdoSessionCount() {
  Abandoned& a = TheAbandoned();
  std::lock_guard<std::mutex> lock(a.mutex);
  return a.count;
}

bool WaitForAbandonedAdoSessions(int ms) {
  Abandoned& a = TheAbandoned();
  std::unique_lock<std::mutex> lock(a.mutex);
  return a.none.wait_for(lock, std::chrono::milliseconds(ms), [&] { return a.count == 0; });
}
