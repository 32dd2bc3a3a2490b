#include "StandinValueConstructors.h"
#include "StandinColumnCounts.h"

#include <QSet>
#include <QStringList>

#include "StandinConcat.h"
#include "StandinDecimal.h"
#include "StandinError.h"
#include "StandinModel.h"
#include "StandinOperandTypes.h"
#include "StandinRewrite.h"
#include "StandinRewriter.h"
#include "StandinValues.h"

using namespace operand_types;

namespace {

using Span = std::pair<int, int>;  // tokens [first, second)
using Row = QVector<Span>;

// SQLite's compound SELECT takes 500 members at the most.
constexpr int kMostRows = 500;

StandinError differentLengths() {
  return {10709, QStringLiteral("42000"),
          QStringLiteral("The number of columns for each row in a table value constructor must be the same.")};
}

// The values of the row whose parenthesis opens at `open`, split at its top-level commas.
Row rowValues(const Tokens& t, int open, int close) {
  Row row;
  int from = open + 1;
  int depth = 0;
  for (int k = open + 1; k <= close; ++k) {
    if (t[k].kind == TokKind::LParen) ++depth;
    else if (t[k].kind == TokKind::RParen && k < close) --depth;
    if (k == close || (depth == 0 && t[k].kind == TokKind::Comma)) {
      row << Span{from, k};
      from = k + 1;
    }
  }
  return row;
}

// The rows (a, b), (c, d) from `at`; *end the index after the last one. An
// empty value or anything else than rows is no table value constructor SQL
// Server takes.
QVector<Row> readRows(const Tokens& t, int at, int limit, int* end, const QString& original) {
  QVector<Row> rows;
  for (;;) {
    const int close = at < limit && t[at].kind == TokKind::LParen ? MatchingParen(t, at) : -1;
    if (close < 0 || close >= limit) throw StandinError::unsupported(QStringLiteral("VALUES without its rows"), original);
    const Row row = rowValues(t, at, close);
    for (const Span& v : row)
      if (v.first >= v.second) throw StandinError::unsupported(QStringLiteral("an empty value in VALUES"), original);
    rows << row;
    if (close + 2 < limit && t[close + 1].kind == TokKind::Comma && t[close + 2].kind == TokKind::LParen) {
      at = close + 2;
      continue;
    }
    *end = close + 1;
    return rows;
  }
}

bool isNull(const Tokens& t, const Span& v) { return v.second == v.first + 1 && t[v.first].is("NULL"); }
bool isDefault(const Tokens& t, const Span& v) { return v.second == v.first + 1 && t[v.first].is("DEFAULT"); }

// The length in a declaration ("varchar(5)" 5), -1 for max, 0 when none is written.
int declaredLength(const QString& decl) {
  const QString inside = decl.section(u'(', 1).section(u')', 0, 0).trimmed();
  if (inside.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0) return -1;
  return inside.toInt();
}

// The type of one value with its declaration (its length, precision and
// scale); Unknown when the stand-in cannot name it.
Type valueType(const Tokens& t, const Span& v, RewriteHost& host, const QVector<SiTableRef>& tables) {
  const Token& k = t[v.first];
  if (v.second == v.first + 1 && k.kind == TokKind::String) {
    Type out(Kind::String, k.national ? QStringLiteral("nvarchar") : QStringLiteral("varchar"));
    const qsizetype length = qMax<qsizetype>(1, k.value.size());
    if (length > (k.national ? 4000 : 8000)) return {};
    out.decl = QStringLiteral("%1(%2)").arg(out.name).arg(length);
    return out;
  }
  if (v.second == v.first + 1 && k.kind == TokKind::Binary) {
    Type out(Kind::Other, QStringLiteral("varbinary"));
    const qsizetype bytes = qMax<qsizetype>(1, (k.value.size() + 1) / 2);
    if (bytes > 8000) return {};
    out.decl = QStringLiteral("varbinary(%1)").arg(bytes);
    return out;
  }
  // A number constant, signed or not, is of its digits' type.
  const int digits = v.second == v.first + 2 && (k.isOp("-") || k.isOp("+")) ? v.first + 1 : v.first;
  if (v.second == digits + 1 && t[digits].kind == TokKind::Number) {
    Type out = literalType(t[digits].text);
    if (out.name != QLatin1String("numeric")) out.decl = out.name;
    return out;
  }
  const ExpressionType e = TypeOfExpression(t, host, tables, v.first, v.second);
  if (e.name.isEmpty()) return e.text ? Type(Kind::String) : Type();
  Type out = typeKind(e.decl.isEmpty() ? e.name : e.decl);
  if (out.decl.isEmpty()) out.decl = out.name;
  return out;
}

// Whether the type is named whole: a length for text and binary, a
// precision for decimals (with `lengths` false any text will do).
bool named(const Type& x, bool lengths) {
  static const QSet<QString> plain = {"tinyint", "smallint",      "int",  "bigint", "bit",
                                      "money",   "smallmoney",    "float", "real",  "date",
                                      "datetime", "smalldatetime", "uniqueidentifier"};
  static const QSet<QString> sized = {"numeric", "binary", "varbinary"};
  static const QSet<QString> text = {"char", "varchar", "nchar", "nvarchar"};
  static const QSet<QString> fraction = {"datetime2", "time", "datetimeoffset"};
  if (plain.contains(x.name)) return x.decl == x.name;
  if (sized.contains(x.name)) return x.decl.contains(u'(');
  if (x == Kind::String) return !lengths || (text.contains(x.name) && x.decl.contains(u'('));
  return fraction.contains(x.name);
}

// datetime2 is datetime2(7).
QString normalDecl(const Type& x) {
  static const QSet<QString> fraction = {"datetime2", "time", "datetimeoffset"};
  return fraction.contains(x.name) && !x.decl.contains(u'(') ? x.name + QStringLiteral("(7)") : x.decl.toLower();
}

// The type UNION ALL gives values of these types ("Data type precedence";
// "Precision, scale, and length": the longest length, and for decimals the
// most integral digits and the largest scale). False where the stand-in does
// not follow the conversion: numbers met by a date, binary or uniqueidentifier,
// two date-time types, text met by a decimal.
bool unionType(const QVector<Type>& values, Type* out) {
  QVector<Type> numbers, texts, others;
  for (const Type& v : values) (v == Kind::Number ? numbers : v == Kind::String ? texts : others) << v;
  if (values.isEmpty()) {  // NULL alone is int
    *out = Type(Kind::Number, QStringLiteral("int"));
    out->decl = out->name;
    return true;
  }
  if (!others.isEmpty()) {
    if (!numbers.isEmpty()) return false;
    static const QSet<QString> binary = {"binary", "varbinary"};
    if (binary.contains(others[0].name)) {
      if (!texts.isEmpty()) return false;
      QString name = QStringLiteral("binary");
      int length = 0;
      for (const Type& o : others) {
        if (!binary.contains(o.name)) return false;
        if (o.name == QLatin1String("varbinary")) name = o.name;
        const int l = declaredLength(o.decl);
        length = l < 0 || length < 0 ? -1 : qMax(length, l);
      }
      if (length < 0 && name != QLatin1String("varbinary")) return false;
      *out = Type(Kind::Other, name);
      out->decl = length < 0 ? name + QStringLiteral("(max)") : QStringLiteral("%1(%2)").arg(name).arg(length);
      return true;
    }
    for (const Type& o : others)
      if (o.name != others[0].name || normalDecl(o) != normalDecl(others[0])) return false;
    *out = others[0];
    out->decl = normalDecl(others[0]);
    return true;
  }
  if (!numbers.isEmpty()) {
    Type top = numbers[0];
    for (const Type& n : numbers) top = higher(top, n);
    if (top.name == QLatin1String("numeric")) {
      if (!texts.isEmpty()) return false;
      ExactType widest;
      QString name;
      for (const Type& n : numbers) {
        ExactType e;
        if (!ExactTypeOf(n.name, n.decl, &e)) return false;
        widest = ExactUnionType(widest, e);
        name = JoinedExactName(name, ExactNameOf(n.decl));
      }
      if (widest.precision > 38) return false;
      top.decl = ExactDeclaration(widest, name.isEmpty() ? QStringLiteral("decimal") : name);
    } else {
      top.decl = top.name;
    }
    *out = top;
    return true;
  }
  static const QStringList order = {"char", "varchar", "nchar", "nvarchar"};
  QString name = order[0];
  QSet<QString> names;
  int length = 0;
  for (const Type& x : texts) {
    if (!order.contains(x.name)) return false;
    names << x.name;
    if (order.indexOf(x.name) > order.indexOf(name)) name = x.name;
    const int l = declaredLength(x.decl);
    length = l < 0 || length < 0 ? -1 : qMax(length, l);
  }
  // (max) of another type than the highest would make char(max).
  if (length < 0 && names.size() > 1) return false;
  if (length > (name.startsWith(u'n') ? 4000 : 8000)) return false;
  *out = Type(Kind::String, name);
  out->decl = length < 0 ? name + QStringLiteral("(max)") : QStringLiteral("%1(%2)").arg(name).arg(length);
  return true;
}

// A value as written, its tokens spaced.
QString valueText(const Tokens& t, const Span& v) {
  QStringList parts;
  for (int k = v.first; k < v.second; ++k) parts << t[k].text;
  return parts.join(u' ');
}

QString typeNames(const QVector<Type>& values) {
  QStringList names;
  for (const Type& v : values)
    if (!names.contains(v.decl)) names << v.decl;
  return names.join(QStringLiteral(", "));
}

// The value [from, to) converted to `type` as CAST converts it (the rewrite's
// CAST form: its type token names SQLite's type, its value the T-SQL one).
Tokens converted(const Tokens& t, const Span& v, const Type& type) {
  Tokens out;
  if (type.name == QLatin1String("uniqueidentifier")) {
    out << SynthToken(QString::fromLatin1(kGuidTextFunction)) << SynthToken(QStringLiteral("("), TokKind::LParen);
    out << t.mid(v.first, v.second - v.first) << SynthToken(QStringLiteral(")"), TokKind::RParen);
    return out;
  }
  out << SynthToken(QStringLiteral("CAST")) << SynthToken(QStringLiteral("("), TokKind::LParen);
  out << t.mid(v.first, v.second - v.first);
  out << SynthToken(QStringLiteral("AS")) << statement_rewrite::CastTypeToken(ComputedDeclaration(type.decl))
      << SynthToken(QStringLiteral(")"), TokKind::RParen);
  return out;
}

Token quotedName(const Token& name) {
  Token out = SynthToken(QuoteSqliteName(name.value), TokKind::Quoted);
  out.value = name.value;
  return out;
}

// The type of each column of the rows, every value named whole.
QVector<Type> columnTypes(const Tokens& t, const QVector<Row>& rows, RewriteHost& host, const QString& original) {
  QVector<Type> out;
  for (int c = 0; c < rows[0].size(); ++c) {
    QVector<Type> values;
    for (const Row& row : rows) {
      const Span& v = row[c];
      if (isNull(t, v)) continue;
      if (isDefault(t, v))
        throw StandinError::unsupported(QStringLiteral("DEFAULT in a table value constructor outside INSERT"),
                                        original);
      const Type type = valueType(t, v, host, {});
      if (!named(type, true))
        throw StandinError::unsupported(
            QStringLiteral("a value of no known type in a table value constructor (%1)").arg(valueText(t, v)),
            original);
      values << type;
    }
    Type type;
    if (!unionType(values, &type))
      throw StandinError::unsupported(
          QStringLiteral("values of types %1 in one column of a table value constructor").arg(typeNames(values)),
          original);
    out << type;
  }
  return out;
}

}  // namespace

void RewriteValueConstructors(Tokens& t, RewriteHost& host, const QString& original) {
  using statement_rewrite::isWordToken;
  for (int i = 0; i + 2 < t.size(); ++i) {
    if (t[i].kind != TokKind::LParen || !t[i + 1].is("VALUES") || t[i + 2].kind != TokKind::LParen) continue;
    // T-SQL takes a table value constructor as a derived table only (and
    // as INSERT's rows), never as a query of its own.
    if (i == 0 || !(isWordToken(t[i - 1], {"FROM", "JOIN", "APPLY", "USING"}) || t[i - 1].kind == TokKind::Comma))
      throw StandinError::unsupported(QStringLiteral("VALUES elsewhere than as a derived table"), original);
    const int close = MatchingParen(t, i);
    if (close < 0) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced parenthesis"));
    int end = 0;
    const QVector<Row> rows = readRows(t, i + 2, close, &end, original);
    if (end != close) throw StandinError::unsupported(QStringLiteral("VALUES followed by more than its rows"), original);
    // [AS] alias (names): SQL Server's error for a constructor without them is not told here.
    int at = close + 1;
    if (at < t.size() && t[at].is("AS")) ++at;
    const bool alias = at < t.size() && t[at].isName() && !isWordToken(t[at], {"WHERE", "ON", "JOIN", "INNER", "LEFT",
                                                                                "RIGHT", "FULL", "CROSS", "OUTER",
                                                                                "ORDER", "GROUP", "UNION"});
    const int namesOpen = at + 1;
    if (!alias || namesOpen >= t.size() || t[namesOpen].kind != TokKind::LParen)
      throw StandinError::unsupported(QStringLiteral("a table value constructor without an alias and column names"),
                                      original);
    const int namesClose = MatchingParen(t, namesOpen);
    if (namesClose < 0) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced parenthesis"));
    for (const Row& row : rows)
      if (row.size() != rows[0].size()) throw differentLengths();
    QVector<Token> names;
    for (const Span& n : rowValues(t, namesOpen, namesClose)) {
      if (n.second != n.first + 1 || !t[n.first].isName())
        throw StandinError::unsupported(QStringLiteral("a column list of other than names"), original);
      names << t[n.first];
    }
    QStringList listed;
    for (const Token& n : names) listed << n.value;
    CheckListedOnce(listed, t[at].value);
    if (names.size() != rows[0].size()) throw ColumnListCountError(t[at].value, int(rows[0].size()), int(names.size()));
    if (rows.size() > kMostRows)
      throw StandinError::unsupported(QStringLiteral("a table value constructor of more than %1 rows").arg(kMostRows),
                                      original);
    const QVector<Type> types = columnTypes(t, rows, host, original);
    Tokens query{SynthToken(QStringLiteral("("), TokKind::LParen)};
    for (int r = 0; r < rows.size(); ++r) {
      if (r > 0) query << SynthToken(QStringLiteral("UNION")) << SynthToken(QStringLiteral("ALL"));
      query << SynthToken(QStringLiteral("SELECT"));
      for (int c = 0; c < types.size(); ++c) {
        if (c > 0) query << SynthToken(QStringLiteral(","), TokKind::Comma);
        query << converted(t, rows[r][c], types[c]);
        if (r == 0) query << SynthToken(QStringLiteral("AS")) << quotedName(names[c]);
      }
    }
    query << SynthToken(QStringLiteral(")"), TokKind::RParen) << SynthToken(QStringLiteral("AS")) << quotedName(t[at]);
    t.remove(i, namesClose - i + 1);
    for (int k = 0; k < query.size(); ++k) t.insert(i + k, query[k]);
    i += int(query.size()) - 1;
  }
}

void TypeInsertedRows(Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables, const QString& original) {
  // The top-level VALUES after INSERT (DEFAULT VALUES has none).
  int values = -1;
  bool insert = false;
  for (int i = 0, depth = 0; i < t.size(); ++i) {
    if (t[i].kind == TokKind::LParen) ++depth;
    else if (t[i].kind == TokKind::RParen) --depth;
    else if (depth == 0 && t[i].is("INSERT")) insert = true;
    else if (depth == 0 && insert && t[i].is("VALUES") && !t[i - 1].is("DEFAULT")) {
      values = i;
      break;
    }
  }
  if (values < 0) return;
  int end = 0;
  const QVector<Row> rows = readRows(t, values + 1, int(t.size()), &end, original);
  if (rows.size() < 2) return;
  for (const Row& row : rows)
    if (row.size() != rows[0].size()) throw differentLengths();
  // Per column: the type its values are converted to, or none where they are
  // of one type already (or all text: text converted to longer text is the same).
  QVector<Type> targets;
  for (int c = 0; c < rows[0].size(); ++c) {
    QVector<Type> known;
    int unknown = 0;
    bool unnamedText = false;
    bool defaults = false;
    for (const Row& row : rows) {
      const Span& v = row[c];
      if (isNull(t, v)) continue;
      if (isDefault(t, v)) {
        defaults = true;
        continue;
      }
      const Type type = valueType(t, v, host, tables);
      if (named(type, false)) known << type;
      else if (type == Kind::String) unnamedText = true;
      else ++unknown;
    }
    bool alike = true;
    for (const Type& k : known)
      alike = alike && (k == Kind::String ? known[0] == Kind::String : k.name == known[0].name && normalDecl(k) == normalDecl(known[0]));
    // A value of no known type beside others may raise the column's type
    // above theirs, and text beside numbers is converted to them.
    const bool undecided = (unknown > 0 && (unknown > 1 || !known.isEmpty() || unnamedText)) ||
                           (unnamedText && !known.isEmpty() && known[0] != Kind::String);
    if (alike && !undecided) {
      targets << Type();
      continue;
    }
    if (unnamedText) ++unknown;
    // Text of no named type (a string function's) is not converted as SQL Server converts it here.
    for (const Type& k : known) unknown = unknown || k.name.isEmpty();
    Type type;
    if (unknown || defaults || !unionType(known, &type))
      throw StandinError::unsupported(
          QStringLiteral("values of types %1%2 in one column of INSERT's rows")
              .arg(typeNames(known), QLatin1String(unknown ? " and of no known type" : defaults ? " and DEFAULT" : "")),
          original);
    targets << type;
  }
  // Last row first: the spans before a change keep their places.
  for (int r = int(rows.size()) - 1; r >= 0; --r) {
    for (int c = int(targets.size()) - 1; c >= 0; --c) {
      const Span& v = rows[r][c];
      if (targets[c] == Kind::Unknown || isNull(t, v)) continue;
      const Tokens value = converted(t, v, targets[c]);
      t.remove(v.first, v.second - v.first);
      for (int k = 0; k < value.size(); ++k) t.insert(v.first + k, value[k]);
    }
  }
}
