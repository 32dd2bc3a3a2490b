#include "StandinStarItems.h"

#include <QStringList>
#include <QVector>
#include <algorithm>

#include "StandinError.h"
#include "StandinRewrite.h"
#include "StandinSqlite.h"

namespace {

bool clauseEnd(const Token& k) {
  static const char* const kWords[] = {"WHERE", "GROUP",  "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                                       "OPTION", "FOR",   "INTO",   "WINDOW"};
  if (k.kind == TokKind::RParen || k.kind == TokKind::Semicolon) return true;
  for (const char* w : kWords)
    if (k.is(w)) return true;
  return false;
}

bool joinWord(const Token& k) {
  return k.is("JOIN") || k.is("INNER") || k.is("LEFT") || k.is("RIGHT") || k.is("FULL") || k.is("CROSS") ||
         k.is("OUTER");
}

// A word that follows a source rather than naming it.
bool notAlias(const Token& k) {
  return joinWord(k) || clauseEnd(k) || k.is("ON") || k.is("WITH") || k.is("APPLY") || k.is("PIVOT") ||
         k.is("UNPIVOT") || k.is("TABLESAMPLE");
}

struct Source {
  QString qualifier;
  QStringList columns;
};

Token quotedName(const QString& name) {
  Token out = SynthToken(QuoteSqliteName(name), TokKind::Quoted);
  out.value = name;
  return out;
}

// The sources of the FROM at `from`, each a table or view of the database;
// false for any other source or a FROM not read here.
bool readSources(const Tokens& t, int from, RewriteHost& host, QVector<Source>* out, int* end) {
  const int n = int(t.size());
  int k = from + 1;
  for (;;) {
    if (k >= n || !t[k].isName() || notAlias(t[k])) return false;
    QStringList parts;
    try {
      k = ReadNameParts(t, k, n, &parts);
    } catch (const StandinError&) {
      return false;
    }
    if (k < n && t[k].kind == TokKind::LParen) return false;  // a function's rows
    Source s;
    s.qualifier = parts.last();
    if (k < n && t[k].is("AS")) ++k;
    if (k < n && t[k].isName() && !notAlias(t[k])) s.qualifier = t[k++].value;
    if (k + 1 < n && t[k].is("WITH") && t[k + 1].kind == TokKind::LParen) k = MatchingParen(t, k + 1) + 1;  // hints
    if (k <= 0 || !host.columnsOf(parts, &s.columns) || s.columns.isEmpty()) return false;
    for (const Source& o : *out)
      if (o.qualifier.compare(s.qualifier, Qt::CaseInsensitive) == 0) return false;
    out->push_back(s);
    // ON ...: to the next source or the clause's end.
    if (k < n && t[k].is("ON")) {
      for (++k; k < n && !clauseEnd(t[k]) && !joinWord(t[k]) && t[k].kind != TokKind::Comma; ++k)
        if (t[k].kind == TokKind::LParen) {
          k = MatchingParen(t, k);
          if (k < 0) return false;
        }
    }
    if (k >= n || clauseEnd(t[k])) {
      *end = k;
      return true;
    }
    if (t[k].kind == TokKind::Comma) {
      ++k;
      continue;
    }
    if (!joinWord(t[k])) return false;
    while (k < n && joinWord(t[k]) && !t[k].is("JOIN")) ++k;
    if (k >= n || !t[k].is("JOIN")) return false;
    ++k;
  }
}

// The SELECT at `select`: its `*` items written out. False where they stay.
bool expand(Tokens& t, int select, RewriteHost& host) {
  const int n = int(t.size());
  int k = select + 1;
  if (k < n && (t[k].is("DISTINCT") || t[k].is("ALL"))) ++k;
  if (k < n && t[k].is("TOP")) {
    if (k + 1 >= n) return false;
    k = t[k + 1].kind == TokKind::LParen ? MatchingParen(t, k + 1) + 1 : k + 2;
    if (k <= 0) return false;
    if (k < n && t[k].is("PERCENT")) ++k;
    if (k + 1 < n && t[k].is("WITH") && t[k + 1].is("TIES")) k += 2;
  }
  QVector<QPair<int, int>> stars;  // [from, to) of each * item
  int from = -1, start = k;
  for (; k < n; ++k) {
    const Token& x = t[k];
    if (x.kind == TokKind::LParen) {
      k = MatchingParen(t, k);
      if (k < 0) return false;
      continue;
    }
    const bool last = x.is("FROM") || clauseEnd(x);
    if (last || x.kind == TokKind::Comma) {
      const bool star = k > start && t[k - 1].isOp("*") &&
                        (k - start == 1 || (k - start == 3 && t[start + 1].kind == TokKind::Dot && t[start].isName()));
      if (star) stars << QPair<int, int>{start, k};
      start = k + 1;
    }
    if (last) {
      if (x.is("FROM")) from = k;
      break;
    }
  }
  if (stars.isEmpty()) return true;
  QVector<Source> sources;
  int end = 0;
  if (from < 0 || !readSources(t, from, host, &sources, &end)) return false;
  QVector<Tokens> written;
  for (const auto& [a, b] : stars) {
    Tokens items;
    for (const Source& s : sources) {
      if (b - a == 3 && s.qualifier.compare(t[a].value, Qt::CaseInsensitive) != 0) continue;
      for (const QString& c : s.columns) {
        if (!items.isEmpty()) items << SynthToken(QStringLiteral(","), TokKind::Comma);
        items << quotedName(s.qualifier) << SynthToken(QStringLiteral("."), TokKind::Dot) << quotedName(c);
      }
    }
    if (items.isEmpty()) return false;  // a prefix no source has: its run answers
    written << items;
  }
  for (int i = int(stars.size()) - 1; i >= 0; --i) {
    const auto [a, b] = stars[i];
    t.remove(a, b - a);
    for (int j = 0; j < written[i].size(); ++j) t.insert(a + j, written[i][j]);
  }
  return true;
}

// The SELECTs of the query that starts at `at` and runs to `to` (its branches at its own depth).
void queryBranches(const Tokens& t, int at, int to, QVector<int>* selects) {
  for (int k = at; k < to; ++k) {
    if (t[k].kind == TokKind::LParen) {
      const int close = MatchingParen(t, k);
      if (close < 0) return;
      // A branch in parentheses: (SELECT ...) UNION (SELECT ...).
      if (close + 1 < int(t.size()) && k + 1 < close && t[k + 1].is("SELECT") && k > at &&
          (t[k - 1].is("UNION") || t[k - 1].is("ALL") || t[k - 1].is("EXCEPT") || t[k - 1].is("INTERSECT")))
        queryBranches(t, k + 1, close, selects);
      k = close;
      continue;
    }
    if (t[k].is("SELECT")) *selects << k;
  }
}

}  // namespace

void ExpandStarItems(Tokens& t, RewriteHost& host) {
  const int n = int(t.size());
  QVector<int> selects;
  // INSERT ... SELECT: the query after the table and its column list.
  int insert = -1;
  for (int k = 0, depth = 0; k < n; ++k) {
    if (t[k].kind == TokKind::LParen) ++depth;
    else if (t[k].kind == TokKind::RParen) --depth;
    else if (depth == 0 && t[k].is("INSERT")) {
      insert = k;
      break;
    }
  }
  if (insert >= 0) {
    int k = insert + 1;
    while (k < n && !t[k].is("SELECT") && !t[k].is("VALUES") && !t[k].is("EXEC") && !t[k].is("EXECUTE") &&
           !t[k].is("DEFAULT"))
      k = t[k].kind == TokKind::LParen ? MatchingParen(t, k) + 1 : k + 1;
    if (k > 0 && k < n && t[k].is("SELECT")) queryBranches(t, k, n, &selects);
  }
  // (SELECT ...) [AS] d (a, b)
  for (int open = 1; open < n; ++open) {
    const Token& before = t[open - 1];
    if (t[open].kind != TokKind::LParen ||
        !(before.kind == TokKind::Comma || before.is("FROM") || before.is("JOIN") || before.is("APPLY")))
      continue;
    const int close = MatchingParen(t, open);
    if (close < 0 || open + 1 >= close || !t[open + 1].is("SELECT")) continue;
    int at = close + 1;
    if (at < n && t[at].is("AS")) ++at;
    if (at + 1 < n && t[at].isName() && t[at + 1].kind == TokKind::LParen) queryBranches(t, open + 1, close, &selects);
  }
  // Last first: a change leaves the places before it.
  std::sort(selects.begin(), selects.end());
  selects.erase(std::unique(selects.begin(), selects.end()), selects.end());
  for (int i = int(selects.size()) - 1; i >= 0; --i) expand(t, selects[i], host);
}
