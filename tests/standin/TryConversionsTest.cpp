// TRY_CAST and TRY_CONVERT (SQL Server 2012 on): CAST and CONVERT whose
// failed conversion gives NULL. Each case is SQL Server's documented answer
// ("TRY_CAST (Transact-SQL)", "TRY_CONVERT (Transact-SQL)"); what the pages
// leave open is refused ("50000 (reason)").
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "AnswerTableTest.h"

namespace {

class TryConversions : public AnswerTableTest {
protected:
  TryConversions() : AnswerTableTest(RowsWritten::FirstResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("TRYCONVERSIONS"), QStringLiteral("15.0.2000.5"));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.Raw (Id int PRIMARY KEY, Txt varchar(20) NULL, D decimal(10,2) NULL, B bigint NULL)\nGO\n"
        "INSERT INTO dbo.Raw VALUES (1, '42', 1234.5, 12345678901)\n"
        "INSERT INTO dbo.Raw VALUES (2, 'n/a', 0.5, 7)\nGO\n"));
  }
};

// The pages' examples: a text that is no float gives NULL ("Cast failed"),
// a date text converts; a conversion the chart does not allow (int to xml)
// fails with 529 as CAST does. The value is NULL where CAST would fail
// converting it (no value of the type, past its range) and CAST's value
// otherwise; of the target type, nullable.
TEST_F(TryConversions, AFailedConversionIsNull) {
  const char* notAllowed = "529 Explicit conversion from data type int to xml is not allowed.";
  expectAnswers({
      {"SELECT CASE WHEN TRY_CAST('test' AS float) IS NULL THEN 'Cast failed' ELSE 'Cast succeeded' END", "Cast failed"},
      {"SELECT TRY_CAST('12/31/2022' AS datetime2), TRY_CONVERT(datetime2, '12/31/2010')",
       "2022-12-31 00:00:00.0000000|2010-12-31 00:00:00.0000000"},
      {"SELECT TRY_CONVERT(float, 'test'), TRY_CAST(NULL AS int)", "NULL|NULL"},
      {"SELECT TRY_CAST(4 AS xml)", notAllowed},
      {"SELECT TRY_CONVERT(xml, 4)", notAllowed},
      {"SELECT CAST(4 AS xml)", notAllowed},
      {"SELECT TRY_CAST(CAST('2020-01-01' AS date) AS int)", "529 Explicit conversion from data type date to int is not allowed."},
      {"SELECT TRY_CAST(Txt AS int), ISNULL(TRY_CONVERT(int, Txt), -1) FROM dbo.Raw ORDER BY Id", "42|42,NULL|-1"},
      {"SELECT TRY_CAST('2147483648' AS int), TRY_CAST(300 AS tinyint), TRY_CAST(B AS int), TRY_CONVERT(int, '  42 ') "
       "FROM dbo.Raw WHERE Id = 1",
       "NULL|NULL|NULL|42"},
      {"SELECT TRY_CAST('1.5' AS decimal(5,2)), TRY_CAST('123456.5' AS decimal(5,2)), TRY_CAST(D * 1000000000 AS decimal(10,2)), "
       "TRY_CAST('x' AS money) FROM dbo.Raw WHERE Id = 1",
       "1.50|NULL|NULL|NULL"},
      {"SELECT TRY_CAST('2024-13-01' AS date), TRY_CAST('1752-01-01' AS datetime), TRY_CONVERT(datetime, '2024-02-30', 120), "
       "TRY_CAST('2024-01-01' AS date)",
       "NULL|NULL|NULL|2024-01-01"},
      {"SELECT COUNT(*) FROM dbo.Raw WHERE TRY_CAST(Txt AS int) IS NOT NULL", "1"},
      {"SELECT TRY_CAST(12 AS varchar(1)), TRY_CAST(5 AS varchar(10)) + 'x'", "*|5x"},
      {"SELECT TRY_CAST(12.5 AS varchar(2))",
       "50000 (TRY_CAST or TRY_CONVERT whose failure, error 8115, its page does not settle)"},
      {"SELECT TRY_CAST('x' AS uniqueidentifier)", "50000 (TRY_CAST to uniqueidentifier)"},
  });
  Open(QStringLiteral("TRYOLD"), QStringLiteral("10.50.1600.1"));
  expectAnswers({{"SELECT TRY_CAST('1' AS int)", "50000 (TRY_CAST before SQL Server 2012)"}});
}

// For any text, TRY_CAST to int is NULL exactly where CAST fails with its
// conversion errors (245, 248), and CAST's value where it does not.
TEST_F(TryConversions, TryCastIsNullExactlyWhereCastFails) {
  QRandomGenerator random(56);
  const char* alphabet = " 0123456789-+.ae";
  for (int round = 0; round < 200; ++round) {
    QString text;
    const int n = int(random.bounded(12));
    for (int k = 0; k < n; ++k) text += QLatin1Char(alphabet[random.bounded(int(qstrlen(alphabet)))]);
    SCOPED_TRACE(text.toStdString());
    const QString cast = written(QStringLiteral("SELECT CAST('%1' AS int)").arg(text));
    const QString tried = written(QStringLiteral("SELECT TRY_CAST('%1' AS int)").arg(text));
    if (cast.startsWith(QLatin1String("245 ")) || cast.startsWith(QLatin1String("248 ")))
      EXPECT_EQ(tried, QStringLiteral("NULL"));
    else
      EXPECT_EQ(tried, cast);
  }
}

}  // namespace
