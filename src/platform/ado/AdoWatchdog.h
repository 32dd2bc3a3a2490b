#pragma once
// Statement time-outs for drivers that ignore SQL_ATTR_QUERY_TIMEOUT: one shared
// thread calls the back end's Cancel once a deadline passes.
#include "platform/ado/AdoBackend.h"

class AdoTimeoutGuard {
 public:
  AdoTimeoutGuard(AdoBackendSession& session, qint32 seconds);
  ~AdoTimeoutGuard();
  AdoTimeoutGuard(const AdoTimeoutGuard&) = delete;
  AdoTimeoutGuard& operator=(const AdoTimeoutGuard&) = delete;

  // Stops watching; true when the deadline had passed and Cancel was called.
  bool Disarm();

 private:
  quint64 m_id = 0;
  bool m_fired = false;
};

class AdoConnection;
struct AdoError;
// After a statement's error: a lost link or a time-out leaves the session unfit.
void MarkSessionFailedBy(AdoConnection& connection, const AdoError& error);
// Called in the handler of a statement's error: past its deadline the statement
// was cancelled and fails as a time-out; else the error goes on as it is. Either
// leaves the session marked when it is unfit.
[[noreturn]] void RethrowStatementError(AdoConnection& connection, AdoTimeoutGuard& guard, const AdoError& error);
