// FORMAT of a number as "FORMAT (Transact-SQL)" gives it: the value as the
// .NET type of its SQL Server type (Int32, Int64, Int16, Byte, Decimal,
// Double, Single), formatted by .NET Framework's rules ("Standard numeric
// format strings", "Custom numeric format strings") in en-US.
#include "StandinMoreBuiltins.h"

#include <cmath>
#include <cstdio>

#include <QHash>
#include <QSet>
#include <QVariant>

#include "StandinFunctionArgs.h"
#include "StandinTypes.h"

namespace {

using standinfn::isNull;
using standinfn::refuse;
using standinfn::resultText;
using standinfn::textOf;

// A number as .NET's formatting holds it: 0.digits * 10^scale, no trailing
// zeros in the digits (but those of a decimal's scale before rounding).
struct Num {
  QString digits;
  int scale = 0;
  bool negative = false;
  QChar at(qsizetype i) const { return i < digits.size() ? digits[i] : QChar(); }
};

// An answer: a text, NULL (.NET's FormatException, which FORMAT turns into
// NULL) or a refusal naming why.
struct Answer {
  enum { Text, Null, Refused } kind = Text;
  QString text;
  bool operator==(const Answer& o) const { return kind == o.kind && text == o.text; }
};
Answer text(QString s) { return {Answer::Text, std::move(s)}; }
Answer null() { return {Answer::Null, {}}; }
Answer refused(QString why) { return {Answer::Refused, std::move(why)}; }

// Takes a leading minus off s; whether there was one.
bool takeSign(QString& s) {
  if (!s.startsWith(u'-')) return false;
  s.remove(0, 1);
  return true;
}

Num parseDigits(const QString& plain) {
  Num n;
  QString s = plain.trimmed();
  n.negative = takeSign(s);
  const qsizetype point = s.indexOf(u'.');
  QString whole = point < 0 ? s : s.left(point);
  const QString fraction = point < 0 ? QString() : s.mid(point + 1);
  while (!whole.isEmpty() && whole[0] == u'0') whole.remove(0, 1);
  QString all = whole + fraction;
  int scale = int(whole.size());
  while (!all.isEmpty() && all[0] == u'0') {
    all.remove(0, 1);
    --scale;
  }
  if (all.isEmpty()) return Num{};
  n.digits = all;
  n.scale = scale;
  return n;
}

// A decimal as .NET's Decimal gives its digits: all of its unscaled
// integer, trailing zeros of its scale kept (0.00: none, scale -2).
Num unscaled(const QString& exact) {
  Num n;
  QString s = exact.trimmed();
  n.negative = takeSign(s);
  const qsizetype point = s.indexOf(u'.');
  const int fraction = point < 0 ? 0 : int(s.size() - point - 1);
  s.remove(u'.');
  while (!s.isEmpty() && s[0] == u'0') s.remove(0, 1);
  n.digits = s;
  n.scale = int(s.size()) - fraction;
  return n;
}

// A double's decimal digits, correctly rounded to `count` significant ones.
Num doubleDigits(double v, int count) {
  Num n;
  if (v == 0) return n;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*e", count - 1, v);
  QString s = QString::fromLatin1(buf);
  n.negative = takeSign(s);
  const qsizetype e = s.indexOf(u'e');
  n.digits = s.left(e).remove(u'.');
  n.scale = s.mid(e + 1).toInt() + 1;
  while (n.digits.endsWith(u'0')) n.digits.chop(1);
  return n;
}

// .NET's RoundNumber: keep `pos` digits, half away from zero; none left is zero.
void roundAt(Num& n, int pos) {
  int i = 0;
  while (i < pos && i < n.digits.size()) ++i;
  if (i == pos && i < n.digits.size() && n.digits[i] >= u'5') {
    while (i > 0 && n.digits[i - 1] == u'9') --i;
    if (i > 0) {
      n.digits[i - 1] = QChar(n.digits[i - 1].unicode() + 1);
    } else {
      ++n.scale;
      n.digits = QStringLiteral("1");
      i = 1;
    }
  } else {
    while (i > 0 && n.digits[i - 1] == u'0') --i;
  }
  n.digits.truncate(i);
  if (i == 0) n.scale = 0;
}

QString exponent(int value, QChar letter, int minDigits) {
  return letter + QString(value < 0 ? u'-' : u'+') + QString::number(qAbs(value)).rightJustified(minDigits, u'0');
}

// Fixed point with `decimals` fraction digits, grouped by threes or not.
QString fixed(const Num& n, int decimals, bool grouped) {
  QString whole;
  qsizetype d = 0;
  if (n.scale > 0) {
    for (int p = n.scale; p > 0; --p) {
      whole += d < n.digits.size() ? n.digits[d++] : u'0';
      if (grouped && p > 1 && (p - 1) % 3 == 0) whole += u',';
    }
  } else {
    whole = QStringLiteral("0");
  }
  if (decimals > 0) {
    whole += u'.';
    int pos = n.scale;
    for (; pos < 0 && decimals > 0; ++pos, --decimals) whole += u'0';
    for (; decimals > 0; --decimals) whole += d < n.digits.size() ? n.digits[d++] : u'0';
  }
  return whole;
}

// .NET's FormatGeneral: fixed point unless the exponent is past the precision or below -5.
QString general(const Num& n, int precision, QChar letter, bool noScientific) {
  int digPos = n.scale;
  bool scientific = false;
  if (!noScientific && (digPos > precision || digPos < -3)) {
    digPos = 1;
    scientific = true;
  }
  QString out;
  qsizetype d = 0;
  if (digPos > 0) {
    do out += d < n.digits.size() ? n.digits[d++] : u'0';
    while (--digPos > 0);
  } else {
    out += u'0';
  }
  if (d < n.digits.size() || digPos < 0) {
    out += u'.';
    for (; digPos < 0; ++digPos) out += u'0';
    while (d < n.digits.size()) out += n.digits[d++];
  }
  if (scientific) out += exponent(n.scale - 1, letter, 2);
  return out;
}

// What an input value is for the formatting.
struct Value {
  enum { Integer, Exact, Double, Single } type = Integer;
  int bits = 32;        // an integer's size, for X
  qint64 integer = 0;
  QString exact;        // a decimal's text at its scale
  double real = 0;
};

Answer signedText(const Num& n, const QString& body) {
  if (n.negative && n.digits.isEmpty()) return refused(QStringLiteral("FORMAT of a negative number that rounds to zero"));
  return text((n.negative ? QStringLiteral("-") : QString()) + body);
}

// A standard format ("N2", "C", "X8"): letter and precision (-1 when none).
Answer standard(const Value& v, Num n, QChar letter, int precision, int digitsHeld) {
  const QChar upper = letter.toUpper();
  const bool integer = v.type == Value::Integer;
  const bool floating = v.type == Value::Double || v.type == Value::Single;
  switch (upper.unicode()) {
    case 'C': {
      if (n.negative) return refused(QStringLiteral("FORMAT of a negative number as currency, whose pattern the machine's culture data gives"));
      roundAt(n, n.scale + (precision < 0 ? 2 : precision));
      return text(u'$' + fixed(n, precision < 0 ? 2 : precision, true));
    }
    case 'D':
      if (!integer) return null();
      return text((v.integer < 0 ? QStringLiteral("-") : QString()) +
                  QString::number(qAbs(v.integer)).rightJustified(qMax(precision, 0), u'0'));
    case 'X': {
      if (!integer) return null();
      const quint64 mask = v.bits == 64 ? ~quint64(0) : (quint64(1) << v.bits) - 1;
      QString hex = QString::number(quint64(v.integer) & mask, 16).rightJustified(qMax(precision, 0), u'0');
      return text(letter == u'X' ? hex.toUpper() : hex);
    }
    case 'E': {
      const int decimals = precision < 0 ? 6 : precision;
      if (floating && decimals + 1 > digitsHeld) return refused(QStringLiteral("FORMAT of a floating point number with more digits than its type keeps"));
      roundAt(n, decimals + 1);
      QString out = n.digits.isEmpty() ? QStringLiteral("0") : n.digits.left(1);
      if (decimals > 0) out += u'.' + n.digits.mid(1).leftJustified(decimals, u'0');
      out += exponent(n.digits.isEmpty() ? 0 : n.scale - 1, letter == u'E' ? u'E' : u'e', 3);
      return signedText(n, out);
    }
    case 'F':
    case 'N': {
      const int decimals = precision < 0 ? 2 : precision;
      roundAt(n, n.scale + decimals);
      return signedText(n, fixed(n, decimals, upper == u'N'));
    }
    case 'G': {
      const QChar e = letter == u'G' ? u'E' : u'e';
      if (v.type == Value::Exact && precision < 0) return signedText(n, general(unscaled(v.exact), 0, e, true));
      if (v.type == Value::Exact && precision == 0) return refused(QStringLiteral("FORMAT with G0 of a decimal"));
      if (floating && precision > digitsHeld) return refused(QStringLiteral("FORMAT of a floating point number with more digits than its type keeps"));
      const int p = precision <= 0 ? digitsHeld : precision;
      roundAt(n, p);
      return signedText(n, general(n, p, e, false));
    }
    case 'P':
      return refused(QStringLiteral("FORMAT with P, whose pattern the machine's culture data gives"));
    default:
      return refused(QStringLiteral("FORMAT with the standard format %1").arg(letter));
  }
}

// A custom format of 0 # . , % and literals (quoted, escaped or plain), by
// .NET's NumberToStringFormat; sections, exponents, per mille and scaling
// by a comma before the point are refused.
Answer custom(Num n, const QString& format) {
  int digitCount = 0, decimalPos = -1, firstDigit = 0x7FFFFFFF, lastDigit = 0, thousandPos = -1, scaleAdjust = 0;
  bool thousandSeps = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    switch (c.unicode()) {
      case '#': ++digitCount; break;
      case '0':
        if (firstDigit == 0x7FFFFFFF) firstDigit = digitCount;
        lastDigit = ++digitCount;
        break;
      case '.':
        if (decimalPos < 0) decimalPos = digitCount;
        break;
      case ',':
        if (digitCount > 0 && decimalPos < 0) {
          if (thousandPos >= 0) {
            if (thousandPos == digitCount) return refused(QStringLiteral("FORMAT with a number scaling comma"));
            thousandSeps = true;
          }
          thousandPos = digitCount;
        }
        break;
      case '%': scaleAdjust += 2; break;
      case '\'':
      case '"': {
        const qsizetype end = format.indexOf(c, i + 1);
        if (end < 0) return refused(QStringLiteral("FORMAT with an unclosed quote"));
        i = end;
        break;
      }
      case '\\':
        if (++i >= format.size()) return refused(QStringLiteral("FORMAT ending in a backslash"));
        break;
      case ';': return refused(QStringLiteral("FORMAT with sections"));
      case 'E':
      case 'e': return refused(QStringLiteral("FORMAT with an exponent or the letter E"));
      case 0x2030: return refused(QStringLiteral("FORMAT with per mille"));
      default: break;
    }
  }
  if (digitCount == 0) return refused(QStringLiteral("FORMAT with no digit placeholder"));
  if (decimalPos < 0) decimalPos = digitCount;
  if (thousandPos >= 0) {
    if (thousandPos == decimalPos) return refused(QStringLiteral("FORMAT with a number scaling comma"));
    thousandSeps = true;
  }
  if (!n.digits.isEmpty()) {
    n.scale += scaleAdjust;
    roundAt(n, n.scale + digitCount - decimalPos);
  }
  if (n.negative && n.digits.isEmpty()) return refused(QStringLiteral("FORMAT of a negative number that rounds to zero"));
  firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
  lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
  int digPos = qMax(n.scale, decimalPos);
  int adjust = n.scale - decimalPos;
  QString out = n.negative ? QStringLiteral("-") : QString();
  qsizetype d = 0;
  const auto more = [&] { return d < n.digits.size(); };
  const auto group = [&] {
    if (thousandSeps && digPos > 1 && (digPos - 1) % 3 == 0) out += u',';
  };
  bool decimalWritten = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (adjust > 0 && (c == u'#' || c == u'0' || c == u'.')) {
      for (; adjust > 0; --adjust, --digPos) {
        out += more() ? n.digits[d++] : u'0';
        group();
      }
    }
    switch (c.unicode()) {
      case '#':
      case '0': {
        QChar ch;
        if (adjust < 0) {
          ++adjust;
          if (digPos <= firstDigit) ch = u'0';
        } else if (more()) {
          ch = n.digits[d++];
        } else if (digPos > lastDigit) {
          ch = u'0';
        }
        if (!ch.isNull()) {
          out += ch;
          group();
        }
        --digPos;
        break;
      }
      case '.':
        if (digPos != 0 || decimalWritten) break;
        if (lastDigit < 0 || (decimalPos < digitCount && more())) {
          out += u'.';
          decimalWritten = true;
        }
        break;
      case '%': out += u'%'; break;
      case ',': break;
      case '\'':
      case '"': {
        const qsizetype end = format.indexOf(c, i + 1);
        out += format.mid(i + 1, end - i - 1);
        i = end;
        break;
      }
      case '\\': out += format[++i]; break;
      default: out += c; break;
    }
  }
  return text(out);
}

// Standard when a letter and at most two digits, else custom.
Answer formatNum(const Value& v, const Num& n, const QString& format, int digitsHeld) {
  if (format.isEmpty()) return refused(QStringLiteral("FORMAT with an empty format"));
  const QChar letter = format[0];
  const bool isLetter = (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
  const QString rest = format.mid(1);
  bool digitsOnly = true;
  for (QChar c : rest) digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
  if (isLetter && digitsOnly) {
    if (rest.size() > 2) return refused(QStringLiteral("FORMAT with a precision of more than two digits"));
    return standard(v, n, letter, rest.isEmpty() ? -1 : rest.toInt(), digitsHeld);
  }
  return custom(n, format);
}

}  // namespace

bool FormatNumber(sqlite3_context* ctx, sqlite3_value* value, sqlite3_value* formatValue, const QString& kind) {
  const QString name = kind.section(u'(', 0, 0);
  static const QHash<QString, int> integers = {{"tinyint", 8}, {"smallint", 16}, {"int", 32}, {"bigint", 64}};
  static const QSet<QString> exact = {"decimal", "numeric", "money", "smallmoney"};
  if (!integers.contains(name) && !exact.contains(name) && name != QLatin1String("float") && name != QLatin1String("real"))
    return false;
  if (isNull(value) || isNull(formatValue)) {
    sqlite3_result_null(ctx);
    return true;
  }
  const QString format = textOf(formatValue);
  Value v;
  Num n;
  int digitsHeld = 0;
  if (integers.contains(name)) {
    v.bits = integers.value(name);
    bool whole = sqlite3_value_type(value) == SQLITE_INTEGER;
    v.integer = sqlite3_value_int64(value);
    if (!whole && sqlite3_value_type(value) == SQLITE_TEXT) v.integer = textOf(value).trimmed().toLongLong(&whole);
    if (!whole) {
      refuse(ctx, QStringLiteral("FORMAT of an integer not held as one"));
      return true;
    }
    n = parseDigits(QString::number(v.integer));
    digitsHeld = v.bits == 64 ? 19 : v.bits == 32 ? 10 : v.bits == 16 ? 5 : 3;  // G's default precision
  } else if (exact.contains(name)) {
    v.type = Value::Exact;
    const TypeSpec spec = ParseDeclType(kind);
    const bool money = name.endsWith(QLatin1String("money"));
    if (!money && !kind.contains(u'(')) {
      refuse(ctx, QStringLiteral("FORMAT of a decimal of no known scale"));
      return true;
    }
    const int scale = money ? 4 : spec.scale;
    QVariant stored;
    if (sqlite3_value_type(value) == SQLITE_FLOAT) {
      const double d = sqlite3_value_double(value);
      // A double holds 15 digits: past them the decimal's own are not known here.
      if (qAbs(d) >= std::pow(10.0, 15 - scale)) {
        refuse(ctx, QStringLiteral("FORMAT of a decimal of more digits than a double holds"));
        return true;
      }
      stored = d;
    } else if (sqlite3_value_type(value) == SQLITE_INTEGER) {
      stored = sqlite3_value_int64(value);
    } else {
      stored = textOf(value);
    }
    v.exact = spec.exactText(stored);
    n = parseDigits(v.exact);
    // .NET's Decimal holds 28 digits of scale and about 29 in all.
    if (scale > 28 || n.scale + scale > 28) {
      refuse(ctx, QStringLiteral("FORMAT of a decimal past .NET's Decimal"));
      return true;
    }
    digitsHeld = 29;
  } else {
    v.type = name == QLatin1String("real") ? Value::Single : Value::Double;
    v.real = sqlite3_value_double(value);
    if (v.type == Value::Single) v.real = double(float(v.real));
    digitsHeld = v.type == Value::Single ? 7 : 15;
  }
  Answer answer;
  if (v.type == Value::Double || v.type == Value::Single) {
    // .NET Framework rounds a Double to 15 digits (a Single to 7) before the
    // format rounds again; answered where that and the exact value agree.
    answer = formatNum(v, doubleDigits(v.real, digitsHeld), format, digitsHeld);
    const Answer exactly = formatNum(v, doubleDigits(v.real, 40), format, digitsHeld);
    if (answer.kind != Answer::Refused && !(answer == exactly))
      answer = refused(QStringLiteral("FORMAT of a floating point number whose rounding its digits past the %1th would change").arg(digitsHeld));
  } else {
    answer = formatNum(v, n, format, digitsHeld);
  }
  if (answer.kind == Answer::Null) sqlite3_result_null(ctx);
  else if (answer.kind == Answer::Refused) refuse(ctx, answer.text);
  else resultText(ctx, answer.text);
  return true;
}
