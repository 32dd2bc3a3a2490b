#include "platform/ado/AdoCommand.h"

#include "platform/ado/AdoRecordset.h"
#include "platform/ado/AdoRowStore.h"

namespace {
[[noreturn]] void NotFound() {
  throw AdoError(adErrItemNotFound,
                 QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                "ordinal."),
                 QStringLiteral("ADODB.Parameters"));
}
}  // namespace

void AdoParameters::Append(const AdoParameterPtr& parameter) {
  if (!parameter)
    throw AdoError(adErrInvalidArgument,
                   QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                  "conflict with one another."),
                   QStringLiteral("ADODB.Parameters"));
  m_items.append(parameter);
}

AdoParameterPtr AdoParameters::Item(qint32 index) const {
  if (index < 0 || index >= m_items.size()) NotFound();
  return m_items[index];
}

AdoParameterPtr AdoParameters::Item(const QString& name) const {
  for (const AdoParameterPtr& p : m_items)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p;
  NotFound();
}

void AdoParameters::Delete(const QString& name) {
  for (int i = 0; i < m_items.size(); ++i) {
    if (m_items[i]->Name().compare(name, Qt::CaseInsensitive) == 0) {
      m_items.removeAt(i);
      return;
    }
  }
  NotFound();
}

AdoParameterPtr AdoCommand::CreateParameter(const QString& name, DataTypeEnum type, ParameterDirectionEnum direction,
                                            qint32 size, const QVariant& value) const {
  return std::make_shared<AdoParameter>(name, type, direction, size, value);
}

AdoStatement AdoCommand::Statement(qint32 options) const {
  AdoStatement st;
  qint32 type = m_type;
  if (type == adCmdUnknown || type == adCmdUnspecified)
    type = options >= 0 ? (options & ~adExecuteNoRecords) : adCmdText;
  st.commandType = type == adCmdStoredProc ? adCmdStoredProc : adCmdText;
  st.text = (type == adCmdTable || type == adCmdTableDirect) ? QStringLiteral("SELECT * FROM ") + m_text : m_text;
  st.timeoutSeconds = m_timeout;
  for (const AdoParameterPtr& p : m_parameters) {
    AdoBackendParam b;
    b.type = p->Type();
    b.direction = p->Direction();
    b.size = p->Size();
    b.precision = p->Precision();
    b.numericScale = p->NumericScale();
    b.value = p->Value();
    st.params.append(b);
  }
  return st;
}

void AdoCommand::TakeOutputs(const QList<QVariant>& values) {
  const bool procedure = m_type == adCmdStoredProc;
  for (int i = 0; i < m_parameters.Count() && i < values.size(); ++i) {
    const AdoParameterPtr p = m_parameters.Item(i);
    if (p->Direction() == adParamInput || p->Direction() == adParamUnknown) continue;
    // A text command never binds its return value: it keeps what it had.
    if (p->Direction() == adParamReturnValue && !procedure) continue;
    p->SetValue(values[i]);
  }
}

AdoRecordsetPtr AdoCommand::Execute(qint64* recordsAffected, qint32 options) {
  if (!m_connection || m_connection->State() != adStateOpen) AdoThrowInvalidConnection();
  const AdoStatement st = Statement(options);
  const AdoExecResult r = AdoExecute(*m_connection, st);
  TakeOutputs(r.outputs);
  if (recordsAffected) *recordsAffected = r.recordsAffected;
  if (options >= 0 && (options & adExecuteNoRecords)) return nullptr;
  auto rs = std::make_shared<AdoRecordset>();
  rs->SetCursorLocation(m_connection->CursorLocation());
  if (r.rows) {
    r.rows->source = st.text;
    r.rows->sourceType = st.commandType;
    rs->AttachRows(r.rows, m_connection, adOpenForwardOnly, adLockReadOnly);
  }
  return rs;
}

void AdoCommand::Cancel() {
  if (m_connection && m_connection->State() == adStateOpen) m_connection->Session().Cancel();
}
