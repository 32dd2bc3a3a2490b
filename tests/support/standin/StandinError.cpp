#include "StandinError.h"

#include <QSet>

StandinError::StandinError(int number, QString sqlState, QString message, int severity)
    : std::runtime_error(message.toStdString()),
      m_number(number),
      m_sqlState(std::move(sqlState)),
      m_message(std::move(message)),
      m_severity(severity) {}

void StandinError::addFollowing(const StandinError& e) {
  StandinError head = e;
  head.m_following.clear();
  head.m_batchRanOn = -1;
  m_following.push_back(head);
  for (const StandinError& f : e.m_following) m_following.push_back(f);
}

StandinError StandinError::invalidObject(const QString& name) {
  return {kInvalidObject, QStringLiteral("42S02"), QStringLiteral("Invalid object name '%1'.").arg(name)};
}

StandinError StandinError::invalidColumn(const QString& name) {
  return {kInvalidColumn, QStringLiteral("42S22"), QStringLiteral("Invalid column name '%1'.").arg(name)};
}

namespace {
const char kRefusal[] = "SQL Server stand-in cannot run this statement";
}

StandinError StandinError::unsupported(const QString& why, const QString& statement) {
  return {kUnsupported, QStringLiteral("42000"),
          QStringLiteral("%1 (%2): %3").arg(QLatin1String(kRefusal), why, statement)};
}

bool StandinError::isRefusal() const {
  return m_number == kUnsupported && m_message.startsWith(QLatin1String(kRefusal));
}

namespace {

// SQL Server's reserved keywords (those of every version from 2005 on): at one
// of them its parser fails with 156 "near the keyword", never 102.
bool reservedKeyword(const QString& word) {
  static const QSet<QString> words = {
      "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN", "BREAK",
      "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED", "COALESCE",
      "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE", "CONTINUE", "CONVERT",
      "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR",
      "DATABASE", "DBCC", "DEALLOCATE", "DECLARE", "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT",
      "DISTRIBUTED", "DOUBLE", "DROP", "DUMP", "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE",
      "EXISTS", "EXIT", "EXTERNAL", "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE",
      "FROM", "FULL", "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT",
      "IDENTITYCOL", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY", "KILL",
      "LEFT", "LIKE", "LINENO", "LOAD", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT", "NULL", "NULLIF", "OF",
      "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY", "OPENROWSET", "OPENXML", "OPTION", "OR",
      "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT", "PLAN", "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE",
      "PUBLIC", "RAISERROR", "READ", "READTEXT", "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT",
      "RETURN", "REVERT", "REVOKE", "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA",
      "SECURITYAUDIT", "SELECT", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS", "SYSTEM_USER",
      "TABLE", "TABLESAMPLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE",
      "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE", "USER", "VALUES", "VARYING", "VIEW",
      "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WRITETEXT"};
  return words.contains(word.toUpper());
}

}  // namespace

StandinError StandinError::syntax(const QString& near, const QString& detail) {
  const bool keyword = reservedKeyword(near);
  QString text = keyword ? QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(near)
                         : QStringLiteral("Incorrect syntax near '%1'.").arg(near);
  if (!detail.isEmpty()) text += QStringLiteral(" [stand-in: %1]").arg(detail);
  return {keyword ? 156 : kSyntax, QStringLiteral("42000"), text, 15};
}

StandinError StandinError::timeout() {
  return {kTimeout, QStringLiteral("HYT00"), QStringLiteral("Query timeout expired"), 0};
}

StandinError StandinError::cancelled() { return {0, QStringLiteral("HY008"), QStringLiteral("Operation canceled"), 0}; }

bool StandinError::isCancel() const { return m_number == 0 && m_sqlState == QLatin1String("HY008"); }

StandinError StandinError::invalidCursorState() {
  return {0, QStringLiteral("24000"), QStringLiteral("Invalid cursor state"), 0};
}

StandinError StandinError::noServer(const QString& server) {
  return {kNoServer, QStringLiteral("08001"),
          QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied. (%1)")
              .arg(server),
          0};
}

StandinError StandinError::loginFailed(const QString& user) {
  return {kLoginFailed, QStringLiteral("28000"), QStringLiteral("Login failed for user '%1'.").arg(user), 14};
}

StandinError StandinError::cannotOpenDatabase(const QString& db, const QString& user) {
  return {kCannotOpenDatabase, QStringLiteral("42000"),
          QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed. (user '%2')")
              .arg(db, user),
          11};
}
