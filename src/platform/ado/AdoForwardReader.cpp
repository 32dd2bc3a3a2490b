#include "platform/ado/AdoForwardReader.h"

#include "platform/ado/AdoWatchdog.h"

AdoForwardReader::AdoForwardReader(AdoConnection& connection, const QString& sql) : m_connection(connection) {
  AdoBackendSession& session = connection.Session();
  AdoStatement st;
  st.text = sql;
  st.commandType = adCmdText;
  st.timeoutSeconds = connection.CommandTimeout();
  CountAdoStatement();
  AdoTimeoutGuard guard(session, st.timeoutSeconds);
  try {
    m_results = session.Execute(st);
    // The first result that carries rows; row counts before it are skipped.
    while (m_results->Columns().isEmpty()) {
      if (!m_results->NextResult()) break;
    }
    m_columns = m_results->Columns();
  } catch (const AdoError& e) {
    if (guard.Disarm()) {
      // Cancelled mid-statement: what the session holds now is unknown.
      connection.MarkSessionFailed();
      throw AdoError(adoErrTimeout, QStringLiteral("Query timeout expired"), session.SourceName(),
                     QStringLiteral("HYT00"));
    }
    if (AdoIsLinkFailure(e) || e.number == adoErrTimeout) connection.MarkSessionFailed();
    throw;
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
    if (AdoIsLinkFailure(e) || e.number == adoErrTimeout) m_connection.MarkSessionFailed();
    throw;
  }
  m_atEnd = true;
  return false;
}

void AdoForwardReader::Close() {
  m_atEnd = true;
  m_results.reset();
}
