#include "StandinStoredValues.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <cfloat>
#include <cmath>

#include "StandinConvert.h"
#include "StandinDatabase.h"
#include "StandinFunctionArgs.h"
#include "StandinError.h"
#include "StandinLexer.h"
#include "StandinModel.h"
#include "StandinServer.h"
#include "StandinSqlite.h"
#include "StandinValues.h"

using standinfn::resultText;
using standinfn::textOf;

namespace {

constexpr qint64 kTicksPerSecond = 10000000;    // 100 ns
constexpr qint64 kDatetimeUnitsPerDay = 25920000;  // 1/300 s
constexpr qint64 kDatetimeUnitsPerMinute = 18000;

bool isWord(const QString& a, const char* b) { return a == QLatin1String(b); }

// 0x80-0x9F of code page 1252 (0 where the byte is unassigned and stands for itself).
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                  0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                  0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool inCodePage1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
  for (char16_t h : kCp1252High)
    if (h == c) return true;
  return false;
}

// Scripts code page 1252 has no letter of, whose characters SQL Server
// writes as '?' in varchar: CJK ideographs, Hangul, kana, Cyrillic, Hebrew,
// Arabic, Thai, Devanagari. Other characters outside the code page may have
// a best fit of Windows' table, which the stand-in does not have.
bool questionMarkScript(char16_t c) {
  const auto in = [c](char16_t a, char16_t b) { return c >= a && c <= b; };
  return in(0x0400, 0x052F) || in(0x0590, 0x06FF) || in(0x0900, 0x097F) || in(0x0E00, 0x0E7F) ||
         in(0x3040, 0x30FF) || in(0x3400, 0x4DBF) || in(0x4E00, 0x9FFF) || in(0xAC00, 0xD7A3);
}

QString truncationMessage(const StoreColumn& c, const QString& cut) {
  if (c.major >= 15)
    return QStringLiteral("String or binary data would be truncated in table '%1', column '%2'. Truncated value: '%3'.")
        .arg(c.table, c.column, cut);
  return QStringLiteral("String or binary data would be truncated.");
}

bool truncated(const StoreColumn& c, const QString& cut, int* error, QString* message) {
  *error = c.major >= 15 ? 2628 : 8152;
  *message = truncationMessage(c, cut);
  return false;
}

bool storeText(const QVariant& value, const StoreColumn& c, QVariant* kept, int* error, QString* message) {
  const QString& n = c.type.name;
  const bool unicode = isWord(n, "nchar") || isWord(n, "nvarchar") || isWord(n, "ntext");
  QString s = value.toString();
  if (!unicode && c.codePage1252) {
    bool known = true;
    s = ToCodePage1252(s, &known);
    if (!known) {
      *error = StandinError::kUnsupported;
      *message = CodePageRefusal(value.toString());
      return false;
    }
  }
  const int limit = c.type.length;
  const bool fixed = isWord(n, "char") || isWord(n, "nchar");
  const auto size = [&](const QString& x) { return c.utf8 && !unicode ? qsizetype(x.toUtf8().size()) : x.size(); };
  if (limit > 0 && !isWord(n, "text") && !isWord(n, "ntext")) {
    // Blanks past the length are cut off silently; anything else is refused.
    qsizetype length = size(s);
    if (length > limit) {
      QString cut = s;
      while (size(cut) > limit && cut.endsWith(u' ')) cut.chop(1);
      if (size(cut) > limit) {
        QString shown = s;
        while (size(shown) > limit) shown.chop(1);
        return truncated(c, shown, error, message);
      }
      s = cut;
      length = size(s);
    }
    if (fixed && length < limit) s += QString(limit - length, u' ');
  }
  *kept = s;
  return true;
}

bool storeBinary(const QVariant& value, const StoreColumn& c, QVariant* kept, int* error, QString* message) {
  if (value.typeId() != QMetaType::QByteArray) return true;  // text: converted where it is read
  QByteArray b = value.toByteArray();
  const int limit = c.type.length;
  if (limit <= 0) return true;
  if (b.size() > limit) {
    // How 2628 shows a binary value's cut is not known here; 8152 shows none.
    if (c.major >= 15) {
      *error = StandinError::kUnsupported;
      *message = StandinError::unsupported(QStringLiteral("a binary value longer than its column"),
                                           QStringLiteral("%1.%2").arg(c.table, c.column))
                     .message();
      return false;
    }
    return truncated(c, QString(), error, message);
  }
  if (isWord(c.type.name, "binary") && b.size() < limit) b.append(QByteArray(limit - b.size(), '\0'));
  *kept = b;
  return true;
}

bool newerDateType(const QString& n) {
  return isWord(n, "date") || isWord(n, "datetime2") || isWord(n, "time") || isWord(n, "datetimeoffset");
}

bool storeDateTime(const QVariant& value, const StoreColumn& c, QVariant* kept, int* error, QString* message) {
  const bool small = isWord(c.type.name, "smalldatetime");
  // Text with a time zone offset: whether SQL Server takes it for a datetime is not known here.
  static const QRegularExpression offset(QStringLiteral(R"((\d(Z|\s*[+-]\d{1,2}:\d{2}))\s*$)"));
  if (value.typeId() == QMetaType::QString && offset.match(value.toString()).hasMatch()) {
    *error = StandinError::kUnsupported;
    *message = StandinError::unsupported(QStringLiteral("date-time text with a time zone offset written to a %1")
                                             .arg(c.type.name),
                                         value.toString())
                   .message();
    return false;
  }
  bool outOfRange = false;
  const QString text = DateTimeStoredText(value.toString(), small, &outOfRange);
  if (outOfRange) {
    *error = 242;
    *message = QStringLiteral("The conversion of a varchar data type to a %1 data type resulted in an out-of-range value.")
                   .arg(c.type.name);
    return false;
  }
  if (text.isEmpty()) {
    *error = 241;
    *message = QStringLiteral("Conversion failed when converting date and/or time from character string.");
    return false;
  }
  *kept = text;
  return true;
}

// Both sides as converted to the column's type, so '... .002' finds a stored .003.
int compareAs(bool small, int n1, const void* s1, int n2, const void* s2) {
  const QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
  const QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
  const QString ka = DateTimeStoredText(a, small);
  const QString kb = DateTimeStoredText(b, small);
  if (!ka.isEmpty() && !kb.isEmpty()) return ka.compare(kb);
  return a.compare(b);
}
int collateDateTime(void*, int n1, const void* s1, int n2, const void* s2) { return compareAs(false, n1, s1, n2, s2); }
int collateSmallDateTime(void*, int n1, const void* s1, int n2, const void* s2) { return compareAs(true, n1, s1, n2, s2); }

// A value as SQLite holds it (its type and bytes) with the column it goes to:
// what one conversion of sqlstore() is known by.
QByteArray storeKey(int type, const char* bytes, int size, const QByteArray& column) {
  QByteArray key;
  key.reserve(size + column.size() + 8);
  key += char(type);
  key += QByteArray::number(size) + '|';
  key.append(bytes, size);
  key += column;
  return key;
}

QByteArray storeKey(const QVariant& kept, const QByteArray& column) {
  switch (kept.typeId()) {
    case QMetaType::QByteArray: {
      const QByteArray b = kept.toByteArray();
      return storeKey(SQLITE_BLOB, b.constData(), int(b.size()), column);
    }
    case QMetaType::Double: {
      const double d = kept.toDouble();
      return storeKey(SQLITE_FLOAT, reinterpret_cast<const char*>(&d), sizeof d, column);
    }
    case QMetaType::LongLong: {
      const qint64 n = kept.toLongLong();
      return storeKey(SQLITE_INTEGER, reinterpret_cast<const char*>(&n), sizeof n, column);
    }
    default: {
      const QByteArray u = kept.toString().toUtf8();
      return storeKey(SQLITE_TEXT, u.constData(), int(u.size()), column);
    }
  }
}

// A conversion sqlstore() made: a row's check, its trigger's condition and
// assignment, and the check of the value written again convert one value
// in turn, so the last value and what it became are kept, per thread.
struct StoreMemo {
  QByteArray key;
  bool ok = false;
  QVariant kept;
  int error = 0;
  QString message;
};
thread_local StoreMemo storeMemo[2];

// sqlstore(value, type, length, flags, table, column, major): flags 1 code
// page 1252, 2 a _UTF8 collation. With an eighth argument: NULL, or the
// failure it would raise.
void fnStore(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (argc == 8 && ToldFailure(argv[0])) return sqlite3_result_value(ctx, argv[0]);
  QByteArray column;
  for (int i = 1; i < 7; ++i) {
    column += '\x1f';
    column.append(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])), sqlite3_value_bytes(argv[i]));
  }
  QByteArray key;
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    const qint64 n = sqlite3_value_int64(argv[0]);
    const double d = sqlite3_value_double(argv[0]);
    key = type == SQLITE_INTEGER ? storeKey(type, reinterpret_cast<const char*>(&n), sizeof n, column)
                                 : storeKey(type, reinterpret_cast<const char*>(&d), sizeof d, column);
  } else {
    const char* bytes = static_cast<const char*>(type == SQLITE_BLOB ? sqlite3_value_blob(argv[0])
                                                                     : static_cast<const void*>(sqlite3_value_text(argv[0])));
    key = storeKey(type, bytes, sqlite3_value_bytes(argv[0]), column);
  }
  const StoreMemo* m = storeMemo[0].key == key ? &storeMemo[0] : storeMemo[1].key == key ? &storeMemo[1] : nullptr;
  if (!m) {
    QVariant value;
    switch (type) {
      case SQLITE_INTEGER: value = qint64(sqlite3_value_int64(argv[0])); break;
      case SQLITE_FLOAT: value = sqlite3_value_double(argv[0]); break;
      case SQLITE_BLOB:
        value = QByteArray(static_cast<const char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
        break;
      default: value = textOf(argv[0]);
    }
    StoreColumn c;
    c.type.name = textOf(argv[1]);
    c.type.length = sqlite3_value_int(argv[2]);
    const int flags = sqlite3_value_int(argv[3]);
    c.codePage1252 = flags & 1;
    c.utf8 = flags & 2;
    c.table = textOf(argv[4]);
    c.column = textOf(argv[5]);
    c.major = sqlite3_value_int(argv[6]);
    StoreMemo made{key};
    made.ok = StoreColumnValue(value, c, &made.kept, &made.error, &made.message);
    // The value kept converts to itself.
    storeMemo[1] = made.ok ? StoreMemo{storeKey(made.kept, column), true, made.kept} : StoreMemo();
    storeMemo[0] = std::move(made);
    m = &storeMemo[0];
  }
  const bool told = argc == 8;
  if (!m->ok) {
    const QString failure = QLatin1String(kConversionFailure) + QString::number(m->error) + u'|' + m->message;
    if (told) return resultText(ctx, failure);
    const QByteArray u = failure.toUtf8();
    return sqlite3_result_error(ctx, u.constData(), int(u.size()));
  }
  if (told) return sqlite3_result_null(ctx);
  switch (m->kept.typeId()) {
    case QMetaType::QByteArray: {
      const QByteArray b = m->kept.toByteArray();
      return sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Double: return sqlite3_result_double(ctx, m->kept.toDouble());
    case QMetaType::LongLong: return sqlite3_result_int64(ctx, m->kept.toLongLong());
    default: resultText(ctx, m->kept.toString());
  }
}

// sqlreal(x): a number as a real holds it (what a literal compared with a real column becomes).
void fnReal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_TEXT) {
    // A decimal or money value, kept as its exact text.
    bool ok = false;
    const double d = textOf(argv[0]).trimmed().toDouble(&ok);
    if (ok) return sqlite3_result_double(ctx, RealValue(d));
  }
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return sqlite3_result_value(ctx, argv[0]);
  sqlite3_result_double(ctx, RealValue(sqlite3_value_double(argv[0])));
}

void fnDatetime2(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
  QString text = DateTimeAsDatetime2(textOf(argv[0]), sqlite3_value_int(argv[1]) != 0);
  // sqldt2(x, exact, scale): rounded to datetime2(scale).
  if (argc > 2) text = ParseDeclType(QStringLiteral("datetime2(%1)").arg(sqlite3_value_int(argv[2]))).temporalText(text);
  resultText(ctx, text);
}

// sqllocal(x): the date and time of a datetimeoffset as written, without its offset.
void fnLocalTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
  static const QRegularExpression offset(QStringLiteral(R"(\s*(Z|[+-]\d{2}:\d{2})\s*$)"));
  QString local = textOf(argv[0]);
  local.remove(offset);
  const QString key = SqlDateKey(local);
  resultText(ctx, key.isEmpty() ? local : key);
}

}  // namespace

QString ToCodePage1252(const QString& text, bool* known) {
  if (known) *known = true;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (inCodePage1252(c)) {
      out += QChar(c);
      continue;
    }
    // A character past U+FFFF is one character, one '?'.
    const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    if (pair) ++i;
    if (!pair && !questionMarkScript(c) && known) *known = false;
    out += u'?';
  }
  return out;
}

QString CodePageRefusal(const QString& text) {
  return StandinError::unsupported(QStringLiteral("non-Unicode text of a character whose best fit in code page "
                                                  "1252 is not known here"),
                                   text)
      .message();
}

bool CollationCodePage1252(const QString& collation) {
  if (collation.isEmpty()) return true;  // the database's: SQL_Latin1_General_CP1_CI_AS
  if (collation.contains(QLatin1String("_UTF8"), Qt::CaseInsensitive)) return false;
  static const char* const prefixes[] = {"Latin1_General_",   "SQL_Latin1_General_CP1_", "French_",
                                         "German_PhoneBook_", "Modern_Spanish_",         "Traditional_Spanish_",
                                         "Finnish_Swedish_",  "Danish_Norwegian_",       "Icelandic_"};
  for (const char* p : prefixes)
    if (collation.startsWith(QLatin1String(p), Qt::CaseInsensitive)) return true;
  return false;
}

QString DateTimeStoredText(const QString& text, bool small, bool* outOfRange) {
  if (outOfRange) *outOfRange = false;
  const QString key = SqlDateKey(text);  // yyyy-mm-dd hh:mm:ss.fffffff
  if (key.size() < 27) return {};
  QDate date = QDate::fromString(key.left(10), QStringLiteral("yyyy-MM-dd"));
  const int h = key.mid(11, 2).toInt(), m = key.mid(14, 2).toInt(), s = key.mid(17, 2).toInt();
  if (!date.isValid() || h > 23 || m > 59 || s > 59) {
    if (outOfRange) *outOfRange = true;  // as SQL Server answers 2024-02-30
    return {};
  }
  const qint64 ticks = ((h * 60LL + m) * 60 + s) * kTicksPerSecond + key.mid(20, 7).toLongLong();
  qint64 units = (ticks * 3 + 50000) / 100000;  // to the nearest 1/300 s, a half up
  if (small) {
    // 29.998 s goes down, 29.999 s (30.000 as a datetime) up.
    qint64 minutes = units / kDatetimeUnitsPerMinute;
    if (units % kDatetimeUnitsPerMinute >= kDatetimeUnitsPerMinute / 2) ++minutes;
    units = minutes * kDatetimeUnitsPerMinute;
  }
  if (units >= kDatetimeUnitsPerDay) {
    date = date.addDays(1);
    units -= kDatetimeUnitsPerDay;
  }
  const QDate first = small ? QDate(1900, 1, 1) : QDate(1753, 1, 1);
  const QDate last = small ? QDate(2079, 6, 6) : QDate(9999, 12, 31);
  if (date < first || date > last) {
    if (outOfRange) *outOfRange = true;
    return {};
  }
  const qint64 ms = (units * 10 + 1) / 3;  // n/300 s shown to the millisecond: .003, .007, .010
  const qint64 seconds = ms / 1000;
  return QStringLiteral("%1 %2:%3:%4.%5")
      .arg(date.toString(QStringLiteral("yyyy-MM-dd")))
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString DateTimeAsDatetime2(const QString& text, bool exact) {
  const QString stored = DateTimeStoredText(text, false);
  if (stored.isEmpty()) return text;
  if (!exact) return stored + QStringLiteral("0000");
  const int ms = stored.mid(20, 3).toInt();
  const qint64 units = (ms * 3 + 5) / 10;  // back to 1/300 s: .003 is 1, .007 2, .010 3
  const qint64 ticks = (units * 100000 + 1) / 3;  // to 100 ns, rounded
  return stored.left(19) + QStringLiteral(".%1").arg(ticks, 7, 10, QLatin1Char('0'));
}

bool StoreColumnValue(const QVariant& value, const StoreColumn& c, QVariant* kept, int* error, QString* message) {
  *kept = value;
  if (!value.isValid() || value.isNull()) return true;
  const QString& n = c.type.name;
  if (isWord(n, "datetime") || isWord(n, "smalldatetime")) return storeDateTime(value, c, kept, error, message);
  if (newerDateType(n)) {
    // Kept as written; text no reading of the type takes fails as SQL Server fails it (241).
    QString read;
    return value.typeId() != QMetaType::QString || DateValueText(value.toString(), n, &read, error, message);
  }
  if (isWord(n, "real")) {
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::LongLong) return true;
    const double d = value.toDouble();
    if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) {
      *error = 8115;
      *message = QStringLiteral("Arithmetic overflow error converting expression to data type real.");
      return false;
    }
    *kept = RealValue(d);
    return true;
  }
  const SqlTypeInfo* info = c.type.info();
  if (info && info->kind == SqlTypeInfo::Binary) return storeBinary(value, c, kept, error, message);
  if (c.type.isText() && !isWord(n, "uniqueidentifier") && !isWord(n, "xml"))
    return storeText(value, c, kept, error, message);
  return true;
}

const char* DateCollationOf(const TypeSpec& type) {
  if (type.name == QLatin1String("datetime")) return kDateTimeCollation;
  if (type.name == QLatin1String("smalldatetime")) return kSmallDateTimeCollation;
  return kDateCollation;
}

QVector<ColumnConversion> StoreConversions(StandinDatabase& db, const SiTable& t) {
  const QString schemaName = db.model().schemaName(t.schemaId);
  const int major = db.server() ? db.server()->majorVersion() : 0;
  QVector<ColumnConversion> out;
  for (const SiColumn& c : t.columns) {
    if (c.computed) continue;
    const QString col = QuoteSqliteName(c.name);
    const QString& n = c.type.name;
    const SqlTypeInfo* info = c.type.info();
    const bool unicode = isWord(n, "nchar") || isWord(n, "nvarchar") || isWord(n, "ntext");
    const bool character = info && (info->kind == SqlTypeInfo::Char || info->kind == SqlTypeInfo::NChar ||
                                     isWord(n, "text") || isWord(n, "ntext"));
    const bool cp1252 = character && !unicode && CollationCodePage1252(c.collation);
    const bool utf8 = c.collation.contains(QLatin1String("_UTF8"), Qt::CaseInsensitive);
    // Non-Unicode text of another code page (Cyrillic_General, Japanese ...):
    // the stand-in has no table of its characters.
    if (character && !unicode && !cp1252 && !utf8)
      throw StandinError::unsupported(QStringLiteral("a %1 column under %2, a collation of a code page other than "
                                                     "1252")
                                          .arg(n, c.collation),
                                      t.name + u'.' + c.name);
    const int length = c.type.length;
    const bool fixed = isWord(n, "char") || isWord(n, "nchar") || isWord(n, "binary");
    const QString arguments = QStringLiteral("NEW.%1, '%2', %3, %4, %5, %6, %7")
                                  .arg(col, n)
                                  .arg(length)
                                  .arg((cp1252 ? 1 : 0) | (utf8 ? 2 : 0))
                                  .arg(QuoteSqlString(db.name() + u'.' + schemaName + u'.' + t.name),
                                       QuoteSqlString(c.name))
                                  .arg(major);
    const QString store = QStringLiteral("%1(%2)").arg(QLatin1String(kStoreFunction), arguments);
    // Only a value the column would keep otherwise calls sqlstore().
    QStringList when;
    QString mayFail;  // where the condition itself calls sqlstore(): the values it is called for
    if (isWord(n, "datetime") || isWord(n, "smalldatetime") || isWord(n, "real")) {
      when << QStringLiteral("NEW.%1 COLLATE BINARY IS NOT %2").arg(col, store);
      mayFail = QStringLiteral("NEW.%1 IS NOT NULL").arg(col);
    } else if (newerDateType(n)) {
      when << QStringLiteral("(typeof(NEW.%1) = 'text' AND NEW.%1 COLLATE BINARY IS NOT %2)").arg(col, store);
      mayFail = QStringLiteral("typeof(NEW.%1) = 'text'").arg(col);
    } else if (character) {
      if (length > 0 && !isWord(n, "text") && !isWord(n, "ntext"))
        when << QStringLiteral("length(NEW.%1) %2 %3").arg(col, QLatin1String(fixed ? "<>" : ">")).arg(length);
      if (cp1252) when << QStringLiteral("NEW.%1 GLOB '*[^ -~]*'").arg(col);
      if (utf8 && length > 0 && !unicode) when << QStringLiteral("length(CAST(NEW.%1 AS BLOB)) > %2").arg(col).arg(length);
    } else if (info && info->kind == SqlTypeInfo::Binary && length > 0) {
      when << QStringLiteral("(typeof(NEW.%1) = 'blob' AND length(NEW.%1) %2 %3)")
                  .arg(col, QLatin1String(fixed ? "<>" : ">"))
                  .arg(length);
    }
    if (when.isEmpty()) continue;
    const QString condition = QStringLiteral("(NEW.%1 IS NOT NULL AND (%2))").arg(col, when.join(QStringLiteral(" OR ")));
    out << ColumnConversion{col, condition, store, QStringLiteral("%1(%2, 1)").arg(QLatin1String(kStoreFunction), arguments),
                            mayFail.isEmpty() ? condition : mayFail};
  }
  return out;
}

void CreateStoreTriggers(StandinDatabase& db, const SiTable& t) {
  const QString schema = QuoteSqliteName(db.model().schemaName(t.schemaId));
  const QString table = QuoteSqliteName(t.name);
  // One trigger of each kind for the whole table: a trigger a column would
  // make every connection parse thousands of them.
  QStringList conditions, assignments, columns;
  for (const ColumnConversion& c : StoreConversions(db, t)) {
    conditions << c.condition;
    assignments << QStringLiteral("%1 = CASE WHEN %2 THEN %3 ELSE %1 END").arg(c.column, c.condition, c.converted);
    columns << c.column;
  }
  sqlite3* admin = db.admin();
  const QString ins = QuoteSqliteName(t.name + QStringLiteral(".store.ins"));
  const QString upd = QuoteSqliteName(t.name + QStringLiteral(".store.upd"));
  SqliteExec(admin, QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(schema, ins));
  SqliteExec(admin, QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(schema, upd));
  if (conditions.isEmpty()) return;
  const QString body = QStringLiteral("FOR EACH ROW WHEN %1 BEGIN UPDATE %2 SET %3 WHERE rowid = NEW.rowid; END")
                           .arg(conditions.join(QStringLiteral(" OR ")), table, assignments.join(QStringLiteral(", ")));
  SqliteExec(admin, QStringLiteral("CREATE TRIGGER %1.%2 AFTER INSERT ON %3 %4").arg(schema, ins, table, body));
  SqliteExec(admin, QStringLiteral("CREATE TRIGGER %1.%2 AFTER UPDATE OF %3 ON %4 %5")
                        .arg(schema, upd, columns.join(QStringLiteral(", ")), table, body));
}

void RegisterStoredValueFunctions(sqlite3* db) {
  for (int argc : {7, 8})
    sqlite3_create_function(db, kStoreFunction, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnStore, nullptr,
                            nullptr);
  for (int argc : {2, 3})
    sqlite3_create_function(db, kDatetime2Function, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnDatetime2,
                            nullptr, nullptr);
  sqlite3_create_function(db, kLocalTimeFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnLocalTime, nullptr,
                          nullptr);
  sqlite3_create_function(db, kRealFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnReal, nullptr, nullptr);
  sqlite3_create_collation(db, kDateTimeCollation, SQLITE_UTF8, nullptr, collateDateTime);
  sqlite3_create_collation(db, kSmallDateTimeCollation, SQLITE_UTF8, nullptr, collateSmallDateTime);
}
