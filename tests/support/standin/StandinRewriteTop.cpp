// TOP and OFFSET ... FETCH as SQLite's LIMIT ("TOP (Transact-SQL)", "SELECT -
// ORDER BY Clause"). WITH TIES and PERCENT count their rows in a subquery of
// the same FROM: WITH TIES takes the rows ranked (rank() over the ORDER BY,
// under its collations) no later than n, PERCENT p% of the rows rounded up.
// SQLite reads that count once, as SQL Server decides the rows before it
// returns any.
#include <algorithm>
#include <cmath>

#include "StandinBuiltins.h"
#include "StandinError.h"
#include "StandinRewriter.h"

namespace statement_rewrite {

namespace {

const QLatin1String kTopMark("top:");
const QLatin1String kPageMark("page:");
// The LIMIT of a plain TOP (n) and of an OFFSET, whose cuts splitTies checks.
const QLatin1String kTopCut("cut:top");
const QLatin1String kPageCut("cut:page");

Token open() { return SynthToken(QStringLiteral("("), TokKind::LParen); }
Token close() { return SynthToken(QStringLiteral(")"), TokKind::RParen); }
Token comma() { return SynthToken(QStringLiteral(","), TokKind::Comma); }
Token op(const char* text) { return SynthToken(QString::fromLatin1(text), TokKind::Op); }
Token number(const QString& text) { return SynthToken(text, TokKind::Number); }
Token word(const char* text) { return SynthToken(QString::fromLatin1(text)); }

// count(*) [OVER ()]
void appendCount(Tokens& q, bool window) {
  q << word("count") << open() << op("*") << close();
  if (window) q << word("OVER") << open() << close();
}

// ceil(rows * p / 100) in whole numbers: "Fractional values are rounded up".
void appendPercentOf(Tokens& q, const Tokens& rows, const QString& percent) {
  q << open() << open() << rows << op("*") << number(percent) << op("+") << number(QStringLiteral("99")) << close()
    << op("/") << number(QStringLiteral("100")) << close();
}

bool clauseWord(const Token& k) {
  return isWordToken(k, {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "INTO", "WINDOW"});
}

// "Database engine events and errors (10000 to 10999)": level 15, raised as
// the batch compiles.
StandinError pageError(int number, const char* message, const Token& at) {
  StandinError e(number, QStringLiteral("42000"), QString::fromLatin1(message), 15);
  e.setAt(at.pos, at.text);
  return e;
}

}  // namespace

// ORDER BY ... OFFSET x {ROW | ROWS} [FETCH {FIRST | NEXT} y {ROW | ROWS} ONLY]
// -> ORDER BY ... LIMIT x, y (LIMIT x, -1 without FETCH), from SQL Server
// 2012. An OFFSET no ORDER BY of its query stands before is left to SQLite,
// whose syntax error is refused.
void Rewriter::offsetFetch() {
  for (int o = 0; o < t.size(); ++o) {
    if (!t[o].is("OFFSET")) continue;
    // The query's clauses at this depth, back to its opening parenthesis.
    int order = -1, depth = 0;
    bool setOperation = false;
    QVector<int> selects;
    for (int k = o - 1; k >= 0; --k) {
      if (t[k].kind == TokKind::RParen) ++depth;
      if (t[k].kind == TokKind::LParen && --depth < 0) break;
      if (depth != 0) continue;
      if (t[k].is("ORDER") && k + 1 < o && t[k + 1].is("BY") && order < 0) order = k;
      if (isWordToken(t[k], {"UNION", "EXCEPT", "INTERSECT"})) setOperation = true;
      if (t[k].is("SELECT")) selects << k;
    }
    if (order < 0) continue;
    if (host.serverMajor() < 11)
      throw StandinError::unsupported(
          QStringLiteral("OFFSET before SQL Server 2012: which errors its parser sends is not known here"), original);
    for (int select : selects) {
      int k = select + 1;
      if (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL"))) ++k;
      if (k >= t.size() || !t[k].is("TOP")) continue;
      // Which query scope a branch's TOP shares with the whole's OFFSET is not told.
      if (setOperation)
        throw StandinError::unsupported(QStringLiteral("TOP in a branch of a set operation with OFFSET"), original);
      throw pageError(10741, "A TOP can not be used in the same query or sub-query as a OFFSET.", t[k]);
    }
    auto countEnd = [&](int from) {
      int k = from;
      while (k < t.size() && !t[k].is("ROW") && !t[k].is("ROWS")) {
        if (t[k].kind == TokKind::LParen) {
          k = MatchingParen(t, k);
          if (k < 0) return int(t.size());
        }
        ++k;
      }
      return k;
    };
    const int rows = countEnd(o + 1);
    if (rows >= t.size() || rows == o + 1) continue;  // SQLite's syntax error
    const Tokens offset = pageCount(o + 1, rows, false);
    Tokens limit{SynthToken(QStringLiteral("-1"), TokKind::Number)};
    int end = rows + 1;
    if (end + 1 < t.size() && t[end].is("FETCH") && (t[end + 1].is("FIRST") || t[end + 1].is("NEXT"))) {
      const int fetchRows = countEnd(end + 2);
      if (fetchRows + 1 >= t.size() || fetchRows == end + 2 || !t[fetchRows + 1].is("ONLY")) continue;
      limit = pageCount(end + 2, fetchRows, true);
      end = fetchRows + 2;
    }
    // LIMIT offset, count: a `?` of each keeps its place among the parameters.
    Tokens clause{SynthToken(QStringLiteral("LIMIT"))};
    clause[0].value = kPageCut;
    clause << offset << SynthToken(QStringLiteral(","), TokKind::Comma) << limit;
    t.remove(o, end - o);
    t.insert(o, clause.size(), Token());
    std::copy(clause.begin(), clause.end(), t.begin() + o);
    o += int(clause.size()) - 1;
  }
}

// An OFFSET or FETCH count: a constant as written is checked as the batch
// compiles; a variable's value, a parameter or an expression is checked by
// sqlpagerows as the statement runs.
Tokens Rewriter::pageCount(int from, int to, bool fetch) const {
  const bool negative = to - from == 2 && t[from].isOp("-");
  const Token& n = t[to - 1];
  if ((to - from == 1 || negative) && n.kind == TokKind::Number && n.declared.isEmpty()) {
    bool whole = false;
    const qint64 v = n.text.toLongLong(&whole);
    if (!whole) {
      if (fetch || n.text.contains(u'e', Qt::CaseInsensitive) || !n.text.contains(u'.'))
        throw StandinError::unsupported(QStringLiteral("%1 count %2").arg(fetch ? QStringLiteral("a FETCH")
                                                                                : QStringLiteral("an OFFSET"),
                                                                          n.text),
                                        original);
      throw pageError(10743, "The number of rows provided for a OFFSET clause must be an integer.", n);
    }
    if (fetch && (negative || v < 1))
      throw pageError(10744, "The number of rows provided for a FETCH clause must be greater then zero.", t[from]);
    if (!fetch && negative && v > 0)
      throw pageError(10742, "The offset specified in a OFFSET clause may not be negative.", t[from]);
    return {SynthToken(QString::number(v), TokKind::Number)};
  }
  Token call = SynthToken(QString::fromLatin1(kPageRowsFunction));
  call.value = kPageMark + call.text;
  Tokens q{call, SynthToken(QStringLiteral("("), TokKind::LParen)};
  q << t.mid(from, to - from) << SynthToken(QStringLiteral(","), TokKind::Comma)
    << SynthToken(fetch ? QStringLiteral("1") : QStringLiteral("0"), TokKind::Number)
    << SynthToken(QStringLiteral(")"), TokKind::RParen);
  return q;
}

// "offset_row_count_expression can be a variable, parameter, or constant
// scalar subquery ... it cannot be correlated with the outer query": a count
// SQLite cannot prepare on its own names a column, whose error is not told.
void Rewriter::pageCountsStandAlone() const {
  for (int k = 0; k + 1 < t.size(); ++k) {
    if (t[k].value != kPageMark + t[k].text) continue;
    const int close = MatchingParen(t, k + 1);
    if (close < 0) continue;
    Tokens alone{SynthToken(QStringLiteral("SELECT"))};
    alone << t.mid(k, close - k + 1);
    if (!host.preparedError(sqliteText(alone, nullptr)).isEmpty())
      throw StandinError::unsupported(QStringLiteral("an OFFSET or FETCH count naming a column"), original);
  }
}

// SELECT [ALL|DISTINCT] TOP n|(n) [PERCENT] [WITH TIES] ...  ->  ... LIMIT n at the end of that query.
void Rewriter::moveTop() {
  struct Pending {
    int depth;
    Token count;
    int top;  // its entry in tops, -1 for a plain LIMIT
  };
  QVector<Pending> pending;
  auto limit = [&](const Pending& p) {
    Token l = SynthToken(QStringLiteral("LIMIT"));
    l.value = p.top >= 0 ? kTopMark + QString::number(p.top) : QString(kTopCut);
    return l;
  };
  int depth = 0;
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].kind == TokKind::LParen) ++depth;
    if (t[i].kind == TokKind::RParen) {
      if (!pending.isEmpty() && pending.last().depth == depth) {
        t.insert(i, limit(pending.last()));
        t.insert(i + 1, pending.last().count);
        pending.removeLast();
        i += 2;
      }
      --depth;
      continue;
    }
    if (!t[i].is("SELECT")) continue;
    int j = i + 1;
    if (j < t.size() && (t[j].is("DISTINCT") || t[j].is("ALL"))) ++j;
    if (j >= t.size() || !t[j].is("TOP")) continue;
    int k = j + 1;
    QString count;
    Token counted;
    bool parameter = false;
    if (k < t.size() && t[k].kind == TokKind::LParen && k + 2 < t.size() && t[k + 2].kind == TokKind::RParen) {
      counted = t[k + 1];
      k += 3;
    } else if (k < t.size() && (t[k].kind == TokKind::Number || t[k].kind == TokKind::Param)) {
      counted = t[k];
      k += 1;
    } else if (k < t.size() && t[k].kind == TokKind::LParen) {
      throw StandinError::unsupported(QStringLiteral("TOP of an expression"), original);
    } else {
      throw StandinError::syntax(k < t.size() ? t[k] : t[j], QStringLiteral("TOP n expected"));
    }
    count = counted.text;
    parameter = counted.kind == TokKind::Param;
    TopRows top;
    if (k < t.size() && t[k].is("PERCENT")) {
      top.percent = true;
      ++k;
    }
    if (k + 1 < t.size() && t[k].is("WITH") && t[k + 1].is("TIES")) {
      top.ties = true;
      k += 2;
    }
    int entry = -1;
    if (top.ties || top.percent) {
      bool setOperation = false;
      int order = -1;
      topQueryEnd(k, &setOperation, &order);
      if (top.ties && order < 0 && !setOperation) {
        StandinError e(1062, QStringLiteral("42000"),
                       QStringLiteral("The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY "
                                      "clause."),
                       15);
        e.setAt(t[j].pos, t[j].text);
        throw e;
      }
      // The page warns that TOP and ORDER BY around UNION, EXCEPT and INTERSECT bind unintuitively.
      if (setOperation)
        throw StandinError::unsupported(
            QStringLiteral("TOP ... PERCENT or WITH TIES in a query of UNION, EXCEPT or INTERSECT"), original);
      if (top.percent) {
        // A float of SQL Server's reckoning: a part of a percent may round otherwise there.
        bool whole = false;
        const double p = parameter ? -1 : count.toDouble(&whole);
        if (parameter || !whole || p < 0 || p > 100 || p != std::floor(p))
          throw StandinError::unsupported(
              QStringLiteral("TOP ... PERCENT of other than a whole number from 0 to 100"),
              original);
        count = p == 100 ? QStringLiteral("-1") : QString::number(qint64(p));
      }
      top.count = count;
      if (count != QLatin1String("-1")) {  // 100 PERCENT is every row, ties or not
        tops << top;
        entry = int(tops.size()) - 1;
      }
    }
    t.remove(j, k - j);
    // A `?` stays a marker: it takes its parameter where it stands.
    pending.push_back({depth, parameter ? counted : SynthToken(count, TokKind::Number), entry});
  }
  while (!pending.isEmpty()) {
    t << limit(pending.last()) << pending.last().count;
    pending.removeLast();
  }
}

// Where the query whose TOP ends at `from` ends (its closing parenthesis or
// the statement's end); whether a set operation joins it and where its ORDER
// BY is (-1 none).
int Rewriter::topQueryEnd(int from, bool* setOperation, int* order) const {
  for (int k = from; k < t.size(); ++k) {
    if (t[k].kind == TokKind::LParen) {
      k = MatchingParen(t, k);
      if (k < 0) return int(t.size());
      continue;
    }
    if (t[k].kind == TokKind::RParen || t[k].kind == TokKind::Semicolon) return k;
    if (isWordToken(t[k], {"UNION", "EXCEPT", "INTERSECT"})) *setOperation = true;
    if (t[k].is("ORDER") && k + 1 < t.size() && t[k + 1].is("BY")) *order = k;
  }
  return int(t.size());
}

void Rewriter::topRowCounts() {
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].is("LIMIT") || !t[i].value.startsWith(kTopMark)) continue;
    const TopRows top = tops.value(t[i].value.mid(kTopMark.size()).toInt());
    const LimitedQuery query = limitedQuery(i);
    if (query.select < 0) throw StandinError::unsupported(QStringLiteral("TOP ... PERCENT or WITH TIES here"), original);
    const Tokens before = t;
    const Tokens count = topCountQuery(top, i);
    t.remove(i + 1);
    t.insert(i + 1, count.size(), Token());
    std::copy(count.begin(), count.end(), t.begin() + i + 1);
    // SQLite reads a LIMIT once: one of a correlated subquery cannot name the rows outside.
    if (query.end < t.size() || query.select > 0) {
      const QString was = host.preparedError(sqliteText(before, nullptr));
      const QString is = host.preparedError(sqliteText(t, nullptr));
      if (is != was)
        throw StandinError::unsupported(
            QStringLiteral("TOP ... PERCENT or WITH TIES in a query that names columns of the query around it"),
            original);
    }
    i += int(count.size());
  }
}

// The query whose LIMIT stands at `limit`: back to its first SELECT, on to
// its end; its first query's select list and its ORDER BY's keys.
Rewriter::LimitedQuery Rewriter::limitedQuery(int limit) const {
  LimitedQuery q;
  q.end = int(t.size());
  for (int k = limit + 1, depth = 0; k < t.size(); ++k) {
    if (t[k].kind == TokKind::LParen) ++depth;
    if ((t[k].kind == TokKind::RParen && --depth < 0) || (depth == 0 && t[k].kind == TokKind::Semicolon)) {
      q.end = k;
      break;
    }
  }
  for (int k = limit - 1, depth = 0; k >= 0; --k) {
    if (t[k].kind == TokKind::RParen) ++depth;
    if (t[k].kind == TokKind::LParen && --depth < 0) break;
    if (depth != 0) continue;
    if (t[k].is("SELECT")) q.select = k;
    if (isWordToken(t[k], {"UNION", "EXCEPT", "INTERSECT"})) {
      q.setOperation = true;
      if (t[k + 1].is("ALL")) q.allRows = true;
    }
    if (t[k].is("ORDER") && t[k + 1].is("BY") && q.order < 0) q.order = k;
  }
  if (q.select < 0) return q;
  q.exists = q.select >= 2 && t[q.select - 1].kind == TokKind::LParen && t[q.select - 2].is("EXISTS");
  int k = q.select + 1;
  q.distinct = k < limit && t[k].is("DISTINCT");
  if (q.distinct || (k < limit && t[k].is("ALL"))) ++k;
  q.itemsBegin = k;
  q.itemsEnd = limit;
  for (int m = q.itemsBegin; m < limit; ++m) {
    if (t[m].kind == TokKind::LParen) {
      m = MatchingParen(t, m);
      if (m < 0) break;
      continue;
    }
    if (clauseWord(t[m]) || isWordToken(t[m], {"UNION", "EXCEPT", "INTERSECT"})) {
      q.itemsEnd = m;
      break;
    }
  }

  // The select list's items: their expressions and aliases.
  for (int m = q.itemsBegin, from = q.itemsBegin; m <= q.itemsEnd; ++m) {
    if (m < q.itemsEnd && t[m].kind == TokKind::LParen) {
      m = MatchingParen(t, m);
      if (m < 0) break;
      continue;
    }
    if (m < q.itemsEnd && t[m].kind != TokKind::Comma) continue;
    QString alias;
    int end = m;
    if (end - from >= 3 && t[end - 2].is("AS") && t[end - 1].isName()) {
      alias = t[end - 1].value;
      end -= 2;
    } else if (end - from >= 2 && t[end - 1].isName() && !t[end - 1].is("END") &&
               t[end - 2].kind != TokKind::Dot && !t[end - 2].is("COLLATE") && t[end - 2].kind != TokKind::Op) {
      alias = t[end - 1].value;
      end -= 1;
    }
    q.items << t.mid(from, end - from);
    q.aliases << alias;
    from = m + 1;
  }
  if (q.order < 0) return q;

  // ORDER BY's keys, a position or an alias standing alone as the item it names.
  auto sameTokens = [](const Tokens& a, const Tokens& b) {
    if (a.size() != b.size()) return false;
    for (int n = 0; n < a.size(); ++n)
      if (a[n].kind != b[n].kind || a[n].text.compare(b[n].text, Qt::CaseInsensitive) != 0) return false;
    return true;
  };
  for (int m = q.order + 2, from = q.order + 2; m <= limit; ++m) {
    if (m < limit && t[m].kind == TokKind::LParen) {
      m = MatchingParen(t, m);
      if (m < 0) break;
      continue;
    }
    if (m < limit && t[m].kind != TokKind::Comma) continue;
    int end = m;
    while (end > from && isWordToken(t[end - 1], {"ASC", "DESC"})) --end;
    int bare = end;
    if (bare - from >= 3 && t[bare - 2].is("COLLATE")) bare -= 2;
    Tokens key = t.mid(from, bare - from);
    int named = -1;
    if (key.size() == 1 && key[0].kind == TokKind::Number) {
      const int position = key[0].text.toInt();
      if (position >= 1 && position <= q.items.size()) named = position - 1;
    } else if (key.size() == 1 && key[0].isName()) {
      for (int n = 0; n < q.aliases.size(); ++n)
        if (!q.aliases[n].isEmpty() && q.aliases[n].compare(key[0].value, Qt::CaseInsensitive) == 0) named = n;
    }
    if (named >= 0) {
      key.clear();
      key << open() << q.items[named] << close();
    } else {
      for (int n = 0; n < q.items.size() && named < 0; ++n)
        if (sameTokens(key, q.items[n])) named = n;
    }
    key << t.mid(bare, m - bare);
    q.keys << key;
    // A COLLATE of the key's own may tell apart what the item's DISTINCT holds equal.
    q.keyItems << (bare == end ? named : -1);
    from = m + 1;
  }
  return q;
}

// The count of rows a TOP ... WITH TIES or PERCENT whose LIMIT stands at
// `limit` takes, as a subquery over the same FROM, WHERE, GROUP BY and HAVING.
Tokens Rewriter::topCountQuery(const TopRows& top, int limit) const {
  const LimitedQuery query = limitedQuery(limit);
  if (query.itemsEnd < limit && t[query.itemsEnd].is("INTO"))
    throw StandinError::unsupported(QStringLiteral("SELECT TOP ... PERCENT or WITH TIES ... INTO"), original);
  const int bodyEnd = query.order >= 0 ? query.order : limit;
  for (int m = query.itemsBegin; m < bodyEnd; ++m)
    if (t[m].kind == TokKind::Param)  // written twice it would take two parameters
      throw StandinError::unsupported(QStringLiteral("TOP ... PERCENT or WITH TIES over a parameter"), original);
  const Tokens body = t.mid(query.itemsEnd, bodyEnd - query.itemsEnd);

  Tokens q;
  q << open() << word("SELECT");
  if (!top.ties) {
    Tokens rows;
    appendCount(rows, false);
    appendPercentOf(q, rows, top.count);
    q << word("FROM") << open() << word("SELECT");
    if (query.distinct) q << word("DISTINCT");
    q << t.mid(query.itemsBegin, query.itemsEnd - query.itemsBegin) << body << close() << close();
    return q;
  }
  // Rows of one DISTINCT value rank apart before DISTINCT makes them one.
  if (query.distinct) throw StandinError::unsupported(QStringLiteral("SELECT DISTINCT TOP ... WITH TIES"), original);
  Tokens keys;
  for (const Tokens& key : query.keys) {
    if (!keys.isEmpty()) keys << comma();
    keys << key;
  }
  q << word("count") << open() << op("*") << close() << word("FROM") << open() << word("SELECT") << word("rank")
    << open() << close() << word("OVER") << open() << word("ORDER") << word("BY") << keys << close() << word("AS")
    << word("qvx_rank") << comma();
  appendCount(q, true);
  q << word("AS") << word("qvx_rows") << body << close() << word("WHERE") << word("qvx_rank") << op("<=");
  if (top.percent) {
    appendPercentOf(q, Tokens{word("qvx_rows")}, top.count);
  } else {
    Token n = t[limit + 1];
    q << n;
  }
  q << close();
  return q;
}

// Rows tied under the ORDER BY (equal as rank() tells them, under its
// collations) that a TOP (n), TOP (p) PERCENT or OFFSET ... FETCH cuts
// apart, or any rows a TOP without ORDER BY takes some of: SQL Server settles
// none of them ("TOP (Transact-SQL)": without ORDER BY "the first n number of
// rows in an undefined order"; "SELECT - ORDER BY Clause": stable pages need
// "a column or combination of columns that are guaranteed to be unique").
// Where the rows of such a group differ in what the query returns, the
// statement is refused. A last ORDER BY key has sqltiecut see every row's tie
// group (its first and last place, the least and greatest bytes of its rows)
// and the cuts, inside the same statement, so a correlated query is checked
// too. Rows EXISTS reads only tell whether there are any; a read of the
// catalog without ORDER BY takes its rows in their id order, as any does here.
void Rewriter::splitTies() {
  bool cuts = false, markers = false;
  for (const Token& k : t) {
    cuts = cuts || (k.is("LIMIT") && (k.value.startsWith(QLatin1String("cut:")) || k.value.startsWith(kTopMark)));
    markers = markers || k.kind == TokKind::Param;
  }
  if (!cuts) return;
  if (markers) numberParams();  // the check reads items and counts again
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].is("LIMIT")) continue;
    enum Kind { Ordered = 0, Unordered = 1, Page = 2 };
    Tokens skip{number(QStringLiteral("0"))}, take;
    bool page = false;
    if (t[i].value == kTopCut) {
      if (t[i + 1].text == QLatin1String("-1")) continue;  // 100 PERCENT: every row
      take << t[i + 1];
    } else if (t[i].value == kPageCut) {
      page = true;
    } else if (t[i].value.startsWith(kTopMark)) {
      const TopRows top = tops.value(t[i].value.mid(kTopMark.size()).toInt());
      if (top.ties) continue;  // the tied rows come whole
      Tokens rows;
      appendCount(rows, true);
      appendPercentOf(take, rows, top.count);
    } else {
      continue;
    }
    const LimitedQuery query = limitedQuery(i);
    if (query.select < 0 || query.exists) continue;
    // Only user tables' rows come in no promised order (UnorderedRows); the catalog's keep their ids'.
    if (!page && query.keys.isEmpty() && host.readsCatalog()) continue;
    if (page) {
      // LIMIT offset, count
      int comma = i + 1;
      for (; comma < query.end && t[comma].kind != TokKind::Comma; ++comma)
        if (t[comma].kind == TokKind::LParen) comma = MatchingParen(t, comma);
      skip = Tokens{open()} + t.mid(i + 1, comma - i - 1) + Tokens{close()};
      take = Tokens{open()} + t.mid(comma + 1, query.end - comma - 1) + Tokens{close()};
    }
    auto refuse = [&](const char* why) { throw StandinError::unsupported(QString::fromLatin1(why), original); };
    QVector<bool> keyed(query.items.size(), false);
    for (int item : query.keyItems)
      if (item >= 0) keyed[item] = true;
    // Rows of DISTINCT, UNION, EXCEPT and INTERSECT are distinct: ordered by every item, none tie.
    const bool everyItem = !keyed.contains(false);
    if (query.setOperation) {
      if (!page) refuse("TOP in a query of UNION, EXCEPT or INTERSECT");
      if (!query.allRows && everyItem) continue;
      refuse("OFFSET ... FETCH over UNION ALL, or over a set operation ordered by fewer than its columns");
    }
    if (query.distinct && everyItem) continue;
    for (const Tokens& key : query.keys)
      for (const Token& k : key)
        if (k.is("OVER")) refuse("TOP or OFFSET ... FETCH ordered by a window function");
    // DISTINCT before the cut: the rows ranked are the distinct ones, as GROUP BY every item makes them.
    bool regroup = false;
    if (query.distinct) {
      const int bodyEnd = query.order >= 0 ? query.order : i;
      bool grouped = false;
      for (int m = query.itemsEnd; m < bodyEnd; ++m) {
        if (t[m].kind == TokKind::LParen) m = MatchingParen(t, m);
        if (m < 0) break;
        grouped = grouped || t[m].is("GROUP") || t[m].is("HAVING");
      }
      for (const Tokens& item : query.items)
        for (int m = 0; m + 1 < item.size(); ++m) {
          if (item[m].kind == TokKind::LParen && item[m + 1].is("SELECT")) {  // a subquery's aggregates are its own
            m = MatchingParen(item, m);
            if (m < 0) break;
            continue;
          }
          grouped = grouped || (item[m + 1].kind == TokKind::LParen &&
                                isWordToken(item[m], {"COUNT", "COUNT_BIG", "SUM", "AVG", "MIN", "MAX", "STDEV",
                                                      "STDEVP", "VAR", "VARP", "STRING_AGG", "CHECKSUM_AGG",
                                                      "GROUPING", "GROUPING_ID"}));
        }
      if (grouped) refuse("SELECT DISTINCT of grouped rows with TOP or OFFSET, ordered by fewer than its items");
      regroup = true;
    }

    Tokens ranked{open()}, peers{open()};
    if (!query.keys.isEmpty()) {
      ranked << word("ORDER") << word("BY");
      for (const Tokens& key : query.keys) {
        if (ranked.size() > 3) ranked << comma();
        ranked << key;
      }
      peers = ranked;
      peers << word("GROUPS") << word("BETWEEN") << word("CURRENT") << word("ROW") << word("AND") << word("CURRENT")
            << word("ROW");
    }
    ranked << close();
    peers << close();
    Tokens row{word(kRowBytesFunction), open()};
    bool opaque = false;
    for (const Tokens& item : query.items) {
      if (row.size() > 2) row << comma();
      row << item;
      opaque = opaque || (!item.isEmpty() && item.last().isOp("*"));
      for (const Token& k : item) opaque = opaque || k.is("OVER");
    }
    row << close();
    // A * of columns not written out, or a window SQLite cannot read inside
    // another: tied rows are taken as ones that differ.
    Tokens least, greatest;
    if (opaque) {
      least << word(kRowBytesFunction) << open() << number(QStringLiteral("1")) << close();
      greatest << word(kRowBytesFunction) << open();
      appendCount(greatest, false);
      greatest << word("OVER") << peers << close();
    } else {
      least << word("min") << open() << row << close() << word("OVER") << peers;
      greatest << word("max") << open() << row << close() << word("OVER") << peers;
    }
    const int kind = page ? Page : query.keys.isEmpty() ? Unordered : Ordered;
    Tokens check{word(kTieCutFunction), open(), number(QString::number(kind)), comma(), word("rank"), open(), close(),
                 word("OVER")};
    check << ranked << comma();
    appendCount(check, false);
    check << word("OVER") << ranked << comma() << least << comma() << greatest << comma() << skip << comma() << take
          << close();
    if (query.order >= 0)
      check.prepend(comma());
    else
      check = Tokens{word("ORDER"), word("BY")} + check;
    t.insert(i, check.size(), Token());
    std::copy(check.begin(), check.end(), t.begin() + i);
    int added = int(check.size());
    if (regroup) {
      Tokens group{word("GROUP"), word("BY")};
      for (int n = 1; n <= query.items.size(); ++n) {
        if (n > 1) group << comma();
        group << number(QString::number(n));
      }
      const int at = query.order >= 0 ? query.order : i;
      t.insert(at, group.size(), Token());
      std::copy(group.begin(), group.end(), t.begin() + at);
      added += int(group.size());
    }
    i += added;
  }
}

// Every `?` marker as ?N, N its place among them as written: a TOP's count
// moved to its LIMIT, and a copy, bind the parameter written there.
void Rewriter::numberParams() {
  QVector<int> written;
  for (const Token& k : t)
    if (k.kind == TokKind::Param) written << k.pos;
  std::sort(written.begin(), written.end());
  written.erase(std::unique(written.begin(), written.end()), written.end());
  for (Token& k : t)
    if (k.kind == TokKind::Param)
      k.text = QStringLiteral("?%1").arg(std::lower_bound(written.begin(), written.end(), k.pos) - written.begin() + 1);
  numberedParams = true;
}

}  // namespace statement_rewrite
