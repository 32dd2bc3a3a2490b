#include "sqlserver/mdlQueryCode.h"

#include "sqlserver/RunnerSupport.h"

namespace {

bool IsIdentChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
         c == QLatin1Char('$');
}

// Where the statement's own text begins when only blanks and comments stand
// before a CREATE keyword; 0 otherwise. Cutting at the first "create" anywhere
// would cut into names such as [CreatedOn] or usp_CreateOrder.
qsizetype CreateStart(const QString& s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  for (;;) {
    while (i < n && s[i].isSpace()) ++i;
    if (s.mid(i, 2) == QLatin1String("--")) {
      const qsizetype eol = s.indexOf(QLatin1Char('\n'), i);
      if (eol < 0) return 0;
      i = eol + 1;
    } else if (s.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) return 0;
      i = end + 2;
    } else {
      break;
    }
  }
  if (s.mid(i, 6).compare(QLatin1String("create"), Qt::CaseInsensitive) != 0) return 0;
  if (i + 6 < n && IsIdentChar(s[i + 6])) return 0;
  return i;
}

}  // namespace

QString BuildExecWrapper(const QString& pstrText, const QString& pstrDbName) {
  if (pstrText.isEmpty()) return QString();
  QString text = pstrText.mid(CreateStart(pstrText));
  text.replace(QLatin1Char('\''), QStringLiteral("''''"));
  if (!pstrDbName.isEmpty())
    return QStringLiteral("EXEC ('USE [") + QuoteLiteral(BracketName(pstrDbName)) + QStringLiteral("] EXEC (''") +
           text + QStringLiteral("'')')");
  return QStringLiteral("EXEC ('USE ' + @Database + ' EXEC (''") + text + QStringLiteral("'')')") + kCrLf +
         QStringLiteral("IF @@ERROR <> 0 SET @ErrorVal = @@ERROR") + kCrLf + kCrLf;
}
