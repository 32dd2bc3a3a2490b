// FORMAT of numbers: "FORMAT (Transact-SQL)" hands the value to .NET
// Framework as Int32, Int64, Int16, Byte, Decimal (decimal, numeric, money,
// smallmoney), Double or Single and formats it in en-US (us_english's
// culture) by "Standard numeric format strings" and "Custom numeric format
// strings". What those pages leave to the machine's culture data or to
// Double's last digits is refused ("50000 (reason)").
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "AnswerTableTest.h"

namespace {

class NumberFormat : public AnswerTableTest {
protected:
  NumberFormat() : AnswerTableTest(RowsWritten::FirstResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("NUMBERFORMAT"), QStringLiteral("15.0.2000.5"));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.Rate (Id int PRIMARY KEY, EndOfDayRate money NOT NULL, D decimal(10,2) NULL, F float NULL,\n"
        "  R real NULL, S smallint NULL, B bigint NULL)\nGO\n"
        "INSERT INTO dbo.Rate VALUES (1, 1.0002, 1234.5, 12345.6789, 0.5, -3, 12345678901)\n"
        "INSERT INTO dbo.Rate VALUES (2, 1.55, 0, 0.1, NULL, NULL, NULL)\nGO\n"));
  }
};

// "FORMAT (Transact-SQL)": the page's examples (money's EndOfDayRate as N,
// G and C in en-us; '###-##-####'); NULL of a NULL value or format; FORMAT
// of a number came with 11.0.
TEST_F(NumberFormat, ThePagesExamples) {
  expectAnswers({
      {"SELECT FORMAT(EndOfDayRate, 'N', 'en-us'), FORMAT(EndOfDayRate, 'G', 'en-us'), FORMAT(EndOfDayRate, 'C', 'en-us') "
       "FROM dbo.Rate ORDER BY Id",
       "1.00|1.0002|$1.00,1.55|1.5500|$1.55"},
      {"SELECT FORMAT(123456789, '###-##-####')", "123-45-6789"},
      {"SELECT FORMAT(CAST(NULL AS int), 'N'), FORMAT(5, NULL)", "NULL|NULL"},
      {"SELECT FORMAT(5, 'N2', 'de-de')", "50000 (FORMAT in a culture other than en-US)"},
      {"SELECT FORMAT(CAST(1 AS bit), 'N')", "50000 (FORMAT of a value of bit)"},
  });
}

// "Standard numeric format strings" (en-US): the examples of its table and
// of each specifier's section. Rounding is half away from zero, as .NET
// Framework rounds; D and X take integers only (else a FormatException,
// which FORMAT returns as NULL); G of a Decimal without precision keeps its
// scale. C of a negative number and P take their pattern from the machine's
// culture data, which Windows versions give differently: refused.
TEST_F(NumberFormat, StandardFormats) {
  expectAnswers({
      {"SELECT FORMAT(123.456, 'C'), FORMAT(12345.6789, 'C'), FORMAT(CAST(1.25 AS smallmoney), 'c')", "$123.46|$12,345.68|$1.25"},
      {"SELECT FORMAT(1234, 'D'), FORMAT(-1234, 'D6'), FORMAT(12345, 'D8')", "1234|-001234|00012345"},
      {"SELECT FORMAT(1052.0329112756, 'E'), FORMAT(-1052.0329112756, 'e2'), FORMAT(F, 'E10'), FORMAT(F, 'e4'), "
       "FORMAT(0e0, 'E2') FROM dbo.Rate WHERE Id = 1",
       "1.052033E+003|-1.05e+003|1.2345678900E+004|1.2346e+004|0.00E+000"},
      {"SELECT FORMAT(1234.567, 'F'), FORMAT(1234, 'F1'), FORMAT(-1234.56, 'F4'), FORMAT(F, 'F0'), FORMAT(F, 'F6') "
       "FROM dbo.Rate WHERE Id = 1",
       "1234.57|1234.0|-1234.5600|12346|12345.678900"},
      {"SELECT FORMAT(-123.456, 'G'), FORMAT(123.4546, 'G4'), FORMAT(F, 'G'), FORMAT(F, 'G7'), FORMAT(0.0000023e0, 'G'), "
       "FORMAT(0.0023e0, 'G'), FORMAT(PI(), 'G') FROM dbo.Rate WHERE Id = 1",
       "-123.456|123.5|12345.6789|12345.68|2.3E-06|0.0023|3.14159265358979"},
      {"SELECT FORMAT(D, 'G'), FORMAT(D, 'G3'), FORMAT(B, 'G3'), FORMAT(12345, 'G20') FROM dbo.Rate ORDER BY Id",
       "1234.50|1.23E+03|1.23E+10|12345,0.00|0|NULL|12345"},
      {"SELECT FORMAT(1234.567, 'N'), FORMAT(1234, 'N1'), FORMAT(-1234.56, 'N3'), FORMAT(B, 'N0'), FORMAT(999.995, 'N2') "
       "FROM dbo.Rate WHERE Id = 1",
       "1,234.57|1,234.0|-1,234.560|12,345,678,901|1,000.00"},
      {"SELECT FORMAT(255, 'X'), FORMAT(-1, 'x'), FORMAT(255, 'X4'), FORMAT(S, 'X'), FORMAT(CAST(7 AS tinyint), 'X2') "
       "FROM dbo.Rate WHERE Id = 1",
       "FF|ffffffff|00FF|FFFD|07"},
      {"SELECT FORMAT(1.5, 'D'), FORMAT(EndOfDayRate, 'X'), FORMAT(F, 'd') FROM dbo.Rate WHERE Id = 1", "NULL|NULL|NULL"},
      {"SELECT FORMAT(F, 'G'), FORMAT(F * 3, 'G'), FORMAT(0.125e0, 'F2'), FORMAT(R, 'G') FROM dbo.Rate ORDER BY Id",
       "12345.6789|37037.0367|0.13|0.5,0.1|0.3|0.13|NULL"},
      {"SELECT FORMAT(-123.456, 'C3')",
       "50000 (FORMAT of a negative number as currency, whose pattern the machine's culture data gives)"},
      {"SELECT FORMAT(0.5, 'P')", "50000 (FORMAT with P, whose pattern the machine's culture data gives)"},
      {"SELECT FORMAT(F, 'R') FROM dbo.Rate", "50000 (FORMAT with the standard format R)"},
      {"SELECT FORMAT(12.5, 'N100')", "50000 (FORMAT with a precision of more than two digits)"},
      {"SELECT FORMAT(-0.001, 'N2')", "50000 (FORMAT of a negative number that rounds to zero)"},
      {"SELECT FORMAT(F, 'E15') FROM dbo.Rate",
       "50000 (FORMAT of a floating point number with more digits than its type keeps)"},
      {"SELECT FORMAT(1.005e0, 'N2'), FORMAT(0.1e0, 'F20')",
       "50000 (FORMAT of a floating point number whose rounding its digits past the 15th would change)"},
  });
}

// "Custom numeric format strings": 0 and # placeholders, the decimal point,
// a comma between placeholders grouping by threes, % multiplying by 100,
// literals quoted, escaped or plain, the sign before all. Sections (;),
// exponents, per mille and a comma scaling by 1000 are refused.
TEST_F(NumberFormat, CustomFormats) {
  expectAnswers({
      {"SELECT FORMAT(1234.5678, '#,##0.00'), FORMAT(0.5, '0.0'), FORMAT(42, '00000'), FORMAT(1234.5, '#,##0.00 USD')",
       "1,234.57|0.5|00042|1,234.50 USD"},
      {"SELECT FORMAT(0.05, '#.##'), FORMAT(0, '#'), FORMAT(1.5, '0.##'), FORMAT(1, '0.##'), FORMAT(0.5, '.00')",
       ".05||1.5|1|.50"},
      {"SELECT FORMAT(0.086, '#0.##%'), FORMAT(-5, '$#'), FORMAT(1234567890, '#,#'), FORMAT(5, '0,000'), FORMAT(9.5, '#')",
       "8.6%|-$5|1,234,567,890|0,005|10"},
      {"SELECT FORMAT(123, '''#''0'), FORMAT(12, '\\#0'), FORMAT(12345.6, '00.0'), FORMAT(D, '0') FROM dbo.Rate WHERE Id = 1",
       "#123|#12|12345.6|1235"},
      {"SELECT FORMAT(123, '#;(#)')", "50000 (FORMAT with sections)"},
      {"SELECT FORMAT(1234.5, '#,,')", "50000 (FORMAT with a number scaling comma)"},
      {"SELECT FORMAT(1234.5, '0.0E+0')", "50000 (FORMAT with an exponent or the letter E)"},
      {"SELECT FORMAT(5, 'abc')", "50000 (FORMAT with no digit placeholder)"},
  });
}

// Independent ways to the same text: for any decimal, N2 and '#,##0.00'
// agree; F2 of a positive value is ROUND's half away from zero at two
// decimals as CAST writes it; D of any int is CAST's text.
TEST_F(NumberFormat, FormatsAgreeWithEachOtherAndWithRound) {
  QRandomGenerator random(56);
  for (int round = 0; round < 120; ++round) {
    const qint64 units = qint64(random.bounded(2000000000)) * (random.bounded(2) ? 1000 : 1) + random.bounded(1000);
    const QString value = QStringLiteral("CAST(%1.%2 AS decimal(18,3))").arg(units / 1000).arg(units % 1000, 3, 10, QLatin1Char('0'));
    SCOPED_TRACE(value.toStdString());
    const QString n2 = written(QStringLiteral("SELECT FORMAT(%1, 'N2')").arg(value));
    EXPECT_EQ(n2, written(QStringLiteral("SELECT FORMAT(%1, '#,##0.00')").arg(value)));
    EXPECT_EQ(written(QStringLiteral("SELECT FORMAT(%1, 'F2')").arg(value)),
              written(QStringLiteral("SELECT CAST(CAST(ROUND(%1, 2) AS decimal(18,2)) AS varchar(30))").arg(value)));
    EXPECT_EQ(QString(n2).remove(u','), written(QStringLiteral("SELECT FORMAT(%1, 'F2')").arg(value)));
    const qint64 i = qint64(random.bounded(4294967296LL)) - 2147483648LL;
    EXPECT_EQ(written(QStringLiteral("DECLARE @i int = %1\nSELECT FORMAT(@i, 'D')").arg(i)), QString::number(i));
  }
}

}  // namespace
