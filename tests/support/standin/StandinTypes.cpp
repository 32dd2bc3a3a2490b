#include "StandinTypes.h"

#include <QDate>
#include <QRegularExpression>

#include "StandinDates.h"

// Codes from systypes of SQL Server 2000/2005/2008 (the xtype values are the
// system_type_id values of sys.types). prec/scale of the fixed types are the
// values syscolumns shows (ODBC precision; scale NULL for non-numeric types as
// the sys.syscolumns documentation says). text/ntext/image: prec 0, unverified.
const QVector<SqlTypeInfo>& SqlTypes() {
  static const QVector<SqlTypeInfo> types = {
      {"image", 34, 34, SqlTypeInfo::Fixed, 16, 0, -1, 8, false},
      {"text", 35, 35, SqlTypeInfo::Fixed, 16, 0, -1, 8, false},
      {"uniqueidentifier", 36, 36, SqlTypeInfo::Fixed, 16, 0, -1, 8, false},
      {"date", 40, 40, SqlTypeInfo::Fixed, 3, 10, 0, 10, false},
      {"time", 41, 41, SqlTypeInfo::Fixed, 5, 16, 7, 10, false},
      {"datetime2", 42, 42, SqlTypeInfo::Fixed, 8, 27, 7, 10, false},
      {"datetimeoffset", 43, 43, SqlTypeInfo::Fixed, 10, 34, 7, 10, false},
      {"tinyint", 48, 48, SqlTypeInfo::Fixed, 1, 3, 0, 8, false},
      {"smallint", 52, 52, SqlTypeInfo::Fixed, 2, 5, 0, 8, false},
      {"int", 56, 56, SqlTypeInfo::Fixed, 4, 10, 0, 8, false},
      {"smalldatetime", 58, 58, SqlTypeInfo::Fixed, 4, 16, 0, 8, false},
      {"real", 59, 59, SqlTypeInfo::Fixed, 4, 24, -1, 8, false},
      {"money", 60, 60, SqlTypeInfo::Fixed, 8, 19, 4, 8, false},
      {"datetime", 61, 61, SqlTypeInfo::Fixed, 8, 23, 3, 8, false},
      {"float", 62, 62, SqlTypeInfo::Fixed, 8, 53, -1, 8, false},
      {"sql_variant", 98, 98, SqlTypeInfo::Fixed, 8016, 0, -1, 8, false},
      {"ntext", 99, 99, SqlTypeInfo::Fixed, 16, 0, -1, 8, false},
      {"bit", 104, 104, SqlTypeInfo::Fixed, 1, 1, 0, 8, false},
      {"decimal", 106, 106, SqlTypeInfo::Decimal, 17, 38, 38, 8, false},
      {"numeric", 108, 108, SqlTypeInfo::Decimal, 17, 38, 38, 8, false},
      {"smallmoney", 122, 122, SqlTypeInfo::Fixed, 4, 10, 4, 8, false},
      {"bigint", 127, 127, SqlTypeInfo::Fixed, 8, 19, 0, 8, false},
      {"varbinary", 165, 165, SqlTypeInfo::Binary, 8000, 0, -1, 8, true},
      {"varchar", 167, 167, SqlTypeInfo::Char, 8000, 0, -1, 8, true},
      {"binary", 173, 173, SqlTypeInfo::Binary, 8000, 0, -1, 8, false},
      {"char", 175, 175, SqlTypeInfo::Char, 8000, 0, -1, 8, false},
      {"timestamp", 189, 189, SqlTypeInfo::Fixed, 8, 0, -1, 8, false},
      {"nvarchar", 231, 231, SqlTypeInfo::NChar, 8000, 0, -1, 8, true},
      {"nchar", 239, 239, SqlTypeInfo::NChar, 8000, 0, -1, 8, false},
      {"xml", 241, 241, SqlTypeInfo::Fixed, -1, -1, -1, 9, false},
      // sysname is nvarchar(128) with its own user type id 256.
      {"sysname", 231, 256, SqlTypeInfo::NChar, 256, 128, -1, 8, true},
  };
  return types;
}

const SqlTypeInfo* FindSqlType(const QString& name) {
  for (const SqlTypeInfo& t : SqlTypes())
    if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

namespace {

// Storage bytes of decimal/numeric by precision (CREATE TABLE documentation:
// 1-9 -> 5, 10-19 -> 9, 20-28 -> 13, 29-38 -> 17).
int decimalBytes(int precision) {
  if (precision <= 9) return 5;
  if (precision <= 19) return 9;
  if (precision <= 28) return 13;
  return 17;
}

// Bytes of the time part by scale (0-2: 3, 3-4: 4, 5-7: 5), and the
// characters a fraction adds to the written value (".fffffff").
int timeBytes(int scale) { return scale <= 2 ? 3 : (scale <= 4 ? 4 : 5); }
int fractionChars(int scale) { return scale > 0 ? scale + 1 : 0; }

}  // namespace

int TypeSpec::bytes() const {
  const SqlTypeInfo* t = info();
  if (!t) return 0;
  if (hasFractionScale()) return t->length - 5 + timeBytes(scale);
  switch (t->kind) {
    case SqlTypeInfo::Fixed: return t->length;
    case SqlTypeInfo::Decimal: return decimalBytes(precision);
    case SqlTypeInfo::NChar:
      if (name == QLatin1String("sysname")) return 256;
      return length < 0 ? -1 : length * 2;
    case SqlTypeInfo::Char:
    case SqlTypeInfo::Binary: return length < 0 ? -1 : length;
  }
  return 0;
}

int TypeSpec::prec() const {
  const SqlTypeInfo* t = info();
  if (!t) return 0;
  if (hasFractionScale()) return t->prec - 8 + fractionChars(scale);
  switch (t->kind) {
    case SqlTypeInfo::Fixed: return t->prec;
    case SqlTypeInfo::Decimal: return precision;
    case SqlTypeInfo::NChar:
      if (name == QLatin1String("sysname")) return 128;
      return length;
    case SqlTypeInfo::Char:
    case SqlTypeInfo::Binary: return length;
  }
  return 0;
}

QVariant TypeSpec::scaleValue() const {
  const SqlTypeInfo* t = info();
  if (!t) return {};
  if (t->kind == SqlTypeInfo::Decimal || hasFractionScale()) return scale;
  if (t->kind == SqlTypeInfo::Fixed && t->scale >= 0) return t->scale;
  return {};
}

QString TypeSpec::display() const {
  const SqlTypeInfo* t = info();
  if (!t || name == QLatin1String("sysname")) return name;
  if (hasFractionScale()) return QStringLiteral("%1(%2)").arg(name).arg(scale);
  switch (t->kind) {
    case SqlTypeInfo::Fixed: return name;
    case SqlTypeInfo::Decimal: return QStringLiteral("%1(%2,%3)").arg(name).arg(precision).arg(scale);
    default:
      return length < 0 ? QStringLiteral("%1(max)").arg(name) : QStringLiteral("%1(%2)").arg(name).arg(length);
  }
}

QString TypeSpec::sqliteDecl() const {
  const SqlTypeInfo* t = info();
  if (!t) return name;
  if (name == QLatin1String("sysname")) return QStringLiteral("nvarchar(128)");
  // Dates keep TEXT affinity, so '20240201' stays a date text instead of a number.
  if (hasFractionScale()) return QStringLiteral("%1 text(%2)").arg(name).arg(scale);  // SQLite's grammar
  if (isDateTime()) return name + QStringLiteral(" text");
  // Exact numbers keep TEXT affinity too: SQLite would turn them into doubles.
  if (t->kind == SqlTypeInfo::Decimal) return QStringLiteral("%1 text(%2,%3)").arg(name).arg(precision).arg(scale);
  if (isExactNumeric()) return name + QStringLiteral(" text");
  switch (t->kind) {
    case SqlTypeInfo::Fixed: return name;
    case SqlTypeInfo::Decimal: return QStringLiteral("%1(%2,%3)").arg(name).arg(precision).arg(scale);
    default: return QStringLiteral("%1(%2)").arg(name).arg(length);
  }
}

bool TypeSpec::isText() const {
  const SqlTypeInfo* t = info();
  if (!t) return false;
  return t->kind == SqlTypeInfo::Char || t->kind == SqlTypeInfo::NChar || name == QLatin1String("text") ||
         name == QLatin1String("ntext") || name == QLatin1String("uniqueidentifier") ||
         name == QLatin1String("xml");
}

bool TypeSpec::hasFractionScale() const {
  return name == QLatin1String("time") || name == QLatin1String("datetime2") || name == QLatin1String("datetimeoffset");
}

QString TypeSpec::temporalText(const QString& stored) const {
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*(?:(\d{4})-?(\d{2})-?(\d{2}))?[ T]?(?:(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?\s*(?:([+-])(\d{2}):(\d{2})|Z)?\s*$)"));
  auto m = re.match(stored);
  if (!m.hasMatch()) {
    SqlDateValue v;  // 4/15/98 and the other forms SQL Server reads
    if (ParseSqlServerDate(stored, &v)) m = re.match(SqlDateIso(v));
  }
  if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty())) return stored;
  QDate date(1900, 1, 1);
  if (!m.captured(1).isEmpty()) date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return stored;
  constexpr qint64 kTicksPerSecond = 10000000, kTicksPerDay = 86400 * kTicksPerSecond;
  const QString fraction = (m.captured(7) + QStringLiteral("000000000")).left(9);
  qint64 ticks = ((m.captured(4).toLongLong() * 60 + m.captured(5).toLongLong()) * 60 + m.captured(6).toLongLong()) *
                     kTicksPerSecond + (fraction.toLongLong() + 50) / 100;
  qint64 unit = 1;
  for (int d = scale; d < 7; ++d) unit *= 10;
  ticks = (ticks + unit / 2) / unit * unit;  // SQL Server rounds to the scale
  if (ticks >= kTicksPerDay) {
    ticks -= kTicksPerDay;
    date = date.addDays(1);
  }
  const qint64 seconds = ticks / kTicksPerSecond;
  QString out = QStringLiteral("%1:%2:%3")
                    .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  if (scale > 0)
    out += u'.' + QStringLiteral("%1").arg(ticks % kTicksPerSecond, 7, 10, QLatin1Char('0')).left(scale);
  if (name == QLatin1String("time")) return out;
  out = date.toString(QStringLiteral("yyyy-MM-dd ")) + out;
  if (name == QLatin1String("datetimeoffset"))
    out += m.captured(8).isEmpty() ? QStringLiteral(" +00:00")
                                   : QStringLiteral(" %1%2:%3").arg(m.captured(8), m.captured(9), m.captured(10));
  return out;
}

bool TypeSpec::isDateTime() const {
  return name == QLatin1String("datetime") || name == QLatin1String("smalldatetime") ||
         name == QLatin1String("datetime2") || name == QLatin1String("date") || name == QLatin1String("datetimeoffset");
}

TypeSpec ParseDeclType(const QString& decl) {
  static const QRegularExpression re(QStringLiteral(R"(^\s*([A-Za-z_0-9]+)\s*(?:\(\s*(-?\d+|max)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
                                     QRegularExpression::CaseInsensitiveOption);
  TypeSpec spec;
  QString d = decl.trimmed();
  if (d.endsWith(QLatin1String(" text"), Qt::CaseInsensitive)) d.chop(5);
  d.replace(QLatin1String(" text("), QLatin1String("("), Qt::CaseInsensitive);
  const auto m = re.match(d);
  if (!m.hasMatch()) {
    spec.name = decl.toLower();
    return spec;
  }
  spec.name = m.captured(1).toLower();
  const QString a = m.captured(2);
  const SqlTypeInfo* t = FindSqlType(spec.name);
  if (t && t->kind == SqlTypeInfo::Decimal) {
    spec.precision = a.isEmpty() ? 18 : a.toInt();
    spec.scale = m.captured(3).toInt();
  } else if (spec.hasFractionScale()) {
    spec.scale = a.isEmpty() ? 7 : a.toInt();
  } else if (!a.isEmpty()) {
    spec.length = a.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ? -1 : a.toInt();
  } else if (t && t->kind != SqlTypeInfo::Fixed && t->kind != SqlTypeInfo::Decimal) {
    spec.length = 1;
  }
  return spec;
}

bool TypeSpec::isExactNumeric() const {
  return name == QLatin1String("decimal") || name == QLatin1String("numeric") || name == QLatin1String("money") ||
         name == QLatin1String("smallmoney");
}

QString TypeSpec::exactText(const QVariant& stored) const {
  const int digits = name == QLatin1String("money") || name == QLatin1String("smallmoney") ? 4 : qMax(0, scale);
  QString text;
  if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float)
    text = QString::number(stored.toDouble(), 'f', digits);  // stored lossy already: up to 15 digits hold
  else
    text = stored.toString().trimmed();
  static const QRegularExpression plain(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?$)"));
  QRegularExpressionMatch m = plain.match(text);
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
    text = QString::number(text.toDouble(), 'f', digits);  // exponent forms
    m = plain.match(text);
    if (!m.hasMatch()) return text;
  }
  const bool negative = m.captured(1) == QLatin1String("-");
  QString whole = m.captured(2);
  QString fraction = m.captured(3);
  const bool roundUp = fraction.size() > digits && fraction[digits] >= u'5';
  fraction = fraction.left(digits).leftJustified(digits, u'0');
  QString all = whole + fraction;
  if (roundUp) {
    qsizetype i = all.size() - 1;
    for (; i >= 0; --i) {
      if (all[i] == u'9') {
        all[i] = u'0';
      } else {
        all[i] = QChar(all[i].unicode() + 1);
        break;
      }
    }
    if (i < 0) all.prepend(u'1');
  }
  whole = all.left(all.size() - digits);
  fraction = all.right(digits);
  while (whole.size() > 1 && whole[0] == u'0') whole.remove(0, 1);
  if (whole.isEmpty()) whole = QStringLiteral("0");
  const bool zero = !all.contains(QRegularExpression(QStringLiteral("[1-9]")));
  return (negative && !zero ? QStringLiteral("-") : QString()) + whole +
         (digits > 0 ? u'.' + fraction : QString());
}
