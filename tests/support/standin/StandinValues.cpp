#include "StandinValues.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <limits>

#include "StandinDatabase.h"
#include "StandinError.h"
#include "StandinLexer.h"
#include "StandinModel.h"
#include "StandinSqlite.h"
#include "StandinStoredValues.h"

namespace {

int hexDigit(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

bool isIntegerType(const QString& n) {
  return n == QLatin1String("int") || n == QLatin1String("bigint") || n == QLatin1String("smallint") ||
         n == QLatin1String("tinyint");
}

bool isMoney(const QString& n) { return n == QLatin1String("money") || n == QLatin1String("smallmoney"); }

// Magnitude order of two digit strings without sign or leading zeros, each
// with the same number of fraction digits.
int compareMagnitude(const QString& a, const QString& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return QString::compare(a, b);
}

}  // namespace

bool ParseGuidText(const QString& text, QByteArray* bytes) {
  QStringView v(text);
  if (v.size() == 38 && v.front() == u'{' && v.back() == u'}') v = v.mid(1, 36);
  else if (v.size() > 36) v = v.left(36);
  if (v.size() != 36) return false;
  static const int kGroupBytes[5] = {4, 2, 2, 2, 6};
  QByteArray out(16, '\0');
  qsizetype pos = 0;
  int n = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0 && v[pos++] != u'-') return false;
    for (int k = 0; k < kGroupBytes[g]; ++k) {
      const int hi = hexDigit(v[pos++]);
      const int lo = hexDigit(v[pos++]);
      if (hi < 0 || lo < 0) return false;
      out[n++] = char(hi * 16 + lo);
    }
  }
  *bytes = out;
  return true;
}

QString GuidText(const QByteArray& b) {
  const QByteArray hex = b.toHex().toUpper();
  return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' +
                             hex.mid(20));
}

int CompareGuids(const QByteArray& a, const QByteArray& b) {
  // Text order positions of the stored bytes 10-15, 8-9, 6-7, 4-5, 0-3: the
  // first three groups are stored little-endian.
  static const int kOrder[16] = {10, 11, 12, 13, 14, 15, 8, 9, 7, 6, 5, 4, 3, 2, 1, 0};
  for (int i : kOrder)
    if (a[i] != b[i]) return uchar(a[i]) < uchar(b[i]) ? -1 : 1;
  return 0;
}

double RealValue(double value) { return double(float(value)); }

bool ConvertToNumber(const QString& text, const QString& target, const QString& source, QVariant* value, int* error,
                     QString* message) {
  if (source == QLatin1String(kUnnamedText)) {
    if (ConvertToNumber(text, target, QStringLiteral("varchar"), value, error, message)) return true;
    // SQL Server's message names the text's type.
    *error = StandinError::kUnsupported;
    *message = QStringLiteral("text of no named type (varchar or nvarchar) that does not convert to %1").arg(target);
    return false;
  }
  const QString v = text.trimmed();
  static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d+$)"));
  static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
  static const QRegularExpression approximate(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
  if (target == QLatin1String("numeric") || target == QLatin1String("float") || target == QLatin1String("real")) {
    const bool exact = target == QLatin1String("numeric");
    if ((v.isEmpty() && exact) || (!v.isEmpty() && !(exact ? decimal : approximate).match(v).hasMatch())) {
      *error = 8114;
      *message = QStringLiteral("Error converting data type %1 to %2.").arg(source, target);
      return false;
    }
    *value = v.isEmpty() ? 0.0 : v.toDouble();
    // Past float's (or real's) range SQL Server fails; its error there is not told here.
    const double d = value->toDouble();
    if (!std::isfinite(d) || (target == QLatin1String("real") && std::fabs(d) > double(std::numeric_limits<float>::max()))) {
      *error = StandinError::kUnsupported;
      *message = QStringLiteral("text of a number past %1's range").arg(target);
      return false;
    }
    return true;
  }
  if (!v.isEmpty() && !integer.match(v).hasMatch()) {
    *error = 245;
    *message = QStringLiteral("Conversion failed when converting the %1 value '%2' to data type %3.").arg(source, text, target);
    return false;
  }
  bool ok = true;
  const qlonglong n = v.isEmpty() ? 0 : v.toLongLong(&ok);
  qlonglong low = -2147483648LL, high = 2147483647LL;
  if (target == QLatin1String("bigint")) low = std::numeric_limits<qlonglong>::min(), high = std::numeric_limits<qlonglong>::max();
  if (target == QLatin1String("smallint")) low = -32768, high = 32767;
  if (target == QLatin1String("tinyint")) low = 0, high = 255;
  if (!ok || n < low || n > high) {
    *error = 248;
    *message = QStringLiteral("The conversion of the %1 value '%2' overflowed an %3 column. Use a larger integer column.")
                   .arg(source, text, target);
    return false;
  }
  *value = n;
  return true;
}

QString MoneySymbolClass() {
  return QStringLiteral(R"([$\x{00A2}-\x{00A5}\x{09F2}\x{09F3}\x{0E3F}\x{17DB}\x{20A0}-\x{20B1}\x{FDFC}\x{FE69}\x{FF04})"
                        R"(\x{FFE0}\x{FFE1}\x{FFE5}\x{FFE6}])");
}

bool UnlistedCurrencySymbol(const QString& text) {
  static const QRegularExpression listed(MoneySymbolClass());
  for (QChar c : text)
    if (c.category() == QChar::Symbol_Currency && !listed.match(QString(c)).hasMatch()) return true;
  return false;
}

QString MoneyTextNumber(const QString& text) {
  // "Using Monetary Data": text converted to money may carry a currency
  // symbol and comma separators, which SQL Server places anywhere.
  static const QRegularExpression form(QStringLiteral(R"(^([+-]?)%1?([+-]?)([\d,]*(?:\.\d*)?)$)").arg(MoneySymbolClass()));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch() || (!m.captured(1).isEmpty() && !m.captured(2).isEmpty())) return text;
  QString number = m.captured(3);
  bool digit = false;
  for (QChar c : number) digit = digit || c.isDigit();
  if (number.startsWith(u',') || !digit) return text;
  return m.captured(1) + m.captured(2) + number.remove(u',');
}

bool FitColumnNumber(const QVariant& value, const TypeSpec& t, QVariant* kept, int* error, QString* message) {
  *kept = value;
  const QString& n = t.name;
  if (isIntegerType(n)) {
    qint64 low = -2147483648LL, high = 2147483647LL;
    if (n == QLatin1String("bigint")) low = std::numeric_limits<qint64>::min(), high = std::numeric_limits<qint64>::max();
    if (n == QLatin1String("smallint")) low = -32768, high = 32767;
    if (n == QLatin1String("tinyint")) low = 0, high = 255;
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
      const qint64 x = value.toLongLong();
      if (x >= low && x <= high) return true;
      *error = 8115;
      if (x >= -2147483648LL && x <= 2147483647LL) {
        // An int met by a narrower type names the value, as SQL Server words it.
        *error = 220;
        *message = QStringLiteral("Arithmetic overflow error for data type %1, value = %2.").arg(n).arg(x);
        return false;
      }
    } else if (value.typeId() == QMetaType::Double) {
      const double d = value.toDouble();
      // Cut toward zero, as SQL Server converts a float or numeric to an integer.
      if (d > double(low) - 1.0 && d < double(high) + 1.0) {
        *kept = qint64(d);
        return true;
      }
      *error = 8115;
    } else {
      // Text converts as varchar does: ' 12 ' is 12, 'abc' or '1.5' fails with 245.
      QVariant converted;
      if (!ConvertToNumber(value.toString(), n, QStringLiteral("varchar"), &converted, error, message)) return false;
      return FitColumnNumber(converted, t, kept, error, message);
    }
    *message = QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(n);
    return false;
  }
  if (!t.isExactNumeric()) return true;
  const bool money = isMoney(n);
  const int scale = money ? 4 : qMax(0, t.scale);
  const int precision = money ? 19 : (t.precision > 0 ? t.precision : 18);
  QString written;
  // A double as SQLite writes it as text: 15 digits, so 1.005 is not 1.00499999999999989.
  if (value.typeId() == QMetaType::Double) written = QString::number(value.toDouble(), 'g', 15);
  else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) written = QString::number(value.toLongLong());
  else written = value.toString().trimmed();
  if (money && UnlistedCurrencySymbol(written)) {
    *error = StandinError::kUnsupported;
    *message = QStringLiteral("money text with a currency symbol \"money and smallmoney\" does not list");
    return false;
  }
  if (money && MoneyTextNumber(written) != written) *kept = written = MoneyTextNumber(written);
  static const QRegularExpression plain(QStringLiteral(R"(^[+-]?(\d*)(?:\.(\d*))?$)"));
  static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
  if (!number.match(written).hasMatch()) {
    *error = money ? 235 : 8114;
    *message = money ? QStringLiteral("Cannot convert a char value to money. The char value has incorrect syntax.")
                     : QStringLiteral("Error converting data type varchar to numeric.");
    return false;
  }
  const QRegularExpressionMatch m = plain.match(written);
  QString whole;
  if (m.hasMatch() && m.captured(2).size() <= scale) {
    whole = m.captured(1);
  } else {
    *kept = t.exactText(written);
    whole = kept->toString().section(u'.', 0, 0);
    if (whole.startsWith(u'-')) whole.remove(0, 1);
  }
  while (!whole.isEmpty() && whole[0] == u'0') whole.remove(0, 1);
  bool fits = whole.size() <= precision - scale;
  if (fits && money) {
    // The ranges are not whole digits: -922,337,203,685,477.5808 to 922,337,203,685,477.5807
    // (smallmoney -214,748.3648 to 214,748.3647).
    const QString rounded = t.exactText(*kept);
    const bool negative = rounded.startsWith(u'-');
    QString digits = rounded.mid(negative ? 1 : 0).remove(u'.');
    while (digits.size() > 1 && digits[0] == u'0') digits.remove(0, 1);
    const bool small = n == QLatin1String("smallmoney");
    const QString limit = small ? (negative ? QStringLiteral("2147483648") : QStringLiteral("2147483647"))
                                : (negative ? QStringLiteral("9223372036854775808") : QStringLiteral("9223372036854775807"));
    fits = compareMagnitude(digits, limit) <= 0;
  }
  if (fits) return true;
  // A whole number in int's range was an int where SQL Server names the source type.
  static const QRegularExpression whole10(QStringLiteral(R"(^[+-]?\d{1,10}$)"));
  const bool fromInt = whole10.match(written).hasMatch() && written.toLongLong() >= -2147483648LL &&
                       written.toLongLong() <= 2147483647LL;
  *error = 8115;
  *message = QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                 .arg(QLatin1String(fromInt ? "int" : "numeric"), money ? n : QStringLiteral("numeric"));
  return false;
}

void CreateValueTriggers(StandinDatabase& db, const SiTable& t) {
  CreateStoreTriggers(db, t);
  sqlite3* admin = db.admin();
  const QString schema = QuoteSqliteName(db.model().schemaName(t.schemaId));
  const QString table = QuoteSqliteName(t.name);
  for (const SiColumn& c : t.columns) {
    if (c.computed) continue;
    const QString col = QuoteSqliteName(c.name);
    // The column's insert and update triggers of one kind, made anew; none for an empty body.
    const auto replaceTriggers = [&](const char* kind, const QString& body) {
      const QString prefix = t.name + u'.' + c.name + u'.' + QLatin1String(kind);
      const QString ins = QuoteSqliteName(prefix + QStringLiteral(".ins"));
      const QString upd = QuoteSqliteName(prefix + QStringLiteral(".upd"));
      SqliteExec(admin, QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(schema, ins));
      SqliteExec(admin, QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(schema, upd));
      if (body.isEmpty()) return;
      SqliteExec(admin, QStringLiteral("CREATE TRIGGER %1.%2 AFTER INSERT ON %3 %4").arg(schema, ins, table, body));
      SqliteExec(admin,
                 QStringLiteral("CREATE TRIGGER %1.%2 AFTER UPDATE OF %3 ON %4 %5").arg(schema, upd, col, table, body));
    };
    const QString fit = QStringLiteral("%1(NEW.%2, '%3', %4, %5)")
                            .arg(QLatin1String(kFitFunction), col, c.type.name)
                            .arg(c.type.precision)
                            .arg(c.type.scale);
    QString fitBody;
    if (isIntegerType(c.type.name) && !c.identity) {
      // A fraction is cut off, text converted; a number out of range or text that is none fails in sqlfit().
      static const QHash<QString, QString> ranges = {{QStringLiteral("tinyint"), QStringLiteral("0 AND 255")},
                                                     {QStringLiteral("smallint"), QStringLiteral("-32768 AND 32767")},
                                                     {QStringLiteral("int"), QStringLiteral("-2147483648 AND 2147483647")},
                                                     {QStringLiteral("bigint"), QStringLiteral("-9223372036854775808 AND 9223372036854775807")}};
      fitBody = QStringLiteral("FOR EACH ROW WHEN typeof(NEW.%1) IN ('real', 'text') OR (typeof(NEW.%1) = 'integer' AND NEW.%1 "
                               "NOT BETWEEN %2) BEGIN UPDATE %4 SET %1 = %3 WHERE rowid = NEW.rowid; END")
                    .arg(col, ranges.value(c.type.name), fit, table);
    } else if (c.type.isExactNumeric()) {
      // Written again only when rounded; sqlfit() fails on a value too large.
      fitBody = QStringLiteral("FOR EACH ROW WHEN NEW.%1 IS NOT NULL AND NEW.%1 COLLATE BINARY IS NOT %2 "
                               "BEGIN UPDATE %3 SET %1 = %2 WHERE rowid = NEW.rowid; END")
                    .arg(col, fit, table);
    }
    replaceTriggers("fit", fitBody);
    if (c.type.name != QLatin1String("uniqueidentifier")) continue;
    // Only a value not yet in SQL Server's form is written again; guidtext()
    // fails on a text that is no uniqueidentifier.
    const QString body = QStringLiteral("FOR EACH ROW WHEN NEW.%1 IS NOT NULL AND NEW.%1 COLLATE BINARY IS NOT %2(NEW.%1) "
                                        "BEGIN UPDATE %3 SET %1 = %2(NEW.%1) WHERE rowid = NEW.rowid; END")
                             .arg(col, QLatin1String(kGuidTextFunction), table);
    replaceTriggers("guid", body);
  }
}
