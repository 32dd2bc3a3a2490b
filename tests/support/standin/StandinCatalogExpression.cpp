#include "StandinDdl.h"
#include "StandinError.h"

#include <QHash>

namespace {

const QStringList& keywords() {
  static const QStringList words = {QStringLiteral("AND"),  QStringLiteral("OR"),     QStringLiteral("NOT"),
                                    QStringLiteral("NULL"), QStringLiteral("IS"),     QStringLiteral("IN"),
                                    QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("CASE"),
                                    QStringLiteral("WHEN"), QStringLiteral("THEN"),   QStringLiteral("ELSE"),
                                    QStringLiteral("END"),  QStringLiteral("ESCAPE")};
  return words;
}

QString bracketed(const Token& t) { return u'[' + QString(t.value).replace(u']', QStringLiteral("]]")) + u']'; }

// Token by token, for what the parser below does not take (subqueries ...):
// blanks dropped, numbers in parentheses, names bracketed.
QString tokenForm(const Tokens& sig, int begin, int end, bool bracketNames) {
  QString out;
  bool lastWordish = false;
  for (int i = begin; i < end; ++i) {
    const Token& t = sig[i];
    QString piece;
    bool wordish = false;
    const bool signedNumber = (t.isOp("-") || t.isOp("+")) && i + 1 < end && sig[i + 1].kind == TokKind::Number &&
                              (i == begin || sig[i - 1].kind == TokKind::LParen || sig[i - 1].kind == TokKind::Comma ||
                               sig[i - 1].kind == TokKind::Op);
    if (signedNumber) {
      piece = u'(' + t.text + sig[i + 1].text + u')';
      ++i;
    } else if (t.kind == TokKind::Number) {
      piece = u'(' + t.text + u')';
    } else if (t.kind == TokKind::Word && i + 1 < end && sig[i + 1].kind == TokKind::LParen) {
      piece = t.text.toLower();
    } else if (t.kind == TokKind::Word && keywords().contains(t.text.toUpper())) {
      piece = t.text.toUpper();
      wordish = true;
    } else if (t.isName() && bracketNames) {
      piece = bracketed(t);
    } else if (t.kind == TokKind::Word) {
      piece = t.text;
      wordish = true;
    } else {
      piece = t.text;
    }
    if (wordish && lastWordish) out += u' ';
    else if (wordish && !out.isEmpty() && !out.endsWith(u'(')) out += u' ';
    else if (lastWordish && t.kind != TokKind::RParen && t.kind != TokKind::Comma) out += u' ';
    out += piece;
    lastWordish = wordish;
  }
  return out;
}

// SQL Server keeps a formula as it prints its parsed tree: parentheses only
// where the operators' precedence needs them, whatever was written, so
// `Id * 2` and `(Id)*(2)` are both [Id]*(2). Operator levels (T-SQL's
// precedence, higher binds tighter).
enum Level { kOr = 0, kAnd, kNot, kCompare, kAdd, kMultiply, kUnary, kAtom };

struct Node {
  QString text;
  int level = kAtom;
};

class Normaliser {
public:
  Normaliser(const Tokens& sig, int begin, int end, bool bracketNames)
      : s(sig), i(begin), end(end), names(bracketNames) {}

  // False when the text holds what the parser does not take.
  bool run(QString* out) {
    Node n;
    if (!expr(kOr, &n) || i != end) return false;
    *out = n.text;
    return true;
  }

private:
  const Tokens& s;
  int i;
  const int end;
  const bool names;

  bool at(TokKind k) const { return i < end && s[i].kind == k; }
  bool word(const char* w, int ahead = 0) const { return i + ahead < end && s[i + ahead].is(w); }
  bool op(const char* o) const { return i < end && s[i].isOp(o); }

  static QString wrap(const Node& n, bool paren) { return paren ? u'(' + n.text + u')' : n.text; }

  static int binaryLevel(const Token& t) {
    if (t.kind == TokKind::Op) {
      static const QStringList multiply = {QStringLiteral("*"), QStringLiteral("/"), QStringLiteral("%")};
      static const QStringList add = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("&"),
                                      QStringLiteral("^"), QStringLiteral("|")};
      static const QStringList compare = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                          QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                          QStringLiteral(">="), QStringLiteral("!<"), QStringLiteral("!>")};
      if (multiply.contains(t.text)) return kMultiply;
      if (add.contains(t.text)) return kAdd;
      if (compare.contains(t.text)) return kCompare;
      return -1;
    }
    if (t.is("AND")) return kAnd;
    if (t.is("OR")) return kOr;
    return -1;
  }

  bool expr(int minLevel, Node* out) {
    Node left;
    if (!unary(minLevel, &left)) return false;
    for (;;) {
      if (i >= end) break;
      // Predicates on the left operand: IS [NOT] NULL, [NOT] LIKE / IN / BETWEEN.
      if (minLevel <= kCompare && (word("IS") || word("LIKE") || word("IN") || word("BETWEEN") ||
                                   (word("NOT") && (word("LIKE", 1) || word("IN", 1) || word("BETWEEN", 1))))) {
        if (!predicate(&left)) return false;
        continue;
      }
      const int level = binaryLevel(s[i]);
      if (level < 0 || level < minLevel) break;
      const Token o = s[i++];
      Node right;
      if (!expr(level + 1, &right)) return false;
      const bool spaced = level <= kAnd;
      const QString sign = spaced ? u' ' + o.text.toUpper() + u' ' : o.text;
      left.text = wrap(left, left.level < level) + sign + wrap(right, right.level <= level);
      left.level = level;
    }
    *out = left;
    return true;
  }

  // SQL Server keeps a predicate in the form its parser gives it: IN as a
  // chain of = joined by OR, the list reversed (NOT IN as <> joined by AND),
  // BETWEEN as >= AND <=, LIKE and ESCAPE in lower case after NOT.
  bool predicate(Node* left) {
    const QString l = wrap(*left, left->level <= kCompare);
    if (word("IS")) {
      ++i;
      const bool negated = word("NOT");
      if (negated) ++i;
      if (!word("NULL")) return false;
      ++i;
      left->text = l + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
      left->level = kCompare;
      return true;
    }
    const bool negated = word("NOT");
    if (negated) ++i;
    if (word("LIKE")) {
      ++i;
      Node pattern;
      if (!expr(kAdd, &pattern)) return false;
      left->text = l + QStringLiteral(" like ") + wrap(pattern, pattern.level <= kCompare);
      if (word("ESCAPE")) {
        ++i;
        Node esc;
        if (!expr(kAdd, &esc)) return false;
        left->text += QStringLiteral(" escape ") + esc.text + u' ';
      }
      left->level = kCompare;
    } else if (word("IN")) {
      ++i;
      if (!at(TokKind::LParen) || word("SELECT", 1)) return false;
      ++i;
      QStringList items;
      for (;;) {
        Node item;
        if (!expr(kOr, &item)) return false;
        items.prepend(l + (negated ? QStringLiteral("<>") : QStringLiteral("=")) + wrap(item, item.level <= kCompare));
        if (at(TokKind::Comma)) {
          ++i;
          continue;
        }
        break;
      }
      if (!at(TokKind::RParen)) return false;
      ++i;
      left->text = items.join(negated ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
      left->level = items.size() == 1 ? kCompare : negated ? kAnd : kOr;
      return true;
    } else if (word("BETWEEN")) {
      // NOT BETWEEN's kept form is not known here: refused rather than guessed.
      if (negated)
        throw StandinError::unsupported(QStringLiteral("NOT BETWEEN in a default, check, computed column or index filter"),
                                        QString());
      ++i;
      Node low, high;
      if (!expr(kAdd, &low) || !word("AND")) return false;
      ++i;
      if (!expr(kAdd, &high)) return false;
      left->text = l + QStringLiteral(">=") + wrap(low, low.level <= kCompare) + QStringLiteral(" AND ") + l +
                   QStringLiteral("<=") + wrap(high, high.level <= kCompare);
      left->level = kAnd;
      return true;
    } else {
      return false;
    }
    if (negated) {
      left->text = QStringLiteral("NOT ") + left->text;
      left->level = kNot;
    }
    return true;
  }

  bool unary(int minLevel, Node* out) {
    if (word("NOT")) {
      if (minLevel > kNot) return false;
      ++i;
      Node operand;
      if (!expr(kNot, &operand)) return false;
      out->text = QStringLiteral("NOT ") + wrap(operand, operand.level < kNot);
      out->level = kNot;
      return true;
    }
    if (op("-") || op("+") || op("~")) {
      const QString sign = s[i].text;
      ++i;
      if (sign != QLatin1String("~") && at(TokKind::Number)) {
        out->text = u'(' + sign + s[i++].text + u')';
        out->level = kAtom;
        return true;
      }
      Node operand;
      if (!primary(&operand)) return false;
      out->text = sign + wrap(operand, operand.level < kUnary);
      out->level = kUnary;
      return true;
    }
    return primary(out);
  }

  bool primary(Node* out) {
    if (i >= end) return false;
    const Token& t = s[i];
    out->level = kAtom;
    if (t.kind == TokKind::LParen) {
      if (word("SELECT", 1)) return false;
      const int close = MatchingParen(s, i);
      if (close < 0 || close >= end) return false;
      ++i;
      if (!expr(kOr, out) || i != close) return false;
      ++i;
      return true;
    }
    if (t.kind == TokKind::Number) {
      out->text = u'(' + t.text + u')';
      ++i;
      return true;
    }
    if (t.kind == TokKind::String || t.kind == TokKind::Binary) {
      out->text = t.text;
      ++i;
      return true;
    }
    if (t.is("NULL")) {
      out->text = QStringLiteral("NULL");
      ++i;
      return true;
    }
    if (t.is("CASE")) return caseForm(out);
    if (t.is("CURRENT_TIMESTAMP")) {
      out->text = QStringLiteral("getdate()");
      ++i;
      return true;
    }
    if (!t.isName() || (t.kind == TokKind::Word && keywords().contains(t.text.toUpper()))) return false;
    // A name, maybe dotted; a call when a parenthesis follows.
    QVector<Token> parts{t};
    ++i;
    while (i + 1 < end && s[i].kind == TokKind::Dot && s[i + 1].isName()) {
      parts << s[i + 1];
      i += 2;
    }
    if (at(TokKind::LParen)) return call(parts, out);
    QStringList written;
    for (const Token& p : parts) written << (names ? bracketed(p) : p.text);
    out->text = written.join(u'.');
    return true;
  }

  bool caseForm(Node* out) {
    ++i;
    QString text = QStringLiteral("case");
    Node n;
    if (!word("WHEN")) {
      if (!expr(kOr, &n)) return false;
      text += u' ' + n.text;
    }
    while (word("WHEN")) {
      ++i;
      if (!expr(kOr, &n)) return false;
      text += QStringLiteral(" when ") + n.text;
      if (!word("THEN")) return false;
      ++i;
      if (!expr(kOr, &n)) return false;
      text += QStringLiteral(" then ") + n.text;
    }
    if (word("ELSE")) {
      ++i;
      if (!expr(kOr, &n)) return false;
      text += QStringLiteral(" else ") + n.text;
    }
    if (!word("END")) return false;
    ++i;
    out->text = text + QStringLiteral(" end");
    out->level = kAtom;
    return true;
  }

  // A type as CONVERT shows it: [varchar](10), [decimal](10,2), [int].
  bool typeName(QString* out) {
    if (!at(TokKind::Word) && !at(TokKind::Quoted)) return false;
    *out = u'[' + s[i].value.toLower() + u']';
    if (s[i].kind == TokKind::Word) *out = u'[' + s[i].text.toLower() + u']';
    ++i;
    if (at(TokKind::LParen)) {
      const int close = MatchingParen(s, i);
      if (close < 0 || close >= end) return false;
      QString args;
      for (int k = i + 1; k < close; ++k) args += s[k].is("MAX") ? QStringLiteral("max") : s[k].text;
      *out += u'(' + args + u')';
      i = close + 1;
    }
    return true;
  }

  static QString datePart(const QString& written) {
    static const QHash<QString, QString> parts = {
        {"yy", "year"},         {"yyyy", "year"},        {"qq", "quarter"},   {"q", "quarter"},
        {"mm", "month"},        {"m", "month"},          {"dy", "dayofyear"}, {"y", "dayofyear"},
        {"dd", "day"},          {"d", "day"},            {"wk", "week"},      {"ww", "week"},
        {"dw", "weekday"},      {"w", "weekday"},        {"hh", "hour"},      {"mi", "minute"},
        {"n", "minute"},        {"ss", "second"},        {"s", "second"},     {"ms", "millisecond"},
        {"mcs", "microsecond"}, {"ns", "nanosecond"}};
    const QString w = written.toLower();
    return parts.value(w, w);
  }

  bool call(const QVector<Token>& parts, Node* out) {
    const int close = MatchingParen(s, i);
    if (close < 0 || close >= end) return false;
    ++i;
    const QString fn = parts.last().value.toLower();
    QStringList args;
    if (parts.size() == 1 && (fn == QLatin1String("cast") || fn == QLatin1String("convert"))) {
      // CAST(x AS type) is kept as CONVERT(type,x); CONVERT keeps its style.
      QString type;
      Node value;
      if (fn == QLatin1String("cast")) {
        if (!expr(kOr, &value) || !word("AS")) return false;
        ++i;
        if (!typeName(&type)) return false;
        args << type << value.text;
      } else {
        if (!typeName(&type) || !at(TokKind::Comma)) return false;
        ++i;
        if (!expr(kOr, &value)) return false;
        args << type << value.text;
        if (at(TokKind::Comma)) {
          ++i;
          Node style;
          if (!expr(kOr, &style)) return false;
          args << style.text;
        }
      }
      if (i != close) return false;
      ++i;
      out->text = QStringLiteral("CONVERT(") + args.join(u',') + u')';
      return true;
    }
    const bool datePartFirst = parts.size() == 1 && (fn == QLatin1String("datepart") || fn == QLatin1String("datediff") ||
                                                     fn == QLatin1String("dateadd") || fn == QLatin1String("datename") ||
                                                     fn == QLatin1String("datediff_big"));
    if (datePartFirst) {
      if (!at(TokKind::Word)) return false;
      args << datePart(s[i++].text);
      if (i < close) {
        if (!at(TokKind::Comma)) return false;
        ++i;
      }
    }
    while (i < close) {
      Node a;
      if (!expr(kOr, &a)) return false;
      args << a.text;
      if (at(TokKind::Comma)) ++i;
      else if (i != close) return false;
    }
    ++i;
    QString name;
    if (parts.size() == 1 && (fn == QLatin1String("year") || fn == QLatin1String("month") || fn == QLatin1String("day"))) {
      // YEAR(d) is kept as datepart(year,d), as SQL Server prints it.
      name = QStringLiteral("datepart");
      args.prepend(fn);
    } else if (parts.size() == 1) {
      name = fn;  // a built-in, in lower case
    } else {
      QStringList written;
      for (const Token& p : parts) written << bracketed(p);
      name = written.join(u'.');  // a user function keeps its name
    }
    out->text = name + u'(' + args.join(u',') + u')';
    return true;
  }
};

}  // namespace

QString CatalogExpression(const Tokens& sig, int begin, int end, int major, bool bracketNames) {
  // Drop redundant outer parentheses.
  while (end - begin >= 2 && sig[begin].kind == TokKind::LParen && MatchingParen(sig, begin) == end - 1) {
    ++begin;
    --end;
  }
  if (major < 9) {
    // SQL Server 2000 keeps the text as written, in parentheses.
    QString out;
    for (int i = begin; i < end; ++i) {
      if (i > begin && sig[i].isName() && sig[i - 1].isName()) out += u' ';
      out += sig[i].text;
    }
    return u'(' + out + u')';
  }
  QString out;
  if (!Normaliser(sig, begin, end, bracketNames).run(&out)) out = tokenForm(sig, begin, end, bracketNames);
  return u'(' + out + u')';
}

bool FormulaUsesColumn(const QString& formula, const QString& column) {
  Tokens s;
  try {
    s = Significant(Tokenize(formula));
  } catch (const StandinError&) {
    return formula.contains(column, Qt::CaseInsensitive);
  }
  for (int i = 0; i < s.size(); ++i) {
    if (!s[i].isName() || s[i].value.compare(column, Qt::CaseInsensitive) != 0) continue;
    // A function's or schema's name is no column.
    if (i + 1 < s.size() && (s[i + 1].kind == TokKind::LParen || s[i + 1].kind == TokKind::Dot)) continue;
    return true;
  }
  return false;
}
