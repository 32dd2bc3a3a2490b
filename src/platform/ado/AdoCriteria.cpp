/*
 * Parses the criteria text of Find and Filter into a flat list of nodes and evaluates that list
 * against a row of field values. A Lexer hands out one token at a time, and AdoCriteriaParser
 * consumes them by recursive descent (Or over And over Primary over Clause). The parser appends
 * each clause and each join to the AdoCriteria's node list, and the index it returns last becomes
 * the root. Each clause's literal is converted once, at parse time, for its column's type, and
 * convertible records whether that worked. Matches walks the tree from the root, and EvalClause
 * compares each field with the stored value.
 */
#include "platform/ado/AdoCriteria.h"

#include "platform/ado/AdoError.h"

#include <QDateTime>

namespace {

// Every parse failure ends here, so each bad criterion surfaces as adErrInvalidArgument from
// ADODB.Recordset, with the specific reason in the parentheses.
[[noreturn]] void Bad(const QString& why) {
  throw AdoError(adErrInvalidArgument,
                 QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                "conflict with one another. (%1)")
                     .arg(why),
                 QStringLiteral("ADODB.Recordset"));
}

// End is the default kind, so a default Token, which Next returns at the end of the text, serves
// as the end marker. Word covers bare names, numbers, NULL and the keywords AND/OR/LIKE; only the
// parser tells these apart.
enum class Tok { End, LParen, RParen, Ident, String, Date, Word, Op };

struct Token {
  Tok kind = Tok::End;
  QString text;
};

// Keeps only a reference to the text, so the string must outlive the lexer; Parse's argument does,
// because the parser lives only inside Parse.
class Lexer {
 public:
  explicit Lexer(const QString& text) : m_text(text) {}

  // Skips blanks, returns the token starting at m_pos and moves past it; once the text is used up,
  // every call returns the End token.
  Token Next() {
    while (m_pos < m_text.size() && m_text.at(m_pos).isSpace()) ++m_pos;
    if (m_pos >= m_text.size()) return {};
    const QChar c = m_text.at(m_pos);
    if (c == QLatin1Char('(')) return ++m_pos, Token{Tok::LParen, QStringLiteral("(")};
    if (c == QLatin1Char(')')) return ++m_pos, Token{Tok::RParen, QStringLiteral(")")};
    // A bracketed name runs to the first ']' and is taken as written, so "[Unit Price]" gives the
    // Ident "Unit Price"; the name itself cannot hold ']'.
    if (c == QLatin1Char('[')) {
      const int end = m_text.indexOf(QLatin1Char(']'), m_pos + 1);
      if (end < 0) Bad(QStringLiteral("unclosed ["));
      Token t{Tok::Ident, m_text.mid(m_pos + 1, end - m_pos - 1)};
      m_pos = end + 1;
      return t;
    }
    // A doubled quote inside stands for one quote, so 'O''Brien' yields O'Brien; m_pos ends just
    // past the closing quote.
    if (c == QLatin1Char('\'')) {
      QString out;
      int i = m_pos + 1;
      for (;;) {
        if (i >= m_text.size()) Bad(QStringLiteral("unclosed quote"));
        if (m_text.at(i) == QLatin1Char('\'')) {
          if (i + 1 < m_text.size() && m_text.at(i + 1) == QLatin1Char('\'')) {
            out += QLatin1Char('\'');
            i += 2;
            continue;
          }
          break;
        }
        out += m_text.at(i++);
      }
      m_pos = i + 1;
      return {Tok::String, out};
    }
    // The text between the # marks is kept raw; Convert parses it later according to the column's
    // type.
    if (c == QLatin1Char('#')) {
      const int end = m_text.indexOf(QLatin1Char('#'), m_pos + 1);
      if (end < 0) Bad(QStringLiteral("unclosed #"));
      Token t{Tok::Date, m_text.mid(m_pos + 1, end - m_pos - 1)};
      m_pos = end + 1;
      return t;
    }
    // Two-character operators are tried first, so "<=" is not read as "<" followed by "=". "!=" is
    // handed on as "<>", so the parser sees only seven spellings.
    static const QString ops[] = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                  QStringLiteral("!="), QStringLiteral("="),  QStringLiteral("<"),
                                  QStringLiteral(">")};
    for (const QString& op : ops) {
      if (m_text.mid(m_pos, op.size()) == op) {
        m_pos += op.size();
        return {Tok::Op, op == QLatin1String("!=") ? QStringLiteral("<>") : op};
      }
    }
    // Any other run ends at a blank or at a character that starts another token, so "Price>5"
    // lexes as Word "Price", Op ">", Word "5".
    int i = m_pos;
    while (i < m_text.size()) {
      const QChar ch = m_text.at(i);
      if (ch.isSpace() || QStringLiteral("()=<>!'#[").contains(ch)) break;
      ++i;
    }
    Token t{Tok::Word, m_text.mid(m_pos, i - m_pos)};
    m_pos = i;
    return t;
  }

 private:
  const QString& m_text;
  int m_pos = 0;
};

// Only Word tokens can be keywords, so a bracketed [AND] stays a column name; the match ignores
// case.
bool IsKeyword(const Token& t, const char* word) {
  return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Drops trailing whitespace only and keeps leading blanks; text comparisons apply it to both the
// literal and the field.
QString TrimRight(QString s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  s.truncate(n);
  return s;
}

// Plain decimal text: sign, digits, optional fraction, no exponent.
bool SplitDecimal(const QString& text, bool* negative, QString* intPart, QString* fracPart) {
  QString s = text.trimmed();
  *negative = false;
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
    *negative = s.at(0) == QLatin1Char('-');
    s.remove(0, 1);
  }
  const int dot = s.indexOf(QLatin1Char('.'));
  *intPart = dot < 0 ? s : s.left(dot);
  *fracPart = dot < 0 ? QString() : s.mid(dot + 1);
  // A lone sign or a lone "." has no digits and is refused here.
  if (intPart->isEmpty() && fracPart->isEmpty()) return false;
  // Only ASCII digits pass, because isDigit alone also accepts digits of other scripts; a second
  // "." lands in the fraction and fails here.
  for (QChar c : *intPart + *fracPart)
    if (!c.isDigit() || c.unicode() > 127) return false;
  while (intPart->startsWith(QLatin1Char('0'))) intPart->remove(0, 1);
  while (fracPart->endsWith(QLatin1Char('0'))) fracPart->chop(1);
  // Leading integer zeros and trailing fraction zeros have been stripped, so "042.50" gives "42"
  // and "5"; "-0.00" leaves both parts empty, so its sign is cleared and it equals "0".
  if (intPart->isEmpty() && fracPart->isEmpty()) *negative = false;
  return true;
}

// Integer parts carry no leading zeros, so the longer one is the larger number. Equal lengths
// compare digit by digit. Fractions have no trailing zeros, so a plain text compare orders them:
// "5" > "25" means .5 > .25.
int CompareMagnitude(const QString& ai, const QString& af, const QString& bi, const QString& bf) {
  if (ai.size() != bi.size()) return ai.size() < bi.size() ? -1 : 1;
  if (const int c = ai.compare(bi)) return c < 0 ? -1 : 1;
  const int c = af.compare(bf);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A double is printed with 17 significant digits so that it round-trips, and true becomes -1. A
// 'g' result with an exponent is refused by SplitDecimal, so AdoCompareNumberText then falls back
// to comparing doubles.
QString NumberText(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Double: case QMetaType::Float: return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default: return v.toString();
  }
}

// The text is trimmed and compared without regard to case. "1" and "-1" are true; any text outside
// both lists sets *ok false and returns false.
bool BoolOf(const QString& text, bool* ok) {
  const QString s = text.trimmed().toLower();
  *ok = true;
  if (s == QLatin1String("true") || s == QLatin1String("-1") || s == QLatin1String("1") || s == QLatin1String("yes")) return true;
  if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no")) return false;
  *ok = false;
  return false;
}

// The bytes are re-encoded and compared with the input after an optional 0x prefix, so any text
// that does not round-trip, such as one with a non-hex character, sets *ok false.
QByteArray HexBytes(const QString& text, bool* ok) {
  QString s = text.trimmed();
  if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) s = s.mid(2);
  const QByteArray bytes = QByteArray::fromHex(s.toLatin1());
  *ok = bytes.toHex().compare(s.toLatin1(), Qt::CaseInsensitive) == 0;
  return bytes;
}

int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// The exact path handles plain decimals. Differing signs decide at once, and zero counts as
// non-negative. With equal signs the magnitude order is reversed for negatives: for -3 against
// -12, m is -1 (one digit against two), so the result is 1. Other texts, such as "1e3", are
// compared as doubles, and the result is 0 with *ok false when either text fails to parse.
int AdoCompareNumberText(const QString& a, const QString& b, bool* ok) {
  bool an = false, bn = false;
  QString ai, af, bi, bf;
  if (SplitDecimal(a, &an, &ai, &af) && SplitDecimal(b, &bn, &bi, &bf)) {
    *ok = true;
    if (an != bn) return an ? -1 : 1;
    const int m = CompareMagnitude(ai, af, bi, bf);
    return an ? -m : m;
  }
  bool okA = false, okB = false;
  const double da = a.trimmed().toDouble(&okA);
  const double db = b.trimmed().toDouble(&okB);
  *ok = okA && okB;
  if (!*ok) return 0;
  return da < db ? -1 : (da > db ? 1 : 0);
}

// Splits at the first blank, or at an earlier 'T' that is not the first character. Date formats
// are tried in order; a missing time means midnight, and any part that fails to parse gives an
// invalid QDateTime. The result holds the wall-clock values tagged as UTC.
QDateTime AdoParseDateText(const QString& text) {
  // Date and time are read apart: a local date-time could fall into a DST gap.
  const QString s = text.trimmed().simplified();
  int cut = s.indexOf(QLatin1Char(' '));
  const int t = s.indexOf(QLatin1Char('T'));
  if (t > 0 && (cut < 0 || t < cut)) cut = t;
  const QString datePart = cut < 0 ? s : s.left(cut);
  const QString timePart = cut < 0 ? QString() : s.mid(cut + 1).trimmed();
  QDate date;
  for (const char* f : {"yyyy-MM-dd", "M/d/yyyy", "yyyy/M/d", "yyyyMMdd"}) {
    date = QDate::fromString(datePart, QLatin1String(f));
    if (date.isValid()) break;
  }
  if (!date.isValid()) return {};
  QTime time(0, 0);
  if (!timePart.isEmpty()) {
    time = QTime();
    // The first format that parses wins: "14:05" fails the first two and matches "H:mm", and "2:05
    // PM" matches "h:mm AP".
    for (const char* f : {"HH:mm:ss.zzz", "H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP", "h:mm:ss ap", "h:mm ap"}) {
      time = QTime::fromString(timePart, QLatin1String(f));
      if (time.isValid()) break;
    }
    if (!time.isValid()) return {};
  }
  return QDateTime(date, time, Qt::UTC);
}

// Keeps one token of lookahead in m_tok, which the constructor fills. Nodes are written straight
// into *m_out (the friend declaration allows this), and children are appended before their parent,
// so every child index is smaller than its parent's.
class AdoCriteriaParser {
 public:
  AdoCriteriaParser(const QString& text, const QList<AdoColumnInfo>& columns, bool single, AdoCriteria* out)
      : m_lexer(text), m_columns(columns), m_single(single), m_out(out) {
    Advance();
  }

  // The whole text must be consumed, so "a = 1 b = 2" fails with unexpected 'b' instead of
  // silently dropping the rest.
  void Run() {
    if (m_tok.kind == Tok::End) Bad(QStringLiteral("empty criteria"));
    m_out->m_root = Or();
    if (m_tok.kind != Tok::End) Bad(QStringLiteral("unexpected '%1'").arg(m_tok.text));
  }

 private:
  void Advance() { m_tok = m_lexer.Next(); }

  // Find (m_single) is refused here, at the first AND or OR, so a parenthesized single clause such
  // as "(a = 1)" is still accepted. Returns the index of the new node.
  int Join(AdoCriteria::Kind kind, int left, int right) {
    if (m_single) Bad(QStringLiteral("Find takes one clause"));
    AdoCriteria::Node n;
    n.kind = kind;
    n.left = left;
    n.right = right;
    m_out->m_nodes.append(n);
    return int(m_out->m_nodes.size() - 1);
  }

  // Joins to the left, so "a=1 OR b=2 OR c=3" becomes Or(Or(a,b),c). AND binds tighter because
  // each operand of OR comes from And.
  int Or() {
    int left = And();
    while (IsKeyword(m_tok, "OR")) {
      Advance();
      left = Join(AdoCriteria::Kind::Or, left, And());
    }
    return left;
  }

  int And() {
    int left = Primary();
    while (IsKeyword(m_tok, "AND")) {
      Advance();
      left = Join(AdoCriteria::Kind::And, left, Primary());
    }
    return left;
  }

  // A parenthesis restarts the descent at Or, so grouping overrides precedence.
  int Primary() {
    if (m_tok.kind == Tok::LParen) {
      Advance();
      const int inner = Or();
      if (m_tok.kind != Tok::RParen) Bad(QStringLiteral("missing )"));
      Advance();
      return inner;
    }
    return Clause();
  }

  // The column may be an Ident or a bare Word; the first column whose name matches without regard
  // to case is used.
  int Clause() {
    if (m_tok.kind != Tok::Ident && m_tok.kind != Tok::Word) Bad(QStringLiteral("column name expected"));
    AdoCriteria::Node n;
    for (int i = 0; i < m_columns.size() && n.column < 0; ++i)
      if (m_columns[i].name.compare(m_tok.text, Qt::CaseInsensitive) == 0) n.column = i;
    if (n.column < 0) Bad(QStringLiteral("no column '%1'").arg(m_tok.text));
    n.type = m_columns[n.column].type;
    Advance();

    // Ge is the only case left, since the lexer yields just these six spellings.
    if (m_tok.kind == Tok::Op) {
      const QString& o = m_tok.text;
      n.op = o == QLatin1String("=")    ? AdoCriteria::Op::Eq
             : o == QLatin1String("<>") ? AdoCriteria::Op::Ne
             : o == QLatin1String("<")  ? AdoCriteria::Op::Lt
             : o == QLatin1String(">")  ? AdoCriteria::Op::Gt
             : o == QLatin1String("<=") ? AdoCriteria::Op::Le
                                        : AdoCriteria::Op::Ge;
    } else if (IsKeyword(m_tok, "LIKE")) {
      n.op = AdoCriteria::Op::Like;
    } else {
      Bad(QStringLiteral("operator expected"));
    }
    Advance();

    // The value must be a String, Date or Word token, so a parenthesis or a [name] here is
    // refused.
    const Token value = m_tok;
    if (value.kind != Tok::String && value.kind != Tok::Date && value.kind != Tok::Word)
      Bad(QStringLiteral("value expected"));
    Advance();
    Convert(value, &n);
    m_out->m_nodes.append(n);
    return int(m_out->m_nodes.size() - 1);
  }

  // An unquoted NULL in any case makes a NULL clause, while the quoted 'NULL' arrives as a String
  // and is converted as text. Other unquoted words must read as a number or a boolean.
  void Convert(const Token& value, AdoCriteria::Node* n) {
    if (value.kind == Tok::Word && value.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
      n->literalNull = true;
      return;
    }
    bool numberWord = false;
    if (value.kind == Tok::Word) {
      value.text.toDouble(&numberWord);
      bool isBool = false;
      BoolOf(value.text, &isBool);
      if (!numberWord && !isBool) Bad(QStringLiteral("'%1' needs quotes").arg(value.text));
    }
    const QString text = value.text;
    // The pattern comes from the right-trimmed text: * and % become .*, every other character is
    // escaped, and the whole is anchored, ignores case and lets the dot match newlines. So 'ab*'
    // matches "ABC" but not "xabc".
    if (n->op == AdoCriteria::Op::Like) {
      QString pattern;
      for (QChar c : TrimRight(text)) {
        if (c == QLatin1Char('*') || c == QLatin1Char('%'))
          pattern += QStringLiteral(".*");
        else
          pattern += QRegularExpression::escape(QString(c));
      }
      n->like = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::DotMatchesEverythingOption);
      return;
    }
    const DataTypeEnum t = n->type;
    if (AdoIsDateType(t) || value.kind == Tok::Date) {
      if (!AdoIsDateType(t)) {
        n->value = text;  // a #date# against a text column compares its text
        return;
      }
      // A date column that gets a bare time such as '10:30:00' does not parse as a date, so the
      // value is read as H:mm:ss and counts as convertible only for an adDBTime column.
      const QDateTime dt = AdoParseDateText(text);
      n->convertible = dt.isValid();
      if (!n->convertible) {
        const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("H:mm:ss"));
        n->convertible = time.isValid() && t == adDBTime;
        n->value = time;
        return;
      }
      // Only the part that the column type holds is kept, which EvalClause then compares.
      if (t == adDBDate) n->value = dt.date();
      else if (t == adDBTime) n->value = dt.time();
      else n->value = dt;
    } else if (t == adBoolean) {
      bool ok = false;
      n->value = BoolOf(text, &ok);
      n->convertible = ok;
    } else if (AdoIsNumericType(t)) {
      bool ok = false;
      AdoCompareNumberText(text, QStringLiteral("0"), &ok);
      n->convertible = ok;
      n->value = text.trimmed();
    } else if (AdoIsBinaryType(t)) {
      bool ok = false;
      n->value = HexBytes(text, &ok);
      n->convertible = ok && (n->op == AdoCriteria::Op::Eq || n->op == AdoCriteria::Op::Ne);
    } else {
      // Trailing blanks are dropped here once; EvalClause trims the field in the same way.
      n->value = TrimRight(text);
    }
  }

  // m_columns is a reference, so the column list must outlive the parser, as it does inside Parse.
  Lexer m_lexer;
  const QList<AdoColumnInfo>& m_columns;
  bool m_single;
  AdoCriteria* m_out;
  Token m_tok;
};

// Errors leave Run as exceptions, so a partly built AdoCriteria is never returned.
AdoCriteria AdoCriteria::Parse(const QString& text, const QList<AdoColumnInfo>& columns, bool singleClause) {
  AdoCriteria c;
  AdoCriteriaParser(text, columns, singleClause, &c).Run();
  return c;
}

// A default AdoCriteria has m_root -1 and matches no row.
bool AdoCriteria::Matches(const QList<QVariant>& row) const { return m_root >= 0 && Eval(m_root, row); }

bool AdoCriteria::Eval(int index, const QList<QVariant>& row) const {
  const Node& n = m_nodes[index];
  switch (n.kind) {
    case Kind::And: return Eval(n.left, row) && Eval(n.right, row);
    case Kind::Or: return Eval(n.left, row) || Eval(n.right, row);
    // A column index beyond the row gives a null field, which only "= NULL" matches.
    default: return EvalClause(n, n.column < row.size() ? row[n.column] : QVariant());
  }
}

bool AdoCriteria::EvalClause(const Node& n, const QVariant& field) const {
  if (n.literalNull) {
    if (n.op == Op::Eq) return field.isNull();
    if (n.op == Op::Ne) return !field.isNull();
    return false;
  }
  // A NULL field, or a literal that did not convert, fails every operator, <> included.
  if (field.isNull() || !n.convertible) return false;

  // A binary field is matched as "0x" plus uppercase hex, so the bytes 0A FF give "0x0AFF".
  if (n.op == Op::Like) {
    const QString text = field.metaType().id() == QMetaType::QByteArray
                             ? QString::fromLatin1("0x" + field.toByteArray().toHex().toUpper())
                             : TrimRight(field.toString());
    return n.like.match(text).hasMatch();
  }

  int cmp = 0;
  const DataTypeEnum t = n.type;
  if (AdoIsDateType(t) && n.value.metaType().id() != QMetaType::QString) {
    if (t == adDBDate) {
      const QDate a = field.metaType().id() == QMetaType::QDateTime ? field.toDateTime().date() : field.toDate();
      const QDate b = n.value.toDate();
      cmp = a < b ? -1 : (b < a ? 1 : 0);
    } else if (t == adDBTime) {
      const QTime a = field.toTime(), b = n.value.toTime();
      cmp = a < b ? -1 : (b < a ? 1 : 0);
    } else {
      // A date-time field is used as it is and a text field is parsed; a QDate field becomes
      // midnight on that day.
      QDateTime a = field.metaType().id() == QMetaType::QDateTime ? field.toDateTime()
                                                                   : AdoParseDateText(field.toString());
      if (field.metaType().id() == QMetaType::QDate) a = QDateTime(field.toDate(), QTime(0, 0), Qt::UTC);
      // Compare wall-clock values whatever time zone the field carries.
      const QDateTime b = n.value.toDateTime();
      // Both values are rebuilt as UTC from their date and time, so zone offsets are ignored.
      // msecsTo is positive when a is earlier, so the negated sign gives cmp -1.
      const qint64 d = QDateTime(a.date(), a.time(), Qt::UTC).msecsTo(QDateTime(b.date(), b.time(), Qt::UTC));
      cmp = -Sign(d);
    }
  } else if (t == adBoolean) {
    // true minus false is 1, so True orders above False.
    cmp = int(field.toBool()) - int(n.value.toBool());
  } else if (AdoIsNumericType(t)) {
    bool ok = false;
    const int id = field.metaType().id();
    // An exact text comparison would set the field's 17-digit text "0.10000000000000001" against
    // "0.1" and find them unequal; converting the literal to a double makes them equal.
    if (id == QMetaType::Double || id == QMetaType::Float) {
      // The literal becomes a double, as the field is: '0.1' equals 0.1.
      const double a = field.toDouble();
      const double b = n.value.toString().toDouble(&ok);
      if (!ok) return false;
      cmp = a < b ? -1 : (a > b ? 1 : 0);
    } else {
      // Other numeric fields are compared exactly through their text.
      cmp = AdoCompareNumberText(NumberText(field), n.value.toString(), &ok);
      if (!ok) return false;
    }
  } else if (AdoIsBinaryType(t)) {
    // Only equality is meaningful here, and Convert allows only = and <> for binary.
    cmp = field.toByteArray() == n.value.toByteArray() ? 0 : 1;
  } else {
    // The field's trailing blanks are dropped to match the literal, which was trimmed at parse
    // time; the result is reduced to -1, 0 or 1.
    cmp = TrimRight(field.toString()).compare(n.value.toString(), Qt::CaseInsensitive);
    cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
  }

  switch (n.op) {
    case Op::Eq: return cmp == 0;
    case Op::Ne: return cmp != 0;
    case Op::Lt: return cmp < 0;
    case Op::Gt: return cmp > 0;
    case Op::Le: return cmp <= 0;
    case Op::Ge: return cmp >= 0;
    default: return false;
  }
}
