// Calls of user-defined functions: scalar functions where a value goes,
// inline table-valued functions in FROM, and SQL Server's errors of a call.
// Each case is SQL Server's documented answer, the page named above its
// table; what the stand-in does not compute is refused ("50000 (reason)").
#include <gtest/gtest.h>

#include "AnswerTableTest.h"

namespace {

class UserFunctions : public AnswerTableTest {
protected:
  UserFunctions() : AnswerTableTest(RowsWritten::FirstResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("USERFUNCTIONS"), QStringLiteral("15.0.2000.5"));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.T (Id int PRIMARY KEY, Name varchar(10) NOT NULL, Price decimal(5,2) NULL, At datetime NULL)\nGO\n"
        "INSERT dbo.T VALUES (1, 'one', 1.25, '2024-01-31'), (2, 'two', 2.50, NULL), (3, 'three', NULL, NULL)\nGO\n"
        "CREATE FUNCTION dbo.AddOne (@x int) RETURNS int AS BEGIN RETURN @x + 1 END\nGO\n"
        "CREATE FUNCTION dbo.Half (@x int) RETURNS decimal(5,1) AS BEGIN RETURN @x / 2.0 END\nGO\n"
        "CREATE FUNCTION dbo.Tag (@s varchar(3)) RETURNS varchar(4) AS BEGIN RETURN @s + '!z' END\nGO\n"
        "CREATE FUNCTION dbo.Steps (@x int, @y int = 10) RETURNS int AS\n"
        "BEGIN\n  DECLARE @r int;\n  SET @r = @x * 2;\n  SELECT @r = @r + @y;\n  RETURN @r;\nEND\nGO\n"
        "CREATE FUNCTION dbo.CountFrom (@n int) RETURNS int AS BEGIN RETURN (SELECT COUNT(*) FROM dbo.T WHERE Id >= @n) END\nGO\n"
        "CREATE FUNCTION dbo.Branch (@n int) RETURNS int AS BEGIN IF @n > 1 RETURN 1; RETURN 0 END\nGO\n"
        "CREATE FUNCTION dbo.Grade (@p decimal(5,2)) RETURNS varchar(5) AS\n"
        "BEGIN\n  DECLARE @g varchar(5) = 'low';\n  IF @p >= 2 BEGIN SET @g = 'high'; END ELSE IF @p IS NULL SET @g = 'none';\n"
        "  RETURN @g;\nEND\nGO\n"
        "CREATE FUNCTION dbo.Loop (@n int) RETURNS int AS BEGIN WHILE @n > 0 SET @n = @n - 1; RETURN @n END\nGO\n"
        "CREATE FUNCTION dbo.Forever (@n int) RETURNS int AS BEGIN RETURN dbo.Forever(@n) END\nGO\n"
        "CREATE FUNCTION dbo.NullIn (@n int) RETURNS int WITH RETURNS NULL ON NULL INPUT AS BEGIN RETURN 5 END\nGO\n"
        "CREATE FUNCTION dbo.Since (@id int) RETURNS TABLE AS RETURN (SELECT Id, Name FROM dbo.T WHERE Id >= @id)\nGO\n"
        "CREATE FUNCTION dbo.Rows (@id int) RETURNS @r TABLE (Id int) AS BEGIN INSERT @r SELECT Id FROM dbo.T WHERE Id >= @id; RETURN END\nGO\n"));
  }
};

// "CREATE FUNCTION (Transact-SQL)" and "Create user-defined functions
// (Database Engine)": a scalar function is called by its two-part name where
// an expression goes (select list, WHERE, SET, nested calls), with every
// argument (DEFAULT for a parameter's default); its arguments convert to the
// parameters' types and its value to the return type as an implicit
// conversion does ("Data type conversion (Database Engine)": int from a
// decimal drops the fraction, a varchar cut to its length, '41' read as 41).
TEST_F(UserFunctions, ScalarCallsComputeTheBody) {
  expectAnswers({
      {"SELECT dbo.AddOne(1), dbo.AddOne(2.7), dbo.AddOne('41'), dbo.AddOne(NULL)", "2|3|42|NULL"},
      {"SELECT dbo.Half(3), dbo.Tag('abcdef')", "1.5|abc!"},
      {"SELECT Id, dbo.AddOne(Id) FROM dbo.T ORDER BY Id", "1|2,2|3,3|4"},
      {"SELECT Id FROM dbo.T WHERE dbo.AddOne(Id) = 3", "2"},
      {"SELECT dbo.AddOne(dbo.AddOne(Price)) FROM dbo.T WHERE Id = 2", "4"},
      {"DECLARE @v int; SET @v = dbo.AddOne(5); SELECT @v", "6"},
      {"DECLARE @n int = 2; SELECT dbo.CountFrom(@n), dbo.CountFrom(1)", "2|3"},
      {"SELECT dbo.Steps(3, DEFAULT), dbo.Steps(3, 1)", "16|7"},
      // An IF whose condition is NULL runs its ELSE ("IF...ELSE (Transact-SQL)").
      {"SELECT dbo.Branch(1), dbo.Branch(2), dbo.Branch(NULL)", "0|1|0"},
      {"SELECT Id, dbo.Grade(Price) FROM dbo.T ORDER BY Id", "1|low,2|high,3|none"},
      {"SELECT dbo.AddOne('abc')", "245 Conversion failed when converting the varchar value 'abc' to data type int."},
      {"UPDATE dbo.T SET Id = dbo.AddOne(Id) + 10 WHERE Id = 3; SELECT Id FROM dbo.T WHERE Id > 10", "14"},
  });
  // The value is of the declared return type.
  const StandinResult r = session->execute(QStringLiteral("SELECT dbo.AddOne(1), dbo.Half(1), dbo.Tag('a')"));
  ASSERT_EQ(r.sets.value(0).columns.size(), 3);
  EXPECT_EQ(r.sets[0].columns[0].typeName, QStringLiteral("int"));
  EXPECT_EQ(r.sets[0].columns[1].typeName, QStringLiteral("decimal"));
  EXPECT_EQ(r.sets[0].columns[2].typeName, QStringLiteral("varchar"));
}

// "CREATE FUNCTION (Transact-SQL)", example B (an inline table-valued
// function read in FROM with its argument): the rows of its SELECT.
TEST_F(UserFunctions, InlineTableFunctionsInFrom) {
  expectAnswers({
      {"SELECT Id, Name FROM dbo.Since(2) ORDER BY Id", "2|two,3|three"},
      {"SELECT s.Name FROM dbo.Since(3) AS s", "three"},
      {"SELECT Since.Name FROM Since(3)", "three"},
      {"DECLARE @n int = 3; SELECT t.Price FROM dbo.T t JOIN dbo.Since(@n) s ON s.Id = t.Id", "NULL"},
      {"SELECT COUNT(*) FROM dbo.Since(DEFAULT)",
       "50000 (DEFAULT for @id of dbo.Since, which has no default)"},
  });
}

// The errors of a call. "CREATE FUNCTION (Transact-SQL)": a scalar
// function's name takes its schema (without it the name is no built-in,
// 195); every parameter takes an argument. The stand-in refuses plainly
// what it does not compute: an implicit conversion it does not follow
// (datetime to int fails in SQL Server, with a number that depends on the
// pair), a name in brackets in an error's text.
TEST_F(UserFunctions, ErrorsAndRefusals) {
  // "CREATE FUNCTION (Transact-SQL)", example A: ISOweek calls itself in a branch.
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
      {"SELECT AddOne(1)", "195 'AddOne' is not a recognized built-in function name."},
      {"SELECT dbo.NoSuch(1)",
       "4121 Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.NoSuch\", or the name "
       "is ambiguous."},
      {"SELECT dbo.AddOne()", "313 An insufficient number of arguments were supplied for the procedure or function dbo.AddOne."},
      {"SELECT dbo.Steps(1)", "313 An insufficient number of arguments were supplied for the procedure or function dbo.Steps."},
      {"SELECT dbo.AddOne(1, 2)", "8144 Procedure or function dbo.AddOne has too many arguments specified."},
      {"SELECT [dbo].[AddOne](1, 2)", "50000 (an error naming the function [dbo] written in brackets)"},
      // Bodies run per call (UserFunctionRunsTest.cpp).
      {"SELECT dbo.Loop(1)", "0"},
      {"SELECT dbo.Forever(1)", "217 Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32)."},
      {"SELECT dbo.ISOweek(CONVERT(DATETIME,'12/26/2004',101)) AS 'ISO Week'", "52"},
      // RETURNS NULL ON NULL INPUT: NULL without running the body (UserFunctionRowsTest.cpp).
      {"SELECT dbo.NullIn(1), dbo.NullIn(NULL)", "5|NULL"},
      {"SELECT Id FROM dbo.Rows(1) ORDER BY Id", "1,2,3"},
      {"SELECT dbo.AddOne(At) FROM dbo.T", "50000 (a user function's argument or value of type datetime converted to int)"},
      // A column passed to a body that reads a table: the body runs per row (UserFunctionRowsTest.cpp).
      {"SELECT Id, dbo.CountFrom(Id) FROM dbo.T ORDER BY Id", "1|3,2|2,3|1"},
      {"SELECT dbo.Since(1)", "50000 (dbo.Since, which is no scalar function, as a value)"},
  });
  // 313 and 4121 are found as the batch compiles: nothing of it runs.
  EXPECT_EQ(answer(QStringLiteral("UPDATE dbo.T SET Name = 'x' WHERE Id = 1; SELECT dbo.AddOne()")), QStringLiteral("error 313"));
  EXPECT_EQ(answer(QStringLiteral("UPDATE dbo.T SET Name = 'x' WHERE Id = 1; SELECT dbo.NoSuch()")), QStringLiteral("error 4121"));
  EXPECT_EQ(answer(QStringLiteral("SELECT Name FROM dbo.T WHERE Id = 1")), QStringLiteral("one"));
  EXPECT_EQ(written(QStringLiteral("SELECT dbo.AddOne(?)"), {1}),
            QStringLiteral("50000 (a parameter marker passed to the user function dbo.AddOne)"));
}

}  // namespace
