#include "platform/ado/AdoForwardReader.h"

#include "platform/ado/AdoWatchdog.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Runs work on a thread of its own while this one asks waiting() every 50 ms
// whether to go on; told to stop, it cancels the session's statement. False
// when stopped. The work's own failure is thrown here. Without a thread to
// spare the work runs here, and cannot be stopped.
bool RunWhileWaiting(AdoBackendSession& session, const std::function<void()>& work,
                     const std::function<bool()>& waiting) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr error;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        work();
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
      finished.notify_all();
    });
  } catch (const std::system_error&) {
    work();
    return true;
  }
  bool stopped = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) break;
    }
    if (!stopped && !waiting()) {
      stopped = true;
      session.Cancel();
    }
  }
  worker.join();
  if (stopped) return false;
  if (error) std::rethrow_exception(error);
  return true;
}

}  // namespace

AdoForwardReader::AdoForwardReader(AdoConnection& connection, const QString& sql,
                                   const std::function<bool()>& waiting)
    : m_connection(connection) {
  AdoBackendSession& session = connection.Session();
  AdoStatement st;
  st.text = sql;
  st.commandType = adCmdText;
  st.timeoutSeconds = connection.CommandTimeout();
  CountAdoStatement();
  // The time-out covers the statement up to its first rows; so does the clock.
  const AdoStatementClock clock;
  AdoTimeoutGuard guard(session, st.timeoutSeconds);
  bool stopped = false;
  try {
    const auto run = [&] {
      m_results = session.Execute(st);
      // The first result that carries rows; row counts before it are skipped.
      while (m_results->Columns().isEmpty()) {
        if (!m_results->NextResult()) break;
      }
    };
    if (waiting)
      stopped = !RunWhileWaiting(session, run, waiting);
    else
      run();
    if (!stopped) m_columns = m_results->Columns();
  } catch (const AdoError& e) {
    RethrowStatementError(connection, guard, e);
  }
  if (stopped) {
    m_results.reset();
    connection.MarkSessionFailed();
    throw AdoError(adoErrCancelled, QStringLiteral("Operation cancelled by the user"), session.SourceName(),
                   QStringLiteral("HY008"));
  }
  if (m_columns.isEmpty())
    throw AdoError(adErrObjectClosed, QStringLiteral("The statement returned no rows."), session.SourceName());
}

AdoForwardReader::~AdoForwardReader() {
  try {
    Close();
  } catch (...) {
  }
}

bool AdoForwardReader::Fetch(QList<QVariant>* row) {
  if (m_atEnd || !m_results) return false;
  try {
    if (m_results->Fetch(row)) return true;
  } catch (const AdoError& e) {
    MarkSessionFailedBy(m_connection, e);
    throw;
  }
  m_atEnd = true;
  return false;
}

void AdoForwardReader::Close() {
  m_atEnd = true;
  m_results.reset();
}
