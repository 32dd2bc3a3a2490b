#include "StandinStarItems.h"

#include <QSet>
#include <QStringList>
#include <QVector>
#include <algorithm>

#include "StandinColumnCounts.h"
#include "StandinError.h"
#include "StandinQueryClauses.h"
#include "StandinRewrite.h"
#include "StandinScopes.h"
#include "StandinSqlite.h"
#include "StandinStatements.h"
#include "StandinStringSplit.h"

namespace {

bool clauseEnd(const Token& k) {
  static const char* const kWords[] = {"WHERE", "GROUP",  "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                                       "OPTION", "FOR",   "INTO",   "WINDOW", "LIMIT"};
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
  QString name;  // a derived table's alias, a common table expression's name
  QString qualifier;
  QStringList columns;
  bool query = false;  // a derived table or common table expression
};

// WITH name [(columns)] AS (query): what its `*` readers need.
struct Cte {
  QString name;
  int at = -1;         // its name's token
  int open = -1;       // its query's "("
  QStringList listed;  // the column list written, if any
};

Token quotedName(const QString& name) {
  Token out = SynthToken(QuoteSqliteName(name), TokKind::Quoted);
  out.value = name;
  return out;
}

// The first SELECT of the query in the parenthesis at `open`; -1 none.
int firstSelect(const Tokens& t, int open) {
  int k = open + 1;
  while (k < t.size() && t[k].kind == TokKind::LParen) ++k;
  return k < t.size() && t[k].is("SELECT") ? k : -1;
}

class Expander {
public:
  Expander(Tokens& t, RewriteHost& host) : t(t), host(host) { readCtes(); }

  // The SELECT at `select`: its `*` items written out. False where they
  // stay; `force` writes them out over tables and views too.
  bool expand(int select, bool force);

  bool inCte(int select) const {
    for (const auto& [open, close] : cteBodies)
      if (select > open && select < close) return true;
    return false;
  }

private:
  struct Span {
    int from;
    int to;
  };
  // The items of the SELECT at `select` and the index of its FROM (-1 none).
  bool itemSpans(int select, QVector<Span>* spans, int* from) const;
  // The columns the SELECT at `select` gives, their names in order; false
  // where one has none or a source is not known here.
  bool selectColumns(int select, QStringList* out);
  bool cteColumns(const Cte& c, QStringList* out);
  bool readSources(int from, int select, QVector<Source>* out);
  void readCtes();

  Tokens& t;
  RewriteHost& host;
  QVector<Cte> ctes;
  QVector<QPair<int, int>> cteBodies;
  int depth = 0;
};

void Expander::readCtes() {
  int w = 0;
  while (w < t.size() && t[w].kind == TokKind::Semicolon) ++w;
  if (w >= t.size() || !t[w].is("WITH")) return;
  const int body = AfterCommonTableExpressions(t, w);
  for (int i = w + 1; body > 0 && i < body && t[i].isName();) {
    Cte c;
    c.name = t[i].value;
    c.at = i;
    int k = i + 1;
    if (k < body && t[k].kind == TokKind::LParen) {
      const int close = MatchingParen(t, k);
      if (close < 0) return;
      for (int j = k + 1; j < close; j += 2) {
        if (!t[j].isName() || (j + 1 < close && t[j + 1].kind != TokKind::Comma)) return;
        c.listed << t[j].value;
      }
      k = close + 1;
    }
    if (k + 1 >= body || !t[k].is("AS") || t[k + 1].kind != TokKind::LParen) return;
    c.open = k + 1;
    const int close = MatchingParen(t, c.open);
    if (close < 0) return;
    ctes << c;
    cteBodies << QPair<int, int>{c.open, close};
    i = close + 1;
    if (i < body && t[i].kind == TokKind::Comma) ++i;
  }
}

bool Expander::itemSpans(int select, QVector<Span>* spans, int* from) const {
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
  *from = -1;
  int start = k;
  for (; k < n; ++k) {
    const Token& x = t[k];
    if (x.kind == TokKind::LParen) {
      k = MatchingParen(t, k);
      if (k < 0) return false;
      continue;
    }
    const bool last = x.is("FROM") || clauseEnd(x);
    if (last || x.kind == TokKind::Comma) {
      if (k <= start) return false;
      *spans << Span{start, k};
      start = k + 1;
    }
    if (last) {
      if (x.is("FROM")) *from = k;
      return true;
    }
  }
  if (k > start) *spans << Span{start, k};
  return true;
}

bool Expander::cteColumns(const Cte& c, QStringList* out) {
  if (!c.listed.isEmpty()) {
    *out = c.listed;
    return true;
  }
  const int select = firstSelect(t, c.open);
  return select > 0 && selectColumns(select, out);
}

bool Expander::selectColumns(int select, QStringList* out) {
  if (++depth > 32) return false;
  struct Leave {
    int& d;
    ~Leave() { --d; }
  } leave{depth};
  QVector<Span> spans;
  int from = -1;
  if (!itemSpans(select, &spans, &from)) return false;
  QVector<Source> sources;
  bool read = false;
  out->clear();
  for (const Span& s : spans) {
    const SiScopes::Item item = SelectItemAt(t, s.from, s.to);
    if (item.name != QLatin1String("*")) {
      if (item.name.isEmpty()) return false;
      *out << item.name;
      continue;
    }
    if (!read && (from < 0 || !readSources(from, select, &sources))) return false;
    read = true;
    bool any = false;
    for (const Source& src : sources)
      if (item.qualifier.isEmpty() || src.qualifier.compare(item.qualifier, Qt::CaseInsensitive) == 0) {
        *out << src.columns;
        any = true;
      }
    if (!any) return false;
  }
  return !out->isEmpty();
}

// The sources of the FROM at `from` of the SELECT at `select`: tables and
// views of the database, #t, table variables, derived tables and common
// table expressions; false for any other source or a FROM not read here.
bool Expander::readSources(int from, int select, QVector<Source>* out) {
  const int n = int(t.size());
  int k = from + 1;
  for (;;) {
    if (k >= n) return false;
    Source s;
    if (t[k].kind == TokKind::LParen) {
      // (SELECT ...) [AS] alias [(columns)]
      const int close = MatchingParen(t, k);
      const int inner = firstSelect(t, k);
      if (close < 0 || inner < 0) return false;
      k = close + 1;
      if (k < n && t[k].is("AS")) ++k;
      if (k >= n || !t[k].isName() || notAlias(t[k])) return false;
      s.name = s.qualifier = t[k++].value;
      if (k < n && t[k].kind == TokKind::LParen) {
        const int listClose = MatchingParen(t, k);
        if (listClose < 0) return false;
        for (int j = k + 1; j < listClose; j += 2) {
          if (!t[j].isName() || (j + 1 < listClose && t[j + 1].kind != TokKind::Comma)) return false;
          s.columns << t[j].value;
        }
        k = listClose + 1;
      } else if (!selectColumns(inner, &s.columns)) {
        return false;
      }
      s.columns.removeIf([](const QString& c) { return IsStringSplitInput(c); });
      s.query = true;
    } else {
      if (!t[k].isName() || notAlias(t[k])) return false;
      QStringList parts;
      try {
        k = ReadNameParts(t, k, n, &parts);
      } catch (const StandinError&) {
        return false;
      }
      if (k <= 0 || (k < n && t[k].kind == TokKind::LParen)) return false;  // a function's rows
      s.qualifier = parts.last();
      const Cte* cte = nullptr;
      if (parts.size() == 1)
        for (const Cte& c : ctes)
          if (c.at < select && c.name.compare(parts[0], Qt::CaseInsensitive) == 0) cte = &c;
      if (k < n && t[k].is("AS")) ++k;
      if (k < n && t[k].isName() && !notAlias(t[k])) s.qualifier = t[k++].value;
      if (k + 1 < n && t[k].is("WITH") && t[k + 1].kind == TokKind::LParen) k = MatchingParen(t, k + 1) + 1;  // hints
      if (k <= 0) return false;
      if (cte) {
        if (!cteColumns(*cte, &s.columns)) return false;
        s.name = cte->name;
        s.query = true;
      } else if (!host.columnsOf(parts, &s.columns)) {
        return false;
      }
    }
    if (s.columns.isEmpty()) return false;
    if (s.query) CheckListedOnce(s.columns, s.name);  // 8156, as SQL Server binds it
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
    if (k >= n || clauseEnd(t[k])) return true;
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

bool Expander::expand(int select, bool force) {
  QVector<Span> spans;
  int from = -1;
  if (!itemSpans(select, &spans, &from)) return false;
  QVector<Span> stars;
  for (const Span& s : spans)
    if (SelectItemAt(t, s.from, s.to).name == QLatin1String("*")) stars << s;
  if (stars.isEmpty()) return true;
  QVector<Source> sources;
  if (from < 0 || !readSources(from, select, &sources)) return false;
  bool query = false;
  for (const Source& s : sources) query |= s.query;
  if (!force && !query) return false;  // tables' columns: SQLite's * gives them as they are
  QVector<Tokens> written;
  for (const Span& star : stars) {
    const QString qualifier = SelectItemAt(t, star.from, star.to).qualifier;
    Tokens items;
    for (const Source& s : sources) {
      if (!qualifier.isEmpty() && s.qualifier.compare(qualifier, Qt::CaseInsensitive) != 0) continue;
      for (const QString& c : s.columns) {
        if (!items.isEmpty()) items << SynthToken(QStringLiteral(","), TokKind::Comma);
        items << quotedName(s.qualifier) << SynthToken(QStringLiteral("."), TokKind::Dot) << quotedName(c);
      }
    }
    if (items.isEmpty()) return false;  // a prefix no source has: its run answers
    written << items;
  }
  for (int i = int(stars.size()) - 1; i >= 0; --i) {
    const Span s = stars[i];
    t.remove(s.from, s.to - s.from);
    for (int j = 0; j < written[i].size(); ++j) t.insert(s.from + j, written[i][j]);
  }
  return true;
}

// The SELECTs of the query that starts at `at` and runs to `to` (its branches at its own depth).
// Whether the query of the SELECT at `select` ends in the LIMIT of a TOP or
// OFFSET, whose check of the rows it cuts reads each item.
bool cutsRows(const Tokens& t, int select) {
  for (int k = select + 1, depth = 0; k < t.size(); ++k) {
    if (t[k].kind == TokKind::LParen) ++depth;
    if (t[k].kind == TokKind::RParen && --depth < 0) return false;
    if (depth == 0 && t[k].is("LIMIT"))
      return t[k].value.startsWith(QLatin1String("cut:")) || t[k].value.startsWith(QLatin1String("top:"));
  }
  return false;
}

void queryBranches(const Tokens& t, int at, int to, QSet<int>* selects) {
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
    if (t[k].is("SELECT")) selects->insert(k);
  }
}

}  // namespace

void ExpandStarItems(Tokens& t, RewriteHost& host) {
  const int n = int(t.size());
  bool anyStar = false;
  for (const Token& k : t) anyStar |= k.isOp("*");
  if (!anyStar) return;
  // Written out over tables too: the SELECTs whose items are paired with
  // other columns, those a common table expression's columns come from and
  // grouped ones (each column then checked as grouped).
  QSet<int> paired;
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
    if (k > 0 && k < n && t[k].is("SELECT")) queryBranches(t, k, n, &paired);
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
    if (at + 1 < n && t[at].isName() && t[at + 1].kind == TokKind::LParen) queryBranches(t, open + 1, close, &paired);
  }
  Expander expander(t, host);
  QVector<int> selects;
  for (int k = 0; k < n; ++k)
    if (t[k].is("SELECT") && !(k >= 2 && t[k - 1].kind == TokKind::LParen && t[k - 2].is("EXISTS"))) selects << k;
  // Last first: a change leaves the places before it.
  for (int i = int(selects.size()) - 1; i >= 0; --i)
    expander.expand(selects[i], paired.contains(selects[i]) || expander.inCte(selects[i]) || GroupsRows(t, selects[i]) ||
                                    cutsRows(t, selects[i]));
}
