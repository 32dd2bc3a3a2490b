#include "StandinCteChanges.h"

#include <QVector>
#include <initializer_list>

#include "StandinError.h"
#include "StandinMerge.h"
#include "StandinOperandTypes.h"
#include "StandinOutput.h"
#include "StandinQueryClauses.h"
#include "StandinRecursion.h"
#include "StandinRewrite.h"
#include "StandinStatements.h"

namespace {

Tokens tsql(const QString& text) { return Significant(Tokenize(text)); }

QString bracketed(const QString& name) { return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']'; }

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool oneOfWords(const Token& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (t.is(w)) return true;
  return false;
}

// The token naming what INSERT, UPDATE or DELETE at body changes.
int changedName(const Tokens& s, int body, int e) {
  int k = body + 1;
  if (k < e && s[k].is("TOP")) {
    ++k;
    if (k < e && s[k].kind == TokKind::LParen) k = MatchingParen(s, k) + 1;
    if (k > 0 && k < e && s[k].is("PERCENT")) ++k;
  }
  if (k > 0 && k < e && (s[k].is("FROM") || s[k].is("INTO"))) ++k;
  return k > 0 && k < e ? k : -1;
}

// The first of `words` at the depth of `from` in [from, to), or `to`.
int clauseAt(const Tokens& s, int from, int to, std::initializer_list<const char*> words) {
  for (int k = from; k < to; ++k) {
    if (s[k].kind == TokKind::LParen) {
      k = MatchingParen(s, k);
      if (k < 0) return to;
      continue;
    }
    for (const char* w : words)
      if (s[k].is(w)) return k;
  }
  return to;
}

// [from, to) split at the commas of its own depth.
QVector<std::pair<int, int>> commaList(const Tokens& s, int from, int to) {
  QVector<std::pair<int, int>> out;
  int start = from;
  for (int k = from; k < to; ++k) {
    if (s[k].kind == TokKind::LParen) {
      k = MatchingParen(s, k);
      if (k < 0) break;
      continue;
    }
    if (s[k].kind == TokKind::Comma) {
      out.push_back({start, k});
      start = k + 1;
    }
  }
  out.push_back({start, to});
  return out;
}

// A table under the common table expression: its name as written, the
// name its columns are qualified by.
struct Source {
  int start = 0, end = 0;  // its name's tokens
  QStringList parts;
  QString alias;
  QString shown() const { return alias.isEmpty() ? parts.last() : alias; }
};

// A select item of the common table expression: what its column is.
struct Item {
  enum Kind { Star, Column, Derived } kind = Derived;
  QString name;    // the column's name ("" for none)
  QString column;  // Column: the table's column it is
  int source = 0;  // Column: the table's (-1 not told: a bare name over a join)
};

Item readItem(const Tokens& s, int from, int to, const QVector<Source>& sources) {
  Item item;
  if ((to == from + 1 && s[from].isOp("*")) ||
      (to == from + 3 && s[from].isName() && s[from + 1].kind == TokKind::Dot && s[from + 2].isOp("*"))) {
    item.kind = Item::Star;
    return item;
  }
  int exprFrom = from, exprTo = to;
  if (to > from + 2 && s[from].isName() && s[from + 1].isOp("=")) {
    item.name = s[from].value;
    exprFrom = from + 2;
  } else if (to > from + 2 && s[to - 2].is("AS") && s[to - 1].isName()) {
    item.name = s[to - 1].value;
    exprTo = to - 2;
  } else if (to > from + 1 && s[to - 1].isName() && !operand_types::keyword(s[to - 1]) &&
             s[to - 2].kind != TokKind::Dot) {
    item.name = s[to - 1].value;
    exprTo = to - 1;
  }
  // A column of a table: name, or name qualified by the table's alias or name.
  const bool bare = exprTo == exprFrom + 1 && s[exprFrom].isName() && !operand_types::keyword(s[exprFrom]);
  int source = bare ? (sources.size() == 1 ? 0 : -1) : -2;
  if (exprTo == exprFrom + 3 && s[exprFrom].isName() && s[exprFrom + 1].kind == TokKind::Dot &&
      s[exprFrom + 2].isName())
    for (int k = 0; k < sources.size(); ++k)
      if (same(sources[k].shown(), s[exprFrom].value)) source = k;
  if (source != -2) {
    item.kind = Item::Column;
    item.column = s[exprTo - 1].value;
    item.source = source;
    if (item.name.isEmpty()) item.name = item.column;
  }
  return item;
}

// Whether [from, to) calls an aggregate outside a window and a subquery.
bool aggregates(const Tokens& s, int from, int to) {
  QVector<bool> subquery;  // per open parenthesis: whether it opens a query
  for (int k = from; k < to; ++k) {
    if (s[k].kind == TokKind::LParen) {
      subquery << ((k + 1 < to && s[k + 1].is("SELECT")) || (!subquery.isEmpty() && subquery.last()));
      continue;
    }
    if (s[k].kind == TokKind::RParen) {
      if (!subquery.isEmpty()) subquery.removeLast();
      continue;
    }
    if (s[k].kind != TokKind::Word || k + 1 >= to || s[k + 1].kind != TokKind::LParen || !AggregateName(s[k]))
      continue;
    if (!subquery.isEmpty() && subquery.last()) continue;
    const int close = MatchingParen(s, k + 1);
    if (close < 0 || close + 1 >= to || !s[close + 1].is("OVER")) return true;
  }
  return false;
}

// Whether the common table expression `name` of the statement as written
// selects * (the statement run has it written out).
bool starWritten(const QString& original, const QString& name) {
  const Tokens o = Significant(Tokenize(original));
  if (o.isEmpty() || !o[0].is("WITH")) return false;
  for (const CommonTableExpression& c : CommonTableExpressionsAt(o, 0)) {
    if (!same(c.name, name)) continue;
    const int from = clauseAt(o, c.open + 1, c.close, {"FROM"});
    for (int k = c.open + 1; k < from; ++k)
      if (o[k].isOp("*")) return true;
  }
  return false;
}

}  // namespace

bool ChangeThroughCommonTableExpression(const Tokens& s, int b, int body, int e, const QString& original, Tokens* out,
                                        int* outBody) {
  const int named = changedName(s, body, e);
  if (named < 0 || !s[named].isName() || (named + 1 < e && s[named + 1].kind == TokKind::Dot)) return false;
  const QVector<CommonTableExpression> ctes = CommonTableExpressionsAt(s, b);
  int which = -1;
  for (int c = 0; c < ctes.size(); ++c)
    if (same(ctes[c].name, s[named].value)) which = c;
  if (which < 0) return false;
  const CommonTableExpression& cte = ctes[which];
  const QString verb = s[body].text.toUpper();
  const auto refuse = [&](const QString& why) {
    throw StandinError::unsupported(QStringLiteral("%1 of a common table expression's rows%2").arg(verb, why),
                                    original);
  };
  const auto manyTables = [&] {
    return StandinError(4405, QStringLiteral("42000"),
                        QStringLiteral("View or function '%1' is not updatable because the modification affects "
                                       "multiple base tables.")
                            .arg(cte.name));
  };
  const auto derived = [&] {
    return StandinError(4406, QStringLiteral("42000"),
                        QStringLiteral("Update or insert of view or function '%1' failed because it contains a "
                                       "derived or constant field.")
                            .arg(cte.name));
  };

  // Its query: one SELECT of tables joined by INNER JOIN, no grouping.
  const int open = cte.open, close = cte.close;
  for (int k : TablePositions(s, open + 1, close))
    if (same(RecursiveQueryName(s[k].value), RecursiveQueryName(cte.name)) && s[k + 1].kind != TokKind::Dot)
      refuse(QStringLiteral(", a recursive one"));
  if (!s[open + 1].is("SELECT")) refuse(QStringLiteral(", over other than one SELECT"));
  if (clauseAt(s, open + 1, close, {"UNION", "EXCEPT", "INTERSECT"}) < close)
    refuse(QStringLiteral(", over UNION, EXCEPT or INTERSECT"));
  int itemsFrom = open + 2;
  const bool distinct = s[itemsFrom].is("DISTINCT");
  if (distinct || s[itemsFrom].is("ALL")) ++itemsFrom;
  if (s[itemsFrom].is("TOP")) refuse(QStringLiteral(", TOP in its query"));
  const int from = clauseAt(s, itemsFrom, close, {"FROM"});
  const int where = clauseAt(s, itemsFrom, close, {"WHERE"});
  const int grouped = clauseAt(s, itemsFrom, close, {"GROUP", "HAVING"});
  if (distinct || grouped < close || aggregates(s, itemsFrom, from))
    throw StandinError(4403, QStringLiteral("42000"),
                       QStringLiteral("Cannot update the view or function '%1' because it contains aggregates, or a "
                                      "DISTINCT or GROUP BY clause, or PIVOT or UNPIVOT operator.")
                           .arg(cte.name));
  if (from >= close) refuse(QStringLiteral(", over no table"));
  const int fromEnd = where < close ? where : close;
  QVector<Source> sources;
  for (int i = from + 1; i < fromEnd;) {
    if (!sources.isEmpty()) {
      if (s[i].is("INNER")) ++i;
      if (i >= fromEnd || !s[i].is("JOIN")) refuse(QStringLiteral(", over other than tables joined by INNER JOIN"));
      ++i;
    }
    if (i >= fromEnd || !s[i].isName()) refuse(QStringLiteral(", over other than a table"));
    Source source;
    source.start = i;
    i = ReadNameParts(s, i, fromEnd, &source.parts);
    source.end = i;
    if (i < fromEnd && s[i].kind == TokKind::LParen) refuse(QStringLiteral(", over a function's rows"));
    for (const CommonTableExpression& other : ctes)
      if (source.parts.size() == 1 && same(other.name, source.parts[0]))
        refuse(QStringLiteral(", over another common table expression"));
    if (i < fromEnd && s[i].is("AS")) ++i;
    if (i < fromEnd && s[i].isName() && !oneOfWords(s[i], {"WITH", "ON", "INNER", "JOIN", "LEFT", "RIGHT", "FULL",
                                                           "CROSS", "OUTER"}))
      source.alias = s[i++].value;
    sources << source;
    if (sources.size() > 1) {
      if (i >= fromEnd || !s[i].is("ON")) refuse(QStringLiteral(", over other than tables joined by INNER JOIN"));
      i = clauseAt(s, i + 1, fromEnd, {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "APPLY"});
    }
    if (i < fromEnd && !s[i].is("JOIN") && !s[i].is("INNER"))
      refuse(sources.size() == 1 && (s[i].kind != TokKind::Word || s[i].is("WITH"))
                 ? QStringLiteral(", over other than one table without hints")
                 : QStringLiteral(", over other than tables joined by INNER JOIN"));
  }
  if (sources.isEmpty()) refuse(QStringLiteral(", over other than a table"));

  QVector<Item> items;
  for (const auto& [f, t] : commaList(s, itemsFrom, from)) items << readItem(s, f, t, sources);

  // The column of d named so: the table's column it is (Derived: none).
  const auto columnOf = [&](const QString& name) {
    if (!cte.columns.isEmpty()) {
      for (const Item& item : items)
        if (item.kind == Item::Star) refuse(QStringLiteral(", a column list over *"));
      for (int c = 0; c < cte.columns.size() && c < items.size(); ++c)
        if (same(cte.columns[c], name)) return items[c];
    } else {
      for (const Item& item : items)
        if (item.kind != Item::Star && same(item.name, name)) return item;
      if (sources.size() == 1)
        for (const Item& item : items)
          if (item.kind == Item::Star) return Item{Item::Column, name, name, 0};
    }
    throw StandinError::invalidColumn(name);
  };
  // The table a change of these columns of d goes to.
  const auto changedTable = [&](const QVector<Item>& targets) {
    int table = -2;
    for (const Item& target : targets) {
      if (target.kind != Item::Column) throw derived();
      if (target.source < 0) refuse(QStringLiteral(", a column of its join not named with its table"));
      if (table >= 0 && table != target.source) throw manyTables();
      table = target.source;
    }
    return table < 0 ? 0 : table;
  };

  const OutputClause output = FindOutputClause(s, body, e, original);
  // OUTPUT's inserted.x and deleted.x of d's columns read the table's.
  QVector<Item> outputColumns;
  Tokens outputTokens;
  if (output.present()) {
    const int itemsEnd = output.hasInto() ? output.into : output.itemsEnd;
    outputTokens << s[output.begin];
    for (const auto& [f, t] : commaList(s, output.begin + 1, itemsEnd)) {
      if (f > output.begin + 1) outputTokens << SynthToken(QStringLiteral(","), TokKind::Comma);
      for (int k = f; k < t; ++k) {
        const bool prefix = (s[k].is("inserted") || s[k].is("deleted")) && k + 2 < t && s[k + 1].kind == TokKind::Dot;
        if (!prefix) {
          outputTokens << s[k];
          continue;
        }
        if (!s[k + 2].isName()) refuse(QStringLiteral(", OUTPUT of %1.*").arg(s[k].text));
        const Item column = columnOf(s[k + 2].value);
        if (column.kind != Item::Column) refuse(QStringLiteral(", OUTPUT of a column it computes"));
        outputColumns << column;
        outputTokens << s[k] << s[k + 1] << tsql(bracketed(column.column));
        // A bare column keeps d's name.
        if (f == k && t == k + 3) outputTokens << tsql(QStringLiteral("AS %1").arg(bracketed(s[k + 2].value)));
        k += 2;
      }
    }
    outputTokens << s.mid(itemsEnd, output.end - itemsEnd);
  }

  if (s[body].is("INSERT")) {
    if (sources.size() > 1) refuse(QStringLiteral(", over a join"));  // the pages differ on it
    int k = named + 1;
    QVector<Item> targets;
    const bool listed = k < e && s[k].kind == TokKind::LParen;
    if (listed) {
      const int listClose = MatchingParen(s, k);
      for (const auto& [f, t] : commaList(s, k + 1, listClose)) {
        if (t != f + 1 || !s[f].isName()) refuse(QStringLiteral(", a column list the stand-in does not read"));
        targets << columnOf(s[f].value);
      }
      k = listClose + 1;
    }
    if (output.present() && k == output.begin) k = output.end;
    if (k < e && (s[k].is("EXEC") || s[k].is("EXECUTE"))) refuse(QStringLiteral(" from EXEC"));
    const bool defaults = k + 1 < e && s[k].is("DEFAULT") && s[k + 1].is("VALUES");
    if (!listed && !defaults) {
      // Whether the table's identity column counts then, as it does not for the table, is not settled here.
      if (starWritten(original, cte.name)) refuse(QStringLiteral(" over *, without a column list"));
      for (const Item& item : items) targets << item;
    }
    changedTable(targets);
    Tokens t = s.mid(b, named - b) + s.mid(sources[0].start, sources[0].end - sources[0].start);
    if (!defaults) {
      t << SynthToken(QStringLiteral("("), TokKind::LParen);
      for (int c = 0; c < targets.size(); ++c) {
        if (c > 0) t << SynthToken(QStringLiteral(","), TokKind::Comma);
        t += tsql(bracketed(targets[c].column));
      }
      t << SynthToken(QStringLiteral(")"), TokKind::RParen);
    }
    t += outputTokens;
    t += s.mid(k, e - k);
    *out = t;
    *outBody = body - b;
    return true;
  }

  // The statement after the target's name: WHERE and OPTION, an UPDATE's SET.
  int k = named + 1;
  int set = -1;
  if (s[body].is("UPDATE")) {
    if (k >= e || !s[k].is("SET")) refuse(QStringLiteral(", %1 after its name").arg(TokenAt(s, k).text));
    set = k;
    k = clauseAt(s, k + 1, e, {"WHERE", "FROM", "OUTPUT", "OPTION"});
  }
  const int setEnd = k;
  if (output.present() && k == output.begin) k = output.end;
  int whereAt = -1;
  if (k < e && s[k].is("WHERE")) {
    if (k + 1 < e && s[k + 1].is("CURRENT")) refuse(QStringLiteral(", WHERE CURRENT OF"));
    whereAt = k;
    k = clauseAt(s, k + 1, e, {"OPTION"});
  }
  if (k < e && !s[k].is("OPTION")) refuse(QStringLiteral(", %1 in the statement").arg(s[k].text.toUpper()));
  const int option = k;
  const int whereEnd = option;

  // SET column = value: the table's column under d's, the value computed over d.
  QVector<Item> targets;
  QVector<Tokens> values;
  if (set >= 0) {
    for (const auto& [f, t] : commaList(s, set + 1, setEnd)) {
      int a = f;
      if (a + 2 < t && s[a].isName() && s[a + 1].kind == TokKind::Dot && same(s[a].value, cte.name)) a += 2;
      if (a >= t || !s[a].isName() || a + 1 >= t || s[a + 1].kind != TokKind::Op)
        refuse(QStringLiteral(", a SET of other than a column of it"));
      if (!s[a + 1].isOp("=")) refuse(QStringLiteral(", a compound assignment"));
      if (a + 3 == t && s[a + 2].is("DEFAULT")) refuse(QStringLiteral(", SET ... = DEFAULT"));
      targets << columnOf(s[a].value);
      values << s.mid(a + 2, t - a - 2);
    }
  }
  // "Modify data through a view": a row deleted through a join is of several tables.
  if (set < 0 && sources.size() > 1) throw manyTables();
  const int table = set >= 0 ? changedTable(targets) : 0;
  for (const Item& column : outputColumns)
    if (column.source != table) refuse(QStringLiteral(", OUTPUT of another table's column"));
  const Source& target = sources[table];

  // d gives each row's id besides its columns.
  Tokens head = s.mid(b, from - b);
  head << tsql(QStringLiteral(", %1rowid AS standin_row")
                   .arg(target.alias.isEmpty() && sources.size() == 1 ? QString() : bracketed(target.shown()) + u'.'));
  head << s.mid(from, close - from);
  if (!cte.columns.isEmpty()) {
    const int listClose = open - 2 - b;  // name (columns) AS (
    head.insert(listClose, SynthToken(QStringLiteral(","), TokKind::Comma));
    head.insert(listClose + 1, SynthToken(QStringLiteral("standin_row")));
  }
  Tokens t = head + s.mid(close, body - close);
  t << SynthToken(QStringLiteral(","), TokKind::Comma) << tsql(QStringLiteral("standin_rows AS (SELECT standin_row"));
  for (int c = 0; c < values.size(); ++c)
    t << SynthToken(QStringLiteral(","), TokKind::Comma) << values[c]
      << tsql(QStringLiteral("AS standin_%1").arg(c + 1));
  t << SynthToken(QStringLiteral("FROM")) << s[named];
  if (whereAt >= 0) t << s.mid(whereAt, whereEnd - whereAt);
  t << SynthToken(QStringLiteral(")"), TokKind::RParen);
  *outBody = int(t.size());
  t << SynthToken(verb) << SynthToken(QStringLiteral("standin_target"));
  for (int c = 0; c < targets.size(); ++c)
    t << (c == 0 ? SynthToken(QStringLiteral("SET")) : SynthToken(QStringLiteral(","), TokKind::Comma))
      << tsql(QStringLiteral("%1 = standin_rows.standin_%2").arg(bracketed(targets[c].column)).arg(c + 1));
  t += outputTokens;
  t << SynthToken(QStringLiteral("FROM")) << s.mid(target.start, target.end - target.start)
    << tsql(QStringLiteral("AS standin_target JOIN standin_rows ON standin_rows.standin_row = standin_target.rowid"));
  // A row the join gives twice takes either value ("UPDATE (Transact-SQL)": undefined): refused.
  if (sources.size() > 1)
    t << tsql(QStringLiteral(
        "WHERE CASE WHEN (SELECT COUNT(*) FROM standin_rows AS standin_again WHERE standin_again.standin_row = "
        "standin_target.rowid) > 1 THEN sqlrefuse('a row of the table joined more than once under the common table "
        "expression: which of its values SQL Server takes is undefined') ELSE 1 END = 1"));
  t << s.mid(option, e - option);
  *out = t;
  return true;
}
