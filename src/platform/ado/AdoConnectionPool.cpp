#include "platform/ado/AdoConnectionPool.h"

#include <QElapsedTimer>
#include <QMutex>

#include <deque>
#include <map>
#include <vector>

namespace {

constexpr qsizetype kMaxIdlePerKey = 8;

struct Waiting {
  AdoPooledSession pooled;
  qint64 closedAt = 0;
};

struct Pool {
  QMutex mutex;
  std::map<QString, std::deque<Waiting>> idle;
  AdoPoolClock clock;
};

// Never destroyed: sessions still waiting at exit must not outlive the back
// ends they belong to; the process end closes their links.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

qint64 Now(const Pool& pool) {
  if (pool.clock) return pool.clock();
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

// Sessions idle for too long, taken out under the lock and closed outside it.
std::vector<std::unique_ptr<AdoBackendSession>> TakeExpired(Pool& pool, qint64 now) {
  std::vector<std::unique_ptr<AdoBackendSession>> out;
  for (auto it = pool.idle.begin(); it != pool.idle.end();) {
    auto& list = it->second;
    while (!list.empty() && now - list.front().closedAt > kAdoPoolIdleMs) {
      out.push_back(std::move(list.front().pooled.session));
      list.pop_front();
    }
    it = list.empty() ? pool.idle.erase(it) : std::next(it);
  }
  return out;
}

}  // namespace

AdoPooledSession TakePooledAdoSession(const QString& key) {
  Pool& pool = ThePool();
  for (;;) {
    AdoPooledSession candidate;
    std::vector<std::unique_ptr<AdoBackendSession>> expired;
    {
      QMutexLocker lock(&pool.mutex);
      expired = TakeExpired(pool, Now(pool));
      auto it = pool.idle.find(key);
      if (it == pool.idle.end()) return {};
      // The most recently closed one: its link is the least likely to have gone stale.
      candidate = std::move(it->second.back().pooled);
      it->second.pop_back();
      if (it->second.empty()) pool.idle.erase(it);
    }
    expired.clear();
    bool reset = false;
    try {
      reset = candidate.session->ResetForReuse(candidate.loginDatabase);
    } catch (...) {
      reset = false;
    }
    if (reset) return candidate;
    // A session that cannot be reset is closed; the next one may do.
  }
}

void ReturnPooledAdoSession(const QString& key, AdoPooledSession pooled) {
  if (!pooled.session) return;
  Pool& pool = ThePool();
  std::vector<std::unique_ptr<AdoBackendSession>> closing;
  {
    QMutexLocker lock(&pool.mutex);
    const qint64 now = Now(pool);
    closing = TakeExpired(pool, now);
    auto& list = pool.idle[key];
    list.push_back(Waiting{std::move(pooled), now});
    if (qsizetype(list.size()) > kMaxIdlePerKey) {
      closing.push_back(std::move(list.front().pooled.session));
      list.pop_front();
    }
  }
}

void ClearAdoConnectionPool() {
  Pool& pool = ThePool();
  std::map<QString, std::deque<Waiting>> closing;
  {
    QMutexLocker lock(&pool.mutex);
    std::swap(closing, pool.idle);
  }
}

qsizetype PooledAdoSessionCount() {
  Pool& pool = ThePool();
  QMutexLocker lock(&pool.mutex);
  qsizetype n = 0;
  for (const auto& [key, list] : pool.idle) n += qsizetype(list.size());
  return n;
}

AdoPoolClock SetAdoPoolClock(AdoPoolClock clock) {
  Pool& pool = ThePool();
  QMutexLocker lock(&pool.mutex);
  std::swap(pool.clock, clock);
  return clock;
}
