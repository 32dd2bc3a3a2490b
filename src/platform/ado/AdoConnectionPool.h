#pragma once
// Closed connections kept for reuse, as the Windows data layer pools them: a
// login costs far more than a statement. A session is handed out again only to
// the same whole connection string, within 60 seconds of its closing, and only
// after its reset (an open transaction rolled back, the database it logged in
// to current again) succeeded. A session that failed is never pooled.
#include "platform/ado/AdoBackend.h"

#include <functional>
#include <memory>

struct AdoPooledSession {
  std::unique_ptr<AdoBackendSession> session;
  QString loginDatabase;  // current right after the login; the reset goes back to it
};

// A reset session for the key, or an empty one when none is waiting.
AdoPooledSession TakePooledAdoSession(const QString& key);
// Keeps a closed session for the key.
void ReturnPooledAdoSession(const QString& key, AdoPooledSession pooled);
// Drops every waiting session (the back end changed, or the program is done with them).
void ClearAdoConnectionPool();
qsizetype PooledAdoSessionCount();

constexpr qint64 kAdoPoolIdleMs = 60000;
// Milliseconds of a steady clock; tests move it on.
using AdoPoolClock = std::function<qint64()>;
AdoPoolClock SetAdoPoolClock(AdoPoolClock clock);  // empty: the real clock
