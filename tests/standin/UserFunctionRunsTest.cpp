// User functions whose body runs per call: WHILE (with BREAK and CONTINUE)
// and recursion in scalar functions, multi-statement table-valued functions
// in FROM. Each case is SQL Server's documented answer, the page named above
// its table; what the stand-in does not compute is refused ("50000 (reason)").
#include <gtest/gtest.h>

#include "AnswerTableTest.h"

namespace {

class UserFunctionRuns : public AnswerTableTest {
protected:
  UserFunctionRuns() : AnswerTableTest(RowsWritten::FirstResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("USERFUNCTIONRUNS"), QStringLiteral("15.0.2000.5"));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.T (Id int PRIMARY KEY, Name varchar(10) NOT NULL, ManagerId int NULL)\nGO\n"
        "INSERT dbo.T VALUES (1, 'one', NULL), (2, 'two', 1), (3, 'three', 2), (4, 'four', 2), (5, 'five', 1)\nGO\n"
        "CREATE FUNCTION dbo.Fact (@n INTEGER) RETURNS bigint AS\n"
        "BEGIN\n  IF @n <= 1 RETURN 1;\n  RETURN @n * dbo.Fact(@n - 1);\nEND\nGO\n"
        "CREATE FUNCTION dbo.SumTo (@n int) RETURNS int AS\n"
        "BEGIN\n  DECLARE @s int = 0, @i int = 0;\n  WHILE @i < @n\n  BEGIN\n    SET @i = @i + 1;\n"
        "    IF @i = 4 CONTINUE;\n    SET @s = @s + @i;\n    IF @s > 100 BREAK;\n  END;\n  RETURN @s;\nEND\nGO\n"
        "CREATE FUNCTION dbo.Reports (@n int) RETURNS int AS\n"
        "BEGIN\n  DECLARE @c int = 0;\n  WHILE @n > 0\n  BEGIN\n"
        "    SET @c = @c + (SELECT COUNT(*) FROM dbo.T WHERE ManagerId = @n);\n    SET @n = @n - 1;\n  END\n"
        "  RETURN @c;\nEND\nGO\n"
        "CREATE FUNCTION dbo.Stamp (@d date, @s varchar(5)) RETURNS varchar(30) AS\n"
        "BEGIN\n  WHILE LEN(@s) > 3 SET @s = LEFT(@s, LEN(@s) - 1);\n  RETURN CONVERT(varchar(10), @d, 112) + @s;\nEND\nGO\n"
        "CREATE FUNCTION dbo.Echo (@d datetime) RETURNS datetime AS BEGIN WHILE @d IS NULL BREAK; RETURN @d END\nGO\n"
        "CREATE FUNCTION dbo.Twice (@d decimal(10,3)) RETURNS decimal(12,4) AS BEGIN WHILE @d IS NULL BREAK; RETURN @d * 2 END\nGO\n"
        "CREATE FUNCTION dbo.Forever (@n int) RETURNS int AS BEGIN RETURN dbo.Forever(@n + 1) END\nGO\n"
        "CREATE FUNCTION dbo.Ratio (@n int) RETURNS int AS\n"
        "BEGIN\n  DECLARE @i int = 0;\n  WHILE @i < 2 SET @i = @i + 1;\n  RETURN 10 / @n;\nEND\nGO\n"
        "CREATE FUNCTION dbo.Cased (@n int) RETURNS int AS\n"
        "BEGIN\n  RETURN CASE WHEN @n <= 1 THEN 1 ELSE @n * dbo.Cased(@n - 1) END;\nEND\nGO\n"
        "CREATE FUNCTION dbo.Team (@boss int)\nRETURNS @team TABLE (Id int PRIMARY KEY NOT NULL, Label varchar(20) NOT NULL)\nAS\n"
        "BEGIN\n  INSERT @team SELECT Id, Name + '!' FROM dbo.T WHERE ManagerId = @boss;\n"
        "  IF @boss < 50\n  BEGIN\n    DECLARE @k int = 100;\n    WHILE @k < 102\n    BEGIN\n"
        "      INSERT INTO @team VALUES (@k, 'k');\n      SET @k = @k + 1;\n    END\n  END\n  RETURN;\nEND\nGO\n"));
  }
};

// "CREATE FUNCTION (Transact-SQL)": a scalar function's body is a block of
// statements, control-of-flow ones among them, and may call functions, itself
// too ("Create user-defined functions (Database Engine)"); "WHILE
// (Transact-SQL)": BREAK leaves the loop, CONTINUE starts it again. Its
// arguments convert to the parameters' types (a varchar(5) parameter keeps 5
// characters), INTEGER is int. Example A, ISOweek, calls itself for the first
// days of a year, under DATEFIRST 1 as the page sets it: 2004-12-26 is week 52
// (DATEPART(wk) 52 + 1 - 1, the December test 26 - 7 < 28).
TEST_F(UserFunctionRuns, LoopsAndRecursionInScalarFunctions) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "CREATE FUNCTION dbo.ISOweek (@DATE datetime)\nRETURNS int\nWITH EXECUTE AS CALLER\nAS\nBEGIN\n"
      "     DECLARE @ISOweek int;\n"
      "     SET @ISOweek= DATEPART(wk,@DATE)+1\n          -DATEPART(wk,CAST(DATEPART(yy,@DATE) as CHAR(4))+'0104');\n"
      "--Special cases: Jan 1-3 may belong to the previous year\n     IF (@ISOweek=0)\n"
      "          SET @ISOweek=dbo.ISOweek(CAST(DATEPART(yy,@DATE)-1\n"
      "               AS CHAR(4))+'12'+ CAST(24+DATEPART(DAY,@DATE) AS CHAR(2)))+1;\n"
      "--Special case: Dec 29-31 may belong to the next year\n     IF ((DATEPART(mm,@DATE)=12) AND\n"
      "          ((DATEPART(dd,@DATE)-DATEPART(dw,@DATE))>= 28))\n          SET @ISOweek=1;\n"
      "     RETURN(@ISOweek);\nEND;\nGO\n"));
  expectAnswers({
      {"SELECT dbo.Fact(5), dbo.Fact(20)", "120|2432902008176640000"},
      {"SELECT dbo.SumTo(10), dbo.SumTo(100), dbo.SumTo(0)", "51|101|0"},
      {"DECLARE @x int = 6; SELECT @x = dbo.Fact(@x); SELECT @x", "720"},
      {"SELECT dbo.Reports(2)", "4"},
      {"SELECT dbo.Stamp('2024-02-29', 'abcdefg'), dbo.Stamp(NULL, 'a')", "20240229abc|NULL"},
      {"IF dbo.Fact(3) = 6 SELECT 'yes' ELSE SELECT 'no'", "yes"},
      {"SELECT Id FROM dbo.T WHERE Id = dbo.SumTo(2) - 1", "2"},
      {"SET DATEFIRST 1;\nSELECT dbo.ISOweek(CONVERT(DATETIME,'12/26/2004',101)) AS 'ISO Week'", "52"},
      {"SELECT dbo.Ratio(5), dbo.Ratio(3)", "2|3"},
      // The value keeps its type: a datetime read back under DATEFORMAT dmy is the same day.
      {"SET DATEFORMAT dmy; SELECT DAY(dbo.Echo(CONVERT(datetime, '02/01/2024', 103))), dbo.Twice(1.2345)", "2|2.4700"},
      {"SELECT dbo.Ratio(0)", "8134 Divide by zero error encountered."},
  });
}

// "Create user-defined functions (Database Engine)": functions nest up to 32
// levels; past them SQL Server fails with 217 "Maximum stored procedure,
// function, trigger, or view nesting level exceeded (limit 32)." and ends the
// batch. An error in a body fails the statement that called it, the batch
// going on as after that statement's own error ("Divide by zero" 8134). A
// body may not change tables or send rows ("CREATE FUNCTION (Transact-SQL)":
// SQL Server refuses such a function when it is made): refused here.
TEST_F(UserFunctionRuns, NestingErrorsAndRefusals) {
  expectAnswers({
      {"SELECT dbo.Forever(1)", "217 Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32)."},
      {"SELECT dbo.Cased(3)",
       "50000 (error 217 of the user function dbo.Cased, where SQL Server may not call it: a row not read or a branch "
       "not taken)"},
      {"SELECT Id FROM dbo.T WHERE Id = dbo.Ratio(0)",
       "50000 (error 8134 of the user function dbo.Ratio, where SQL Server may not call it: a row not read or a "
       "branch not taken)"},
      {"UPDATE dbo.T SET Name = 'x' WHERE Id = dbo.Reports(1)",
       "50000 (a statement changing rows that calls dbo.Reports, whose body reads a table)"},
      // SQL Server refuses these bodies as they are made (443, 444).
      {"CREATE FUNCTION dbo.Writes (@n int) RETURNS int AS BEGIN WHILE @n > 0 SET @n = @n - 1; "
       "UPDATE dbo.T SET Name = 'x' WHERE Id = 0; RETURN 1; END",
       "50000 (a function body SQL Server refuses as it is made (UPDATE of a table; 443 and 444's texts by version "
       "are not known here)"},
      {"CREATE FUNCTION dbo.Talks (@n int) RETURNS int AS BEGIN WHILE @n > 0 BEGIN SELECT @n; SET @n = @n - 1; "
       "END; RETURN 1 END",
       "50000 (a function body SQL Server refuses as it is made (a SELECT sending rows to the client; 443 and 444's "
       "texts by version are not known here)"},
      {"CREATE FUNCTION dbo.Says () RETURNS int AS BEGIN PRINT 'x' RETURN 1 END",
       "50000 (a function body SQL Server refuses as it is made (a statement PRINT; 443 and 444's texts by version "
       "are not known here)"},
      {"BEGIN TRAN; SELECT dbo.Forever(1)",
       "50000 (nesting past 32 levels in a transaction, which SQL Server ends: how is not followed)"},
  });
  EXPECT_EQ(written(QStringLiteral("ROLLBACK; SELECT @@TRANCOUNT")), QStringLiteral("0"));
  for (const auto& [batch, number, ranOn] :
       {std::tuple{"SELECT dbo.Ratio(0); SELECT 2", 8134, 1}, std::tuple{"SELECT dbo.Forever(1); SELECT 2", 217, 0}}) {
    try {
      session->execute(QString::fromUtf8(batch));
      ADD_FAILURE() << batch;
    } catch (const StandinError& e) {
      EXPECT_EQ(e.number(), number) << batch;
      EXPECT_EQ(e.batchRanOn(), ranOn) << batch;
    }
  }
}

// "CREATE FUNCTION (Transact-SQL)", multi-statement table-valued functions
// (example C's form: RETURNS @table TABLE (...), statements that fill it,
// RETURN): read in FROM or JOIN as a table, the rows its body inserted.
TEST_F(UserFunctionRuns, MultiStatementTableFunctions) {
  expectAnswers({
      {"SELECT Id, Label FROM dbo.Team(2) ORDER BY Id", "3|three!,4|four!,100|k,101|k"},
      {"SELECT t.Name, m.Label FROM dbo.Team(1) AS m JOIN dbo.T t ON t.Id = m.Id ORDER BY t.Id", "two|two!,five|five!"},
      {"SELECT COUNT(*) FROM dbo.Team(99)", "0"},
      {"SELECT COUNT(*) FROM dbo.Team(49)", "2"},
      {"DECLARE @m int = 1; SELECT Team.Label FROM dbo.Team(@m) WHERE Id < 100 ORDER BY Id", "two!,five!"},
      {"SELECT t.Name FROM dbo.T t CROSS APPLY dbo.Team(t.Id) m",
       "50000 (an argument of dbo.Team that is no constant, its body run per call: a multi-statement table-valued "
       "function)"},
  });
}

}  // namespace
