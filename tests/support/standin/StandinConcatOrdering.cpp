// Exact numbers ordered by value. The arithmetic hands SQLite a double while
// a value has 15 digits or fewer and its exact text past that, and SQLite
// orders every number before every text: an ORDER BY, MIN or MAX of an
// expression of a wide exact type (money, a decimal past precision 15) goes
// through sqlexacttext, whose texts the SQLDEC collation orders by value.
// Table columns hold their text under SQLDEC already.
#include "StandinConcatMarker.h"

#include "StandinError.h"
#include "StandinSqlite.h"

namespace concat_marker {

namespace {

bool compoundWord(const Token& k) { return k.is("UNION") || k.is("EXCEPT") || k.is("INTERSECT"); }

// The words that end an ORDER BY list at its own depth.
bool orderListEnd(const Token& k) {
  if (k.kind == TokKind::Semicolon || compoundWord(k)) return true;
  for (const char* w : {"LIMIT", "OFFSET", "FOR", "OPTION", "ROWS", "RANGE", "HAVING", "WHERE", "SELECT"})
    if (k.is(w)) return true;
  return false;
}

}  // namespace

void Marker::exactOrder() {
  for (int i = 0; i + 1 < t.size(); ++i)
    if (t[i].is("ORDER") && t[i + 1].is("BY")) orderList(i + 2);
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (!(t[i].is("MIN") || t[i].is("MAX")) || t[i + 1].kind != TokKind::LParen) continue;
    const int close = MatchingParen(t, i + 1);
    if (close > i) extreme(i, close);
  }
}

// money, or a decimal of more digits than a double holds (or of a precision not known).
bool Marker::wideNumber(const Type& x) {
  if (x != Kind::Number) return false;
  if (x.name == QLatin1String("money")) return true;
  if (x.name != QLatin1String("numeric")) return false;
  ExactType e;
  return !ExactTypeOf(x.name, x.decl, &e) || e.precision > 15;
}

// Whether [from, to) is a column's name alone (a.b, [s].[t].[c]).
bool Marker::bareColumn(int from, int to) const {
  if (from >= to || (to - from) % 2 == 0) return false;
  for (int k = from; k < to; ++k) {
    const bool name = (k - from) % 2 == 0;
    if (name ? !(t[k].isName() && !keyword(t[k])) : t[k].kind != TokKind::Dot) return false;
  }
  return true;
}

void Marker::exactKey(int first, int last) {
  wraps << Wrap{first, last, QLatin1String(kExactTextFunction), {}, QLatin1String(kDecimalCollation)};
}

// The SELECTs whose items the ORDER BY at `by` orders: the one before it at
// its depth, and the members of a UNION, EXCEPT or INTERSECT before that.
QVector<int> Marker::orderedSelects(int by) const {
  QVector<int> selects;
  for (int k = by - 3, depth = 0; k >= 0; --k) {
    if (t[k].kind == TokKind::RParen) {
      ++depth;
    } else if (t[k].kind == TokKind::LParen) {
      if (depth-- == 0) break;
    } else if (depth == 0 && t[k].is("SELECT")) {
      selects.prepend(k);
      int before = k - 1;
      if (before >= 0 && t[before].is("ALL")) --before;
      if (before < 0 || !compoundWord(t[before])) break;
    }
  }
  return selects;
}

// The alias of a select item (AS x, or x after it), the item trimmed of it.
QString Marker::itemAlias(std::pair<int, int>* item) const {
  const int end = item->second;
  if (end + 1 < t.size() && t[end].is("AS") && t[end + 1].isName()) return t[end + 1].value;
  const int last = end - 1;
  if (last - 1 < item->first || !t[last].isName() || keyword(t[last]) || t[last - 1].is("COLLATE")) return {};
  const Token& before = t[last - 1];
  const bool operand = before.kind == TokKind::RParen || before.kind == TokKind::Number ||
                       before.kind == TokKind::String || before.kind == TokKind::Quoted || before.is("END") ||
                       (before.kind == TokKind::Word && !keyword(before));
  if (!operand) return {};
  item->second = last;
  return t[last].value;
}

// ORDER BY a name: the select item of that alias, when one has it.
bool Marker::orderByAlias(int by, const QString& alias) {
  const QVector<int> selects = orderedSelects(by);
  if (selects.isEmpty()) return false;
  auto items = selectItems(selects.first() + 1);
  for (int n = 0; n < items.size(); ++n) {
    if (itemAlias(&items[n]).compare(alias, Qt::CaseInsensitive) != 0) continue;
    orderBySelectItem(by, n);
    return true;
  }
  return false;
}

// ORDER BY the n-th select item (by position or alias): the item itself goes
// through sqlexacttext, of every member of a UNION. Its values reach the
// client as its type has them, whatever SQLite holds.
void Marker::orderBySelectItem(int by, int n) {
  const QVector<int> selects = orderedSelects(by);
  if (selects.isEmpty() || n < 0) return;
  QVector<std::pair<int, int>> members;
  QVector<Type> types;
  bool wide = false;
  for (int s : selects) {
    auto items = selectItems(s + 1);
    if (n >= items.size()) return;
    itemAlias(&items[n]);
    members << items[n];
    types << chain(items[n].first, items[n].second, false);
    if (wideNumber(types.last()) && (selects.size() > 1 || !bareColumn(items[n].first, items[n].second))) wide = true;
  }
  if (!wide) return;
  for (int k = 0; k < members.size(); ++k) {
    const Type& x = types[k];
    const bool null = members[k].second == members[k].first + 1 && t[members[k].first].is("NULL");
    ExactType e;
    if (null) continue;
    if (x != Kind::Number || !ExactTypeOf(x.name, x.decl.isEmpty() ? x.name : x.decl, &e))
      if (!(x == Kind::Number && x.name == QLatin1String("numeric")))
        throw StandinError::unsupported(
            QStringLiteral("an ORDER BY of a column of exact numbers and values of another type"), QString());
    exactKey(members[k].first, members[k].second - 1);
  }
}

// The items of the ORDER BY list from `by` (after BY).
void Marker::orderList(int by) {
  // A window's ORDER BY (OVER (... ORDER BY ...)) names no select item.
  int open = -1;
  for (int k = by - 3, depth = 0; k >= 0 && open < 0; --k) {
    if (t[k].kind == TokKind::RParen) ++depth;
    else if (t[k].kind == TokKind::LParen && depth-- == 0) open = k;
  }
  const bool window = open > 0 && t[open - 1].is("OVER");
  int start = by;
  for (int k = by; k <= t.size(); ++k) {
    const bool end = k == t.size() || t[k].kind == TokKind::RParen || orderListEnd(t[k]);
    if (k < t.size() && t[k].kind == TokKind::LParen) {
      k = MatchingParen(t, k);
      if (k < 0) return;
      continue;
    }
    if (k < t.size() && t[k].is("CASE") && caseEnd(k, int(t.size())) >= 0) {
      k = caseEnd(k, int(t.size()));
      continue;
    }
    if (!end && t[k].kind != TokKind::Comma) continue;
    int last = k;
    if (last > start && (t[last - 1].is("ASC") || t[last - 1].is("DESC"))) --last;
    if (last > start) {
      const Token& only = t[start];
      if (last == start + 1 && only.kind == TokKind::Number && !window) {
        orderBySelectItem(by, only.text.toInt() - 1);
      } else if (last == start + 1 && only.isName() && !window && orderByAlias(by, only.value)) {
        // named a select item: ordered through it
      } else if (!bareColumn(start, last) && wideNumber(chain(start, last, false))) {
        exactKey(start, last - 1);
      }
    }
    if (end) return;
    start = k + 1;
  }
}

// MIN(x) and MAX(x) [OVER (...)] of a wide exact expression:
// sqlexactvalue(MAX(sqlexacttext(x) COLLATE SQLDEC)), its value handed on as
// the arithmetic hands it.
void Marker::extreme(int at, int close) {
  int first = at + 2;
  if (first < close && (t[first].is("DISTINCT") || t[first].is("ALL"))) ++first;
  if (first >= close || bareColumn(first, close) || !wideNumber(chain(first, close, false))) return;
  int last = close;
  if (last + 2 < t.size() && t[last + 1].is("OVER") && t[last + 2].kind == TokKind::LParen) {
    last = MatchingParen(t, last + 2);
    if (last < 0) return;
  }
  wraps << Wrap{at, last, QLatin1String(kExactValueFunction), {}};
  exactKey(first, close - 1);
}

}  // namespace concat_marker
