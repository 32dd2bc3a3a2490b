#include "tools/modNonExistObjects.h"

#include "compare/modIgnoreComments.h"
#include "core/mdlLog.h"
#include "core/modStrings.h"
#include "tools/CTokenizer.h"

#include <QRegularExpression>
#include <QSet>
#include <exception>

namespace {

const QString kModule = QStringLiteral("modNonExistObjects");

// Reserved words of SQL Server, then a few function names, date parts and hints.
const QSet<QString>& SqlKeywords() {
  static const QSet<QString> words = {
    "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN", "BREAK",
    "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED", "COALESCE",
    "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE", "CONTINUE",
    "CONVERT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE", "DEFAULT", "DELETE", "DENY",
    "DESC", "DISK", "DISTINCT", "DISTRIBUTED", "DOUBLE", "DROP", "DUMMY", "DUMP", "ELSE", "END", "ERRLVL",
    "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT", "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN",
    "FREETEXT", "FREETEXTTABLE", "FROM", "FULL", "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK",
    "IDENTITY", "IDENTITY_INSERT", "IDENTITYCOL", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO",
    "IS", "JOIN", "KEY", "KILL", "LEFT", "LIKE", "LINENO", "LOAD", "NATIONAL", "NOCHECK", "NONCLUSTERED",
    "NOT", "NULL", "NULLIF", "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY",
    "OPENROWSET", "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PLAN", "PRECISION",
    "PRIMARY", "PRINT", "PROC", "PROCEDURE", "PUBLIC", "RAISERROR", "READ", "READTEXT", "RECONFIGURE",
    "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT", "RETURN", "REVOKE", "RIGHT", "ROLLBACK", "ROWCOUNT",
    "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA", "SELECT", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME",
    "STATISTICS", "SYSTEM_USER", "TABLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER",
    "TRUNCATE", "TSEQUAL", "UNION", "UNIQUE", "UPDATE", "UPDATETEXT", "USE", "USER", "VALUES", "VARYING",
    "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WRITETEXT", "CHARINDEX", "REPLICATE", "UPPER",
    "LOWER", "SYSDATETIME", "NOWAIT", "NOLOCK", "MAX", "MIN", "LEN", "DATENAME", "YEAR", "YY"
  };
  return words;
}

// The object names once, lower case: a run looks up every token, and a
// database lists thousands of columns. Same answers as IsItDbObject.
class ObjectNames {
 public:
  ObjectNames(const QList<TwoStr>& parrObjects, qint32 plngCount) {
    const qint32 n = qMin(plngCount, qint32(parrObjects.size()));
    m_names.reserve(qMax(n, 0));
    for (qint32 i = 0; i < n; ++i) m_names.insert(parrObjects[i].Str1.toLower());
  }
  bool contains(const QString& name) const {
    const QString key = name.trimmed().toLower();
    return !key.isEmpty() && m_names.contains(key);
  }

 private:
  QSet<QString> m_names;
};

bool IsBracketed(const QString& s) { return s.size() >= 2 && s.startsWith(u'[') && s.endsWith(u']'); }

template <typename Exists>
bool FoundInContext(const QString& pstrToken, const Exists& exists) {
  if (pstrToken.contains(u'.')) {
    QString rest;
    const QString last = GetLastWord(pstrToken, rest, QStringLiteral("."));
    if (exists(last)) return true;
    // [dbo].[Orders], o.[Order Id]: the last part without its brackets.
    if (IsBracketed(last) && exists(last.mid(1, last.size() - 2))) return true;
  }
  if (IsBracketed(pstrToken) && exists(pstrToken.mid(1, pstrToken.size() - 2))) return true;
  return false;
}

}  // namespace

bool FindRefToNonExistentObjects(qint32 penmObjectType, const QString& pstrText, const QString& /*pstrServerName*/,
                                 const QString& /*pstrDbName*/, const QString& pstrObjectName,
                                 qint32 /*plngObjectId*/, const QList<TwoStr>& parrObjects, qint32 plngObjectsCount,
                                 qint32& plngNamesCount, QStringList& parrNames) {
  parrNames.clear();
  plngNamesCount = 0;
  bool result = false;
  try {
    QString text = trimBlanks(pstrText);
    if (text.isEmpty()) return false;
    // The rules read CR LF line breaks; definitions may come with bare LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\n', QLatin1String("\r\n"));
    const QString plain = StripCommentsFromProc(text);
    // Aliases first: they are read up to the commas the working text loses.
    QStringList aliases;
    qint32 aliasesCount = 0;
    GetAliases(plain, aliases, aliasesCount);
    QString work = ReplaceChars(plain, QStringLiteral("("), QStringLiteral(" "));
    work = ReplaceChars(work, QStringLiteral(")"), QStringLiteral(" "));
    work = ReplaceChars(work, QStringLiteral(","), QStringLiteral(" "));
    QStringList tokens;
    qint32 tokensCount = 0;
    if (!GetTokens(work, tokens, tokensCount) || tokensCount < 1) return false;
    QStringList variables;
    qint32 variablesCount = 0;
    GetVariables(work, tokens, tokensCount, penmObjectType, variables, variablesCount);

    const ObjectNames names(parrObjects, plngObjectsCount);
    const auto exists = [&names](const QString& name) { return names.contains(name); };
    // The header (name, parameters, their types) ends at the first AS.
    bool body = false;
    for (qint32 i = 0; i < tokensCount; ++i) {
      const QString token = trimBlanks(tokens[i]);
      if (token.isEmpty()) continue;
      if (token.toUpper() == QLatin1String("AS")) {
        body = true;
        continue;
      }
      if (!body) continue;
      if (IsItNumber(token) || IsItMathOperand(token) || IsItSqlKeyword(token) || IsItSpecialWord(token) ||
          IsItSqlDataType(token) || IsItVariable(token, variables, variablesCount) || names.contains(token) ||
          IsItQuotedString(token) || IsItSpecialCase(token, aliases, aliasesCount) || FoundInContext(token, exists))
        continue;
      parrNames << token;
      ++plngNamesCount;
      result = true;
    }
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("FindRefToNonExistentObjects"),
             QStringLiteral("pstrObjectName = ") + pstrObjectName);
  }
  return result;
}

bool GetTokens(const QString& pstrText, QStringList& parrTokens, qint32& plngTokensCount) {
  parrTokens.clear();
  plngTokensCount = 0;
  const QString text = trimBlanks(pstrText);
  if (text.isEmpty()) return false;
  CTokenizer tokenizer;
  tokenizer.setText(text);
  tokenizer.setQuoteChars(QStringLiteral("\""));
  tokenizer.setConvertCase(2);
  tokenizer.setEOLChars(QStringLiteral("\r\n"));
  QString token;
  QString delimiter;
  bool quoted = false;
  // The tokenizer cuts "[order details]" at its blank; the pieces are joined again.
  bool bracketOpen = false;
  while (tokenizer.GetNextToken(token, delimiter, quoted)) {
    if (bracketOpen && plngTokensCount > 0) {
      parrTokens[plngTokensCount - 1] += QLatin1Char(' ') + token;
    } else {
      parrTokens << token;
      ++plngTokensCount;
    }
    if (token.startsWith(u'[') && !token.endsWith(u']'))
      bracketOpen = true;
    else if (bracketOpen && token.endsWith(u']'))
      bracketOpen = false;
  }
  return true;
}

void GetVariables(const QString& pstrText, const QStringList& parrTokens, qint32 plngTokensCount,
                  qint32 penmObjectType, QStringList& parrVariables, qint32& plngVariablesCount) {
  parrVariables.clear();
  plngVariablesCount = 0;
  if (pstrText.isEmpty() || plngTokensCount < 1) return;
  if (penmObjectType != 10 && penmObjectType != 20) return;
  const qint32 n = qMin(plngTokensCount, qint32(parrTokens.size()));
  for (qint32 i = 0; i < n; ++i) {
    const QString& token = parrTokens[i];
    if (token.isEmpty()) continue;
    if (token.startsWith(u'@')) {
      parrVariables << token;
      ++plngVariablesCount;
    } else if (token.toUpper() == QLatin1String("AS")) {
      break;
    }
  }
}

void GetSqlFromStatement(const QString& pstrText, QString& pstrClause) {
  pstrClause.clear();
  const QString text = pstrText.toLower();
  const qsizetype select = text.indexOf(QLatin1String("select"));
  if (select < 0) return;
  const qsizetype from = text.indexOf(QLatin1String("from"), select);
  if (from < 0) return;
  pstrClause = text.mid(from);
  const qsizetype where = pstrClause.indexOf(QLatin1String("where"));
  if (where > 0) pstrClause.truncate(where);
}

void GetAliases(const QString& pstrText, QStringList& parrAliases, qint32& plngAliasesCount) {
  parrAliases = QStringList{QString()};
  plngAliasesCount = 0;
  if (pstrText.isEmpty()) return;
  QString clause;
  GetSqlFromStatement(pstrText, clause);
  if (clause.size() < 7) return;
  const QString tables = trimBlanks(clause.mid(5));
  if (tables.isEmpty()) return;
  for (const QString& part : tables.split(u',')) {
    const QString piece = trimBlanks(part);
    if (!piece.contains(u' ')) continue;
    QString rest;
    QString alias = trimBlanks(GetLastWord(piece, rest, QStringLiteral(" ")));
    if (alias.size() > 2 && alias.endsWith(QLatin1String("\r\n"))) alias.chop(2);
    if (alias.isEmpty()) continue;
    parrAliases << alias;
    ++plngAliasesCount;
  }
}

bool IsItNumber(const QString& pstrIn) {
  static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  return number.match(pstrIn).hasMatch();
}

bool IsItMathOperand(const QString& pstrIn) {
  static const QSet<QString> operands = {"=", "<>", ">", "<", "-", "+"};
  return operands.contains(pstrIn);
}

bool IsItSqlKeyword(const QString& pstrIn) {
  const QString word = trimBlanks(pstrIn);
  return !word.isEmpty() && SqlKeywords().contains(word.toUpper());
}

bool IsItSpecialWord(const QString& pstrIn) {
  static const QSet<QString> words = {"dbo", "nocount", ";", "--"};
  return words.contains(pstrIn.toLower());
}

bool IsItSqlDataType(const QString& pstrIn) {
  static const QSet<QString> types = {"bigint", "bit",   "decimal", "int",       "money",       "float",   "date",
                                      "datetime2", "datetime", "char", "text", "nchar", "ntext", "binary",
                                      "image", "cursor", "hierarchyid", "sql_variant", "table", "varchar"};
  return types.contains(pstrIn.toLower());
}

bool IsItQuotedString(const QString& pstrIn) { return pstrIn.startsWith(u'\'') && pstrIn.endsWith(u'\''); }

bool IsItVariable(const QString& pstrToken, const QStringList& parrVariables, qint32 plngVariablesCount) {
  // Local variables, parameters and @@ functions alike.
  if (pstrToken.startsWith(u'@')) return true;
  const QString token = pstrToken.toLower();
  const qint32 n = qMin(plngVariablesCount, qint32(parrVariables.size()));
  for (qint32 i = 0; i < n; ++i)
    if (parrVariables[i].toLower() == token) return true;
  return false;
}

bool IsItSpecialCase(const QString& pstrIn, const QStringList& parrAliases, qint32 plngAliasesCount) {
  if (pstrIn == QLatin1String("*") || pstrIn.contains(u'=')) return true;
  for (qint32 i = 1; i <= plngAliasesCount && i < parrAliases.size(); ++i)
    if (parrAliases[i] == pstrIn) return true;
  return false;
}

bool CheckTokenInContext(const QString& /*pstrText*/, const QString& pstrToken, const QList<TwoStr>& parrObjects,
                         qint32 plngObjectsCount) {
  const ObjectNames names(parrObjects, plngObjectsCount);
  return FoundInContext(pstrToken, [&names](const QString& name) { return names.contains(name); });
}
