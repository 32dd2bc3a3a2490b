#include "StandinMerge.h"

#include "StandinError.h"
#include "StandinRewrite.h"

namespace {

StandinError refused(const QString& why, const QString& original) { return StandinError::unsupported(why, original); }

// The index of the next WHEN, OUTPUT or OPTION of the statement's own level
// from i (a CASE's WHEN is its own), or e.
int nextClause(const Tokens& s, int i, int e) {
  int depth = 0, cases = 0;
  for (; i < e; ++i) {
    const Token& t = s[i];
    if (t.kind == TokKind::LParen) ++depth;
    if (t.kind == TokKind::RParen) --depth;
    if (depth != 0) continue;
    if (t.is("CASE")) ++cases;
    if (t.is("END") && cases > 0) --cases;
    if (cases == 0 && (t.is("WHEN") || t.is("OUTPUT") || t.is("OPTION"))) return i;
  }
  return e;
}

}  // namespace

MergeStatement ParseMerge(const Tokens& s, int b, int e, const QString& original) {
  MergeStatement m;
  for (int k = b; k < e; ++k)
    if (s[k].kind == TokKind::Param) throw refused(QStringLiteral("a parameter marker in MERGE"), original);
  int i = b + 1;
  if (i < e && s[i].is("TOP")) throw refused(QStringLiteral("MERGE TOP (n)"), original);
  if (i < e && s[i].is("INTO")) ++i;
  if (i >= e || !s[i].isName()) throw StandinError::syntax(TokenAt(s, i));
  m.targetBegin = i;
  i = ReadNameParts(s, i, e, &m.target);
  m.targetEnd = i;
  // Table hints change only how it locks, which one session does not see.
  if (i + 1 < e && s[i].is("WITH") && s[i + 1].kind == TokKind::LParen) i = MatchingParen(s, i + 1) + 1;
  if (i <= 0) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced parenthesis"));
  if (i < e && s[i].is("AS")) ++i;
  if (i < e && s[i].isName() && !s[i].is("USING")) m.alias = s[i++].value;
  if (i >= e || !s[i].is("USING")) throw StandinError::syntax(TokenAt(s, i));
  m.sourceBegin = ++i;
  int depth = 0;
  for (; i < e; ++i) {
    if (s[i].kind == TokKind::LParen) ++depth;
    if (s[i].kind == TokKind::RParen) --depth;
    if (depth == 0 && s[i].is("ON")) break;
  }
  m.sourceEnd = i;
  if (i >= e || m.sourceEnd == m.sourceBegin) throw StandinError::syntax(TokenAt(s, i));
  m.onBegin = ++i;
  i = nextClause(s, i, e);
  m.onEnd = i;
  if (m.onEnd == m.onBegin) throw StandinError::syntax(TokenAt(s, i));
  while (i < e && s[i].is("WHEN")) {
    MergeClause c;
    int k = i + 1;
    const bool negated = k < e && s[k].is("NOT");
    if (negated) ++k;
    if (k >= e || !s[k].is("MATCHED")) throw StandinError::syntax(TokenAt(s, k));
    ++k;
    c.when = negated ? MergeClause::When::NotMatchedByTarget : MergeClause::When::Matched;
    if (negated && k + 1 < e && s[k].is("BY")) {
      if (s[k + 1].is("SOURCE")) c.when = MergeClause::When::NotMatchedBySource;
      else if (!s[k + 1].is("TARGET")) throw StandinError::syntax(s[k + 1]);
      k += 2;
    }
    int then = k;
    if (k < e && s[k].is("AND")) {
      c.condBegin = k + 1;
      int d = 0, cases = 0;
      for (then = k + 1; then < e; ++then) {
        if (s[then].kind == TokKind::LParen) ++d;
        if (s[then].kind == TokKind::RParen) --d;
        if (d != 0) continue;
        if (s[then].is("CASE")) ++cases;
        if (s[then].is("END") && cases > 0) --cases;
        if (cases == 0 && s[then].is("THEN")) break;
      }
      c.condEnd = then;
    }
    if (then >= e || !s[then].is("THEN")) throw StandinError::syntax(TokenAt(s, then));
    c.actionBegin = then + 1;
    c.actionEnd = nextClause(s, c.actionBegin, e);
    const int a = c.actionBegin;
    if (a >= c.actionEnd) throw StandinError::syntax(TokenAt(s, a));
    const bool insertClause = c.when == MergeClause::When::NotMatchedByTarget;
    if (s[a].is("UPDATE") && !insertClause && a + 1 < c.actionEnd && s[a + 1].is("SET")) {
      c.action = MergeClause::Action::Update;
    } else if (s[a].is("DELETE") && !insertClause && c.actionEnd == a + 1) {
      c.action = MergeClause::Action::Delete;
    } else if (s[a].is("INSERT") && insertClause) {
      c.action = MergeClause::Action::Insert;
      int v = a + 1;
      if (v < c.actionEnd && s[v].kind == TokKind::LParen) v = MatchingParen(s, v) + 1;
      if (v <= 0 || v + 1 >= c.actionEnd || !s[v].is("VALUES") || s[v + 1].kind != TokKind::LParen ||
          MatchingParen(s, v + 1) != c.actionEnd - 1)
        throw refused(QStringLiteral("a MERGE INSERT other than [(columns)] VALUES (values)"), original);
      for (int k2 = v + 2; k2 < c.actionEnd - 1; ++k2)
        if (s[k2].is("DEFAULT")) throw refused(QStringLiteral("DEFAULT among a MERGE INSERT's values"), original);
    } else {
      throw refused(QStringLiteral("a MERGE action other than UPDATE SET, DELETE or INSERT VALUES"), original);
    }
    m.clauses.push_back(c);
    i = c.actionEnd;
  }
  if (m.clauses.empty()) throw StandinError::syntax(TokenAt(s, i));
  if (i < e && s[i].is("OUTPUT")) {
    m.output = FindOutputClause(s, i - 1, e, original);
    i = m.output.end;
  }
  if (i < e && s[i].is("OPTION")) throw refused(QStringLiteral("OPTION of a MERGE"), original);
  if (i < e) throw StandinError::syntax(s[i]);
  // At most two MATCHED and two NOT MATCHED BY SOURCE clauses (the first with
  // AND, one UPDATE and one DELETE), one NOT MATCHED BY TARGET.
  for (MergeClause::When w : {MergeClause::When::Matched, MergeClause::When::NotMatchedBySource,
                              MergeClause::When::NotMatchedByTarget}) {
    std::vector<const MergeClause*> of;
    for (const MergeClause& c : m.clauses)
      if (c.when == w) of.push_back(&c);
    const bool fits = of.size() < 2 || (of.size() == 2 && w != MergeClause::When::NotMatchedByTarget &&
                                        of[0]->condBegin >= 0 && of[0]->action != of[1]->action);
    if (!fits) throw refused(QStringLiteral("WHEN clauses of one kind that SQL Server does not take"), original);
  }
  return m;
}

void CheckMergeTerminated(const Tokens& s, int b, int e, int major) {
  if (major < 10 || b >= e || !s[b].is("MERGE")) return;
  if (e < int(s.size()) && s[e].kind == TokKind::Semicolon) return;
  // A MERGE cut short is a syntax error of its own.
  bool clause = false;
  for (int k = b, depth = 0; k < e; ++k) {
    if (s[k].kind == TokKind::LParen) ++depth;
    if (s[k].kind == TokKind::RParen) --depth;
    clause |= depth == 0 && s[k].is("THEN");
  }
  if (!clause) return;
  throw StandinError(10713, QStringLiteral("42000"),
                     QStringLiteral("A MERGE statement must be terminated by a semi-colon (;)."), 15);
}
