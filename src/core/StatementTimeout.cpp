#include "core/StatementTimeout.h"

#include "core/mdlMain.h"
#include "platform/ado/AdoError.h"

namespace {
QString g_kind;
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
