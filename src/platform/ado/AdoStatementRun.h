#pragma once
// A statement runs on a thread of its own while the caller waits for it with
// a deadline of its own. A driver cancels at the time-out, but may then wait
// as long again for the server to acknowledge (FreeTDS does, and a busy SQL
// Server acknowledges only once the statement ends). So past the time-out and
// a short grace the caller stops waiting: the connection gives its session up
// (marked failed, never pooled, answering 08S01 from then on) and the
// statement's thread closes that session once the driver returns, which it
// does at the latest when the driver's own time-out gives the link up.
// A session's handles are used by one thread at a time: the caller waits
// while the statement's thread works, and once given up only that thread
// touches them. The watchdog's Cancel is the one call made across threads
// (unixODBC lets SQLCancel through at its default threading level).
#include "platform/ado/AdoBackend.h"

#include <functional>
#include <memory>

class AdoConnection;

// The statement's work, given the session to run on and a slot for results it
// leaves to read later; anything else it fills must be owned by the work
// itself (captured by value or shared), since a given-up work outlives its caller.
using AdoStatementWork = std::function<void(AdoBackendSession&, std::unique_ptr<AdoBackendResults>&)>;

// How long past the deadline (or a stop) the caller waits for the driver.
constexpr int kAdoCancelGraceMs = 1000;

// Runs work on the connection's session. Throws the work's AdoError (a time-out
// as adoErrTimeout, the session marked failed, as RethrowStatementError does);
// past timeoutSeconds + grace adoErrTimeout with the session given up. With
// waiting, asked every 50 ms: once it returns false the statement is cancelled
// and adoErrCancelled thrown (the session unfit). timeoutSeconds <= 0 and no
// waiting: the work runs here, without a deadline.
void AdoRunStatement(AdoConnection& connection, qint32 timeoutSeconds, const AdoStatementWork& work,
                     std::unique_ptr<AdoBackendResults>* results = nullptr,
                     const std::function<bool()>& waiting = {});

// While one stands (the innermost of the thread), the first statement that
// times out trips it: every statement after fails at once as a time-out
// (adoErrTimeout), never sent, until the fence is taken down. Work that a
// time-out ends (a type of a compare-all, a table of a data comparison) then
// costs one Timeout, not one per read a busy server keeps waiting. onTrip is
// called as the first time-out is thrown, while its caller's state still stands.
class AdoTimeoutFence {
 public:
  explicit AdoTimeoutFence(std::function<void()> onTrip = {});
  ~AdoTimeoutFence();
  AdoTimeoutFence(const AdoTimeoutFence&) = delete;
  AdoTimeoutFence& operator=(const AdoTimeoutFence&) = delete;
  bool Tripped() const { return m_tripped; }

 private:
  friend void AdoRunStatement(AdoConnection&, qint32, const AdoStatementWork&, std::unique_ptr<AdoBackendResults>*,
                              const std::function<bool()>&);
  AdoTimeoutFence* m_previous;
  std::function<void()> m_onTrip;
  bool m_tripped = false;
};

// Sessions given up whose statement has not returned yet; tests wait for them.
int AbandonedAdoSessionCount();
bool WaitForAbandonedAdoSessions(int ms);
