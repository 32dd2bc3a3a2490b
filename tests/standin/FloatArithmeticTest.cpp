// float and real in expressions against SQL Server's documented answers (the
// page named above each table). A case's answer is the first result's rows
// ("," between rows, "|" between cells), "number message" of the error it
// fails with, or "50000 (reason)" where the stand-in refuses what it does not
// follow.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "AnswerTableTest.h"

namespace {

class FloatArithmetic : public AnswerTableTest {
protected:
  FloatArithmetic() : AnswerTableTest(RowsWritten::FirstResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("FLOATS"));
    session->execute(QStringLiteral("CREATE TABLE dbo.R (Id int PRIMARY KEY, V real NULL, F float NULL, I int NULL, "
                                    "D decimal(5,2) NULL)"));
    session->execute(QStringLiteral("INSERT INTO dbo.R VALUES (1, 0.1, 0.1, 3, 0.5)"));
  }
};

// "Data type precedence (Transact-SQL)": real ranks above the exact numbers
// and below float, so real with real, an int or a decimal is real (the other
// operand converted to real first) and real with float is float; "float and
// real (Transact-SQL)": a real holds 4 bytes, so the double of 0.1 * 3 is
// rounded to the nearest real. ABS, CEILING, FLOOR, ROUND, SUM and AVG of
// real are float ("ABS", "CEILING", "ROUND", "SUM", "AVG (Transact-SQL)").
TEST_F(FloatArithmetic, RealOperationsAreReal) {
  expectAnswers({
      {"SELECT CAST(V * 3 AS float), CAST(V + 1 AS float), CAST(V - 1 AS float), CAST(V / 3 AS float) FROM R",
       "0.30000001192092896|1.100000023841858|-0.8999999761581421|0.03333333507180214"},
      {"SELECT CAST(CAST(1 AS real) / 3 AS float), CAST(CAST(1 AS real) / 3 AS float) * 3",
       "0.3333333432674408|1.0000000298023224"},
      {"SELECT CAST(V * I AS float), CAST(V * D AS float), CAST(V * V AS float), CAST(V * CAST(16777217 AS int) AS float) "
       "FROM R",
       "0.30000001192092896|0.05000000074505806|0.010000000707805157|1677721.625"},
      {"SELECT V + F, F * V, CAST(-V AS float), ABS(V), CEILING(V), FLOOR(V) FROM R",
       "0.20000000149011612|0.010000000149011612|-0.10000000149011612|0.10000000149011612|1|0"},
      {"SELECT CAST(ISNULL(V, 1) + 1 AS float), CAST(COALESCE(V, 2) * 3 AS float), "
       "CAST(CASE WHEN Id = 1 THEN V ELSE 1 END * 3 AS float) FROM R",
       "1.100000023841858|0.30000001192092896|0.30000001192092896"},
      {"SELECT SUM(V), AVG(V), SUM(F), AVG(F), SUM(V * 3) FROM R",
       "0.10000000149011612|0.10000000149011612|0.1|0.1|0.30000001192092896"},
      {"SELECT CAST(x * 3 AS float) FROM (SELECT V AS x FROM R UNION ALL SELECT 1) u ORDER BY 1",
       "0.30000001192092896,3"},
      {"SELECT CAST(V AS float) * 3 FROM R", "0.30000000447034836"},
      {"SELECT V / 0 FROM R", "8134 Divide by zero error encountered."},
      {"SELECT CAST(NULL AS real) * 2, V * NULL FROM R", "NULL|NULL"},
  });
}

// "Data type precedence (Transact-SQL)": a real column or expression compared
// with an int, a decimal or money compares it as a real, so R * 3 equals the
// real of 0.3 and a decimal 0.10 equals the real 0.1.
TEST_F(FloatArithmetic, RealComparisonsMakeTheOtherSideReal) {
  expectAnswers({
      {"SELECT COUNT(*) FROM R WHERE V * 3 = 0.3 AND 0.3 = V * 3 AND V * 3 <= 0.3", "1"},
      {"SELECT COUNT(*) FROM R WHERE V * 3 > 0.3", "0"},
      {"SELECT CASE WHEN V * I = 0.3 THEN 1 ELSE 0 END FROM R", "1"},
      {"SELECT COUNT(*) FROM R WHERE V * 5 = D AND D = V * 5", "1"},
      {"SELECT COUNT(*) FROM R WHERE V = CAST(0.1 AS money)", "1"},
      {"SELECT COUNT(*) FROM R WHERE CAST(16777216 AS real) = I * 5592406", "0"},
      {"SELECT COUNT(*) FROM R WHERE CAST(16777216 AS real) = I + 16777214", "1"},
      {"SELECT COUNT(*) FROM R WHERE V * 3 = CAST(0.3 AS float)", "0"},
  });
}

// real results of every operator over random operands: the double of the
// two reals' result rounded to a real, which is what rounding the exact
// result gives (a double carries more than twice a real's digits).
TEST_F(FloatArithmetic, RealResultsAreTheNearestReal) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  for (int k = 0; k < 200; ++k) {
    const float a = float(any(random)), b = float(any(random));
    const char op = "+-*/"[k % 4];
    const double exact = op == '+' ? double(a) + b : op == '-' ? double(a) - b : op == '*' ? double(a) * b : double(a) / b;
    const QString sql = QStringLiteral("SELECT CAST(CAST(%1 AS real) %2 CAST(%3 AS real) AS float)")
                            .arg(double(a), 0, 'g', 17)
                            .arg(QChar::fromLatin1(op))
                            .arg(double(b), 0, 'g', 17);
    const StandinResult r = session->execute(sql);
    ASSERT_EQ(r.sets.size(), 1) << sql.toStdString();
    EXPECT_EQ(r.sets[0].rows[0][0].toDouble(), double(float(exact))) << sql.toStdString();
  }
}

// A float result past float's range fails with 8115 "Arithmetic overflow
// error converting expression to data type float." (ending the statement, as
// "SET ARITHABORT (Transact-SQL)" has arithmetic errors with ANSI_WARNINGS
// ON); past real's range, a SUM of float past float's range (its rows' order
// is not defined), and a float constant past float's range ("float and real
// (Transact-SQL)": 1.79E+308 at most) are refused. SQRT and the logarithm of
// a negative number are 3623 ("SQRT", "LOG (Transact-SQL)").
TEST_F(FloatArithmetic, FloatOverflowIsAnError) {
  const char* overflow = "8115 Arithmetic overflow error converting expression to data type float.";
  expectAnswers({
      {"SELECT CAST(1e308 AS float) * 10", overflow},
      {"SELECT 1e308 + 1e308", overflow},
      {"SELECT -1e308 - 1e308", overflow},
      {"SELECT 1e308 / 1e-10", overflow},
      {"SELECT CAST(1e308 AS float) * 2.0", overflow},
      {"SELECT CAST(3e38 AS real) * 10", "50000 (a real result past real's range, whose error is not followed here)"},
      {"SELECT 1e400", "50000 (a float constant past float's range)"},
      {"SELECT POWER(1e200, 2)", "50000 (a number past 38 digits)"},
      {"SELECT SQRT(-1)", "3623 An invalid floating point operation occurred."},
      {"SELECT SUM(x) FROM (VALUES (CAST(1e308 AS float)), (CAST(1e308 AS float))) v(x)",
       "50000 (a total of float past float's range: SQL Server's order of adding the rows is not defined)"},
  });
  // The overflow ends its statement only: nothing is stored and the batch goes on.
  expectAnswer("UPDATE R SET F = F * 1e308 * 1e308", overflow, "overflow in UPDATE");
  expectAnswer("SELECT F FROM R", "0.1", "nothing updated");
  const StandinResult caught = session->execute(
      QStringLiteral("BEGIN TRY SELECT 1e308 * 10 END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH"));
  ASSERT_EQ(caught.sets.size(), 2);
  EXPECT_EQ(Rows(caught, 1), QStringList{QStringLiteral("8115")});
}

// "ROUND (Transact-SQL)": float and real give float. SQL Server rounds the
// binary value the float holds, as recorded outputs show: "Predict output
// for ROUND function" (SQLServerCentral: CAST(165.755 AS float(25)) to 2
// places is 165.75, as float(24) 165.76), "Different behavior for ROUND
// function on SQL Server" (a float 3.1235 to 3 places is 3.123), "SQL
// rounding truncation" (a real 2.8 cut to 2 places is 2.79, a float 2.4
// 2.39, 2.9 2.89), "Rounding in SQL Server 2008" (a real .35 to 1 place
// shows .3). Where SQL Server's answer is not recorded, refused: an exact tie, a
// negative value rounded to zero, a result past float's range, and a result
// whose kept digits times a power of ten (3 * 0.1) is another float than the
// one nearest the decimal (0.3): none of those records tells how SQL Server
// scales the digits back.
TEST_F(FloatArithmetic, RoundOfAFloatRoundsTheValueHeld) {
  expectAnswers({
      {"SELECT ROUND(2.675e0, 2), ROUND(CAST(0.285 AS float), 2), ROUND(1.005e0, 2)", "2.67|0.28|1"},
      {"SELECT ROUND(CAST(165.755 AS float), 2), ROUND(CAST(165.755 AS real), 2), ROUND(CAST(3.1235 AS float), 3)",
       "165.75|165.76|3.123"},
      {"SELECT ROUND(CAST(2.8 AS real), 2, 1), ROUND(CAST(2.4 AS float), 2, 1), ROUND(CAST(2.9 AS float), 2, 1)",
       "2.79|2.39|2.89"},
      {"SELECT ROUND(1234.5678e0, -2), ROUND(-2.675e0, 2), ROUND(F, 0), ROUND(V, 3) FROM R", "1200|-2.67|0|0.1"},
      {"SELECT ROUND(1e-300, 2), ROUND(123.0e0, 2), ROUND(CAST(NULL AS float), 1)", "0|123|NULL"},
      {"SELECT ROUND(2.5e0, 0)", "50000 (ROUND of a float exactly halfway between two results)"},
      {"SELECT ROUND(0.125e0, 2, 0)", "50000 (ROUND of a float exactly halfway between two results)"},
      {"SELECT ROUND(-0.001e0, 2)", "50000 (ROUND of a negative float to zero)"},
      {"SELECT ROUND(1.7e308, -308)", "50000 (ROUND of a float to a result past float's range)"},
      // The record's .3 shows 15 digits, which do not tell 0.3 from 3 * 0.1.
      {"SELECT ROUND(CAST(0.35 AS real), 1)",
       "50000 (ROUND of a float whose kept digits times a power of ten is another float)"},
      {"SELECT ROUND(1.45e0, 1)", "50000 (ROUND of a float whose kept digits times a power of ten is another float)"},
      {"SELECT ROUND(0.29e0, 1)", "50000 (ROUND of a float whose kept digits times a power of ten is another float)"},
      {"SELECT ROUND(123.0e0, 20)",
       "50000 (ROUND of a float whose kept digits times a power of ten is another float)"},
  });
  // Cut, a tie is no tie.
  expectAnswer("SELECT ROUND(2.5e0, 0, 1), ROUND(-2.5e0, 0, 1)", "2|-2", "cut of a tie");
}

class RefusalTexts : public AnswerTableTest {
protected:
  RefusalTexts() : AnswerTableTest(RowsWritten::FirstResult, RefusalWritten::Message) {}
  void SetUp() override { Open(QStringLiteral("REFUSALS")); }
};

// A refusal shows the statement as it was written, its words apart.
TEST_F(RefusalTexts, ShowTheStatementAsWritten) {
  expectAnswers({
      {"SET LANGUAGE British",
       "50000 SQL Server stand-in cannot run this statement (SET LANGUAGE other than us_english): SET LANGUAGE British"},
      {"SET DATEFIRST 0",
       "50000 SQL Server stand-in cannot run this statement (SET DATEFIRST other than a number from 1 to 7): SET "
       "DATEFIRST 0"},
  });
}

}  // namespace
