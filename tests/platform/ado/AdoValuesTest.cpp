// time, datetime2, datetimeoffset and real through the ODBC binding: the
// drivers' own structures in, one text per value out, parameters whole.
#include "AdoTestDb.h"

#include "platform/ado/AdoOdbcBackend.h"
#include "platform/ado/AdoValues.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cstring>

namespace {

QString Utf16(const OdbcParamBinding& b) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.data.constData()), b.ind / 2);
}

}  // namespace

TEST(AdoValues, TheDriversStructuresKeepEverySevenDigits) {
  struct Case {
    SQLUSMALLINT hour, minute, second;
    SQLUINTEGER fraction;  // nanoseconds
    const char* text;
  };
  // Was: time came through SQL_TIME_STRUCT (no fraction), datetime2 cut to milliseconds.
  const Case cases[] = {
      {7, 8, 9, 123457000, "07:08:09.123457"}, {7, 8, 9, 123456700, "07:08:09.1234567"},
      {7, 8, 9, 0, "07:08:09"},                {7, 8, 9, 120000000, "07:08:09.120"},
      {23, 59, 59, 100, "23:59:59.0000001"},   {0, 0, 0, 1000000, "00:00:00.001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OdbcTime2Text(OdbcSsTime2{c.hour, c.minute, c.second, c.fraction}), QLatin1String(c.text));
    const SQL_TIMESTAMP_STRUCT ts{2024, 2, 29, c.hour, c.minute, c.second, c.fraction};
    EXPECT_EQ(OdbcTimestampText(ts), QStringLiteral("2024-02-29 ") + QLatin1String(c.text));
  }
  // The driver gives both offset parts with the offset's sign.
  EXPECT_EQ(OdbcTimestampOffsetText(OdbcSsTimestampOffset{1900, 1, 1, 12, 23, 45, 0, -8, -30}),
            "1900-01-01 12:23:45 -08:30");
  EXPECT_EQ(OdbcTimestampOffsetText(OdbcSsTimestampOffset{2024, 12, 31, 23, 0, 1, 765432100, 14, 0}),
            "2024-12-31 23:00:01.7654321 +14:00");
  EXPECT_EQ(OdbcTimestampOffsetText(OdbcSsTimestampOffset{2024, 1, 2, 3, 4, 5, 0, 0, 0}), "2024-01-02 03:04:05 +00:00");
}

TEST(AdoValues, OneTextPerValueWhateverTheDigitsWritten) {
  // Equal values read equal from columns of any scale, and as a datetime's text when they fit in milliseconds.
  const char* same[][2] = {
      {"07:08:09.1230000", "07:08:09.123"},
      {"2024-02-29 07:08:09.000", "2024-02-29 07:08:09"},
      {"2024-02-29T07:08:09.5", "2024-02-29 07:08:09.500"},
      {"2024-02-29 07:08:09.1234567 +02:00", "2024-02-29 07:08:09.1234567 +02:00"},
      {"2024-02-29 07:08:09 -00:30", "2024-02-29 07:08:09 -00:30"},
      {"7:08:09.123456789", "07:08:09.1234567"},
  };
  for (const auto& c : same) {
    AdoTemporal t;
    ASSERT_TRUE(AdoParseTemporal(QString::fromLatin1(c[0]), &t)) << c[0];
    EXPECT_EQ(AdoTemporalText(t), QLatin1String(c[1])) << c[0];
  }
  AdoTemporal t;
  for (const char* bad : {"", "07:08", "2024-02-29", "2024-13-01 00:00:00", "07:08:09 +2:00", "07:08:09.", "abc"})
    EXPECT_FALSE(AdoParseTemporal(QString::fromLatin1(bad), &t)) << bad;
}

TEST(AdoValues, RealKeepsItsSinglePrecisionValue) {
  // Was: the float widened to 3.3999999521443642e+38.
  EXPECT_EQ(QString::number(AdoSingleValue(3.4e38f), 'g', QLocale::FloatingPointShortest), "3.4e+38");
  EXPECT_EQ(AdoSingleValue(0.1f), 0.1);
  EXPECT_EQ(float(AdoSingleValue(1.17549435e-38f)), 1.17549435e-38f);
  EXPECT_NE(AdoSingleValue(1.0f), AdoSingleValue(std::nextafter(1.0f, 2.0f)));
}

TEST(AdoValues, ParametersCarryTheWholeValue) {
  auto binding = [](DataTypeEnum type, const QVariant& value) {
    AdoBackendParam p;
    p.type = type;
    p.value = value;
    return OdbcBindingOf(p);
  };
  // A time has no fraction in ODBC's time structure: it goes as text, the server reads all digits.
  OdbcParamBinding b = binding(adDBTime, QStringLiteral("07:08:09.1234567"));
  EXPECT_EQ(b.cType, SQL_C_WCHAR);
  EXPECT_EQ(Utf16(b), "07:08:09.1234567");
  EXPECT_EQ(Utf16(binding(adDBTime, QTime(7, 8, 9, 250))), "07:08:09.250");
  // Finer than the timestamp structure's milliseconds, or with an offset: as
  // text, for a driver that takes no finer form (SQLite's cuts the structure's
  // fraction to milliseconds).
  b = binding(adDBTimeStamp, QStringLiteral("2024-02-29 07:08:09.1234567"));
  EXPECT_EQ(b.cType, SQL_C_WCHAR);
  EXPECT_EQ(Utf16(b), "2024-02-29 07:08:09.1234567");
  EXPECT_EQ(Utf16(binding(adDate, QStringLiteral("2024-02-29 07:08:09 +02:00"))), "2024-02-29 07:08:09 +02:00");
  // Whole milliseconds keep the timestamp structure, its fraction in nanoseconds.
  b = binding(adDBTimeStamp, QDateTime(QDate(2024, 2, 29), QTime(7, 8, 9, 125), Qt::UTC));
  ASSERT_EQ(b.cType, SQL_C_TYPE_TIMESTAMP);
  ASSERT_EQ(b.data.size(), qsizetype(sizeof(SQL_TIMESTAMP_STRUCT)));
  EXPECT_EQ(reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(b.data.constData())->fraction, 125000000u);
  b = binding(adSingle, 3.4e38);
  ASSERT_EQ(b.cType, SQL_C_FLOAT);
  EXPECT_EQ(*reinterpret_cast<const SQLREAL*>(b.data.constData()), 3.4e38f);
}

// Through a real driver: SQLite's reports a column declared datetime2 as
// SQL_TYPE_TIMESTAMP with that type name and fills the timestamp structure.
TEST(AdoValues, Datetime2ReadsWholeThroughTheDriver) {
  AdoTestDb db;
  db.Exec(QStringLiteral("CREATE TABLE t (id integer, d datetime2)"));
  auto cn = db.Open();
  auto cmd = std::make_shared<AdoCommand>();
  cmd->SetActiveConnection(cn);
  cmd->SetCommandText(QStringLiteral("INSERT INTO t VALUES (1, ?)"));
  cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("d"), adDBTimeStamp, adParamInput, 0,
                                                QStringLiteral("2024-02-29 07:08:09.1234567")));
  cmd->Execute(nullptr, adExecuteNoRecords);
  db.Exec(QStringLiteral("INSERT INTO t VALUES (2, '2024-02-29 07:08:09.120')"));
  // Shaped as a datetime2(7) column: this driver cuts a timestamp's fraction
  // to milliseconds, so the value goes as its text.
  cmd->SetCommandText(QStringLiteral("INSERT INTO t VALUES (3, ?)"));
  auto shaped = cmd->CreateParameter(QStringLiteral("d"), adVarWChar, adParamInput, 27,
                                     QStringLiteral("2024-02-29 07:08:09.1234569"));
  shaped->SetPrecision(27);
  shaped->SetNumericScale(7);
  cmd->Parameters().Delete(QStringLiteral("d"));
  cmd->Parameters().Append(shaped);
  cmd->Execute(nullptr, adExecuteNoRecords);
  auto rs = db.Query(QStringLiteral("SELECT d FROM t ORDER BY id"));
  EXPECT_EQ(rs->Fields(0).Type(), adVarWChar);
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(QStringLiteral("2024-02-29 07:08:09.1234567")));
  rs->MoveNext();
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(QStringLiteral("2024-02-29 07:08:09.120")));
  rs->MoveNext();
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(QStringLiteral("2024-02-29 07:08:09.1234569")));
}

TEST(AdoValues, FractionTypesAreToldByTheirPrecisionAndScale) {
  struct Case {
    DataTypeEnum type;
    int precision, scale;
    AdoFractionType kind;
  };
  const Case cases[] = {
      {adVarWChar, 16, 7, AdoFractionType::Time},           {adVarWChar, 8, 0, AdoFractionType::Time},
      {adVarWChar, 27, 7, AdoFractionType::DateTime2},      {adVarWChar, 19, 0, AdoFractionType::DateTime2},
      {adVarWChar, 26, 6, AdoFractionType::DateTime2},      {adVarWChar, 26, 0, AdoFractionType::DateTimeOffset},
      {adVarWChar, 34, 7, AdoFractionType::DateTimeOffset}, {adVarWChar, 30, 3, AdoFractionType::DateTimeOffset},
      {adVarWChar, 0, 0, AdoFractionType::None},            {adVarWChar, 20, 0, AdoFractionType::None},
      {adWChar, 27, 7, AdoFractionType::None},              {adDBTimeStamp, 23, 3, AdoFractionType::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdoFractionTypeOf(c.type, c.precision, c.scale), c.kind) << c.precision << "," << c.scale;
    if (c.kind != AdoFractionType::None) {
      EXPECT_EQ(AdoFractionTypePrecision(c.kind, c.scale), c.precision);
    }
  }
}

namespace {

template <typename T>
QByteArray Bytes(const T& value) {
  return QByteArray(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The time structure has two bytes of padding, zero as the binding leaves them.
QByteArray Time2Bytes(SQLUSMALLINT hour, SQLUSMALLINT minute, SQLUSMALLINT second, SQLUINTEGER fraction) {
  OdbcSsTime2 v;
  std::memset(&v, 0, sizeof v);
  v.hour = hour;
  v.minute = minute;
  v.second = second;
  v.fraction = fraction;
  return Bytes(v);
}

constexpr SQLSMALLINT kTime2 = -154, kOffset = -155;

}  // namespace

// The value a parameter of a time, datetime2 or datetimeoffset column holds
// goes typed as that column, in the driver's structure, where the driver takes
// it whole; anywhere else as the text the server reads (as before).
TEST(AdoValues, FinerDateTimesBindInTheStructureTheDriverTakes) {
  const OdbcDriverTakes freeTds{true, QDate(1600, 3, 1), false}, microsoft{true, {}, true}, other{};
  struct Case {
    const char* what;
    DataTypeEnum type;
    int precision, scale;
    QVariant value;
    OdbcDriverTakes takes;
    SQLSMALLINT cType, sqlType;
    SQLULEN size;
    SQLSMALLINT digits;
    QByteArray data;  // the structure; empty for text
  };
  const Case cases[] = {
      {"datetime2(7)", adVarWChar, 27, 7, QStringLiteral("2024-02-29 07:08:09.1234567"), freeTds, SQL_C_TYPE_TIMESTAMP,
       SQL_TYPE_TIMESTAMP, 27, 7, Bytes(SQL_TIMESTAMP_STRUCT{2024, 2, 29, 7, 8, 9, 123456700})},
      {"100 ns, year 9999", adVarWChar, 27, 7, QStringLiteral("9999-12-31 23:59:59.9999999"), microsoft,
       SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 27, 7, Bytes(SQL_TIMESTAMP_STRUCT{9999, 12, 31, 23, 59, 59, 999999900})},
      {"year 1", adVarWChar, 27, 7, QStringLiteral("0001-01-01 00:00:00.0000001"), microsoft, SQL_C_TYPE_TIMESTAMP,
       SQL_TYPE_TIMESTAMP, 27, 7, Bytes(SQL_TIMESTAMP_STRUCT{1, 1, 1, 0, 0, 0, 100})},
      // FreeTDS 1.3 sends 0001-01-01 as the day before it, and is right from 1600-03-01 on.
      {"year 1 through FreeTDS", adVarWChar, 27, 7, QStringLiteral("0001-01-01 00:00:00.0000001"), freeTds,
       SQL_C_WCHAR, SQL_WVARCHAR, 27, 0, {}},
      {"1600-02-29 through FreeTDS", adVarWChar, 27, 7, QStringLiteral("1600-02-29 23:59:59.9999999"), freeTds,
       SQL_C_WCHAR, SQL_WVARCHAR, 27, 0, {}},
      {"1600-03-01 through FreeTDS", adVarWChar, 27, 7, QStringLiteral("1600-03-01 00:00:00"), freeTds,
       SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 27, 7, Bytes(SQL_TIMESTAMP_STRUCT{1600, 3, 1, 0, 0, 0, 0})},
      {"year 9999 through FreeTDS", adVarWChar, 27, 7, QStringLiteral("9999-12-31 23:59:59.9999999"), freeTds,
       SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 27, 7, Bytes(SQL_TIMESTAMP_STRUCT{9999, 12, 31, 23, 59, 59, 999999900})},
      {"datetime2(3)", adVarWChar, 23, 3, QStringLiteral("2024-02-29 07:08:09.120"), freeTds, SQL_C_TYPE_TIMESTAMP,
       SQL_TYPE_TIMESTAMP, 23, 3, Bytes(SQL_TIMESTAMP_STRUCT{2024, 2, 29, 7, 8, 9, 120000000})},
      {"datetime2(0)", adVarWChar, 19, 0, QStringLiteral("2024-02-29 07:08:09"), freeTds, SQL_C_TYPE_TIMESTAMP,
       SQL_TYPE_TIMESTAMP, 19, 0, Bytes(SQL_TIMESTAMP_STRUCT{2024, 2, 29, 7, 8, 9, 0})},
      {"datetime2 NULL", adVarWChar, 27, 7, QVariant(), freeTds, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 27, 7,
       Bytes(SQL_TIMESTAMP_STRUCT{})},
      // SQL Server refuses a datetime's text with more than three digits (241);
      // FreeTDS would send the timestamp as datetime2, rounded by the column.
      {"a datetime's value finer than ms", adDBTimeStamp, 23, 3, QStringLiteral("2024-02-29 07:08:09.1234567"), freeTds,
       SQL_C_WCHAR, SQL_WVARCHAR, 27, 0, {}},
      {"a datetime's value", adDBTimeStamp, 23, 3, QDateTime(QDate(2024, 2, 29), QTime(7, 8, 9, 120), Qt::UTC), freeTds,
       SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, Bytes(SQL_TIMESTAMP_STRUCT{2024, 2, 29, 7, 8, 9, 120000000})},
      {"datetime2 where the driver cuts the fraction", adVarWChar, 27, 7, QStringLiteral("2024-02-29 07:08:09.1234567"),
       other, SQL_C_WCHAR, SQL_WVARCHAR, 27, 0, {}},
      {"negative offset", adVarWChar, 34, 7, QStringLiteral("2024-01-01 08:00:00 -03:00"), microsoft, SQL_C_BINARY,
       kOffset, 34, 7, Bytes(OdbcSsTimestampOffset{2024, 1, 1, 8, 0, 0, 0, -3, 0})},
      {"negative offset with minutes", adVarWChar, 34, 7, QStringLiteral("2024-01-01 08:00:00.5 -03:30"), microsoft,
       SQL_C_BINARY, kOffset, 34, 7, Bytes(OdbcSsTimestampOffset{2024, 1, 1, 8, 0, 0, 500000000, -3, -30})},
      {"positive offset", adVarWChar, 30, 3, QStringLiteral("2024-01-01 08:00:00.123 +05:45"), microsoft, SQL_C_BINARY,
       kOffset, 30, 3, Bytes(OdbcSsTimestampOffset{2024, 1, 1, 8, 0, 0, 123000000, 5, 45})},
      {"year 1 at -14:00", adVarWChar, 34, 7, QStringLiteral("0001-01-01 00:00:00.0000001 -14:00"), microsoft,
       SQL_C_BINARY, kOffset, 34, 7, Bytes(OdbcSsTimestampOffset{1, 1, 1, 0, 0, 0, 100, -14, 0})},
      {"year 9999 at +14:00", adVarWChar, 34, 7, QStringLiteral("9999-12-31 23:59:59.9999999 +14:00"), microsoft,
       SQL_C_BINARY, kOffset, 34, 7, Bytes(OdbcSsTimestampOffset{9999, 12, 31, 23, 59, 59, 999999900, 14, 0})},
      {"datetimeoffset NULL", adVarWChar, 34, 7, QVariant(), microsoft, SQL_C_BINARY, kOffset, 34, 7,
       Bytes(OdbcSsTimestampOffset{})},
      // FreeTDS 1.3 converts neither the structure nor a text with an offset.
      {"datetimeoffset through FreeTDS", adVarWChar, 34, 7, QStringLiteral("2024-01-01 08:00:00 -03:00"), freeTds,
       SQL_C_WCHAR, SQL_WVARCHAR, 34, 0, {}},
      {"time(7)", adVarWChar, 16, 7, QStringLiteral("23:59:59.9999999"), microsoft, SQL_C_BINARY, kTime2, 16, 7,
       Time2Bytes(23, 59, 59, 999999900)},
      {"time(0)", adVarWChar, 8, 0, QStringLiteral("00:00:01"), microsoft, SQL_C_BINARY, kTime2, 8, 0,
       Time2Bytes(0, 0, 1, 0)},
      {"time through FreeTDS", adVarWChar, 16, 7, QStringLiteral("23:59:59.9999999"), freeTds, SQL_C_WCHAR,
       SQL_WVARCHAR, 16, 0, {}},
      // Not the column's type, or finer than its scale: the server's to refuse
      // or round by its text rules, as before.
      {"a text column", adVarWChar, 0, 0, QStringLiteral("2024-02-29 07:08:09.1234567"), microsoft, SQL_C_WCHAR,
       SQL_WVARCHAR, 27, 0, {}},
      {"no offset for a datetimeoffset", adVarWChar, 34, 7, QStringLiteral("2024-01-01 08:00:00"), microsoft,
       SQL_C_WCHAR, SQL_WVARCHAR, 34, 0, {}},
      {"no date for a datetime2", adVarWChar, 27, 7, QStringLiteral("08:00:00"), microsoft, SQL_C_WCHAR, SQL_WVARCHAR,
       27, 0, {}},
      {"finer than datetime2(3)", adVarWChar, 23, 3, QStringLiteral("2024-02-29 07:08:09.1234"), microsoft,
       SQL_C_WCHAR, SQL_WVARCHAR, 24, 0, {}},
      {"finer than 100 ns", adVarWChar, 16, 7, QStringLiteral("07:08:09.123456789"), microsoft, SQL_C_WCHAR,
       SQL_WVARCHAR, 18, 0, {}},
      {"not a date", adVarWChar, 27, 7, QStringLiteral("abc"), microsoft, SQL_C_WCHAR, SQL_WVARCHAR, 27, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdoBackendParam p;
    p.type = c.type;
    p.size = c.precision;
    p.precision = quint8(c.precision);
    p.numericScale = quint8(c.scale);
    p.value = c.value;
    const OdbcParamBinding b = OdbcBindingOf(p, c.takes);
    EXPECT_EQ(b.io, SQL_PARAM_INPUT);
    EXPECT_EQ(b.cType, c.cType);
    EXPECT_EQ(b.sqlType, c.sqlType);
    EXPECT_EQ(b.columnSize, c.size);
    EXPECT_EQ(b.digits, c.digits);
    if (c.cType == SQL_C_WCHAR) {
      EXPECT_EQ(Utf16(b), c.value.toString());
      continue;
    }
    EXPECT_EQ(b.data.toHex().toStdString(), c.data.toHex().toStdString());
    const SQLLEN ind = c.cType == SQL_C_BINARY ? SQLLEN(c.data.size()) : 0;
    EXPECT_EQ(b.ind, c.value.isNull() ? SQLLEN(SQL_NULL_DATA) : ind);
  }
}
