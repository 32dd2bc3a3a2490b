// Scalar user functions called with a row's values, their body run per row
// ("Executing User-Defined Functions (Database Engine)": a scalar function
// goes in a select list, a WHERE or HAVING predicate, an UPDATE's SET;
// "Scalar UDF inlining": such a function is invoked iteratively, once per
// qualifying row). Each case is SQL Server's documented answer; what the
// stand-in does not compute is refused ("50000 (reason)").
#include <gtest/gtest.h>

#include "AnswerTableTest.h"

namespace {

class UserFunctionRows : public AnswerTableTest {
protected:
  UserFunctionRows() : AnswerTableTest(RowsWritten::EveryResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("USERFUNCTIONROWS"), QStringLiteral("15.0.2000.5"));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.T (Id int PRIMARY KEY, Name varchar(10) NOT NULL, ManagerId int NULL, "
        "Amount decimal(9,2) NULL)\nGO\n"
        "INSERT dbo.T VALUES (1, 'one', NULL, 1.5), (2, 'two', 1, NULL), (3, 'three', 2, 10.25), (4, 'four', 2, 3), "
        "(5, 'five', 1, 0)\nGO\n"
        "CREATE FUNCTION dbo.Fact (@n int) RETURNS bigint AS\n"
        "BEGIN\n  IF @n <= 1 RETURN 1;\n  RETURN @n * dbo.Fact(@n - 1);\nEND\nGO\n"
        "CREATE FUNCTION dbo.Reports (@n int) RETURNS int AS\n"
        "BEGIN\n  RETURN (SELECT COUNT(*) FROM dbo.T WHERE ManagerId = @n);\nEND\nGO\n"
        "CREATE FUNCTION dbo.Ratio (@n int) RETURNS int AS\n"
        "BEGIN\n  DECLARE @i int = 0;\n  WHILE @i < 2 SET @i = @i + 1;\n  RETURN 10 / @n;\nEND\nGO\n"
        "CREATE FUNCTION dbo.Short (@s varchar(3)) RETURNS varchar(5) AS\n"
        "BEGIN\n  WHILE LEN(@s) > 5 BREAK;\n  RETURN @s + '!';\nEND\nGO\n"
        "CREATE FUNCTION dbo.Half (@d decimal(5,1)) RETURNS decimal(6,2) WITH RETURNS NULL ON NULL INPUT AS\n"
        "BEGIN\n  RETURN ISNULL(@d, 99) / 2;\nEND\nGO\n"
        "CREATE FUNCTION dbo.Kept (@n int) RETURNS int AS\n"
        "BEGIN\n  DECLARE @t TABLE (v int);\n  INSERT @t VALUES (@n);\n  RETURN (SELECT MAX(v) FROM @t);\nEND\nGO\n"));
  }
};

// The body runs for each row with that row's values: a function calling
// itself, one reading a table with the row's value, in the select list,
// WHERE, ORDER BY, an UPDATE's SET, a DELETE's WHERE and an INSERT's
// SELECT. Each argument converts to its parameter's type (a varchar(3)
// parameter keeps 3 characters, 10.25 as decimal(5,1) is 10.3) and the
// value to the return type; @@ROWCOUNT and the batch's variables stay the
// calling statement's.
TEST_F(UserFunctionRows, TheBodyRunsForEachRow) {
  expectAnswers({
      {"SELECT Id, dbo.Fact(Id) FROM dbo.T ORDER BY Id", "1|1,2|2,3|6,4|24,5|120"},
      {"SELECT Id, dbo.Reports(Id) FROM dbo.T ORDER BY Id", "1|2,2|2,3|0,4|0,5|0"},
      {"SELECT Id FROM dbo.T WHERE dbo.Reports(Id) > 0 ORDER BY dbo.Fact(Id) DESC", "2,1"},
      {"SELECT Id, dbo.Short(Name), dbo.Fact(dbo.Fact(Id - 2)) + 1 FROM dbo.T WHERE Id > 2 ORDER BY Id",
       "3|thr!|2,4|fou!|3,5|fiv!|721"},
      {"SELECT Id, dbo.Half(Amount) FROM dbo.T ORDER BY Id", "1|0.75,2|NULL,3|5.15,4|1.50,5|0.00"},
      {"DECLARE @x bigint = 7; SELECT TOP 1 @x = dbo.Fact(Id) FROM dbo.T ORDER BY Id DESC; SELECT @x, @@ROWCOUNT",
       "120|1"},
      {"UPDATE dbo.T SET ManagerId = dbo.Fact(Id) WHERE Id > 3; SELECT @@ROWCOUNT; "
       "SELECT Id, ManagerId FROM dbo.T WHERE Id > 3 ORDER BY Id",
       "2;4|24,5|120"},
      {"INSERT dbo.T (Id, Name) SELECT Id + 10, dbo.Short(Name) FROM dbo.T WHERE Id < 3; "
       "SELECT Id, Name FROM dbo.T WHERE Id > 10 ORDER BY Id",
       "11|one!,12|two!"},
      {"DELETE FROM dbo.T WHERE dbo.Fact(Id) > 100; SELECT @@ROWCOUNT", "3"},
  });
  // The value is of the declared return type.
  const StandinResult r = session->execute(QStringLiteral("SELECT dbo.Fact(Id), dbo.Short(Name) FROM dbo.T"));
  ASSERT_EQ(r.sets.value(0).columns.size(), 2);
  EXPECT_EQ(r.sets[0].columns[0].typeName, QStringLiteral("bigint"));
  EXPECT_EQ(r.sets[0].columns[1].typeName, QStringLiteral("varchar"));
}

// "UserDefinedFunction.ReturnsNullOnNullInput Property": with RETURNS NULL
// ON NULL INPUT a NULL argument gives NULL without calling the function
// (the body here would give 49.50); CALLED ON NULL INPUT, the default, runs it.
TEST_F(UserFunctionRows, ReturnsNullOnNullInputSkipsTheBody) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "CREATE FUNCTION dbo.Called (@d decimal(5,1)) RETURNS decimal(6,2) WITH CALLED ON NULL INPUT AS\n"
      "BEGIN\n  RETURN ISNULL(@d, 99) / 2;\nEND\nGO\n"));
  expectAnswers({
      {"SELECT dbo.Half(NULL), dbo.Half(3), dbo.Called(NULL)", "NULL|1.50|49.50"},
      {"SELECT Id, dbo.Called(Amount) FROM dbo.T WHERE Id < 3 ORDER BY Id", "1|0.75,2|49.50"},
  });
}

// An error inside the body is the statement's ("Create user-defined
// functions (Database Engine)": the function's error ends the statement
// that called it, ERROR_PROCEDURE naming the function, ERROR_LINE its line)
// where the rows reaching the call are the statement's own: the select list
// of one source's SELECT, one row reaching it. Where SQL Server's plan
// decides which rows meet the call first (a WHERE, several rows, a change
// of rows), the error is refused.
TEST_F(UserFunctionRows, ErrorsInsideTheBody) {
  expectAnswers({
      {"SELECT dbo.Ratio(Id - 1) FROM dbo.T WHERE Id = 1", "8134 Divide by zero error encountered."},
      {"BEGIN TRY SELECT dbo.Ratio(Id - 1) FROM dbo.T WHERE Id = 1 END TRY "
       "BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_PROCEDURE(), ERROR_LINE() END CATCH",
       ";8134|dbo.Ratio|5"},
      {"SELECT Id, dbo.Ratio(Id - 1) FROM dbo.T",
       "50000 (error 8134 in a SELECT over rows: which of its rows SQL Server sent before it depends on its plan)"},
      {"SELECT Id FROM dbo.T WHERE dbo.Ratio(Id - 1) = 10",
       "50000 (error 8134 of the user function dbo.Ratio called per row: on which rows, and in which order, SQL "
       "Server calls it is its plan's)"},
      {"UPDATE dbo.T SET ManagerId = dbo.Ratio(Id - 1)",
       "50000 (error 8134 of the user function dbo.Ratio called per row: on which rows, and in which order, SQL "
       "Server calls it is its plan's)"},
      {"SELECT Id, dbo.Ratio(Id) FROM dbo.T WHERE Id > 3 ORDER BY Id", "4|2,5|2"},
  });
}

// What a body run per row may not do while the statement still reads its
// rows: make a table variable; and a statement changing rows whose call
// reads a table, which the stand-in does not follow.
TEST_F(UserFunctionRows, WhatIsRefused) {
  expectAnswers({
      {"SELECT dbo.Kept(4)", "4"},
      {"SELECT Id, dbo.Kept(Id) FROM dbo.T", "50000 (a table variable of a function called per row)"},
      {"UPDATE dbo.T SET Name = 'x' WHERE Id = dbo.Reports(Id)",
       "50000 (a statement changing rows that calls dbo.Reports, whose body reads a table)"},
  });
}

}  // namespace
