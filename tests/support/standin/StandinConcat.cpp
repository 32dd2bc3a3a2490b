#include "StandinConcat.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include "StandinBuiltins.h"
#include "StandinCollationConflict.h"
#include "StandinConvert.h"
#include "StandinDates.h"
#include "StandinDecimal.h"
#include "StandinError.h"
#include "StandinOperandTypes.h"
#include "StandinRewrite.h"
#include "StandinStoredValues.h"
#include "StandinTypes.h"
#include "StandinValues.h"
#include "StandinWraps.h"

#include <algorithm>

namespace {

using namespace operand_types;

using Wrap = SiWrap;

class Marker {
public:
  Marker(Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables) : t(t), host(host), tables(tables) {}

  // Marks [from, to): the chains between delimiters, and the two sides of
  // each comparison (or, at the top of an UPDATE's SET list, assignment).
  void segment(int from, int to, bool top = false) {
    int start = from;
    int compared = -1;  // the operator (or BETWEEN's AND) whose right side comes next
    Type left;
    int leftFrom = 0, leftLast = 0;
    Type last;  // the last operand seen, for NOT BETWEEN and NOT IN
    int lastFrom = 0, lastLast = -1;
    bool between = false;  // after BETWEEN's first bound: AND brings the second
    bool setList = false;
    const bool update = top && !t.isEmpty() && t[0].is("UPDATE");
    auto side = [&](int end) {
      const Type type = chain(start, end, true);
      if (compared == start - 1 && start < end) {
        const bool assigns = setList && t[compared].text == QLatin1String("=") && leftFrom > 0 &&
                             (t[leftFrom - 1].is("SET") || t[leftFrom - 1].kind == TokKind::Comma);
        if (assigns) assign(start, end - 1, type, left);
        else compare(leftFrom, leftLast, left, start, end - 1, type);
      }
      if (start < end) {
        last = type;
        lastFrom = start;
        lastLast = end - 1;
      }
      return type;
    };
    for (int i = from; i < to; ++i) {
      if (t[i].kind == TokKind::LParen) {
        const int close = closeOf(i, to);
        segment(i + 1, close);
        i = close;
      } else if (t[i].is("CASE")) {
        const int end = caseEnd(i, to);
        if (end < 0) continue;
        segment(i + 1, end);  // WHEN, THEN and ELSE part it
        i = end;
      } else if (delimiter(t[i])) {
        const bool empty = start == i;
        side(i);
        const bool secondBound = between && t[i].is("AND") && compared >= 0;
        if (!secondBound) compared = -1;
        between = false;
        if (comparison(t[i]) || t[i].is("BETWEEN") || secondBound) {
          if (!secondBound) {
            // NOT BETWEEN: the operand before NOT
            left = last;
            leftFrom = lastFrom;
            leftLast = lastLast;
            if (empty && !t[i].is("BETWEEN")) left = Type();
          }
          compared = i;
          between = t[i].is("BETWEEN");
        } else if (t[i].is("IN") && i + 1 < to && t[i + 1].kind == TokKind::LParen) {
          inList(lastFrom, lastLast, last, i + 1);
        }
        if (update && t[i].is("SET")) setList = true;
        if (t[i].is("WHERE") || t[i].is("FROM")) setList = false;
        start = i + 1;
      }
    }
    side(to);
  }

  // x IN (a, b, ...): compared as x = a, x = b; text against numbers
  // converted to the highest of them.
  void inList(int leftFirst, int leftLast, const Type& left, int open) {
    if (leftFirst > leftLast || (open + 1 < t.size() && t[open + 1].is("SELECT"))) return;
    const auto items = arguments(open);
    QVector<Type> types;
    Type highest;
    for (const auto& [from, to] : items) {
      types << chain(from, to, false);
      if (convertible(types.last())) highest = highest == Kind::Unknown ? types.last() : higher(highest, types.last());
    }
    if (left == Kind::String && highest != Kind::Unknown) {
      number(leftFirst, leftLast, highest, left);
    } else {
      for (int k = 0; k < items.size(); ++k) convertText(items[k].first, items[k].second - 1, types[k], left);
    }
  }

  // The declared type of each item of a SELECT's own list whose type the
  // rewrite knows as SQL Server gives it, else empty: an exact number of
  // known precision ("decimal(5,2)"), money, and an integer or float computed from
  // constants, columns and CAST / CONVERT alone (a function's own type is
  // not told here: DATALENGTH of a max type is bigint).
  QStringList itemTypes() {
    static const QSet<QString> plain = {"tinyint", "smallint", "int", "bigint", "float", "real"};
    static const QSet<QString> dates = {"datetime2", "time", "datetimeoffset"};
    QStringList out;
    if (t.isEmpty() || !t[0].is("SELECT")) return out;
    for (const auto& [from, to] : selectItems(1)) {
      const Type type = chain(from, to, false);
      if (type == Kind::Number && type.name == QLatin1String("numeric") && type.decl.contains(u'(')) {
        out << type.decl;
      } else if (moneyType(type)) {
        out << type.name;
      } else if (type == Kind::Number && plain.contains(type.name) && onlyCasts(from, to)) {
        out << type.name;
      } else if (type == Kind::Other && dates.contains(type.name) && onlyCasts(from, to)) {
        out << (type.decl.isEmpty() ? type.name : type.decl);  // written in its type's form, time(0) as 12:00:00
      } else if (ranking(from)) {
        out << QStringLiteral("bigint");
      } else {
        out << QString();
      }
    }
    return out;
  }

  // After segment(0, n): a unary minus before an exact number of known type
  // (a decimal, money) negates it exactly, sqlexact(0, x, '-', p, s), and
  // ABS of one is sqlabs(x): SQLite would make a double of it, losing digits
  // past 15.
  void signs() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      const bool minus = t[i].isOp("-") && !binary(i, 0) && t[i + 1].kind != TokKind::Number;
      const bool abs = t[i].is("ABS") && t[i + 1].kind == TokKind::LParen;
      if (!minus && !abs) continue;
      const int last = abs ? MatchingParen(t, i + 1) : operandEnd(i + 1);
      if (last < 0) continue;
      ExactType e;
      const Type x = abs ? callType(i, last) : primaryType(i + 1, last);
      const bool money = x.name == QLatin1String("money") || x.name == QLatin1String("smallmoney");
      if (x != Kind::Number || !(money || (x.name == QLatin1String("numeric") && x.decl.contains(u'('))) ||
          !ExactTypeOf(x.name, x.decl, &e))
        continue;
      if (abs) {
        t[i].text = QLatin1String(kAbsFunction);
        continue;
      }
      Token zero, comma;
      zero.kind = TokKind::Number;
      zero.text = zero.value = QStringLiteral("0");
      comma.kind = TokKind::Comma;
      comma.text = comma.value = QStringLiteral(",");
      replaced.insert(i, {zero, comma});
      wraps << Wrap{i, last, QLatin1String(kExactFunction),
                    {QStringLiteral("-"), QString::number(e.precision), QString::number(e.scale)}};
    }
  }
  // The last token of the operand that starts at `first`: a name, a call, a
  // parenthesized expression or a CASE; -1 for anything else.
  int operandEnd(int first) const {
    const int n = int(t.size());
    if (t[first].kind == TokKind::LParen) return MatchingParen(t, first);
    if (t[first].is("CASE")) return caseEnd(first, n);
    if (!t[first].isName() || keyword(t[first])) return -1;
    int last = first;
    while (last + 2 < n && t[last + 1].kind == TokKind::Dot && t[last + 2].isName()) last += 2;
    if (last + 1 < n && t[last + 1].kind == TokKind::LParen) last = MatchingParen(t, last + 1);
    return last;
  }

  // Whether the item starts with a ranking function, which SQL Server types bigint.
  bool ranking(int from) const {
    return from + 1 < t.size() && t[from + 1].kind == TokKind::LParen &&
           (t[from].is("ROW_NUMBER") || t[from].is("RANK") || t[from].is("DENSE_RANK") || t[from].is("NTILE"));
  }

  // Whether [from, to) calls no function but CAST and CONVERT.
  bool onlyCasts(int from, int to) const {
    for (int i = from; i + 1 < to; ++i)
      if (t[i].kind == TokKind::Word && t[i + 1].kind == TokKind::LParen && !t[i].is("CAST") && !t[i].is("CONVERT"))
        return false;
    return true;
  }

  // The type of [from, to), nothing marked.
  Type typeOf(int from, int to) { return chain(from, to, false); }

  // Before segment(0, n): the conversions of CAST, ISNULL, COALESCE, ROUND
  // and of INSERT's values into their columns.
  void calls() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (t[i].kind != TokKind::Word || t[i + 1].kind != TokKind::LParen) continue;
      const int close = MatchingParen(t, i + 1);
      if (close < 0) continue;
      if (t[i].is("CAST")) {
        const qsizetype before = wraps.size();
        castCall(i, close);
        if (wraps.size() > before) exactCast(i, close);
      }
      else if (t[i].is("IFNULL")) isnullCall(i);
      else if (t[i].is("COALESCE")) coalesceCall(i);
      else if (t[i].is("ROUND")) roundCall(i, close);
      else if (t[i].is("SUM") || t[i].is("AVG")) aggregateCall(i, close);
      else if (t[i].is("DATEADD")) dateAddCall(i, close);
      else if (t[i].is("CONCAT")) concatCall(i);
    }
    for (int i = 0; i < t.size(); ++i)
      if (t[i].is("CASE")) caseCall(i);
    if (!t.isEmpty() && t[0].is("INSERT")) insertValues();
  }

private:
  Tokens& t;
  RewriteHost& host;
  const QVector<SiTableRef>& tables;
  QHash<QString, Type> columns;

public:
  QVector<Wrap> wraps;
  QSet<int> commas;  // operators that become the comma between a function's two operands
  QVector<std::pair<int, QString>> extraArgs;  // a last argument added before the ) at that token
  QHash<int, Tokens> replaced;                 // a token written as these instead

private:
  // A string operand SQL Server converts to the number `target` (sqlnum).
  void number(int first, int last, const Type& target, const Type& source) {
    wraps << Wrap{first, last, QLatin1String(kNumberFunction),
                  {target.name, source.name.isEmpty() ? QStringLiteral("varchar") : source.name}};
  }
  // An operand converted as CAST(operand AS target) converts it (sqlcast).
  void castTo(int first, int last, const QString& target, const QString& source) {
    wraps << Wrap{first, last, QLatin1String(kCastFunction), {target, source}};
  }

  static bool comparison(const Token& k) {
    static const QSet<QString> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    return k.kind == TokKind::Op && ops.contains(k.text);
  }

  // Whether what the stand-in makes of a and b together (a conversion, + as
  // an addition or a concatenation) depends on the type of a CASE that is
  // of a kind only in part: refused then.
  static void refuseTypeDependence(const Type& a, const Type& b) {
    const auto depends = [](const Type& p, const Type& other) {
      return p.partial && (other == Kind::String || (p == Kind::String && other != Kind::Unknown));
    };
    if (depends(a, b) || depends(b, a))
      throw StandinError::unsupported(QStringLiteral("a CASE of results of no known type, where its type decides"),
                                      QString());
  }

  // Text against a number: the text is converted to the number's type.
  void compare(int leftFirst, int leftLast, const Type& left, int rightFirst, int rightLast, const Type& right) {
    refuseTypeDependence(left, right);
    // uniqueidentifier and a number do not convert to each other.
    const auto guid = [](const Type& x) { return x == Kind::Other && x.name == QLatin1String("uniqueidentifier"); };
    if ((guid(left) && right == Kind::Number && !right.name.isEmpty()) ||
        (guid(right) && left == Kind::Number && !left.name.isEmpty()))
      throw StandinError(206, QStringLiteral("22018"),
                         QStringLiteral("Operand type clash: %1 is incompatible with %2")
                             .arg(guid(left) ? left.name : right.name, guid(left) ? right.name : left.name));
    if (wideExact(left, right) && leftLast + 2 == rightFirst && comparison(t[leftLast + 1])) {
      arithmetic(leftFirst, leftLast + 1, rightLast, QLatin1String(kExactCompareFunction), {t[leftLast + 1].text});
      return;
    }
    if (!convertText(leftFirst, leftLast, left, right)) convertText(rightFirst, rightLast, right, left);
  }

  // Text [first, last] met by a value of type `other` in a comparison: every
  // type but text ranks above text, so the text is converted to it (a date is
  // then compared as a point in time, whatever form the text had).
  bool convertText(int first, int last, const Type& text, const Type& other) {
    if (text != Kind::String || first > last) return false;
    const QString from = textName(text);
    if (convertible(other)) {
      number(first, last, other, text);
    } else if (bitType(other)) {
      castTo(first, last, QStringLiteral("bit"), from);
    } else if (anyDate(other)) {
      const QString type = other.decl.isEmpty() ? other.name : other.decl;
      wraps << Wrap{first, last, QLatin1String(kCastFunction), {type, from},
                    QLatin1String(DateCollationOf(ParseDeclType(type)))};
    } else if (other == Kind::Number && (other.name == QLatin1String("money") || other.name == QLatin1String("smallmoney"))) {
      castTo(first, last, other.name, from);
    } else {
      return false;
    }
    return true;
  }

  // Two exact numbers, one of more digits than a double holds (a decimal of
  // precision past 15, money): SQLite would compare their text after every number.
  static bool wideExact(const Type& a, const Type& b) {
    ExactType ea, eb;
    if (!ExactTypeOf(a.name, a.decl, &ea) || !ExactTypeOf(b.name, b.decl, &eb) || a != Kind::Number || b != Kind::Number)
      return false;
    const auto wide = [](const Type& x, ExactType e) { return moneyType(x) || (x.name == QLatin1String("numeric") && e.precision > 15); };
    return wide(a, ea) || wide(b, eb);
  }

  // Text written into a date column under a DATEFORMAT other than mdy: read by
  // sqlcast as the session reads it, into a form every later reader takes
  // alike (the collations and store triggers read dates without the session).
  void readAsDate(int first, int last, const Type& date, const Type& text) {
    if (CurrentDateOrder() == DateOrder::mdy || first > last) return;
    castTo(first, last, date.decl.isEmpty() ? date.name : date.decl, text.name.isEmpty() ? QStringLiteral("varchar") : text.name);
  }

  // A value written into a column of type `column` (UPDATE's SET, INSERT):
  // text into an integer column as CAST would convert it, money rounded.
  void assign(int first, int last, const Type& value, const Type& column) {
    if (value == Kind::String && anyDate(column)) readAsDate(first, last, column, value);
    // Text into a decimal or money column converts as CAST does, naming its own type when it overflows.
    if (value == Kind::String && first <= last &&
        (moneyType(column) || (column.name == QLatin1String("numeric") && column.decl.contains(u'('))))
      castTo(first, last, moneyType(column) ? column.name : column.decl, textName(value));
    if (first > last || !integer(column)) return;
    if (value == Kind::String) number(first, last, column, value);
    else if (value == Kind::Number && (value.name == QLatin1String("money") || value.name == QLatin1String("smallmoney")))
      castTo(first, last, column.name, value.name);
  }

  // The arguments [first, end) of a call whose parenthesis opens at `open`.
  QVector<std::pair<int, int>> arguments(int open) const {
    QVector<std::pair<int, int>> out;
    const int close = MatchingParen(t, open);
    if (close < 0) return out;
    int start = open + 1;
    for (int i = open + 1; i < close; ++i) {
      if (t[i].kind == TokKind::LParen) {
        i = closeOf(i, close);
      } else if (t[i].is("CASE") && caseEnd(i, close) >= 0) {
        i = caseEnd(i, close);
      } else if (t[i].kind == TokKind::Comma) {
        out.push_back({start, i});
        start = i + 1;
      }
    }
    if (start < close) out.push_back({start, close});
    return out;
  }

  // CAST(x AS type): text checked as SQL Server reads it, a number checked
  // against an integer or decimal type; a number constant made text keeps its digits.
  void castCall(int at, int close) {
    int as = -1;
    for (int k = at + 2; k < close && as < 0; ++k) {
      if (t[k].kind == TokKind::LParen) k = closeOf(k, close);
      else if (t[k].is("AS")) as = k;
    }
    const int first = at + 2, last = as - 1;
    if (as < 0 || as + 1 >= close || first > last) return;
    const Type target = typeKind(t[as + 1].value);
    const Type source = chain(first, as, false);
    const int style = t[as + 1].style;
    // A date, money or float written as text has its own form.
    if (source.partial && target == Kind::String)
      throw StandinError::unsupported(QStringLiteral("a CASE of results of no known type written as text"), QString());
    static const QSet<QString> checked = {"int", "bigint", "smallint", "tinyint", "bit", "numeric", "money", "smallmoney",
                                          "float", "real", "datetime", "smalldatetime", "date", "datetime2", "time",
                                          "datetimeoffset", "uniqueidentifier"};
    static const QSet<QString> binaries = {"binary", "varbinary"};
    // CONVERT's style goes with it; a date-time, money or float written as
    // text takes its type's default style without one.
    const auto styled = [&](const QString& from) {
      wraps << Wrap{first, last, QLatin1String(kCastFunction),
                    {target.decl, from, QString::number(style)}};
    };
    if (source == Kind::String && !source.name.isEmpty()) {
      if (style >= 0 && (anyDate(target) || binaries.contains(target.name))) styled(source.name);
      else if (checked.contains(target.name) || target == Kind::String || binaries.contains(target.name))
        castTo(first, last, target.decl, source.name);
    } else if (binaries.contains(target.name) && target.decl.contains(u'(') &&
               ((source == Kind::Other && binaries.contains(source.name)) ||
                (first == last && t[first].kind == TokKind::Binary))) {
      castTo(first, last, target.decl, QStringLiteral("varbinary"));  // binary(n) padded, both cut
    } else if (target == Kind::String && anyDate(source)) {
      styled(source.decl.isEmpty() ? source.name : source.decl);
    } else if (target == Kind::String && source == Kind::Other && style >= 0 &&
               (binaries.contains(source.name) || (first == last && t[first].kind == TokKind::Binary))) {
      styled(QStringLiteral("varbinary"));
    } else if (target == Kind::String && source == Kind::Number &&
               (source.name == QLatin1String("money") || source.name == QLatin1String("smallmoney") ||
                source.name == QLatin1String("float") || source.name == QLatin1String("real"))) {
      styled(source.name);
    } else if (target == Kind::String && target.decl.contains(u'(') &&
               (integer(source) ||
                (source.name == QLatin1String("numeric") && !(first == last && t[first].kind == TokKind::Number)))) {
      castTo(first, last, target.decl, source.decl.contains(u'(') ? source.decl : source.name);  // '*' or 8115 too long
    } else if (source == Kind::Number && !source.name.isEmpty() && source.name != QLatin1String("bit")) {
      if (target == Kind::String && first == last && t[first].kind == TokKind::Number) {
        t[first].kind = TokKind::String;
        t[first].value = t[first].text.startsWith(u'$') ? t[first].text.mid(1) : t[first].text;
        // Too long for its text: an int is '*', a decimal fails with 8115.
        if (target.decl.contains(u'(') && (integer(source) || source.name == QLatin1String("numeric")))
          castTo(first, last, target.decl, source.name);
      } else if (integer(target) || target.name == QLatin1String("numeric") || bitType(target)) {
        castTo(first, last, target.decl, source.name);
      }
    }
  }

  // CAST(x AS decimal(p,s)) or money that sqlcast converts is its value
  // alone: SQLite's CAST to NUMERIC would make a double of more than 15 digits.
  void exactCast(int at, int close) {
    if (close < at + 4 || !t[close - 2].is("AS")) return;
    const Type target = typeKind(t[close - 1].value);
    if (target.name != QLatin1String("numeric") && target.name != QLatin1String("money") &&
        target.name != QLatin1String("smallmoney"))
      return;
    for (int k : {at, close - 2, close - 1}) replaced.insert(k, Tokens());
  }

  // ISNULL(a, b) is of a's type: b converted to it (a text cut to a's length).
  void isnullCall(int at) {
    const auto args = arguments(at + 1);
    if (args.size() != 2) return;
    const Type a = chain(args[0].first, args[0].second, false);
    const Type b = chain(args[1].first, args[1].second, false);
    if (a == Kind::String && b == Kind::Number && !b.name.isEmpty()) {
      // A number in place of text is that text: ISNULL(textcol, 0) is '0'.
      const bool sized = a.decl.contains(u'(') && !a.decl.contains(QLatin1String("max"));
      Token& only = t[args[1].first];
      if (args[1].second == args[1].first + 1 && only.kind == TokKind::Number && b.name == QLatin1String("numeric")) {
        only.kind = TokKind::String;  // a decimal constant keeps its digits
        only.value = only.text;
        if (sized) castTo(args[1].first, args[1].first, a.decl, QStringLiteral("varchar"));
        return;
      }
      castTo(args[1].first, args[1].second - 1, sized ? a.decl : a.name, b.name);
      return;
    }
    if ((integer(a) || (a.name == QLatin1String("numeric") && a.decl.contains(u'('))) && b == Kind::Number &&
        !b.name.isEmpty() && b.decl != a.decl && b.name != QLatin1String("bit")) {
      // A number of another type is converted to the first's: ISNULL(intexpr, 2.7) is 2.
      castTo(args[1].first, args[1].second - 1, a.decl.isEmpty() ? a.name : a.decl, b.name);
      return;
    }
    if (b != Kind::String) return;
    if (a == Kind::String && a.decl.contains(u'(') && !a.decl.contains(QLatin1String("max")))
      castTo(args[1].first, args[1].second - 1, a.decl, b.name);
    else if (convertible(a))
      number(args[1].first, args[1].second - 1, a, b);
  }

  // COALESCE is of its arguments' highest type: text converted to a number among them.
  void coalesceCall(int at) {
    const auto args = arguments(at + 1);
    QVector<Type> types;
    Type highest;
    for (const auto& [from, to] : args) {
      types << chain(from, to, false);
      if (convertible(types.last())) highest = highest == Kind::Unknown ? types.last() : higher(highest, types.last());
    }
    if (highest == Kind::Unknown) return;
    for (int k = 0; k < args.size(); ++k)
      if (types[k] == Kind::String) number(args[k].first, args[k].second - 1, highest, types[k]);
  }

  // The items of the select list starting at `k` (after SELECT), each
  // without its AS alias.
  QVector<std::pair<int, int>> selectItems(int k, int end = -1) {
    if (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL"))) ++k;
    QVector<std::pair<int, int>> items;
    const int n = end < 0 ? int(t.size()) : end;
    int start = k;
    for (; k < n; ++k) {
      if (t[k].kind == TokKind::LParen) {
        k = closeOf(k, n);
      } else if (t[k].is("CASE") && caseEnd(k, n) >= 0) {
        k = caseEnd(k, n);
      } else if (t[k].kind == TokKind::Comma || t[k].is("FROM") || t[k].is("WHERE") || t[k].is("UNION") ||
                 t[k].is("EXCEPT") || t[k].is("INTERSECT") || t[k].is("LIMIT") || t[k].is("ORDER") ||
                 t[k].is("GROUP") || t[k].is("INTO") || t[k].is("HAVING")) {
        items.push_back({start, k});
        start = k + 1;
        if (t[k].kind != TokKind::Comma) break;
      }
    }
    if (k >= n) items.push_back({start, n});
    for (auto& item : items)
      for (int a = item.first; a < item.second; ++a) {
        if (t[a].kind == TokKind::LParen) a = closeOf(a, item.second);
        else if (t[a].is("AS")) item.second = a;
      }
    return items;
  }

  // CONCAT writes each argument as CAST(x AS nvarchar) does: a date or time
  // in its type's default style, money with two decimals, float as CAST
  // gives it. An argument of no known type could be any of them: refused.
  void concatCall(int at) {
    for (const auto& [from, to] : arguments(at + 1)) {
      const Type type = chain(from, to, false);
      const bool money = type.name == QLatin1String("money") || type.name == QLatin1String("smallmoney");
      const bool approximate = type.name == QLatin1String("float") || type.name == QLatin1String("real");
      if (anyDate(type) || (type == Kind::Number && (money || approximate)))
        castTo(from, to - 1, QStringLiteral("nvarchar(4000)"), type.decl.isEmpty() ? type.name : type.decl);
      else if (type == Kind::Unknown && !(to == from + 1 && t[from].is("NULL")))
        throw StandinError::unsupported(QStringLiteral("CONCAT of a value of no known type"), QString());
    }
  }

  // DATEADD(part, n, d): of d's type, text read as a datetime (sqldateadd).
  void dateAddCall(int at, int close) {
    const auto args = arguments(at + 1);
    if (args.size() != 3 || args[0].second != args[0].first + 1 || t[args[0].first].kind != TokKind::Word) return;
    const Type type = dateAddType(at);
    if (!anyDate(type)) throw StandinError::unsupported(QStringLiteral("DATEADD of a value of no known date type"), QString());
    Token& part = t[args[0].first];
    part.kind = TokKind::String;
    part.value = part.text;
    t[at].text = QLatin1String(kDateAddFunction);
    extraArgs.push_back({close, type.decl.isEmpty() ? type.name : type.decl});
  }
  Type dateAddType(int at) {
    const auto args = arguments(at + 1);
    // Once marked, the type is its fourth argument.
    if (args.size() == 4 && args[3].second == args[3].first + 1 && t[args[3].first].kind == TokKind::String)
      return typeKind(t[args[3].first].value);
    if (args.size() != 3) return Kind::Unknown;
    Type type = chain(args[2].first, args[2].second, false);
    if (type == Kind::String) type = Type(Kind::Other, QStringLiteral("datetime"));
    return type;
  }

  // SUM(x) and AVG(x) of an integer or exact x, [ALL | DISTINCT] x and over a
  // window too: SQL Server's type, computed exactly.
  void aggregateCall(int at, int close) {
    if (at + 2 >= close) return;
    const Type type = aggregateType(at);
    const bool average = t[at].is("AVG");
    QString name;
    if (type == Kind::Number && type.name == QLatin1String("numeric")) {
      ExactType e;
      if (!ExactTypeOf(type.name, type.decl, &e)) return;
      name = average ? QStringLiteral("sqlavg_exact%1").arg(e.scale) : QStringLiteral("sqlsum_exact");
    } else if (moneyType(type) && !average) {
      name = QStringLiteral("sqlsum_exact");  // money's sum is money: exact to its four digits
    } else if (type == Kind::Number && (type.name == QLatin1String("int") || type.name == QLatin1String("bigint"))) {
      name = QStringLiteral("sql%1_%2").arg(QLatin1String(average ? "avg" : "sum"), type.name);
    } else {
      return;
    }
    t[at].text = name;
  }

  // SUM and AVG of the integers are int (bigint of a bigint); of decimal(p,s)
  // SUM is decimal(38,s), AVG decimal(38,max(s,6)); money and float keep their type.
  Type aggregateType(int at) {
    const int close = MatchingParen(t, at + 1);
    int first = at + 2;
    if (first < close && (t[first].is("DISTINCT") || t[first].is("ALL"))) ++first;
    if (close < 0 || first >= close) return Kind::Number;
    const Type x = chain(first, close, false);
    const bool average = t[at].is("AVG") || t[at].text.startsWith(QLatin1String("sqlavg"));
    if (integer(x)) return {Kind::Number, x.name == QLatin1String("bigint") ? x.name : QStringLiteral("int")};
    ExactType e;
    if (x == Kind::Number && x.name == QLatin1String("numeric") && ExactTypeOf(x.name, x.decl, &e)) {
      Type out(Kind::Number, x.name);
      out.decl = ExactDeclaration({38, average ? qMax(6, e.scale) : e.scale});
      return out;
    }
    if (x.name == QLatin1String("money") || x.name == QLatin1String("smallmoney"))
      return {Kind::Number, QStringLiteral("money")};
    if (x.name == QLatin1String("float") || x.name == QLatin1String("real")) return {Kind::Number, QStringLiteral("float")};
    return Kind::Number;
  }

  // The results of a CASE [first, end]: THEN's and ELSE's expressions.
  QVector<std::pair<int, int>> caseResults(int first, int last) {
    QVector<std::pair<int, int>> out;
    int depth = 0;
    int start = -1;
    for (int i = first + 1; i < last; ++i) {
      if (t[i].kind == TokKind::LParen) {
        i = closeOf(i, last);
        continue;
      }
      if (t[i].is("CASE")) ++depth;
      if (t[i].is("END")) --depth;
      if (depth != 0) continue;
      if (t[i].is("WHEN") || t[i].is("ELSE")) {
        if (start >= 0) out.push_back({start, i});
        start = t[i].is("ELSE") ? i + 1 : -1;
      } else if (t[i].is("THEN")) {
        start = i + 1;
      }
    }
    if (start >= 0) out.push_back({start, last});
    return out;
  }

  // CASE is of its results' type of highest precedence: text among numbers is converted to it.
  void caseCall(int at) {
    const int end = caseEnd(at, int(t.size()));
    if (end < 0) return;
    const Type type = caseType(at, end);
    if (!convertible(type)) return;
    for (const auto& [from, to] : caseResults(at, end))
      if (const Type r = chain(from, to, false); r == Kind::String) number(from, to - 1, type, r);
  }

  // ROUND(x, n [, f]) keeps x's type: an exact number rounded on its digits,
  // failing past its precision (sqlround(x, n [, f], type)).
  void roundCall(int at, int close) {
    const auto args = arguments(at + 1);
    if (args.size() < 2 || args.size() > 3) return;
    const Type x = chain(args[0].first, args[0].second, false);
    QString type;
    if (x == Kind::Number && x.name == QLatin1String("numeric")) type = x.decl.isEmpty() ? QStringLiteral("decimal(38,10)") : x.decl;
    else if (integer(x) || x.name == QLatin1String("money") || x.name == QLatin1String("smallmoney")) type = x.name;
    if (type.isEmpty()) return;
    t[at].text = QLatin1String(kRoundFunction);
    extraArgs.push_back({close, type});
  }

  // INSERT table (columns) VALUES (...) [, (...)] | SELECT ...: each value
  // written into its column.
  void insertValues() {
    int i = 1;
    if (i < t.size() && t[i].is("INTO")) ++i;
    if (i + 1 >= t.size() || t[i + 1].kind != TokKind::LParen) return;
    QVector<Type> columns;
    for (const auto& [from, to] : arguments(i + 1)) columns << (to == from + 1 ? columnKind(t[from].value) : Type());
    int k = MatchingParen(t, i + 1) + 1;
    if (k <= 0 || k >= t.size()) return;
    const auto write = [&](const QVector<std::pair<int, int>>& values) {
      for (int c = 0; c < values.size() && c < columns.size(); ++c)
        assign(values[c].first, values[c].second - 1, chain(values[c].first, values[c].second, false), columns[c]);
    };
    if (t[k].is("VALUES")) {
      for (++k; k < t.size() && t[k].kind == TokKind::LParen; k += 2) {
        write(arguments(k));
        k = MatchingParen(t, k);
        if (k < 0 || k + 1 >= t.size() || t[k + 1].kind != TokKind::Comma) break;
      }
    } else if (t[k].is("SELECT")) {
      const auto items = selectItems(k + 1);
      write(items);
    }
  }


  int closeOf(int open, int to) const {
    const int c = MatchingParen(t, open);
    return c < 0 || c >= to ? to - 1 : c;
  }
  int caseEnd(int at, int to) const {
    int depth = 0;
    for (int i = at; i < to; ++i) {
      if (t[i].is("CASE")) ++depth;
      if (t[i].is("END") && --depth == 0) return i;
    }
    return -1;
  }
  int caseStart(int end, int from) const {
    int depth = 0;
    for (int i = end; i >= from; --i) {
      if (t[i].is("END")) ++depth;
      if (t[i].is("CASE") && --depth == 0) return i;
    }
    return -1;
  }
  int openOf(int close, int from) const {
    int depth = 0;
    for (int i = close; i >= from; --i) {
      if (t[i].kind == TokKind::RParen) ++depth;
      if (t[i].kind == TokKind::LParen && --depth == 0) return i;
    }
    return -1;
  }

  // Whether the + or - at i has a left operand.
  bool binary(int i, int from) const {
    if (i <= from) return false;
    const Token& p = t[i - 1];
    switch (p.kind) {
      case TokKind::String:
      case TokKind::Number:
      case TokKind::Binary:
      case TokKind::Param:
      case TokKind::Variable:
      case TokKind::Quoted:
      case TokKind::RParen: return true;
      case TokKind::Word: return p.is("END") || p.is("NULL") || !keyword(p);
      default: return false;
    }
  }

  // Folds the + and - of [from, to) left to right; marks the concatenations
  // and the strings converted to numbers when asked.
  Type chain(int from, int to, bool mark) {
    if (from >= to) return Kind::Unknown;
    QVector<int> ops;
    bool joined = false;  // a concatenation marked already (a CASE's result typed again)
    for (int i = from; i < to; ++i) {
      if (t[i].kind == TokKind::LParen) i = closeOf(i, to);
      else if (t[i].is("CASE") && caseEnd(i, to) >= 0) i = caseEnd(i, to);
      else if (additive(t[i]) && binary(i, from)) ops << i;
      else if (t[i].isOp("||")) joined = true;
    }
    if (joined && ops.isEmpty()) return Kind::String;
    if (mark) {
      int termStart = from;
      for (int op : ops) {
        product(termStart, op);
        termStart = op + 1;
      }
      product(termStart, to);
    }
    if (ops.isEmpty()) return termType(from, to);
    int accFirst = ops[0] - 1, accLast = ops[0] - 1;
    Type acc = leftTerm(from, ops[0], &accFirst, &accLast);
    if (const Type whole = termType(from, ops[0]); whole == Kind::Number && !whole.name.isEmpty()) {
      acc = whole;  // the whole first term (a product, a signed constant)
      accFirst = from;
    }
    bool mixed = false;  // an addition happened left of here: || would bind tighter than it
    for (int k = 0; k < ops.size(); ++k) {
      const int op = ops[k];
      int termFirst = op + 1, termLast = op + 1;
      const Type term = rightTerm(op + 1, k + 1 < ops.size() ? ops[k + 1] : to, &termLast);
      if (t[op].isOp("+")) {
        refuseTypeDependence(acc, term);
        const bool concat = (acc == Kind::String && (term == Kind::String || term == Kind::Unknown)) ||
                            (acc == Kind::Unknown && term == Kind::String && !mixed);
        if (concat) {
          if (mark) t[op].text = QStringLiteral("||");
          acc = Type(Kind::String, acc.name.isEmpty() ? term.name : acc.name);
          accLast = termLast;
          continue;
        }
      }
      mixed = true;
      Type a = acc, b = term;
      if (a == Kind::String && convertible(b)) {
        if (mark) number(accFirst, accLast, b, a);
        a = b;
      } else if (b == Kind::String && convertible(a)) {
        if (mark) number(termFirst, termLast, a, b);
        b = a;
      }
      ExactType ea, eb;
      if (integer(a) && integer(b)) {
        // Of the operands' type of higher precedence: tinyint + tinyint fails past 255.
        acc = Type(Kind::Number, higherInteger(a, b));
        if (mark) arithmetic(accFirst, op, termLast, QLatin1String(kIntegerFunction), {t[op].text, acc.name});
      } else if (exactPair(a, b, &ea, &eb)) {
        acc = exactResult(t[op].text[0], ea, eb);
        if (mark) arithmetic(accFirst, op, termLast, QLatin1String(kExactFunction), exactArgs(t[op].text, acc));
      } else if (QString money; moneyPair(a, b, &money)) {
        acc = Type(Kind::Number, money);
        if (mark) arithmetic(accFirst, op, termLast, QLatin1String(kMoneyFunction), {t[op].text, money});
      } else if ((anyDate(a) && !dateTime(a) && b == Kind::Number && !b.name.isEmpty()) ||
                 (anyDate(b) && !dateTime(b) && a == Kind::Number && !a.name.isEmpty())) {
        // Only datetime and smalldatetime take a number of days.
        const Type& date = anyDate(a) ? a : b;
        const Type& number = anyDate(a) ? b : a;
        throw StandinError(206, QStringLiteral("22018"),
                           QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(date.name, number.name));
      } else if ((a == Kind::String && anyDate(b)) || (anyDate(a) && b == Kind::String)) {
        // The text is converted to the date (241 when it is none); a date added to a date is not followed.
        if (mark) {
          const bool textFirst = a == Kind::String;
          const Type& date = textFirst ? b : a;
          if (textFirst) castTo(accFirst, accLast, date.decl.isEmpty() ? date.name : date.decl, textName(a));
          else castTo(termFirst, termLast, date.decl.isEmpty() ? date.name : date.decl, textName(b));
          arithmetic(accFirst, op, termLast, QStringLiteral("sqlrefuse"), {QStringLiteral("a date added to a date")});
        }
        acc = anyDate(a) ? a : b;
      } else if (dateTime(a) && b == Kind::Number) {
        // datetime + n is n days later.
        if (mark) {
          t[op].text = t[op].isOp("-") ? QStringLiteral(", -") : QStringLiteral(",");
          wraps << Wrap{accFirst, termLast, QLatin1String(kAddDaysFunction), {}};
        }
      } else if (floatingPair(a, b)) {
        acc = a.name == b.name ? a : Type(Kind::Number, QStringLiteral("float"));
      } else {
        if (mark) untyped(accFirst, op, termLast);
        acc = a == Kind::Number || b == Kind::Number ? Kind::Number : Kind::Unknown;
      }
      accLast = termLast;
    }
    return acc;
  }

  // A term [from, to) of * / %: a product of two integers fails past int
  // (bigint with a bigint); text times a number is converted to the number.
  Type product(int from, int to, bool mark = true) {
    QVector<int> ops;
    for (int i = from; i < to; ++i) {
      if (t[i].kind == TokKind::LParen) i = closeOf(i, to);
      else if (t[i].is("CASE") && caseEnd(i, to) >= 0) i = caseEnd(i, to);
      else if (multiplicative(t[i]) && i > from && i + 1 < to) ops << i;
    }
    if (ops.isEmpty()) return Kind::Number;
    Type acc = termType(from, ops[0]);
    for (int k = 0; k < ops.size(); ++k) {
      const int first = ops[k] + 1, end = k + 1 < ops.size() ? ops[k + 1] : to;
      Type a = acc, b = termType(first, end);
      if (a == Kind::String && convertible(b)) {
        if (mark) number(from, ops[k] - 1, b, a);
        a = b;
      } else if (b == Kind::String && convertible(a)) {
        if (mark) number(first, end - 1, a, b);
        b = a;
      }
      const QString op = t[ops[k]].text;
      ExactType ea, eb;
      if (integer(a) && integer(b)) {
        acc = Type(Kind::Number, higherInteger(a, b));
        if (mark) arithmetic(from, ops[k], end - 1, QLatin1String(kIntegerFunction), {op, acc.name});
      } else if (exactPair(a, b, &ea, &eb)) {
        acc = exactResult(op[0], ea, eb);
        if (mark) arithmetic(from, ops[k], end - 1, QLatin1String(kExactFunction), exactArgs(op, acc));
      } else if (QString money; moneyPair(a, b, &money)) {
        acc = Type(Kind::Number, money);
        if (mark) arithmetic(from, ops[k], end - 1, QLatin1String(kMoneyFunction), {op, money});
      } else if (floatingPair(a, b) && op != QLatin1String("%")) {
        // float (real) arithmetic is SQLite's double; a zero divisor still fails.
        if (mark && op == QLatin1String("/"))
          arithmetic(from, ops[k], end - 1, QLatin1String(kArithmeticFunction), {op});
        acc = a.name == b.name ? a : Type(Kind::Number, QStringLiteral("float"));
      } else {
        if (mark) untyped(from, ops[k], end - 1);
        acc = Kind::Number;
      }
    }
    return acc;
  }

  // float or real with a number of a known type: SQLite's double is SQL Server's float.
  static bool floatingPair(const Type& a, const Type& b) {
    const auto floating = [](const Type& x) {
      return x == Kind::Number && (x.name == QLatin1String("float") || x.name == QLatin1String("real"));
    };
    const auto known = [](const Type& x) { return x == Kind::Number && !x.name.isEmpty() && x.name != QLatin1String("bit"); };
    return (floating(a) || floating(b)) && known(a) && known(b);
  }
  // An operation the rewrite cannot type is SQLite's only over two
  // integers within int (sqluntyped); any other value is refused, never
  // computed in floating point where SQL Server computes exactly.
  void untyped(int first, int op, int last) {
    arithmetic(first, op, last, QLatin1String(kUntypedFunction), {t[op].text});
  }

  // a op b through `function`(a, b, args...): the operator becomes the comma between them.
  void arithmetic(int first, int op, int last, const QString& function, const QStringList& args) {
    commas.insert(op);
    wraps << Wrap{first, last, function, args};
  }
  static Type exactResult(QChar op, ExactType a, ExactType b) {
    Type out(Kind::Number, QStringLiteral("numeric"));
    out.decl = ExactDeclaration(ExactResultType(op, a, b));
    return out;
  }
  static QStringList exactArgs(const QString& op, const Type& result) {
    ExactType r;
    ExactTypeOf(result.name, result.decl, &r);
    return {op, QString::number(r.precision), QString::number(r.scale)};
  }

  // The term that ends just before the operator at op.
  Type leftTerm(int from, int op, int* firstOut, int* lastOut) {
    int last = op - 1;
    *lastOut = last;
    if (last - 1 >= from && t[last - 1].is("COLLATE")) last -= 2;
    if (last < from) return Kind::Unknown;
    int first = last;
    if (t[last].kind == TokKind::RParen) {
      first = openOf(last, from);
      if (first < 0) return Kind::Unknown;
      if (first - 1 >= from && t[first - 1].kind == TokKind::Word && !keyword(t[first - 1])) --first;
    } else if (t[last].is("END")) {
      first = caseStart(last, from);
      if (first < 0) return Kind::Unknown;
    } else {
      while (first - 2 >= from && t[first - 1].kind == TokKind::Dot && t[first - 2].isName()) first -= 2;
    }
    *firstOut = first;
    if (first - 1 >= from && (multiplicative(t[first - 1]) || (additive(t[first - 1]) && !binary(first - 1, from))))
      return Kind::Number;
    return primaryType(first, last);
  }

  // The term that starts at `first` and runs to `to` (the next operator or the end).
  Type rightTerm(int first, int to, int* lastOut) {
    *lastOut = to - 1;
    if (first >= to) return Kind::Unknown;
    if (additive(t[first])) return termType(first, to);  // unary sign
    int last = first;
    if (t[first].kind == TokKind::LParen) {
      last = closeOf(first, to);
    } else if (t[first].is("CASE")) {
      last = caseEnd(first, to);
      if (last < 0) return Kind::Unknown;
    } else if (t[first].isName()) {
      while (last + 2 < to && t[last + 1].kind == TokKind::Dot && t[last + 2].isName()) last += 2;
      if (last + 1 < to && t[last + 1].kind == TokKind::LParen) last = closeOf(last + 1, to);
    }
    int after = last + 1;
    if (after < to && t[after].is("COLLATE")) after += 2;
    if (after < to && multiplicative(t[after])) return product(first, to, false);
    *lastOut = qMin(after, to) - 1;
    return primaryType(first, last);
  }

  // A whole expression [from, to) that is one term or a chain.
  Type termType(int from, int to) {
    for (int i = from; i < to; ++i) {
      if (t[i].kind == TokKind::LParen) i = closeOf(i, to);
      else if (t[i].is("CASE") && caseEnd(i, to) >= 0) i = caseEnd(i, to);
      else if (multiplicative(t[i])) return i > from && i + 1 < to ? product(from, to, false) : Type(Kind::Number);
    }
    int last = to - 1;
    if (last - 1 > from && t[last - 1].is("COLLATE")) last -= 2;
    if (from + 1 == last && additive(t[from]) && t[last].kind == TokKind::Number) return literalType(t[last].text);
    if (from < last && additive(t[from])) return termType(from + 1, to);  // a sign keeps the type
    return primaryType(from, last);
  }

  // A column's type where every table it may belong to agrees on it: the
  // tables its qualifier names (an alias, a table's name), else every table
  // of the statement with a column of that name; unknown otherwise.
  Type columnKind(const QString& name, const QString& qualifier = QString()) {
    const QString key = (qualifier + u'.' + name).toLower();
    auto it = columns.constFind(key);
    if (it == columns.constEnd()) {
      Type type;
      QStringList declared;
      if (!qualifier.isEmpty())
        for (const SiTableRef& r : tables)
          if (r.namedBy(qualifier))
            if (const QString one = host.columnTypeIn(r.sqliteName, name); !one.isEmpty()) declared << one;
      // A qualifier of no table here (a derived table, a common table expression): any table's.
      if (declared.isEmpty()) declared = host.columnTypes(name);
      for (int k = 0; k < declared.size(); ++k) {
        const Type one = typeKind(declared[k]);
        if (k == 0) {
          type = one;
        } else if (one.kind != type.kind) {
          type = Type();
          break;
        } else if (one.decl != type.decl) {
          // Text of two types is still text; numbers of two types are of no known one.
          if (one.name != type.name && type.kind != Kind::String) type.name.clear();
          type.decl.clear();
        }
      }
      it = columns.insert(key, type);
    }
    return it.value();
  }

  // One operand [first, last]: a literal, a column, a call, a CASE or a parenthesized expression.
  Type primaryType(int first, int last) {
    if (first > last || last >= t.size()) return Kind::Unknown;
    const Token& k = t[first];
    if (first == last) {
      switch (k.kind) {
        case TokKind::String: return {Kind::String, k.national ? QStringLiteral("nvarchar") : QStringLiteral("varchar")};
        case TokKind::Number: return literalType(k.text);
        case TokKind::Binary: return {Kind::Other, QStringLiteral("varbinary")};
        case TokKind::Param: return k.value.isEmpty() || k.value == QLatin1String("?") ? Type() : typeKind(k.value);
        case TokKind::Quoted: return columnKind(k.value);
        case TokKind::Word: return keyword(k) ? Kind::Unknown : columnKind(k.value);
        default: return Kind::Unknown;
      }
    }
    if (k.kind == TokKind::LParen && t[last].kind == TokKind::RParen) {
      if (first + 1 < last && t[first + 1].is("SELECT")) {
        // A scalar subquery is of its one item's type (of a UNION's: not known here).
        for (int i = first + 1; i < last; ++i) {
          if (t[i].kind == TokKind::LParen) i = closeOf(i, last);
          else if (t[i].is("UNION") || t[i].is("EXCEPT") || t[i].is("INTERSECT")) return Kind::Unknown;
        }
        const auto items = selectItems(first + 2, last);
        return items.size() == 1 ? chain(items[0].first, items[0].second, false) : Type();
      }
      return chain(first + 1, last, false);
    }
    if (k.is("CASE") && t[last].is("END")) return caseType(first, last);
    if (k.kind == TokKind::Word && t[first + 1].kind == TokKind::LParen && t[last].kind == TokKind::RParen) {
      // A call over a window, f(...) OVER (...), is of the call's type.
      const int close = MatchingParen(t, first + 1);
      if (close > first && close < last && t[close + 1].is("OVER")) return callType(first, close);
      return callType(first, last);
    }
    if (k.isName() && t[last].isName())
      return columnKind(t[last].value, t[last - 1].kind == TokKind::Dot ? t[last - 2].value : QString());
    return Kind::Unknown;
  }

  // CASE: the type of its results, number before string as SQL Server's precedence has it.
  Type caseType(int first, int last) {
    QVector<Type> results;
    for (const auto& [from, to] : caseResults(first, last)) {
      if (to == from + 1 && t[from].is("NULL")) continue;
      results << chain(from, to, false);
    }
    // Numbers: the one of highest precedence when every result names its
    // type; decimals of the integral and fraction digits of the widest.
    // A date, uniqueidentifier or binary: its type when every result has it.
    Type out;
    Type other;
    bool named = true;
    bool unknown = false;  // a result of no known type
    bool others = true;    // every result of one such other type
    ExactType widest;
    bool exact = true;
    for (const Type& r : results) {
      if (r.partial) unknown = true;
      if (r == Kind::Other) {
        if (other == Kind::Unknown) other = r;
        else if (other.name != r.name || other.decl != r.decl || r.name.isEmpty()) others = false;
        continue;
      }
      others = false;
      if (r == Kind::String) {
        if (out == Kind::Unknown) out = Type(Kind::String);
        continue;
      }
      if (r != Kind::Number) {
        named = false;
        unknown = true;
        continue;
      }
      if (r.name.isEmpty()) named = false;
      ExactType e;
      if (ExactTypeOf(r.name, r.decl, &e) && r.name != QLatin1String("money") && r.name != QLatin1String("smallmoney")) {
        const int scale = qMax(widest.scale, e.scale);
        widest = {qMax(widest.precision - widest.scale, e.precision - e.scale) + scale, scale};
      } else {
        exact = false;
      }
      out = out == Kind::Number && !out.name.isEmpty() && !r.name.isEmpty() ? higher(out, r) : r;
    }
    if (other != Kind::Unknown) {
      if (others && !other.name.isEmpty()) return other;
      out = Type(Kind::Other);
      out.partial = true;
      return out;
    }
    if (out != Kind::Number) {
      out.partial = unknown && out != Kind::Unknown;
      return out;
    }
    if (!named || unknown) {
      out = Type(Kind::Number);
      out.partial = true;
      return out;
    }
    if (out.name == QLatin1String("numeric")) {
      if (!exact || widest.precision > 38) return {Kind::Number, QStringLiteral("numeric")};
      out.decl = ExactDeclaration(widest);
    }
    return out;
  }

  Type callType(int first, int last) {
    const QString name = t[first].text;
    if (t[first].is("SUM") || t[first].is("AVG") || name.startsWith(QLatin1String("sqlsum_")) ||
        name.startsWith(QLatin1String("sqlavg_")))
      return aggregateType(first);
    if (t[first].is("NEWID")) return {Kind::Other, QStringLiteral("uniqueidentifier")};
    if (t[first].is("DATEADD") || name == QLatin1String(kDateAddFunction)) return dateAddType(first);
    if (name == QLatin1String(kAddDaysFunction)) {
      // datetime + n, once marked (the + became its ", "): of its date's type.
      int end = first + 2;
      for (; end < last; ++end) {
        if (t[end].kind == TokKind::LParen) end = closeOf(end, last);
        else if (t[end].kind == TokKind::Comma || (t[end].kind == TokKind::Op && t[end].text.startsWith(u','))) break;
      }
      return chain(first + 2, end, false);
    }
    if (t[first].is("ROUND") || name == QLatin1String(kRoundFunction)) {
      const auto args = arguments(first + 1);
      if (args.isEmpty()) return Kind::Number;
      const Type x = chain(args[0].first, args[0].second, false);
      if (x == Kind::Number && x.name == QLatin1String("numeric")) return x;
      if (integer(x) || x.name == QLatin1String("money")) return x;
      return {Kind::Number, QStringLiteral("float")};
    }
    if (t[first].is("CAST")) return typeKind(t[last - 1].value);
    if (t[first].is("ABS") || name == QLatin1String(kAbsFunction)) {
      // Of its argument's type.
      const Type x = chain(first + 2, last, false);
      return x == Kind::Number ? x : Type(Kind::Number);
    }
    if (firstArgumentTyped(name)) {
      int end = first + 2;
      for (; end < last; ++end) {
        if (t[end].kind == TokKind::LParen) end = closeOf(end, last);
        else if (t[end].kind == TokKind::Comma) break;
      }
      return chain(first + 2, end, false);
    }
    return functionKind(name);
  }
};

}  // namespace

void MarkConcatenations(Tokens& tokens, RewriteHost& host, const QVector<SiTableRef>& tables, QStringList* itemTypes) {
  Marker marker(tokens, host, tables);
  if (itemTypes) *itemTypes = marker.itemTypes();
  marker.calls();  // typed before segment() turns + into ||
  marker.segment(0, int(tokens.size()), true);
  marker.signs();
  SiWraps{marker.wraps, marker.commas, marker.extraArgs, marker.replaced}.apply(tokens);
}

ExpressionType TypeOfExpression(const Tokens& tokens, RewriteHost& host, const QVector<SiTableRef>& tables, int from,
                                int to) {
  Tokens copy = tokens;
  Marker marker(copy, host, tables);
  const Type type = marker.typeOf(from, to);
  if (type == Kind::Unknown) return {};
  return {type.name, type.decl};
}
