#include "StandinConvertStyles.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

#include "StandinCollation.h"
#include "StandinDates.h"
#include "StandinError.h"
#include "StandinStoredValues.h"

namespace {

constexpr qint64 kTicksPerSecond = 10000000;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString padded(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char(' ')); }

// The value's parts after rounding to what its type keeps.
struct Moment {
  QDate date;
  int hour = 0, minute = 0, second = 0;
  qint64 ticks = 0;  // 100 ns within the second
  int digits = 3;    // fraction digits the type writes (datetime 3)
  bool legacy = true;  // datetime and smalldatetime: milliseconds after ':' in 9, 13, 14
};

Moment momentOf(const SqlDateValue& v, const TypeSpec& type) {
  Moment m;
  const QString& n = type.name;
  m.legacy = n == QLatin1String("datetime") || n == QLatin1String("smalldatetime");
  QDate date = v.date;
  qint64 ticks = v.ticks;
  if (m.legacy) {
    // The 1/300 s (or minute) the value is kept at.
    const QString kept = DateTimeStoredText(SqlDateIso(v), n == QLatin1String("smalldatetime"));
    if (!kept.isEmpty()) {
      date = QDate::fromString(kept.left(10), QStringLiteral("yyyy-MM-dd"));
      const QTime t = QTime::fromString(kept.mid(11, 12), QStringLiteral("hh:mm:ss.zzz"));
      ticks = qint64(t.msecsSinceStartOfDay()) * 10000;
    }
    m.digits = 3;
  } else {
    m.digits = type.scale;
    qint64 unit = 1;
    for (int k = type.scale; k < 7; ++k) unit *= 10;
    ticks = (ticks + unit / 2) / unit * unit;
    if (ticks >= 86400 * kTicksPerSecond) {
      ticks -= 86400 * kTicksPerSecond;
      date = date.addDays(1);
    }
  }
  m.date = date;
  const qint64 seconds = ticks / kTicksPerSecond;
  m.hour = int(seconds / 3600);
  m.minute = int(seconds / 60 % 60);
  m.second = int(seconds % 60);
  m.ticks = ticks % kTicksPerSecond;
  return m;
}

// The fraction as the type writes it: "123" (datetime), the scale's digits.
QString fraction(const Moment& m) {
  if (m.legacy) return QStringLiteral("%1").arg(m.ticks / 10000, 3, 10, QLatin1Char('0'));
  return QStringLiteral("%1").arg(m.ticks, 7, 10, QLatin1Char('0')).left(m.digits);
}
// ".123" or ":123" (datetime in styles 9, 13, 14), "" for a type of no fraction.
QString fractionAfter(const Moment& m, QChar legacySeparator) {
  if (!m.legacy && m.digits == 0) return {};
  return (m.legacy ? legacySeparator : u'.') + fraction(m);
}

QString clock(const Moment& m) { return two(m.hour) + u':' + two(m.minute) + u':' + two(m.second); }
int hour12(const Moment& m) { return m.hour % 12 == 0 ? 12 : m.hour % 12; }
QString half(const Moment& m) { return m.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); }

QString year(const Moment& m, bool century) {
  return century ? QStringLiteral("%1").arg(m.date.year(), 4, 10, QLatin1Char('0')) : two(m.date.year() % 100);
}
QString month(const Moment& m) { return QLatin1String(kMonths[m.date.month() - 1]); }
QString isoDate(const Moment& m) { return year(m, true) + u'-' + two(m.date.month()) + u'-' + two(m.date.day()); }

// The date of the numeric and month-name styles (1-7, 10-12 and 100 more).
QString styleDate(const Moment& m, int style) {
  const bool c = style >= 100;
  const QString y = year(m, c), mo = two(m.date.month()), d = two(m.date.day());
  switch (style % 100) {
    case 1: return mo + u'/' + d + u'/' + y;
    case 2: return y + u'.' + mo + u'.' + d;
    case 3: return d + u'/' + mo + u'/' + y;
    case 4: return d + u'.' + mo + u'.' + y;
    case 5: return d + u'-' + mo + u'-' + y;
    case 6: return d + u' ' + month(m) + u' ' + y;
    case 7: return month(m) + u' ' + d + QStringLiteral(", ") + y;
    case 10: return mo + u'-' + d + u'-' + y;
    case 11: return y + u'/' + mo + u'/' + d;
    case 12: return y + mo + d;
    default: return {};
  }
}

bool dateOnlyStyle(int style) {
  if (style == 23) return true;
  if (style > 112) return false;
  const int s = style >= 100 ? style - 100 : style;
  return (s >= 1 && s <= 7) || (s >= 10 && s <= 12);
}


}  // namespace

bool KnownDateStyle(int s) {
  return (s >= 0 && s <= 14) || (s >= 20 && s <= 25) || (s >= 100 && s <= 114) || s == 120 || s == 121 ||
         s == 126 || s == 127 || s == 130 || s == 131 || (s >= 26 && s <= 35) || s == 115;
}

bool DateTimeStyleText(const SqlDateValue& v, const QString& offset, const TypeSpec& source, int style,
                       const QString& target, QString* out, int* error, QString* message) {
  const QString& n = source.name;
  const bool isDate = n == QLatin1String("date");
  const bool isTime = n == QLatin1String("time");
  const bool isOffset = n == QLatin1String("datetimeoffset");
  const Moment m = momentOf(v, source);
  const auto refuse = [&](int number) {
    *error = number;
    *message = number == 281 ? QStringLiteral("%1 is not a valid style number when converting from %2 to a character string.")
                                   .arg(style)
                                   .arg(n)
                             : QStringLiteral("Error converting data type %1 to %2.").arg(n, target);
    return false;
  };
  if (!KnownDateStyle(style)) return refuse(281);
  const QString zone = isOffset && !offset.isEmpty() ? u' ' + offset : QString();
  const QString iso = isoDate(m);
  QString text;
  if (dateOnlyStyle(style)) {
    if (isTime) return refuse(8114);
    text = style == 23 ? iso : styleDate(m, style);
  } else {
    switch (style) {
      case 0:
      case 100:
        if (isDate) text = month(m) + u' ' + padded(m.date.day()) + u' ' + year(m, true);
        else if (isTime) text = QString::number(hour12(m)) + u':' + two(m.minute) + half(m);
        else text = month(m) + u' ' + padded(m.date.day()) + u' ' + year(m, true) + u' ' + padded(hour12(m)) + u':' +
                    two(m.minute) + half(m) + zone;
        break;
      case 8:
      case 24:
      case 108:
        if (isDate) return refuse(8114);
        text = clock(m) + zone;
        break;
      case 9:
      case 109: {
        const QString time = two(m.minute) + u':' + two(m.second) + fractionAfter(m, u':') + half(m);
        if (isDate) text = month(m) + u' ' + padded(m.date.day()) + u' ' + year(m, true);
        else if (isTime) text = QString::number(hour12(m)) + u':' + time;
        else text = month(m) + u' ' + padded(m.date.day()) + u' ' + year(m, true) + u' ' + padded(hour12(m)) + u':' + time + zone;
        break;
      }
      case 13:
      case 113:
        if (isDate) text = two(m.date.day()) + u' ' + month(m) + u' ' + year(m, true);
        else if (isTime) text = clock(m) + fractionAfter(m, u':');
        else text = two(m.date.day()) + u' ' + month(m) + u' ' + year(m, true) + u' ' + clock(m) + fractionAfter(m, u':') + zone;
        break;
      case 14:
      case 114:
        if (isDate) return refuse(281);
        text = clock(m) + fractionAfter(m, u':') + zone;
        break;
      case 20:
      case 120:
        text = isDate ? iso : isTime ? clock(m) : iso + u' ' + clock(m) + zone;
        break;
      case 21:
      case 25:
      case 121:
        text = isDate ? iso : isTime ? clock(m) + fractionAfter(m, u'.') : iso + u' ' + clock(m) + fractionAfter(m, u'.') + zone;
        break;
      case 22: {
        const QString time = padded(hour12(m)) + u':' + two(m.minute) + u':' + two(m.second) + u' ' + half(m);
        text = isDate ? styleDate(m, 1) : isTime ? time : styleDate(m, 1) + u' ' + time + zone;
        break;
      }
      case 126:
      case 127: {
        Moment at = m;
        QString suffix = isOffset ? offset : QString();
        if (isOffset && style == 127 && !offset.isEmpty()) {
          // The instant in UTC.
          const int sign = offset.startsWith(u'-') ? -1 : 1;
          const int minutes = sign * (offset.mid(1, 2).toInt() * 60 + offset.mid(4, 2).toInt());
          QDateTime local(m.date, QTime(m.hour, m.minute, m.second), Qt::UTC);
          local = local.addSecs(-60LL * minutes);
          at.date = local.date();
          at.hour = local.time().hour();
          at.minute = local.time().minute();
          at.second = local.time().second();
          suffix = QStringLiteral("Z");
        }
        const QString f = at.ticks != 0 ? fractionAfter(at, u'.') : QString();
        text = isDate ? isoDate(at) : isTime ? clock(at) + f : isoDate(at) + u'T' + clock(at) + f + suffix;
        break;
      }
      default:
        *error = StandinError::kUnsupported;
        *message = QStringLiteral("CONVERT style %1 of %2").arg(style).arg(n);
        return false;
    }
  }
  *out = text;
  return true;
}

QString MoneyStyleText(const QString& value, int style) {
  TypeSpec money;
  money.name = QStringLiteral("money");
  const int digits = style == 2 || style == 126 ? 4 : 2;
  TypeSpec kept;
  kept.name = QStringLiteral("decimal");
  kept.precision = 38;
  kept.scale = digits;
  QString text = kept.exactText(money.exactText(value));
  if (style != 1) return text;
  const bool negative = text.startsWith(u'-');
  if (negative) text.remove(0, 1);
  QString whole = text.section(u'.', 0, 0);
  for (qsizetype at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, u',');
  return (negative ? QStringLiteral("-") : QString()) + whole + u'.' + text.section(u'.', 1);
}

bool FloatStyleText(double value, bool real, int style, QString* out) {
  if (style == 3) return false;
  if (style == 126) style = real ? 1 : 2;
  char buffer[64];
  if (style == 1) std::snprintf(buffer, sizeof buffer, "%.7e", value);
  else if (style == 2) std::snprintf(buffer, sizeof buffer, "%.15e", value);
  else std::snprintf(buffer, sizeof buffer, "%.6g", value);
  QString text = QString::fromLatin1(buffer);
  // Three exponent digits, as SQL Server writes them: 1e+006.
  static const QRegularExpression exponent(QStringLiteral(R"(e([+-])(\d+)$)"));
  if (const QRegularExpressionMatch m = exponent.match(text); m.hasMatch())
    text = text.left(m.capturedStart()) + u'e' + m.captured(1) + m.captured(2).rightJustified(3, u'0');
  *out = text;
  return true;
}

bool BinaryStyleText(const QByteArray& bytes, int style, bool unicode, int length, QString* out, int* error,
                     QString* message) {
  const QString target = unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
  if (style == 0) {
    if (unicode) {
      QByteArray even = bytes;
      if (even.size() % 2) even.append('\0');
      *out = QString::fromUtf16(reinterpret_cast<const char16_t*>(even.constData()), even.size() / 2);
    } else {
      *out = QString::fromLatin1(bytes);
    }
    if (length > 0) *out = out->left(length);
    return true;
  }
  if (style != 1 && style != 2) {
    *error = 9809;
    *message = QStringLiteral("The style %1 is not supported for conversions from varbinary to %2.").arg(style).arg(target);
    return false;
  }
  const QString prefix = style == 1 ? QStringLiteral("0x") : QString();
  qsizetype keep = bytes.size();
  if (length > 0) keep = qMin(keep, qMax<qsizetype>(0, (length - prefix.size()) / 2));
  *out = prefix + QString::fromLatin1(bytes.left(keep).toHex().toUpper());
  if (length > 0) *out = out->left(length);
  return true;
}

bool TextStyleBinary(const QString& text, int style, bool unicode, QByteArray* out, int* error, QString* message) {
  const QString source = unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
  if (style == 0) {
    if (unicode) *out = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    else {
      bool known = true;
      const QString kept = ToCodePage1252(text, &known);
      if (!known) {
        *error = StandinError::kUnsupported;
        *message = CodePageRefusal(text);
        return false;
      }
      out->clear();
      for (QChar c : kept) out->append(char(CodePage1252Byte(c.unicode())));
    }
    return true;
  }
  if (style != 1 && style != 2) {
    *error = 9809;
    *message = QStringLiteral("The style %1 is not supported for conversions from %2 to varbinary.").arg(style).arg(source);
    return false;
  }
  QString hex = text;
  const bool prefixed = hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
  if (style == 1 && !prefixed) hex.clear();
  if (prefixed) hex.remove(0, 2);
  static const QRegularExpression digits(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
  if ((style == 1 && !prefixed) || (style == 2 && prefixed) || !digits.match(hex).hasMatch()) {
    *error = 8114;
    *message = QStringLiteral("Error converting data type %1 to varbinary.").arg(source);
    return false;
  }
  *out = QByteArray::fromHex(hex.toLatin1());
  return true;
}

bool StyleDateOrder(int style, DateOrder* order, bool* textOnly) {
  *textOnly = false;
  switch (style) {
    case 1: case 101: case 10: case 110: case 22: *order = DateOrder::mdy; return true;
    case 2: case 102: case 11: case 111: *order = DateOrder::ymd; return true;
    case 3: case 103: case 4: case 104: case 5: case 105: *order = DateOrder::dmy; return true;
    case 6: case 7: case 8: case 9: case 12: case 13: case 14: case 24: case 100: case 106: case 107: case 108:
    case 109: case 112: case 113: case 114:
      *textOnly = true;
      return false;
    default: return false;
  }
}
