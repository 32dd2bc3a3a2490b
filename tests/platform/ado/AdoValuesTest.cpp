// time, datetime2, datetimeoffset and real through the ODBC binding: the
// drivers' own structures in, one text per value out, parameters whole.
#include "AdoTestDb.h"

#include "platform/ado/AdoOdbcBackend.h"
#include "platform/ado/AdoValues.h"

#include <gtest/gtest.h>

#include <QLocale>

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
  // Finer than the timestamp structure's milliseconds, or with an offset: as text.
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
  auto rs = db.Query(QStringLiteral("SELECT d FROM t ORDER BY id"));
  EXPECT_EQ(rs->Fields(0).Type(), adVarWChar);
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(QStringLiteral("2024-02-29 07:08:09.1234567")));
  rs->MoveNext();
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(QStringLiteral("2024-02-29 07:08:09.120")));
}
