#include "StandinSyntaxWords.h"

namespace syntax_words {

bool oneOf(const Token& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (t.is(w)) return true;
  return false;
}

bool grammarWord(const Token& t) {
  return oneOf(t, {"ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BEGIN", "BETWEEN", "BREAK", "BROWSE", "BY",
                   "CASE", "CHECK", "CLOSE", "COLLATE", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTINUE", "CREATE",
                   "CROSS", "DEALLOCATE", "DECLARE", "DEFAULT", "DELETE", "DENY", "DESC", "DISTINCT", "DROP", "ELSE",
                   "END", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "FETCH", "FOR", "FOREIGN", "FROM", "FULL",
                   "GOTO", "GRANT", "GROUP", "HAVING", "IF", "IN", "INNER", "INSERT", "INTERSECT", "INTO", "IS",
                   "JOIN", "LEFT", "LIKE", "MERGE", "NOT", "NULL", "OF", "ON", "OPEN", "OPTION", "OR", "ORDER",
                   "OUTER", "OVER", "PIVOT", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "RAISERROR", "REFERENCES",
                   "RETURN", "REVOKE", "RIGHT", "ROLLBACK", "SAVE", "SELECT", "SET", "SOME", "TABLE", "TABLESAMPLE",
                   "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRUNCATE", "UNION", "UNIQUE", "UNPIVOT", "UPDATE",
                   "USE", "VALUES", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH"});
}

bool mayGoOn(const Token& t) {
  return oneOf(t, {"FOR", "COMPUTE", "WITH", "OPTION", "COLLATE", "OVER", "BROWSE", "TABLESAMPLE", "IS", "IN",
                   "LIKE", "BETWEEN", "NOT", "AND", "OR", "ESCAPE", "CROSS", "OUTER", "INNER", "LEFT", "RIGHT",
                   "FULL", "JOIN", "ON", "PERCENT", "ALL", "DISTINCT", "CURRENT", "DEFAULT", "NULL", "ASC", "DESC",
                   "OF", "TO", "CONTAINS", "FREETEXT", "HOLDLOCK"});
}

bool wordGoesOn(const Token& t) {
  return oneOf(t, {"AT", "WITHIN", "IGNORE", "RESPECT", "WINDOW", "OFFSET", "OUTPUT", "USING", "ABSENT", "APPLY",
                   "SETS", "RETURNING"});
}

bool opensOperand(const Token& t) {
  return oneOf(t, {"CASE", "NULL", "NOT", "EXISTS", "CONVERT", "TRY_CONVERT", "COALESCE", "NULLIF", "LEFT", "RIGHT",
                   "CURRENT_TIMESTAMP", "CURRENT_USER", "SESSION_USER", "SYSTEM_USER", "USER", "CURRENT_DATE",
                   "CURRENT_TIME", "IDENTITY", "UPDATE", "CONTAINS", "FREETEXT", "DEFAULT", "ALL", "DISTINCT",
                   "SELECT", "WITH", "OPENXML", "OPENROWSET", "OPENQUERY", "OPENDATASOURCE", "CONTAINSTABLE",
                   "FREETEXTTABLE", "SOME", "ANY"});
}

bool neverAfterItem(const Token& t) {
  return oneOf(t, {"ALL", "DISTINCT", "ASC", "DESC", "NULL", "DEFAULT", "CURRENT", "PERCENT", "OF", "TO", "CONTAINS",
                   "FREETEXT", "HOLDLOCK", "BROWSE", "TABLESAMPLE", "ESCAPE", "ON", "CROSS", "OUTER", "INNER", "LEFT",
                   "RIGHT", "FULL", "JOIN", "PIVOT", "UNPIVOT"});
}

bool neverAfterTable(const Token& t) {
  return oneOf(t, {"ALL", "DISTINCT", "ASC", "DESC", "NULL", "DEFAULT", "CURRENT", "PERCENT", "OF", "TO", "CONTAINS",
                   "FREETEXT", "BROWSE", "ESCAPE", "IS", "IN", "LIKE", "BETWEEN", "NOT", "AND", "OR"});
}

bool ownArgumentSyntax(const Token& t) {
  return oneOf(t, {"TRIM", "JSON_OBJECT", "JSON_ARRAY", "JSON_OBJECTAGG", "JSON_ARRAYAGG", "FIRST_VALUE",
                   "LAST_VALUE", "LAG", "LEAD", "PARSE", "TRY_PARSE", "EXTRACT", "SUBSTRING", "POSITION", "OVERLAY",
                   "CONTAINS", "FREETEXT", "MATCH", "PREDICT", "GENERATE_SERIES", "DATE_BUCKET",
                   "APPROX_COUNT_DISTINCT",
                   "STRING_AGG", "JSON_VALUE", "JSON_QUERY", "JSON_MODIFY", "OPENJSON", "NEXT"});
}

}  // namespace syntax_words
