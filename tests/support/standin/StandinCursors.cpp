#include "StandinCursors.h"

namespace {

StandinError cursorError(int number, const QString& message) {
  return StandinError(number, QStringLiteral("42000"), message);
}

StandinError refused(const QString& why, const QString& original) { return StandinError::unsupported(why, original); }

}  // namespace

StandinError CursorExists(const QString& name) {
  return cursorError(16915, QStringLiteral("A cursor with the name '%1' already exists.").arg(name));
}

StandinError CursorMissing(const QString& name) {
  return cursorError(16916, QStringLiteral("A cursor with the name '%1' does not exist.").arg(name));
}

StandinError CursorNotOpen() { return cursorError(16917, QStringLiteral("Cursor is not open.")); }

StandinError CursorAlreadyOpen() { return cursorError(16905, QStringLiteral("The cursor is already open.")); }

StandinError FetchVariablesMismatch() {
  return cursorError(16924, QStringLiteral("Cursorfetch: The number of variables declared in the INTO list must "
                                           "match that of selected columns."));
}

bool IsCursorStatement(const Tokens& s, int b, int e) {
  const Token& f = s[b];
  if (f.is("OPEN") || f.is("FETCH") || f.is("CLOSE") || f.is("DEALLOCATE")) return true;
  if (f.is("UPDATE") || f.is("DELETE"))
    for (int k = b + 1; k + 2 < e; ++k)
      if (s[k].is("WHERE") && s[k + 1].is("CURRENT") && s[k + 2].is("OF")) return true;
  if (f.is("DECLARE")) return b + 1 < e && s[b + 1].isName();
  return f.is("SET") && b + 3 < e && s[b + 1].kind == TokKind::Variable && s[b + 2].isOp("=") &&
         s[b + 3].is("CURSOR");
}

CursorDeclaration ParseCursorDeclaration(const Tokens& s, int b, int e, bool variable, const QString& original) {
  CursorDeclaration d;
  auto word = [&](int k, const char* w) { return k < e && s[k].is(w); };
  int k = b + 2;
  bool iso = false;
  if (variable) {
    k = b + 4;  // SET @v = CURSOR
  } else {
    if (word(k, "INSENSITIVE")) {
      d.snapshot = d.readOnly = iso = true;
      ++k;
    }
    if (word(k, "SCROLL")) {
      d.scroll = iso = true;
      ++k;
    }
    if (!word(k, "CURSOR")) throw refused(QStringLiteral("a DECLARE of a cursor the stand-in does not read"), original);
    ++k;
  }
  bool fastForward = false;
  if (!iso) {
    if (!variable && (word(k, "LOCAL") || word(k, "GLOBAL"))) d.global = s[k++].is("GLOBAL");
    bool forwardOnly = false;
    if (word(k, "FORWARD_ONLY") || word(k, "SCROLL")) {
      d.scroll = s[k].is("SCROLL");
      forwardOnly = !d.scroll;
      ++k;
    }
    if (word(k, "STATIC") || word(k, "KEYSET") || word(k, "DYNAMIC") || word(k, "FAST_FORWARD")) {
      d.snapshot = d.readOnly = s[k].is("STATIC");  // "STATIC and FAST_FORWARD cursors default to READ_ONLY"
      d.dynamic = s[k].is("DYNAMIC");
      fastForward = s[k].is("FAST_FORWARD");
      // "DECLARE CURSOR": FAST_FORWARD cannot be given with SCROLL; the error is not told there.
      if (d.scroll && fastForward)
        throw refused(QStringLiteral("SCROLL with FAST_FORWARD, whose error SQL Server's pages do not give"), original);
      // "FETCH": STATIC, KEYSET and DYNAMIC scroll unless FORWARD_ONLY is written.
      d.scroll = !forwardOnly && !fastForward;
      d.readOnly = d.readOnly || fastForward;
      ++k;
    }
    if (word(k, "SCROLL_LOCKS"))
      throw refused(QStringLiteral("a cursor's SCROLL_LOCKS, whose locks are not followed here"), original);
    if (word(k, "OPTIMISTIC") && d.readOnly)
      throw refused(QStringLiteral("OPTIMISTIC with STATIC or FAST_FORWARD, whose error SQL Server's pages do not give"),
                    original);
    if (word(k, "READ_ONLY") || word(k, "OPTIMISTIC")) d.readOnly = d.readOnly || s[k++].is("READ_ONLY");
    if (word(k, "TYPE_WARNING")) ++k;  // its warning is a message, which has no path here
  }
  if (!word(k, "FOR") || !word(k + 1, "SELECT"))
    throw refused(QStringLiteral("a cursor's options or query as the stand-in does not read them"), original);
  d.selectBegin = k + 1;
  int depth = 0, end = e;
  for (int j = d.selectBegin; j < e; ++j) {
    if (s[j].kind == TokKind::LParen) ++depth;
    if (s[j].kind == TokKind::RParen) --depth;
    if (depth == 0 && s[j].is("FOR")) {
      end = j;
      break;
    }
  }
  d.selectEnd = end;
  if (end < e) {
    const bool readOnly = (word(end + 1, "READ") && word(end + 2, "ONLY") && end + 3 == e) ||
                          (word(end + 1, "READ_ONLY") && end + 2 == e);
    if (readOnly) {
      d.readOnly = true;
    } else if (word(end + 1, "UPDATE")) {
      // "DECLARE CURSOR": FOR UPDATE cannot go with FAST_FORWARD, and a STATIC,
      // INSENSITIVE or READ_ONLY cursor allows no changes; which error SQL
      // Server gives, and when, its pages do not tell.
      if (d.readOnly)
        throw refused(QStringLiteral("FOR UPDATE of a STATIC, INSENSITIVE, FAST_FORWARD or READ_ONLY cursor, whose "
                                     "error SQL Server's pages do not tie to it"),
                      original);
      int j = end + 2;
      if (word(j, "OF")) {
        for (++j; j < e && s[j].isName(); ++j) {
          d.updatable << s[j].value.toLower();
          if (j + 1 < e && s[j + 1].kind == TokKind::Comma) ++j;
        }
      }
      if (j != e || (word(end + 2, "OF") && d.updatable.isEmpty()))
        throw refused(QStringLiteral("FOR UPDATE as the stand-in does not read it"), original);
      d.forUpdate = true;
    } else {
      throw refused(QStringLiteral("FOR XML, BROWSE or JSON in a cursor's query"), original);
    }
  }
  depth = 0;
  for (int j = d.selectBegin; j < d.selectEnd; ++j) {
    if (s[j].kind == TokKind::LParen) ++depth;
    if (s[j].kind == TokKind::RParen) --depth;
    if (s[j].kind == TokKind::Variable && j + 1 < d.selectEnd && s[j + 1].kind == TokKind::Op &&
        s[j + 1].text.endsWith(u'='))
      throw refused(QStringLiteral("a cursor's query that assigns variables"), original);
    // "DECLARE CURSOR": INTO and COMPUTE are not allowed there; the error is not told.
    if (depth == 0 && (s[j].is("INTO") || s[j].is("COMPUTE")))
      throw refused(QStringLiteral("a cursor's query with INTO or COMPUTE"), original);
  }
  return d;
}

bool OneTableSelect(const Tokens& s, int b, int e, int* from, int* to) {
  static const QStringList aggregates = {"COUNT", "COUNT_BIG", "SUM", "AVG", "MIN", "MAX", "STDEV", "STDEVP",
                                         "VAR", "VARP", "STRING_AGG", "CHECKSUM_AGG", "GROUPING", "GROUPING_ID",
                                         "APPROX_COUNT_DISTINCT"};
  int depth = 0, at = -1;
  for (int j = b + 1; j < e; ++j) {
    const Token& t = s[j];
    if (t.kind == TokKind::LParen) ++depth;
    if (t.kind == TokKind::RParen) --depth;
    if (t.isName() && j + 1 < e && s[j + 1].kind == TokKind::LParen &&
        aggregates.contains(t.text.toUpper()))
      return false;
    if (depth != 0) continue;
    if (t.is("DISTINCT") || t.is("GROUP") || t.is("HAVING") || t.is("UNION") || t.is("EXCEPT") ||
        t.is("INTERSECT") || t.is("JOIN") || t.is("APPLY") || t.is("PIVOT") || t.is("UNPIVOT") || t.is("OVER") ||
        t.is("TABLESAMPLE"))
      return false;
    if (t.is("FROM") && at < 0) at = j;
  }
  if (at < 0) return false;
  int k = at + 1;
  if (k < e && s[k].kind == TokKind::Variable) {
    ++k;
  } else {
    if (!(k < e && s[k].isName())) return false;
    for (++k; k + 1 < e && s[k].kind == TokKind::Dot && s[k + 1].isName(); k += 2) {
    }
  }
  *from = at + 1;
  *to = k;
  if (k < e && s[k].is("AS")) ++k;
  if (k < e && s[k].isName() && !s[k].is("WHERE") && !s[k].is("ORDER") && !s[k].is("OPTION") && !s[k].is("WITH")) ++k;
  return k == e || s[k].is("WHERE") || s[k].is("ORDER") || s[k].is("OPTION");
}
