#include "platform/ado/AdoBackend.h"

#include "platform/ado/AdoConnectionPool.h"

#include <QMutex>

#include <atomic>

namespace {
QMutex g_factoryMutex;
AdoBackendFactory g_factory;
std::atomic<qint64> g_connections{0};
std::atomic<qint64> g_reused{0};
std::atomic<qint64> g_statements{0};
std::atomic<qint64> g_longest{0};
}  // namespace

void SetAdoBackendFactory(AdoBackendFactory factory) {
  {
    QMutexLocker lock(&g_factoryMutex);
    g_factory = std::move(factory);
  }
  // Sessions of the former back end must not serve the new one.
  ClearAdoConnectionPool();
}

bool IsAdoBackendFactoryInstalled() {
  QMutexLocker lock(&g_factoryMutex);
  return bool(g_factory);
}

std::unique_ptr<AdoBackendSession> OpenAdoBackendSession(const AdoConnectTarget& target) {
  AdoBackendFactory factory;
  {
    QMutexLocker lock(&g_factoryMutex);
    factory = g_factory;
  }
  if (factory) {
    if (auto session = factory(target)) return session;
  }
  return OpenOdbcSession(target);
}

AdoCounters GetAdoCounters() {
  return AdoCounters{g_connections.load(), g_reused.load(), g_statements.load(), g_longest.load()};
}

void ResetAdoCounters() {
  g_connections = 0;
  g_reused = 0;
  g_statements = 0;
  g_longest = 0;
}

void CountAdoConnection() { ++g_connections; }
void CountAdoConnectionReused() { ++g_reused; }
void CountAdoStatement() { ++g_statements; }

void CountAdoStatementTime(qint64 ms) {
  qint64 seen = g_longest.load();
  while (ms > seen && !g_longest.compare_exchange_weak(seen, ms)) {
  }
}
