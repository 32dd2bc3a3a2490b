#include "platform/ado/AdoWatchdog.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
  Clock::time_point deadline;
  AdoBackendSession* session;
  bool fired = false;
};

// Cancel runs under the lock, so once Disarm returns no Cancel can still reach
// a session that is about to go away.
class Watchdog {
 public:
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

  quint64 Arm(AdoBackendSession* session, Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable()) {
      try {
        m_thread = std::thread([this] { Run(); });
      } catch (const std::system_error& e) {
        // Without it no statement could be stopped at its time-out.
        throw std::runtime_error(std::string("The program could not start a thread (") + e.what() + ")");
      }
    }
    const quint64 id = ++m_next;
    m_entries.emplace(id, Entry{deadline, session});
    m_wake.notify_all();
    return id;
  }

  bool Disarm(quint64 id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(id);
    if (it == m_entries.end()) return false;
    const bool fired = it->second.fired;
    m_entries.erase(it);
    return fired;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
      Clock::time_point next = Clock::time_point::max();
      const Clock::time_point now = Clock::now();
      for (auto& [id, e] : m_entries) {
        if (e.fired) continue;
        if (e.deadline <= now) {
          e.fired = true;
          e.session->Cancel();
        } else if (e.deadline < next) {
          next = e.deadline;
        }
      }
      if (next == Clock::time_point::max())
        m_wake.wait(lock);
      else
        m_wake.wait_until(lock, next);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::map<quint64, Entry> m_entries;
  quint64 m_next = 0;
  bool m_stop = false;
  std::thread m_thread;
};

Watchdog& Instance() {
  static Watchdog watchdog;
  return watchdog;
}

}  // namespace

AdoTimeoutGuard::AdoTimeoutGuard(AdoBackendSession& session, qint32 seconds) {
  if (seconds > 0) m_id = Instance().Arm(&session, Clock::now() + std::chrono::seconds(seconds));
}

AdoTimeoutGuard::~AdoTimeoutGuard() { Disarm(); }

bool AdoTimeoutGuard::Disarm() {
  if (m_id != 0) {
    m_fired = Instance().Disarm(m_id);
    m_id = 0;
  }
  return m_fired;
}
