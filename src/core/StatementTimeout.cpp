#include "core/StatementTimeout.h"

#include "core/mdlMain.h"
#include "platform/ado/AdoError.h"

namespace {
QString g_kind;
TimeoutCatch* g_catch = nullptr;
const QString kHead = QStringLiteral("The server did not answer within ");
}  // namespace

StatementKind::StatementKind(const QString& pstrWhat) : m_previous(g_kind) { g_kind = pstrWhat; }

StatementKind::~StatementKind() { g_kind = m_previous; }

QString StatementKind::Current() { return g_kind.isEmpty() ? QStringLiteral("running a statement") : g_kind; }

bool IsTimeoutError(qint32 plngErrNum) { return plngErrNum == adoErrTimeout; }

QString TimeoutMessage(const QString& pstrKind) {
  return kHead + QString::number(glngTimeout) + QStringLiteral(" s while ") + pstrKind +
         QStringLiteral("; raise Tools \u203A Options \u203A Timeout");
}

bool IsTimeoutMessage(const QString& pstrText) { return pstrText.contains(kHead); }

// The first time-out is said as the read it ended names itself.
TimeoutCatch::TimeoutCatch()
    : m_previous(g_catch), m_fence([this] {
        if (m_message.isEmpty()) m_message = TimeoutMessage();
      }) {
  g_catch = this;
}

TimeoutCatch::~TimeoutCatch() { g_catch = m_previous; }

bool TimeoutCatch::Take(const QString& pstrMessage) {
  if (!g_catch) return false;
  if (g_catch->m_message.isEmpty()) g_catch->m_message = pstrMessage.isEmpty() ? TimeoutMessage() : pstrMessage;
  return true;
}
