// EXEC of a stored procedure runs its body with its parameters (EXECUTE,
// CREATE PROCEDURE, Transact-SQL); what the stand-in does not run is refused
// plainly: another language, extended properties.
#include <gtest/gtest.h>

#include "OneDatabaseTest.h"

namespace {

class Procedures : public OneDatabaseTest {
protected:
  void SetUp() override {
    Open(QStringLiteral("PROC"), QStringLiteral("13.0.5026.0"));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.Orders (Id int NOT NULL PRIMARY KEY, Amount int NOT NULL)\nGO\n"
        "INSERT dbo.Orders VALUES (1, 10)\nGO\nINSERT dbo.Orders VALUES (2, 20)\nGO\n"
        "CREATE PROCEDURE dbo.OrdersOver @min int = 0, @count int OUTPUT\nAS\nBEGIN\n  SET NOCOUNT ON\n"
        "  SELECT Id FROM dbo.Orders WHERE Amount > @min ORDER BY Id\n"
        "  SELECT @count = COUNT(*) FROM dbo.Orders WHERE Amount > @min\nEND\nGO\n"
        "CREATE PROC AddOrder (@id AS int, @amount int) AS INSERT dbo.Orders VALUES (@id, @amount)\nGO\n"));
  }
};

TEST_F(Procedures, ExecRunsTheBodyWithItsParameters) {
  expectAnswers({
      {"DECLARE @n int EXEC dbo.OrdersOver 15, @n OUTPUT SELECT @n", "2;1"},
      {"DECLARE @n int EXECUTE OrdersOver @count = @n OUTPUT SELECT @n", "1;2;2"},
      {"DECLARE @n int EXEC OrdersOver @min = DEFAULT, @count = @n OUTPUT SELECT @n", "1;2;2"},
      {"EXEC AddOrder 3, 30 SELECT COUNT(*) FROM Orders", "3"},
      {"AddOrder @amount = 40, @id = 4", ""},
      {"EXEC AddOrder 5", "error 201"},
      {"EXEC AddOrder 5, 50, 60", "error 8144"},
      {"EXEC AddOrder @id = 5, @nowhere = 1", "error 8145"},
      {"EXEC AddOrder 1, 10", "error 2627"},
      // "EXECUTE (Transact-SQL)": WITH RECOMPILE makes a new plan, the same rows; RESULT SETS is not followed.
      {"DECLARE @n int EXEC dbo.OrdersOver 15, @n OUTPUT WITH RECOMPILE SELECT @n", "2;3;4;3"},
      {"EXEC AddOrder 7, 70 WITH RESULT SETS NONE", "error 50000"},
      {"EXEC Nowhere", "error 50000"},
  });
}

// "RETURN (Transact-SQL)": EXECUTE @return_status = procedure takes the
// value RETURN gives; NULL gives 0 (with a warning). "Using RETURN": without
// a value a procedure returns 0. "EXECUTE (Transact-SQL)": the procedure may be
// named by a variable (@module_name_var). What a procedure that met an error
// returns, a value of a type other than int, or a status kept in another
// type is not on those pages: refused.
TEST_F(Procedures, ExecKeepsTheReturnStatus) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "CREATE PROCEDURE dbo.Twice @a int = 7 AS IF @a > 5 RETURN @a * 2 RETURN\nGO\n"
      "CREATE PROCEDURE dbo.Nothing @n int = NULL AS RETURN @n\nGO\n"
      "CREATE PROCEDURE dbo.Calls AS DECLARE @r int EXEC @r = Twice 9 RETURN @r + 1\nGO\n"
      "CREATE PROCEDURE dbo.CallsThenEnds AS DECLARE @r int EXEC @r = Twice\nGO\n"
      "CREATE PROCEDURE dbo.Half AS RETURN 2.5\nGO\n"
      "CREATE PROCEDURE dbo.Fails AS SELECT 1 / 0 AS y RETURN 3\nGO\n"));
  expectAnswers({
      {"DECLARE @r int = 99 EXEC @r = AddOrder 6, 60 SELECT @r", "0"},
      {"DECLARE @r int EXEC @r = dbo.Twice SELECT @r EXEC @r = Twice 3 SELECT @r EXEC @r = Twice @a = 6 SELECT @r",
       "14;0;12"},
      {"DECLARE @r int = 5 EXEC @r = Nothing SELECT @r EXECUTE @r = Nothing 4 SELECT @r", "0;4"},
      {"DECLARE @r int EXEC @r = Calls SELECT @r", "19"},
      {"DECLARE @r int = 5 EXEC @r = CallsThenEnds SELECT @r", "0"},
      {"DECLARE @r int, @p sysname = N'dbo.Twice' EXEC @r = @p 8 SELECT @r EXEC @p SELECT @r", "16;16"},
      {"DECLARE @r int EXEC Half SELECT 1", "1"},
      {"DECLARE @r int EXEC @r = Half SELECT @r", "error 50000"},
      {"DECLARE @r int EXEC @r = Fails SELECT @r", "error 50000"},
      {"DECLARE @r bigint EXEC @r = Twice SELECT @r", "error 50000"},
      {"EXEC @undeclared = Twice", "error 137"},
  });
}

// "TRY...CATCH (Transact-SQL)": an error in a called procedure goes to the
// caller's CATCH. Whether the procedure's OUTPUT arguments then hold what its
// body had set is on no page: refused. Without a CATCH the call ends as usual.
TEST_F(Procedures, OutputArgumentsOfACallWhoseErrorACatchTakesAreRefused) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "CREATE PROCEDURE dbo.SetsThenFails @o int OUTPUT AS BEGIN SET @o = 5 SELECT 1 / 0 AS y END\nGO\n"
      "CREATE PROCEDURE dbo.SetsThenRaises @o int OUTPUT AS BEGIN SET @o = 5 RAISERROR('x', 16, 1) END\nGO\n"));
  expectAnswers({
      {"DECLARE @x int = 1 BEGIN TRY EXEC SetsThenFails @x OUTPUT END TRY BEGIN CATCH SELECT @x END CATCH",
       "error 50000"},
      {"DECLARE @x int = 1 BEGIN TRY EXEC SetsThenRaises @x OUTPUT END TRY BEGIN CATCH SELECT @x END CATCH",
       "error 50000"},
      {"DECLARE @x int = 1 BEGIN TRY EXEC sp_executesql N'SET @o = 2 SELECT 1 / 0', N'@o int OUTPUT', @x OUTPUT "
       "END TRY BEGIN CATCH SELECT @x END CATCH",
       "error 50000"},
      {"DECLARE @x int = 1 BEGIN TRY EXEC SetsThenFails @x END TRY BEGIN CATCH SELECT @x, ERROR_NUMBER() END CATCH",
       "1|8134"},
  });
}

TEST_F(Procedures, WhatIsRefusedPlainly) {
  expectAnswers({
      {"SET LANGUAGE Deutsch", "error 50000"},
      {"SET LANGUAGE us_english SELECT 1", "1"},
      {"EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Orders', @level0type = N'SCHEMA', "
       "@level0name = N'dbo', @level1type = N'TABLE', @level1name = N'Orders'",
       "error 50000"},
      {"SELECT SUM(Amount) FROM dbo.Orders", "30"},
  });
}

// A parameter's type must be one the database has as the procedure or
// function is made ("CREATE PROCEDURE (Transact-SQL)", "CREATE FUNCTION
// (Transact-SQL)": an alias type or a built-in one): else 2715, naming the
// parameter by its number, and nothing is made.
TEST_F(Procedures, AParameterOfATypeTheDatabaseLacksIsRefusedAsItIsMade) {
  expectAnswers({
      {"CREATE PROCEDURE dbo.PP @p dbo.NoType AS SELECT 1", "error 2715"},
      {"CREATE PROCEDURE dbo.PQ @a int, @p NoType = 3 OUTPUT AS SELECT 1", "error 2715"},
      {"CREATE FUNCTION dbo.FF (@p dbo.NoType) RETURNS int AS BEGIN RETURN 1 END", "error 2715"},
      {"CREATE FUNCTION dbo.FT (@a int, @p [dbo].[NoType]) RETURNS TABLE AS RETURN SELECT 1 AS x", "error 2715"},
      {"SELECT COUNT(*) FROM sys.objects WHERE name IN ('PP', 'PQ', 'FF', 'FT')", "0"},
      {"CREATE TYPE dbo.Amount FROM decimal(9, 2)", ""},
      {"CREATE PROCEDURE dbo.PA @p dbo.Amount, @q sysname = N'x', @r integer OUTPUT AS SELECT @p", ""},
      // A table-valued parameter: no table type can be made here, so one of another type is refused.
      {"CREATE PROCEDURE dbo.PT @t dbo.NoTableType READONLY AS SELECT 1", "error 2715"},
      {"CREATE FUNCTION dbo.FR (@a int, @t NoTableType READONLY) RETURNS int AS BEGIN RETURN 1 END", "error 2715"},
      {"CREATE PROCEDURE dbo.PU @t dbo.Amount READONLY AS SELECT 1", "error 50000"},
      {"SELECT COUNT(*) FROM sys.objects WHERE name IN ('PT', 'FR', 'PU')", "0"},
  });
  try {
    session->execute(QStringLiteral("CREATE PROCEDURE dbo.PB @a int, @b dbo.Nothing AS SELECT 1"));
    ADD_FAILURE() << "taken";
  } catch (const StandinError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Column, parameter, or variable #2: Cannot find data type dbo.Nothing."));
  }
}

// "CREATE TABLE (Transact-SQL)", temporary tables: a #t a procedure makes is
// dropped when it ends, and the procedures it calls read it; one its caller
// made it reads too. One of a caller's name is a table of its own there, and
// of a string EXEC's or sp_executesql's #t the pages tell nothing: refused.
TEST_F(Procedures, ATemporaryTableAProcedureMakesEndsWithIt) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "CREATE PROCEDURE dbo.CountTemp AS SELECT COUNT(*) FROM #t\nGO\n"
      "CREATE PROCEDURE dbo.MakeTemp AS BEGIN CREATE TABLE #t (a int); INSERT #t VALUES (1); EXEC dbo.CountTemp END\nGO\n"
      "CREATE PROCEDURE dbo.MakeInto AS SELECT Id INTO #t FROM dbo.Orders\nGO\n"));
  expectAnswers({
      {"EXEC dbo.MakeTemp SELECT OBJECT_ID('tempdb..#t')", "1;NULL"},
      {"EXEC dbo.MakeTemp EXEC dbo.MakeTemp", "1;1"},
      {"EXEC dbo.MakeInto SELECT * FROM #t", "error 208"},
      {"CREATE TABLE #t (a int) INSERT #t VALUES (5) INSERT #t VALUES (6) EXEC dbo.CountTemp", "2"},
      {"EXEC dbo.MakeTemp", "error 50000"},
      {"DROP TABLE #t EXEC sp_executesql N'CREATE TABLE #d (a int)'", "error 50000"},
      {"SELECT OBJECT_ID('tempdb..#d')", "NULL"},
  });
}

// "Rollbacks and Commits in Stored Procedures and Triggers": a procedure that
// ends with @@TRANCOUNT other than it found raises 266, whose words and
// batch the stand-in does not follow: refused; a balanced one runs.
TEST_F(Procedures, AProcedureEndingWithAnotherTransactionCountIsRefused) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "CREATE PROCEDURE dbo.Opens AS BEGIN TRAN\nGO\nCREATE PROCEDURE dbo.Commits AS COMMIT\nGO\n"
      "CREATE PROCEDURE dbo.Balanced AS BEGIN BEGIN TRAN; INSERT dbo.Orders VALUES (9, 90); COMMIT END\nGO\n"
      "CREATE PROCEDURE dbo.OpensThenFails AS BEGIN BEGIN TRAN; SELECT 1 / 0 END\nGO\n"));
  expectAnswers({
      {"EXEC dbo.Balanced SELECT @@TRANCOUNT", "0"},
      {"EXEC dbo.Opens", "error 50000"},
      {"ROLLBACK SELECT @@TRANCOUNT", "0"},
      {"BEGIN TRAN EXEC dbo.Commits", "error 50000"},
      {"SELECT @@TRANCOUNT", "0"},
      {"EXEC dbo.OpensThenFails", "error 50000"},
      {"ROLLBACK SELECT @@TRANCOUNT", "0"},
  });
}

}  // namespace
