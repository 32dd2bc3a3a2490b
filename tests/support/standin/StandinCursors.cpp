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
      d.snapshot = iso = true;
      ++k;
    }
    if (word(k, "SCROLL")) {
      iso = true;
      ++k;
    }
    if (!word(k, "CURSOR")) throw refused(QStringLiteral("a DECLARE of a cursor the stand-in does not read"), original);
    ++k;
  }
  if (!iso) {
    if (!variable && (word(k, "LOCAL") || word(k, "GLOBAL"))) d.global = s[k++].is("GLOBAL");
    bool scroll = false;
    if (word(k, "FORWARD_ONLY") || word(k, "SCROLL")) scroll = s[k++].is("SCROLL");
    if (word(k, "STATIC") || word(k, "KEYSET") || word(k, "DYNAMIC") || word(k, "FAST_FORWARD")) {
      d.snapshot = s[k].is("STATIC");
      // "DECLARE CURSOR": FAST_FORWARD cannot be given with SCROLL; the error is not told there.
      if (scroll && s[k].is("FAST_FORWARD"))
        throw refused(QStringLiteral("SCROLL with FAST_FORWARD, whose error SQL Server's pages do not give"), original);
      ++k;
    }
    if (word(k, "SCROLL_LOCKS") || word(k, "OPTIMISTIC"))
      throw refused(QStringLiteral("a cursor's SCROLL_LOCKS or OPTIMISTIC, whose updates are not followed here"),
                    original);
    if (word(k, "READ_ONLY")) ++k;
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
    if (!readOnly)
      throw refused(QStringLiteral("a cursor FOR UPDATE, or FOR XML, BROWSE or JSON in its query"), original);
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
