#include "StandinPivot.h"

#include <QSet>
#include <QStringList>

#include "StandinError.h"
#include "StandinQueryClauses.h"
#include "StandinRewrite.h"

namespace {

// The name a select-list item [a, b) gives its column; "" where it gives none here.
QString itemName(const Tokens& t, int a, int b) {
  if (b - a >= 3 && t[b - 2].is("AS") && t[b - 1].isName()) return t[b - 1].value;
  if (b - a >= 3 && t[a].isName() && t[a + 1].isOp("=")) return t[a].value;
  bool chain = t[a].isName();
  for (int k = a + 1; k < b && chain; ++k)
    chain = (k - a) % 2 == 1 ? t[k].kind == TokKind::Dot : t[k].isName();
  if (chain && (b - a) % 2 == 1) return t[b - 1].value;
  if (b - a >= 2 && t[b - 1].isName() && !t[b - 1].is("END") && t[b - 2].kind != TokKind::Dot &&
      t[b - 2].kind != TokKind::Op && !t[b - 2].is("COLLATE"))
    return t[b - 1].value;
  return {};
}

// The column names of the query whose SELECT is at `select`; empty where one has none.
QStringList itemNames(const Tokens& t, int select, int end) {
  int k = select + 1;
  if (k < end && (t[k].is("DISTINCT") || t[k].is("ALL"))) ++k;
  if (k < end && t[k].is("TOP")) {
    k += t[k + 1].kind == TokKind::LParen ? 1 : 2;
    if (t[k].kind == TokKind::LParen) k = MatchingParen(t, k) + 1;
    if (k < end && t[k].is("PERCENT")) ++k;
    if (k + 1 < end && t[k].is("WITH") && t[k + 1].is("TIES")) k += 2;
  }
  QStringList names;
  int start = k;
  for (int depth = 0; k <= end; ++k) {
    const bool last = k == end || (depth == 0 && (t[k].is("FROM") || t[k].is("INTO")));
    if (!last) {
      if (t[k].kind == TokKind::LParen) ++depth;
      if (t[k].kind == TokKind::RParen) --depth;
      if (depth != 0 || t[k].kind != TokKind::Comma) continue;
    }
    if (start >= k) return {};
    for (int x = start; x < k; ++x)
      if (t[x].isOp("*")) return {};
    const QString name = itemName(t, start, k);
    if (name.isEmpty()) return {};
    names << name;
    start = k + 1;
    if (last) break;
  }
  return names;
}

QString bracketed(const QString& name) { return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']'; }

// The name chain ending at `last` (a.b.c): its first token's index, its parts in *parts.
int chainStart(const Tokens& t, int last, QStringList* parts) {
  int k = last;
  parts->prepend(t[k].value);
  while (k >= 2 && t[k - 1].kind == TokKind::Dot && t[k - 2].isName()) {
    k -= 2;
    parts->prepend(t[k].value);
  }
  return k;
}

// A table named before `aliasAt` (its alias, or its name's last part) as
// [schema.]table [[AS] alias]: the name's first token, its parts in *parts;
// -1 where no FROM names one there.
int tableSource(const Tokens& t, int aliasAt, QStringList* parts) {
  if (aliasAt < 2 || !t[aliasAt].isName()) return -1;
  int last = aliasAt;
  if (t[aliasAt - 1].is("AS")) last = aliasAt - 2;
  else if (t[aliasAt - 1].isName() && !t[aliasAt - 1].is("FROM")) last = aliasAt - 1;
  if (last < 1 || !t[last].isName()) return -1;
  const int begin = chainStart(t, last, parts);
  return begin >= 1 && t[begin - 1].is("FROM") ? begin : -1;
}

// source [AS] s UNPIVOT (v FOR c IN (x, y)) [AS] u at `p` (the UNPIVOT):
// source becomes the UNION ALL of each listed column's rows, NULLs left out.
// Returns where the source began.
int rewriteUnpivot(Tokens& t, int p, RewriteHost& host, const QString& original) {
  const auto refuse = [&](const QString& why) {
    throw StandinError::unsupported(QStringLiteral("UNPIVOT %1").arg(why), original);
  };
  // The source: (query) [AS] s, or [schema.]table [[AS] s].
  int begin = -1, aliasAt = p - 1;
  QStringList columns, tableParts;
  if (!t[aliasAt].isName()) refuse(QStringLiteral("of a source without an alias"));
  int before = aliasAt - 1;
  if (before >= 0 && t[before].is("AS")) --before;
  if (before >= 0 && t[before].kind == TokKind::RParen) {
    begin = MatchingOpenParen(t, before);
    if (begin < 0 || !t[begin + 1].is("SELECT")) refuse(QStringLiteral("of a source other than a table or a query"));
    columns = itemNames(t, begin + 1, before);
    // Its items bare columns of one table: their types are that table's.
    int from = -1;
    for (int k = begin + 1, depth = 0; k < before; ++k) {
      if (t[k].kind == TokKind::LParen) ++depth;
      if (t[k].kind == TokKind::RParen) --depth;
      if (depth == 0 && t[k].is("FROM") && from < 0) from = k;
    }
    if (from < 0 || from + 1 >= before || !t[from + 1].isName())
      refuse(QStringLiteral("of a query other than of one table's columns"));
    int k = from + 1;
    tableParts << t[k].value;
    for (++k; k + 1 < before && t[k].kind == TokKind::Dot && t[k + 1].isName(); k += 2) tableParts << t[k + 1].value;
    if (k < before && t[k].is("AS")) ++k;
    if (k < before && t[k].isName() && !t[k].is("WHERE")) ++k;
    if (QStringList told; (k < before && !t[k].is("WHERE")) || !host.columnsOf(tableParts, &told))
      refuse(QStringLiteral("of a query other than of one table's columns"));
    // Each item a column, bare or qualified.
    for (int j = begin + 2, start = j; j <= from; ++j) {
      if (j < from && t[j].kind != TokKind::Comma) continue;
      const bool column = (j - start == 1 && t[start].isName()) ||
                          (j - start == 3 && t[start].isName() && t[start + 1].kind == TokKind::Dot &&
                           t[start + 2].isName());
      if (!column || t[start].is("DISTINCT") || t[start].is("TOP") || t[start].is("ALL"))
        refuse(QStringLiteral("of a query whose items are not all columns of its table"));
      start = j + 1;
    }
  } else {
    begin = tableSource(t, aliasAt, &tableParts);
    if (begin < 0) refuse(QStringLiteral("of a source other than a table or a query"));
    if (!host.columnsOf(tableParts, &columns)) refuse(QStringLiteral("of a source whose columns are not told here"));
  }
  if (begin < 1 || !t[begin - 1].is("FROM")) refuse(QStringLiteral("other than the first source of a FROM"));
  if (columns.isEmpty()) refuse(QStringLiteral("of a source whose columns are not all named"));
  if (QStringList(columns).removeDuplicates() > 0) refuse(QStringLiteral("naming a column twice"));
  for (int k = begin; k < p; ++k)
    if (t[k].is("NEWID") || t[k].is("RAND") || t[k].is("NEWSEQUENTIALID") || t[k].is("CRYPT_GEN_RANDOM"))
      refuse(QStringLiteral("of a source reading a value that changes as it is read again"));
  // ( v FOR c IN ( x, y ) ) [AS] u
  const int open = p + 1, close = MatchingParen(t, open);
  if (close < 0 || close - open < 7 || !t[open + 1].isName() || !t[open + 2].is("FOR") || !t[open + 3].isName() ||
      !t[open + 4].is("IN") || t[open + 5].kind != TokKind::LParen || MatchingParen(t, open + 5) + 1 != close)
    refuse(QStringLiteral("clause not read here"));
  const QString value = t[open + 1].value, name = t[open + 3].value;
  QStringList listed;
  for (int x = open + 6; x < close - 1; x += 2) {
    if (!t[x].isName() || (t[x + 1].kind != TokKind::Comma && x + 1 != close - 1))
      refuse(QStringLiteral("of a list other than of names"));
    if (listed.contains(t[x].value, Qt::CaseInsensitive)) refuse(QStringLiteral("of a column listed twice"));
    // The name as the source spells it: which spelling SQL Server gives otherwise is not told.
    if (!columns.contains(t[x].value)) refuse(QStringLiteral("of a column its source does not have as written"));
    listed << t[x].value;
  }
  int after = close + 1;
  if (after < t.size() && t[after].is("AS")) ++after;
  if (after >= t.size() || !t[after].isName()) refuse(QStringLiteral("without an alias"));
  QStringList kept;
  for (const QString& c : columns)
    if (!listed.contains(c)) kept << c;
  if (kept.contains(value, Qt::CaseInsensitive) || kept.contains(name, Qt::CaseInsensitive) ||
      value.compare(name, Qt::CaseInsensitive) == 0)
    refuse(QStringLiteral("naming a column twice"));
  // The listed columns share one type: "FROM - Using PIVOT and UNPIVOT" folds
  // them into one value column; 8167 where they do not, naming a column.
  const QString table = host.qualifyTable(tableParts);
  QString type, collation;
  for (const QString& c : listed) {
    const QString own = host.columnTypeIn(table, c).toLower();
    QString ownCollation;
    host.columnCollation(table, c, &ownCollation);
    if (own.isEmpty() || (!type.isEmpty() && (own != type || ownCollation != collation)))
      refuse(QStringLiteral("of columns of other types or collations, or types not told here: which column 8167 "
                            "names is not settled"));
    type = own;
    collation = ownCollation;
  }
  // The SELECT reading it: `*` there would give its columns in an order no
  // page tells. "FROM clause plus JOIN, APPLY, PIVOT": the name column
  // follows the catalog collation, an implicit one, which a comparison or a
  // combination with another column may find in conflict; not followed here,
  // so it stands only as a select item or an ORDER BY key of a statement that
  // is that one SELECT.
  int select = -1;
  for (int k = begin - 2, depth = 0; k >= 0 && select < 0; --k) {
    if (t[k].kind == TokKind::RParen) ++depth;
    if (t[k].kind == TokKind::LParen) --depth;
    if (depth < 0) break;
    if (depth == 0 && t[k].isOp("*") && k > 0 &&
        (t[k - 1].is("SELECT") || t[k - 1].kind == TokKind::Comma || t[k - 1].kind == TokKind::Dot ||
         t[k - 1].is("DISTINCT") || t[k - 1].kind == TokKind::RParen))
      refuse(QStringLiteral("read by *"));
    if (depth == 0 && t[k].is("SELECT")) select = k;
  }
  bool alone = select == 0;
  for (int k = 0, depth = 0; k < t.size() && alone; ++k) {
    if (t[k].kind == TokKind::LParen) ++depth;
    if (t[k].kind == TokKind::RParen) --depth;
    alone = !(depth == 0 && (t[k].is("UNION") || t[k].is("EXCEPT") || t[k].is("INTERSECT") || t[k].is("INTO")));
    if (k > open && k < close) continue;
    if (!t[k].isName() || t[k].value.compare(name, Qt::CaseInsensitive) != 0) continue;
    const int head = k >= 2 && t[k - 1].kind == TokKind::Dot ? k - 2 : k;
    const bool item = head > 0 && (t[head - 1].is("SELECT") || t[head - 1].kind == TokKind::Comma ||
                                   t[head - 1].is("BY")) &&
                      (k + 1 == t.size() || t[k + 1].kind == TokKind::Comma || t[k + 1].is("FROM") ||
                       t[k + 1].is("AS") || t[k + 1].is("ASC") || t[k + 1].is("DESC") || t[k + 1].isName());
    const bool grouped = head > 1 && t[head - 1].is("BY") && t[head - 2].is("GROUP");
    alone = item && !grouped && depth == 0;
  }
  if (!alone)
    refuse(QStringLiteral("whose name column is compared, grouped or combined, or read from another statement: "
                          "its catalog collation's label is not followed here"));
  QStringList keptItems;
  for (const QString& c : kept) keptItems << bracketed(c);
  const QString head = keptItems.isEmpty() ? QString() : keptItems.join(QStringLiteral(", ")) + QStringLiteral(", ");
  const Tokens source = t.mid(begin, p - begin);
  Tokens out = Significant(Tokenize(QStringLiteral("(SELECT %1%2, %3 FROM (").arg(head, bracketed(name), bracketed(value))));
  for (int i = 0; i < listed.size(); ++i) {
    if (i > 0) out << SynthToken(QStringLiteral("UNION")) << SynthToken(QStringLiteral("ALL"));
    // The value as a computed column of the listed columns' type: no one table column's.
    out << Significant(Tokenize(QStringLiteral("SELECT %1N'%2' AS %3, CAST(%4 AS %5) AS %6 FROM")
                                    .arg(head, QString(listed[i]).replace(u'\'', QStringLiteral("''")),
                                         bracketed(name), bracketed(listed[i]), type, bracketed(value))));
    out += source;
  }
  out << Significant(Tokenize(
      QStringLiteral(") AS standin_unpivot WHERE %1 IS NOT NULL)").arg(bracketed(value))));
  t.remove(begin, close + 1 - begin);
  for (int n = 0; n < out.size(); ++n) t.insert(begin + n, out[n]);
  return begin;
}

}  // namespace

void RewritePivots(Tokens& t, const QString& original, RewriteHost& host) {
  const int serverMajor = host.serverMajor();
  if (serverMajor > 0 && serverMajor < 9) return;
  const auto refuse = [&](const QString& why) {
    throw StandinError::unsupported(QStringLiteral("PIVOT %1").arg(why), original);
  };
  for (int p = int(t.size()) - 2; p >= 2; --p) {
    if (t[p].is("UNPIVOT") && t[p + 1].kind == TokKind::LParen) {
      p = rewriteUnpivot(t, p, host, original);
      continue;
    }
    if (!t[p].is("PIVOT") || t[p + 1].kind != TokKind::LParen) continue;
    // (query) [AS] s PIVOT, or [schema.]table [[AS] s] PIVOT: grouped by every
    // column of the table the clause does not name.
    int aliasAt = p - 1, srcClose = aliasAt - 1;
    if (srcClose >= 0 && t[srcClose].is("AS")) --srcClose;
    int srcOpen = -1;
    QStringList columns;
    if (t[aliasAt].isName() && srcClose >= 0 && t[srcClose].kind == TokKind::RParen) {
      srcOpen = MatchingOpenParen(t, srcClose);
      if (srcOpen < 0 || !t[srcOpen + 1].is("SELECT")) refuse(QStringLiteral("of a source other than a derived table"));
      for (int k = srcOpen + 1, depth = 0; k < srcClose; ++k) {
        if (t[k].kind == TokKind::LParen) ++depth;
        if (t[k].kind == TokKind::RParen) --depth;
        if (depth == 0 && (t[k].is("UNION") || t[k].is("EXCEPT") || t[k].is("INTERSECT")))
          refuse(QStringLiteral("of a set operation"));
      }
      columns = itemNames(t, srcOpen + 1, srcClose);
    } else {
      QStringList parts;
      srcOpen = tableSource(t, aliasAt, &parts);
      if (srcOpen < 0) refuse(QStringLiteral("of a source other than a table or a derived table"));
      if (!host.columnsOf(parts, &columns)) refuse(QStringLiteral("of a source whose columns are not told here"));
    }
    if (columns.isEmpty()) refuse(QStringLiteral("of a source whose columns are not all named"));
  if (QStringList(columns).removeDuplicates() > 0) refuse(QStringLiteral("naming a column twice"));
    // PIVOT ( agg ( v ) FOR c IN ( x, y ) ) [AS] p
    const int open = p + 1, close = MatchingParen(t, open);
    if (close < 0) refuse(QStringLiteral("clause not closed"));
    int k = open + 1;
    if (k + 4 >= close || !AggregateName(t[k]) || t[k].is("STRING_AGG") || t[k + 1].kind != TokKind::LParen)
      refuse(QStringLiteral("of another aggregate"));
    const int aggregate = k;
    k += 2;
    if (!t[k].isName() || t[k + 1].kind != TokKind::RParen) refuse(QStringLiteral("of another value than a column"));
    const QString value = t[k].value;
    k += 2;
    if (!t[k].is("FOR") || !t[k + 1].isName() || !t[k + 2].is("IN") || t[k + 3].kind != TokKind::LParen)
      refuse(QStringLiteral("clause not read here"));
    const QString pivoted = t[k + 1].value;
    const int listOpen = k + 3, listClose = MatchingParen(t, listOpen);
    if (listClose + 1 != close) refuse(QStringLiteral("clause not read here"));
    QStringList values;
    QSet<QString> seen;
    for (int x = listOpen + 1; x < listClose; x += 2) {
      if (!t[x].isName() || (t[x + 1].kind != TokKind::Comma && x + 1 != listClose))
        refuse(QStringLiteral("of a value other than a name"));
      if (seen.contains(t[x].value.toLower())) refuse(QStringLiteral("of a value listed twice"));
      seen << t[x].value.toLower();
      values << t[x].value;
    }
    int after = close + 1;
    if (after < t.size() && t[after].is("AS")) ++after;
    if (after >= t.size() || !t[after].isName()) refuse(QStringLiteral("without an alias"));
    const auto has = [&](const QString& n) { return columns.contains(n, Qt::CaseInsensitive); };
    if (!has(value) || !has(pivoted)) refuse(QStringLiteral("of a column its source does not have"));
    QStringList groups;
    for (const QString& c : columns)
      if (c.compare(value, Qt::CaseInsensitive) != 0 && c.compare(pivoted, Qt::CaseInsensitive) != 0) groups << c;
    if (groups.size() + 2 != columns.size()) refuse(QStringLiteral("of a source naming a column twice"));
    // (SELECT g, agg(CASE WHEN c = 'x' THEN v END) AS [x] FROM (query) AS s GROUP BY g) AS p
    QStringList items, grouped;
    for (const QString& g : groups) grouped << bracketed(g);
    items = grouped;
    for (const QString& x : values) {
      bool ascii = true;
      for (QChar ch : x) ascii = ascii && ch.unicode() < 128;
      items << QStringLiteral("%1(CASE WHEN %2 = %3'%4' THEN %5 END) AS %6")
                   .arg(t[aggregate].text, bracketed(pivoted), ascii ? QString() : QStringLiteral("N"),
                        QString(x).replace(u'\'', QStringLiteral("''")), bracketed(value), bracketed(x));
    }
    Tokens out{SynthToken(QStringLiteral("("), TokKind::LParen)};
    out << Significant(Tokenize(QStringLiteral("SELECT %1 FROM").arg(items.join(QStringLiteral(", ")))));
    for (int x = srcOpen; x <= aliasAt; ++x) out << t[x];
    // No other column: one row of the aggregates, as the page's first example
    // gives; whether SQL Server gives one over no rows is not settled here.
    out << Significant(Tokenize(
        groups.isEmpty() ? QStringLiteral("HAVING (COUNT_BIG(*) > 0 OR sqlrefuse(COUNT_BIG(*), "
                                          "'PIVOT of no other column over no rows') = 1))")
                         : QStringLiteral("GROUP BY %1)").arg(grouped.join(QStringLiteral(", ")))));
    t.remove(srcOpen, close + 1 - srcOpen);
    for (int n = 0; n < out.size(); ++n) t.insert(srcOpen + n, out[n]);
    p = srcOpen;
  }
}
