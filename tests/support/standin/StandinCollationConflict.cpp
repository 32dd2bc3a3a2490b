#include "StandinCollationConflict.h"

#include <QSet>

#include "StandinError.h"
#include "StandinRewrite.h"

namespace {

bool isComparison(const Token& k) {
  static const QSet<QString> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
  return k.kind == TokKind::Op && ops.contains(k.text);
}

// The operation as SQL Server's message names it (!< and !> as the
// comparisons they are).
QString operationName(const QString& op) {
  if (op == QLatin1String("=")) return QStringLiteral("equal to");
  if (op == QLatin1String("<>") || op == QLatin1String("!=")) return QStringLiteral("not equal to");
  if (op == QLatin1String("<")) return QStringLiteral("less than");
  if (op == QLatin1String(">")) return QStringLiteral("greater than");
  if (op == QLatin1String("<=") || op == QLatin1String("!>")) return QStringLiteral("less than or equal to");
  return QStringLiteral("greater than or equal to");
}

bool isWord(const Token& k, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (k.is(w)) return true;
  return false;
}

// LEFT( and RIGHT( are functions, not joins.
bool functionCall(const Tokens& t, int k) {
  return (t[k].is("LEFT") || t[k].is("RIGHT")) && k + 1 < t.size() && t[k + 1].kind == TokKind::LParen;
}

SiCollationLabel combined(const QVector<SiCollationLabel>& labels) {
  SiCollationLabel out;
  for (const SiCollationLabel& l : labels) {
    if (l.kind == SiCollationLabel::Explicit) return l;
    if (l.kind != SiCollationLabel::Implicit) continue;
    if (out.kind == SiCollationLabel::None) {
      out = l;
    } else if (out.collation.compare(l.collation, Qt::CaseInsensitive) != 0) {
      // Two columns of different collations give no collation: not followed here.
      return {};
    }
  }
  return out;
}

// Walks the tokens keeping track of an UPDATE's SET list, where the = of
// col = value assigns rather than compares.
class SetList {
 public:
  explicit SetList(const Tokens& t) : m_t(t), m_update(!t.isEmpty() && t[0].is("UPDATE")) {}
  void step(const Token& k) {
    if (k.kind == TokKind::LParen) ++m_depth;
    if (k.kind == TokKind::RParen) --m_depth;
    if (m_update && k.is("SET")) m_setDepth = m_depth;
    if (m_depth == m_setDepth && isWord(k, {"WHERE", "FROM"})) m_setDepth = -1;
  }
  // Whether the operator at op, whose left side starts at ls, assigns.
  bool assigns(int op, int ls) const {
    return m_depth == m_setDepth && m_t[op].text == QLatin1String("=") && ls > 0 &&
           (m_t[ls - 1].is("SET") || m_t[ls - 1].kind == TokKind::Comma);
  }

 private:
  const Tokens& m_t;
  bool m_update;
  int m_depth = 0;
  int m_setDepth = -1;  // depth of the SET list, -1 outside it
};

}  // namespace

SiCollationLabel CollationLabeler::column(int from, int to) const {
  QStringList parts;
  for (int k = from; k < to; k += 2) parts << m_t[k].value;
  const QString name = parts.last();
  const QString qualifier = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
  // Every table the name may belong to must agree; a name whose table is not
  // known for sure (the same alias twice, one column name in two tables of
  // different collations) takes none.
  QString found;
  for (const SiTableRef& r : m_tables) {
    if (!qualifier.isEmpty() && !r.namedBy(qualifier)) continue;
    QString collation;
    if (!m_host.columnCollation(r.sqliteName, name, &collation)) continue;
    if (collation.isEmpty()) return {};
    if (!found.isEmpty() && found.compare(collation, Qt::CaseInsensitive) != 0) return {};
    found = collation;
  }
  if (found.isEmpty()) return {};
  return {SiCollationLabel::Implicit, found};
}

SiCollationLabel CollationLabeler::label(int from, int to) const {
  if (from >= to) return {};
  int depth = 0;
  QVector<QPair<int, int>> terms;
  int termStart = from;
  for (int k = from; k < to; ++k) {
    const Token& x = m_t[k];
    if (x.kind == TokKind::LParen) ++depth;
    else if (x.kind == TokKind::RParen) --depth;
    else if (depth == 0 && x.is("COLLATE")) return {SiCollationLabel::Explicit, {}};
    else if (depth == 0 && (x.isOp("+") || x.isOp("||"))) {
      terms.push_back({termStart, k});
      termStart = k + 1;
    }
  }
  if (!terms.isEmpty()) {
    // Concatenation: the terms' labels combined.
    terms.push_back({termStart, to});
    QVector<SiCollationLabel> labels;
    for (const auto& [a, b] : terms) labels << label(a, b);
    return combined(labels);
  }
  const Token& first = m_t[from];
  if (first.kind == TokKind::LParen && MatchingParen(m_t, from) == to - 1) {
    if (from + 1 < to && m_t[from + 1].is("SELECT")) return {};  // a subquery: not followed
    return label(from + 1, to - 1);
  }
  if (!first.isName()) return {};
  int last = from;
  while (last + 2 < to && m_t[last + 1].kind == TokKind::Dot && m_t[last + 2].isName()) last += 2;
  if (last + 1 == to) return column(from, to);
  if (last != from || m_t[last + 1].kind != TokKind::LParen || MatchingParen(m_t, last + 1) != to - 1) return {};
  const QString f = first.text.toUpper();
  if (f == u"CAST") {
    // CAST to a character type: the output keeps the input string's collation label.
    static const QSet<QString> character = {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname"};
    int as = -1;
    depth = 0;
    for (int k = last + 2; k < to - 1; ++k) {
      if (m_t[k].kind == TokKind::LParen) ++depth;
      else if (m_t[k].kind == TokKind::RParen) --depth;
      else if (depth == 0 && m_t[k].is("AS")) as = k;
    }
    if (as < 0 || as + 1 >= to - 1 || !character.contains(m_t[as + 1].value.section(u'(', 0, 0).trimmed().toLower()))
      return {};
    return label(last + 2, as);
  }
  // A string function's result keeps the collation of its string input(s).
  static const QSet<QString> firstArgument = {"UPPER", "LOWER", "LTRIM", "RTRIM", "TRIM", "SUBSTRING", "SUBSTR", "SQLSUBSTRING",
                                              "LEFT", "RIGHT", "REVERSE", "REPLICATE"};
  static const QSet<QString> everyArgument = {"REPLACE", "ISNULL", "IFNULL", "COALESCE", "STUFF"};
  if (!firstArgument.contains(f) && !everyArgument.contains(f)) return {};
  QVector<SiCollationLabel> args;
  int argStart = last + 2;
  depth = 0;
  for (int k = argStart; k < to - 1; ++k) {
    if (m_t[k].kind == TokKind::LParen) ++depth;
    else if (m_t[k].kind == TokKind::RParen) --depth;
    else if (depth == 0 && m_t[k].kind == TokKind::Comma) {
      args << label(argStart, k);
      argStart = k + 1;
      if (firstArgument.contains(f)) break;
    }
  }
  if (args.isEmpty() || everyArgument.contains(f)) args << label(argStart, to - 1);
  return firstArgument.contains(f) ? args.first() : combined(args);
}

int CollationLabeler::leftStart(int op) const {
  int k = op - 1;
  for (; k >= 0; --k) {
    const Token& x = m_t[k];
    if (x.kind == TokKind::RParen) {
      int depth = 0, open = -1;
      for (int j = k; j >= 0 && open < 0; --j) {
        if (m_t[j].kind == TokKind::RParen) ++depth;
        if (m_t[j].kind == TokKind::LParen && --depth == 0) open = j;
      }
      if (open < 0) break;
      k = open;
      continue;
    }
    if (functionCall(m_t, k)) continue;
    if (x.kind == TokKind::LParen || x.kind == TokKind::Comma || x.kind == TokKind::Semicolon || isComparison(x) ||
        isWord(x, {"WHERE", "AND", "OR", "NOT", "ON", "WHEN", "THEN", "ELSE", "HAVING", "SELECT", "IF", "WHILE",
                   "CHECK", "RETURN", "SET", "BETWEEN", "IN", "LIKE", "IS", "CASE", "DISTINCT", "BY", "EXISTS", "ALL",
                   "ANY", "SOME", "UNION", "EXCEPT", "INTERSECT", "JOIN", "PRINT", "END"}))
      break;
  }
  return k + 1;
}

int CollationLabeler::rightEnd(int from) const {
  int k = from;
  for (; k < m_t.size(); ++k) {
    const Token& x = m_t[k];
    if (x.kind == TokKind::LParen) {
      const int close = MatchingParen(m_t, k);
      if (close < 0) return m_t.size();
      k = close;
      continue;
    }
    if (functionCall(m_t, k)) continue;
    if (x.kind == TokKind::RParen || x.kind == TokKind::Comma || x.kind == TokKind::Semicolon || isComparison(x) ||
        isWord(x, {"AND", "OR", "THEN", "WHEN", "ELSE", "END", "ORDER", "GROUP", "HAVING", "UNION", "EXCEPT",
                   "INTERSECT", "FROM", "WHERE", "LIMIT", "NOT", "IS", "AS", "ON", "JOIN", "INNER", "LEFT", "RIGHT",
                   "FULL", "CROSS", "OUTER", "FOR", "OPTION", "BEGIN", "SELECT", "INSERT", "UPDATE", "DELETE",
                   "PRINT", "RETURN", "SET", "EXEC", "EXECUTE", "ESCAPE", "LIKE", "IN", "BETWEEN", "IF", "WHILE",
                   "RAISERROR", "DECLARE", "ASC", "DESC", "CASE"}))
      break;
  }
  return k;
}

void CollationLabeler::compare(int ls, int le, int rs, int re, const char* operation) const {
  const SiCollationLabel l = label(ls, le);
  if (l.kind != SiCollationLabel::Implicit) return;
  const SiCollationLabel r = label(rs, re);
  if (r.kind != SiCollationLabel::Implicit || l.collation.compare(r.collation, Qt::CaseInsensitive) == 0) return;
  // SQL Server names the right side's collation first.
  throw StandinError(468, QStringLiteral("42000"),
                     QStringLiteral("Cannot resolve the collation conflict between \"%1\" and \"%2\" in the %3 "
                                    "operation.")
                         .arg(r.collation, l.collation, QLatin1String(operation)));
}

QVector<QPair<int, int>> CollationLabeler::selectItems(int select) const {
  QVector<QPair<int, int>> items;
  int k = select + 1;
  if (k < m_t.size() && (m_t[k].is("DISTINCT") || m_t[k].is("ALL"))) ++k;
  int start = k, depth = 0;
  auto add = [&](int a, int b) {
    // Without its alias: "x AS name", "x name".
    if (b - a >= 3 && m_t[b - 2].is("AS")) b -= 2;
    else if (b - a >= 2 && m_t[b - 1].isName() && m_t[b - 2].kind != TokKind::Dot && m_t[b - 2].kind != TokKind::Op &&
             !m_t[b - 2].is("COLLATE"))
      b -= 1;
    items.push_back({a, b});
  };
  for (; k < m_t.size(); ++k) {
    const Token& x = m_t[k];
    if (x.kind == TokKind::LParen) ++depth;
    if (x.kind == TokKind::RParen && depth-- == 0) break;
    if (depth != 0) continue;
    if (x.kind == TokKind::Comma) {
      add(start, k);
      start = k + 1;
    } else if (x.kind == TokKind::Semicolon ||
               isWord(x, {"FROM", "WHERE", "UNION", "EXCEPT", "INTERSECT", "ORDER", "GROUP", "HAVING", "LIMIT",
                          "INTO"})) {
      break;
    }
  }
  add(start, k);
  return items;
}

void CollationLabeler::unions() const {
  for (int i = 1; i + 1 < m_t.size(); ++i) {
    if (!m_t[i].is("UNION")) continue;
    const bool all = m_t[i + 1].is("ALL");
    const int right = all ? i + 2 : i + 1;
    if (right >= m_t.size() || !m_t[right].is("SELECT")) continue;
    int left = -1, depth = 0;
    for (int k = i - 1; k >= 0 && left < 0; --k) {
      if (m_t[k].kind == TokKind::RParen) ++depth;
      if (m_t[k].kind == TokKind::LParen && depth-- == 0) break;
      if (depth == 0 && m_t[k].is("SELECT")) left = k;
    }
    if (left < 0) continue;
    const auto a = selectItems(left), b = selectItems(right);
    for (int n = 0; n < qMin(a.size(), b.size()); ++n) {
      const SiCollationLabel l = label(a[n].first, a[n].second);
      if (l.kind != SiCollationLabel::Implicit) continue;
      const SiCollationLabel r = label(b[n].first, b[n].second);
      if (r.kind != SiCollationLabel::Implicit || l.collation.compare(r.collation, Qt::CaseInsensitive) == 0) continue;
      // UNION compares the rows (468, the second query's collation first);
      // UNION ALL only needs one collation for the column (451).
      if (!all)
        throw StandinError(468, QStringLiteral("42000"),
                           QStringLiteral("Cannot resolve the collation conflict between \"%1\" and \"%2\" in the "
                                          "UNION operation.")
                               .arg(r.collation, l.collation));
      throw StandinError(451, QStringLiteral("42000"),
                         QStringLiteral("Cannot resolve collation conflict between \"%1\" and \"%2\" in UNION ALL "
                                        "operator occurring in SELECT statement column %3.")
                             .arg(l.collation, r.collation)
                             .arg(n + 1));
    }
  }
}

void CollationLabeler::refuseConflicts() const {
  if (m_tables.isEmpty()) return;
  SetList setList(m_t);
  for (int i = 0; i < m_t.size(); ++i) {
    const Token& k = m_t[i];
    setList.step(k);
    if (isComparison(k)) {
      const int ls = leftStart(i);
      if (setList.assigns(i, ls)) continue;
      compare(ls, i, i + 1, rightEnd(i + 1), operationName(k.text).toLatin1().constData());
    } else if (k.is("LIKE")) {
      const int leftEnd = i > 0 && m_t[i - 1].is("NOT") ? i - 1 : i;
      compare(leftStart(leftEnd), leftEnd, i + 1, rightEnd(i + 1), "like");
    } else if (k.is("IN") && i + 1 < m_t.size() && m_t[i + 1].kind == TokKind::LParen) {
      // x IN (a, b) compares x = a, x = b; x IN (SELECT y ...) compares x = y.
      const int leftEnd = i > 0 && m_t[i - 1].is("NOT") ? i - 1 : i;
      const int ls = leftStart(leftEnd);
      const int close = MatchingParen(m_t, i + 1);
      if (close < 0) continue;
      if (m_t[i + 2].is("SELECT")) {
        const auto items = selectItems(i + 2);
        if (items.size() == 1) compare(ls, leftEnd, items[0].first, items[0].second, "equal to");
        continue;
      }
      int start = i + 2, d = 0;
      for (int j = start; j <= close; ++j) {
        if (m_t[j].kind == TokKind::LParen) ++d;
        if (m_t[j].kind == TokKind::RParen) --d;
        if ((d == 0 && m_t[j].kind == TokKind::Comma) || j == close) {
          compare(ls, leftEnd, start, j, "equal to");
          start = j + 1;
        }
      }
    }
  }
  unions();
}

bool CollationLabeler::plainColumn(int from, int to) const {
  while (to - from >= 2 && m_t[from].kind == TokKind::LParen && MatchingParen(m_t, from) == to - 1) {
    ++from;
    --to;
  }
  if (from >= to || !m_t[from].isName()) return false;
  int last = from;
  while (last + 2 < to && m_t[last + 1].kind == TokKind::Dot && m_t[last + 2].isName()) last += 2;
  return last + 1 == to;
}

void CollationLabeler::addExpression(int from, int to, const SiCollationLabel& l, QVector<Range>* out) const {
  if (l.kind == SiCollationLabel::Implicit && !plainColumn(from, to)) out->push_back({from, to, l.collation});
}

QVector<CollationLabeler::Range> CollationLabeler::collatedExpressions() const {
  QVector<Range> out;
  if (m_tables.isEmpty()) return out;
  SetList setList(m_t);
  for (int i = 0; i < m_t.size(); ++i) {
    const Token& k = m_t[i];
    setList.step(k);
    if (isComparison(k)) {
      const int ls = leftStart(i);
      if (setList.assigns(i, ls)) continue;
      const int re = rightEnd(i + 1);
      const SiCollationLabel l = label(ls, i), r = label(i + 1, re);
      if (l.kind == SiCollationLabel::Explicit || r.kind == SiCollationLabel::Explicit) continue;
      addExpression(ls, i, l, &out);
      addExpression(i + 1, re, r, &out);
    } else if (k.is("IN") && i + 1 < m_t.size() && m_t[i + 1].kind == TokKind::LParen) {
      // SQLite compares an IN list under its left side's collation.
      const int leftEnd = i > 0 && m_t[i - 1].is("NOT") ? i - 1 : i;
      const int ls = leftStart(leftEnd), close = MatchingParen(m_t, i + 1);
      bool explicitItem = false;
      for (int j = i + 2; j < close; ++j) explicitItem |= m_t[j].is("COLLATE");
      if (close > 0 && !explicitItem) addExpression(ls, leftEnd, label(ls, leftEnd), &out);
    } else if (k.is("ORDER") && i + 1 < m_t.size() && m_t[i + 1].is("BY")) {
      int start = i + 2, d = 0;
      for (int j = start; j <= m_t.size(); ++j) {
        const bool atEnd = j == m_t.size();
        if (!atEnd && m_t[j].kind == TokKind::LParen) ++d;
        if (!atEnd && m_t[j].kind == TokKind::RParen && d-- == 0) d = -1;
        const bool last = atEnd || d < 0 ||
                          (d == 0 && (m_t[j].kind == TokKind::Semicolon ||
                                      isWord(m_t[j], {"LIMIT", "OPTION", "FOR", "UNION", "EXCEPT", "INTERSECT"})));
        if (last || (d == 0 && m_t[j].kind == TokKind::Comma)) {
          int end = j;
          if (end > start && (m_t[end - 1].is("ASC") || m_t[end - 1].is("DESC"))) --end;
          addExpression(start, end, label(start, end), &out);
          start = j + 1;
        }
        if (last) break;
      }
    }
  }
  return out;
}
