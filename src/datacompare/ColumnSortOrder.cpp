#include "datacompare/ColumnSortOrder.h"

#include "datacompare/CollationFold.h"
#include "datacompare/MergeCompare.h"
#include "datacompare/TypedValueCompare.h"
#include "sqlserver/modSql_Catalog.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <array>

namespace {

int Sign(qint64 n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); }

int CompareText(const QString& x, const QString& y) {
  static const TextSortOrder unknown;
  return unknown.Compare(x, y);
}

// The language whose rules a collation's name says it sorts by (SQL_
// collations by their Windows namesake's); Latin1_General's for any other.
QLocale LocaleOfCollation(const QString& collation) {
  static const struct {
    const char* designator;
    const char* locale;
  } languages[] = {
      {"Latin1_General", "en_US"}, {"Finnish_Swedish", "sv_SE"}, {"Scandinavian", "sv_SE"},
      {"Danish", "da_DK"},         {"Norwegian", "nb_NO"},       {"German", "de_DE"},
      {"Turkish", "tr_TR"},        {"Modern_Spanish", "es_ES"},  {"Traditional_Spanish", "es_ES"},
      {"French", "fr_FR"},         {"Czech", "cs_CZ"},           {"Polish", "pl_PL"},
      {"Hungarian", "hu_HU"},      {"Croatian", "hr_HR"},        {"Slovak", "sk_SK"},
      {"Slovenian", "sl_SI"},      {"Romanian", "ro_RO"},        {"Estonian", "et_EE"},
      {"Latvian", "lv_LV"},        {"Lithuanian", "lt_LT"},      {"Icelandic", "is_IS"},
      {"Albanian", "sq_AL"},       {"Greek", "el_GR"},           {"Cyrillic_General", "ru_RU"},
      {"Ukrainian", "uk_UA"},      {"Hebrew", "he_IL"},          {"Arabic", "ar_SA"},
      {"Japanese", "ja_JP"},       {"Korean", "ko_KR"},          {"Chinese_PRC", "zh_CN"},
      {"Chinese_Simplified", "zh_CN"}, {"Chinese", "zh_TW"},     {"Thai", "th_TH"},
      {"Vietnamese", "vi_VN"},
  };
  QString name = collation.trimmed();
  if (name.startsWith(QLatin1String("SQL_"), Qt::CaseInsensitive)) name = name.mid(4);
  for (const auto& l : languages)
    if (name.startsWith(QLatin1String(l.designator), Qt::CaseInsensitive)) return QLocale(QString::fromLatin1(l.locale));
  return QLocale(QStringLiteral("en_US"));
}

// Without the blanks that end it, which a comparison does not count.
QStringView WithoutTrailingBlanks(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return QStringView(s).left(n);
}

// An exact number as plain decimal text: decimal, numeric and money come as
// text with every digit of their scale, which must not sort as text ("10.00" < "9.50").
QString ExactText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: return recordcompare::CanonicalDecimal(QString::number(v.toDouble(), 'f', 15));
    default: return recordcompare::CanonicalDecimal(v.toString());
  }
}

// "2024-01-01 10:00:00.1234567 +01:00" as the UTC time it stands for, in the
// same form without the offset; "" for another text.
QString InstantText(const QString& s) {
  static const QRegularExpression form(
      QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}:\d{2})(?:\.(\d+))?\s*([+-])(\d{2}):(\d{2})$)"));
  const QRegularExpressionMatch m = form.match(s.trimmed());
  if (!m.hasMatch()) return QString();
  const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
  const QTime time = QTime::fromString(m.captured(2), QStringLiteral("hh:mm:ss"));
  if (!date.isValid() || !time.isValid()) return QString();
  const int offset = (m.captured(5).toInt() * 60 + m.captured(6).toInt()) * 60 * (m.captured(4) == u"-" ? -1 : 1);
  const QDateTime utc = QDateTime(date, time, QTimeZone::utc()).addSecs(-offset);
  return utc.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.")) + m.captured(3).leftJustified(7, u'0');
}

// The 16 bytes as SQL Server stores a uniqueidentifier (the first three groups
// little-endian); empty for a value that is none.
QByteArray GuidBytes(const QVariant& v) {
  if (v.typeId() == QMetaType::QByteArray) {
    const QByteArray b = v.toByteArray();
    return b.size() == 16 ? b : QByteArray();
  }
  const QString text = v.toString().trimmed();
  const QUuid u = QUuid::fromString(text);
  if (u.isNull() && text.count(u'0') < 32) return QByteArray();
  QByteArray b(16, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((u.data1 >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) b[4 + i] = char((u.data2 >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) b[6 + i] = char((u.data3 >> (8 * i)) & 0xFF);
  for (int i = 0; i < 8; ++i) b[8 + i] = char(u.data4[i]);
  return b;
}

int CompareGuids(const QByteArray& a, const QByteArray& b) {
  // SQL Server's order: bytes 10-15, then 8-9, 6-7, 4-5, 0-3.
  static constexpr std::array<int, 16> order = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
  for (int i : order) {
    const int c = int(quint8(a[i])) - int(quint8(b[i]));
    if (c != 0) return Sign(c);
  }
  return 0;
}

int CompareAsVariants(const QVariant& x, const QVariant& y) {
  if (x.typeId() == QMetaType::QString && y.typeId() == QMetaType::QString) return CompareText(x.toString(), y.toString());
  const QPartialOrdering c = QVariant::compare(x, y);
  if (c == QPartialOrdering::Unordered) return CompareText(x.toString(), y.toString());
  return c == QPartialOrdering::Less ? -1 : (c == QPartialOrdering::Greater ? 1 : 0);
}

}  // namespace

ColumnSortKind ColumnSortKindOf(const QString& pstrSystemType) {
  const QString t = pstrSystemType.trimmed().toLower();
  static const QStringList exact = {QStringLiteral("tinyint"), QStringLiteral("smallint"), QStringLiteral("int"),
                                    QStringLiteral("bigint"),  QStringLiteral("decimal"),  QStringLiteral("numeric"),
                                    QStringLiteral("money"),   QStringLiteral("smallmoney"), QStringLiteral("bit")};
  static const QStringList temporal = {QStringLiteral("date"), QStringLiteral("datetime"),
                                       QStringLiteral("smalldatetime"), QStringLiteral("datetime2"),
                                       QStringLiteral("time")};
  static const QStringList text = {QStringLiteral("char"),  QStringLiteral("varchar"), QStringLiteral("nchar"),
                                   QStringLiteral("nvarchar"), QStringLiteral("text"), QStringLiteral("ntext"),
                                   QStringLiteral("sysname"), QStringLiteral("xml")};
  static const QStringList bytes = {QStringLiteral("binary"), QStringLiteral("varbinary"), QStringLiteral("image"),
                                    QStringLiteral("timestamp"), QStringLiteral("rowversion")};
  if (exact.contains(t)) return ColumnSortKind::ExactNumber;
  if (t == QLatin1String("float") || t == QLatin1String("real")) return ColumnSortKind::Number;
  if (temporal.contains(t)) return ColumnSortKind::Temporal;
  if (t == QLatin1String("datetimeoffset")) return ColumnSortKind::Instant;
  if (t == QLatin1String("uniqueidentifier")) return ColumnSortKind::Guid;
  if (text.contains(t)) return ColumnSortKind::Text;
  if (bytes.contains(t)) return ColumnSortKind::Bytes;
  return ColumnSortKind::Other;
}

int CompareColumnValues(const QVariant& a, const QVariant& b, ColumnSortKind kind) {
  const bool aNull = !a.isValid() || a.isNull(), bNull = !b.isValid() || b.isNull();
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
  switch (kind) {
    case ColumnSortKind::ExactNumber: {
      const QString x = ExactText(a), y = ExactText(b);
      if (!x.isEmpty() && !y.isEmpty()) return CompareCanonicalDecimals(x, y);
      break;
    }
    case ColumnSortKind::Number: {
      bool okA = false, okB = false;
      const double x = a.toDouble(&okA), y = b.toDouble(&okB);
      if (okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
      break;
    }
    case ColumnSortKind::Temporal:
      // Date-time values, or the fixed-width ISO texts of the finer types.
      if (a.typeId() == b.typeId() && a.typeId() != QMetaType::QString) return CompareAsVariants(a, b);
      return Sign(QString::compare(a.toString(), b.toString()));
    case ColumnSortKind::Instant: {
      const QString x = InstantText(a.toString()), y = InstantText(b.toString());
      if (!x.isEmpty() && !y.isEmpty()) return Sign(QString::compare(x, y));
      break;
    }
    case ColumnSortKind::Guid: {
      const QByteArray x = GuidBytes(a), y = GuidBytes(b);
      if (!x.isEmpty() && !y.isEmpty()) return CompareGuids(x, y);
      break;
    }
    case ColumnSortKind::Bytes:
      if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return Sign(a.toByteArray().compare(b.toByteArray()));
      break;
    case ColumnSortKind::Text: return CompareText(a.toString(), b.toString());
    case ColumnSortKind::Other: break;
  }
  return CompareAsVariants(a, b);
}

TextSortOrder::TextSortOrder(const QString& pstrCollation) : m_collator(LocaleOfCollation(pstrCollation)) {
  const CollationRules rules = ParseCollationName(pstrCollation);
  m_binary = rules.blnBinary;
  m_folds = recordcompare::KeyFoldsOf(pstrCollation, false);
  m_collator.setCaseSensitivity(rules.blnKnown && rules.blnCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TextSortOrder::Compare(const QString& a, const QString& b) const {
  QStringView x = WithoutTrailingBlanks(a), y = WithoutTrailingBlanks(b);
  if (m_binary) return Sign(x.compare(y));
  QString fx, fy;
  if (recordcompare::FoldText(x, m_folds, fx, nullptr)) x = fx;
  if (recordcompare::FoldText(y, m_folds, fy, nullptr)) y = fy;
  return Sign(m_collator.compare(x, y));
}

ColumnSortOrder::ColumnSortOrder(const QString& pstrSystemType, const QString& pstrCollation)
    : m_kind(ColumnSortKindOf(pstrSystemType)), m_text(pstrCollation) {}

int ColumnSortOrder::Compare(const QVariant& a, const QVariant& b) const {
  const bool aNull = !a.isValid() || a.isNull(), bNull = !b.isValid() || b.isNull();
  if (m_kind != ColumnSortKind::Text || aNull || bNull) return CompareColumnValues(a, b, m_kind);
  return m_text.Compare(a.toString(), b.toString());
}
