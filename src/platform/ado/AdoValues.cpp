#include "platform/ado/AdoValues.h"

#include <charconv>

namespace {

void AppendNumber(QString& out, int value, int width) {
  out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Digits from `at` on as a number; *at moves past them.
bool ReadDigits(QStringView s, qsizetype* at, int minCount, int maxCount, int* value, int* count = nullptr) {
  int n = 0, v = 0;
  while (*at + n < s.size() && n < maxCount && s[*at + n].isDigit()) v = v * 10 + s[*at + n++].digitValue();
  if (n < minCount) return false;
  *at += n;
  *value = v;
  if (count) *count = n;
  return true;
}

bool Expect(QStringView s, qsizetype* at, QChar c) {
  if (*at >= s.size() || s[*at] != c) return false;
  ++*at;
  return true;
}

}  // namespace

QString AdoTemporalText(const AdoTemporal& v) {
  QString out;
  out.reserve(34);
  if (v.hasDate) {
    AppendNumber(out, v.year, 4);
    out += QLatin1Char('-');
    AppendNumber(out, v.month, 2);
    out += QLatin1Char('-');
    AppendNumber(out, v.day, 2);
    out += QLatin1Char(' ');
  }
  AppendNumber(out, v.hour, 2);
  out += QLatin1Char(':');
  AppendNumber(out, v.minute, 2);
  out += QLatin1Char(':');
  AppendNumber(out, v.second, 2);
  const int ticks = v.nanoseconds / 100;
  if (ticks != 0) {
    QString fraction = QString::number(ticks).rightJustified(7, QLatin1Char('0'));
    while (fraction.size() > 3 && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    out += QLatin1Char('.') + fraction;
  }
  if (v.hasOffset) {
    const int m = v.offsetMinutes < 0 ? -v.offsetMinutes : v.offsetMinutes;
    out += v.offsetMinutes < 0 ? QLatin1String(" -") : QLatin1String(" +");
    AppendNumber(out, m / 60, 2);
    out += QLatin1Char(':');
    AppendNumber(out, m % 60, 2);
  }
  return out;
}

bool AdoParseTemporal(QStringView text, AdoTemporal* out) {
  const QStringView s = text.trimmed();
  AdoTemporal v;
  qsizetype at = 0;
  if (s.size() >= 10 && s[4] == QLatin1Char('-')) {
    v.hasDate = true;
    if (!ReadDigits(s, &at, 4, 4, &v.year) || !Expect(s, &at, QLatin1Char('-')) ||
        !ReadDigits(s, &at, 2, 2, &v.month) || !Expect(s, &at, QLatin1Char('-')) ||
        !ReadDigits(s, &at, 2, 2, &v.day))
      return false;
    if (!Expect(s, &at, QLatin1Char(' ')) && !Expect(s, &at, QLatin1Char('T'))) return false;
  }
  if (!ReadDigits(s, &at, 1, 2, &v.hour) || !Expect(s, &at, QLatin1Char(':')) ||
      !ReadDigits(s, &at, 2, 2, &v.minute) || !Expect(s, &at, QLatin1Char(':')) ||
      !ReadDigits(s, &at, 2, 2, &v.second))
    return false;
  if (Expect(s, &at, QLatin1Char('.'))) {
    int fraction = 0, digits = 0;
    if (!ReadDigits(s, &at, 1, 9, &fraction, &digits)) return false;
    for (; digits < 9; ++digits) fraction *= 10;
    v.nanoseconds = fraction;
  }
  while (at < s.size() && s[at] == QLatin1Char(' ')) ++at;
  if (at < s.size()) {
    const bool negative = s[at] == QLatin1Char('-');
    if (!negative && s[at] != QLatin1Char('+')) return false;
    ++at;
    int h = 0, m = 0;
    if (!ReadDigits(s, &at, 2, 2, &h) || !Expect(s, &at, QLatin1Char(':')) || !ReadDigits(s, &at, 2, 2, &m) ||
        at != s.size() || h > 14 || m > 59)
      return false;
    v.hasOffset = true;
    v.offsetMinutes = (negative ? -1 : 1) * (h * 60 + m);
  }
  if (v.month < 1 || v.month > 12 || v.day < 1 || v.day > 31 || v.hour > 23 || v.minute > 59 || v.second > 59)
    return false;
  *out = v;
  return true;
}

namespace {

int BaseLength(AdoFractionType type) {
  switch (type) {
    case AdoFractionType::Time: return 8;
    case AdoFractionType::DateTime2: return 19;
    case AdoFractionType::DateTimeOffset: return 26;
    case AdoFractionType::None: break;
  }
  return 0;
}

}  // namespace

int AdoFractionTypePrecision(AdoFractionType type, int scale) {
  return type == AdoFractionType::None ? 0 : BaseLength(type) + (scale > 0 ? scale + 1 : 0);
}

AdoFractionType AdoFractionTypeOf(DataTypeEnum type, int precision, int scale) {
  if (type != adVarWChar || precision <= 0 || scale < 0 || scale > 7) return AdoFractionType::None;
  for (AdoFractionType t : {AdoFractionType::Time, AdoFractionType::DateTime2, AdoFractionType::DateTimeOffset})
    if (AdoFractionTypePrecision(t, scale) == precision) return t;
  return AdoFractionType::None;
}

double AdoSingleValue(float value) {
  char buf[32];
  const auto written = std::to_chars(buf, buf + sizeof buf, value);
  double d = double(value);
  std::from_chars(buf, written.ptr, d);
  return d;
}
