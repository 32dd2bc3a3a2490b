// What a batch failing outside TRY has sent the client before its error:
// the result sets of the statements before it and, of a SELECT failing as
// it computes its rows, that result's columns. A case runs after the ones
// before it; its answer is each set sent before the error, "[name type, ...]"
// then its rows ("|" between cells, "," between rows), ";" between sets,
// then " => number message"; "50000 (reason)" where the stand-in refuses,
// "ran: ..." the sets of a batch with no error.
#include "OneDatabaseTest.h"

namespace {

class SentBeforeErrors : public OneDatabaseTest {
protected:
  void SetUp() override { Open(QStringLiteral("SENT"), QStringLiteral("16.0.1000.6")); }


  QString written(const QString& sql) {
    try {
      return QStringLiteral("ran: ") + SetsWithColumns(session->execute(sql));
    } catch (const StandinError& e) {
      if (e.isRefusal())
        return QStringLiteral("%1 (%2)").arg(e.number()).arg(e.message().section(u'(', 1).section(u')', 0, 0));
      const QString error = QStringLiteral("%1 %2").arg(e.number()).arg(e.message());
      return e.sentBefore() ? SetsWithColumns(*e.sentBefore()) + QStringLiteral(" => ") + error : error;
    }
  }

  struct Case {
    const char* statement;
    const char* answer;
  };
  void expectAnswers(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(written(QString::fromUtf8(c.statement)), QString::fromUtf8(c.answer)) << c.statement;
  }
};

// [MS-TDS] "COLMETADATA" describes a result before its rows, "ROW" sends
// each row, "Error and Info" sends an error in the same stream, "DONE" ends
// each statement's result: a client reads the sets of the statements before
// the error, then the failing SELECT's columns, the rows sent before the
// error, then the error as it fetches. A SELECT of one row at most (no FROM;
// an aggregate without GROUP BY, "Aggregate Functions (Transact-SQL)": one
// value of a group, the whole table without GROUP BY) has sent no row.
// "Divide by zero error encountered", "SET XACT_ABORT (Transact-SQL)": the
// batch goes on after 8134, but the client reads the error before the sets
// after it. "Database Engine error severity levels": a conversion error ends
// the batch.
TEST_F(SentBeforeErrors, TheSetsBeforeAndTheFailingSelectsColumns) {
  expectAnswers({
      {"SELECT 1/0 AS x", "[x int] => 8134 Divide by zero error encountered."},
      {"SELECT 1 AS a, 'b' AS b SELECT CAST('abc' AS int) AS n",
       "[a int, b varchar] 1|b; [n int] => 245 Conversion failed when converting the varchar value 'abc' to data type "
       "int."},
      {"SELECT 1 AS a SELECT 1/0 AS x SELECT 2 AS y", "[a int] 1; [x int] => 8134 Divide by zero error encountered."},
      {"CREATE TABLE dbo.Nums (a int, b int) INSERT dbo.Nums VALUES (1, 0), (2, 1)", "ran: "},
      {"SELECT SUM(a / b) AS s FROM dbo.Nums", "[s int] => 8134 Divide by zero error encountered."},
      {"SELECT COUNT(*) AS n, SUM(a / b) AS m FROM dbo.Nums WHERE a > 0",
       "[n int, m int] => 8134 Divide by zero error encountered."},
      {"SELECT a / b FROM dbo.Nums WHERE b = 1", "ran: [ int] 2"},
      // An error after a set ended: the set, then the error.
      {"CREATE TABLE dbo.Keys (k int CONSTRAINT PK_Keys PRIMARY KEY) INSERT dbo.Keys VALUES (1)", "ran: "},
      {"SELECT k FROM dbo.Keys INSERT dbo.Keys VALUES (1)",
       "[k int] 1 => 2627 Violation of PRIMARY KEY constraint 'PK_Keys'. Cannot insert duplicate key in object "
       "'dbo.Keys'. The duplicate key value is (1)."},
      // A procedure's sets reach the client as the batch's.
      {"CREATE PROCEDURE dbo.TwoSets AS SELECT 1 AS a SELECT CAST('x' AS int) AS n", "ran: "},
      {"EXEC dbo.TwoSets", "[a int] 1; [n int] => 245 Conversion failed when converting the varchar value 'x' to data "
                           "type int."},
      // The stand-in's refusal comes alone, as the batch returns.
      {"SELECT 1 AS a DECLARE c CURSOR SCROLL_LOCKS FOR SELECT 1",
       "50000 (a cursor's SCROLL_LOCKS, whose locks are not followed here)"},
      // Inside TRY the CATCH takes it (CaughtErrorsTest.cpp); the sets stay the batch's.
      {"BEGIN TRY SELECT 1/0 AS x END TRY BEGIN CATCH SELECT ERROR_NUMBER() AS e END CATCH", "ran: [x int]; [e int] 8134"},
  });
}

// The same stream over rows: which of them a plan computes first (its scan
// order, a sort before or after the select list) decides what came before
// the error, so the stand-in answers only where one row at most can reach
// the select list, told once it failed from the rows its sources hold (or
// its WHERE lets through); otherwise it refuses, inside TRY and outside.
// "FROM clause plus JOIN, APPLY, PIVOT (Transact-SQL)": a FULL OUTER JOIN
// gives the unmatched rows of both sides; "Table Value Constructor
// (Transact-SQL)": a row per list; "WITH common_table_expression
// (Transact-SQL)": MAXRECURSION ends the statement with 530, and a sort or
// aggregate over the recursion has sent no row before it.
TEST_F(SentBeforeErrors, OverRowsOnlyWhereOneRowAtMostReachesTheSelectList) {
  const char* const plans = "50000 (error 8134 in a SELECT over rows: which of its rows SQL Server sent before it "
                            "depends on its plan)";
  expectAnswers({
      {"CREATE TABLE dbo.Nums (a int, b int) INSERT dbo.Nums VALUES (1, 0), (2, 1) CREATE TABLE dbo.One (a int, b int) "
       "INSERT dbo.One VALUES (1, 0) CREATE TABLE dbo.None (a int)",
       "ran: "},
      {"CREATE VIEW dbo.OneView AS SELECT a, b FROM dbo.One", "ran: "},
      {"SELECT a / b AS x FROM dbo.One", "[x int] => 8134 Divide by zero error encountered."},
      {"SELECT a / b AS x FROM dbo.Nums WHERE a = 1", "[x int] => 8134 Divide by zero error encountered."},
      {"SELECT o.a / o.b AS x FROM dbo.One o JOIN dbo.OneView v ON v.a = o.a",
       "[x int] => 8134 Divide by zero error encountered."},
      {"SELECT o.a / o.b AS x FROM dbo.One o LEFT JOIN dbo.None n ON n.a = o.a, (VALUES (1)) w(c)",
       "[x int] => 8134 Divide by zero error encountered."},
      {"SELECT d.a / 0 AS x FROM (SELECT 1 AS a) d CROSS JOIN dbo.One",
       "[x int] => 8134 Divide by zero error encountered."},
      {"WITH c AS (SELECT a, b FROM dbo.One) SELECT a / b AS x FROM c",
       "[x int] => 8134 Divide by zero error encountered."},
      {"CREATE TABLE #t (a int) INSERT #t VALUES (0) SELECT 1 / a AS x FROM #t",
       "[x int] => 8134 Divide by zero error encountered."},
      {"DECLARE @t TABLE (a int) INSERT @t VALUES (0) SELECT 1 / a AS x FROM @t",
       "[x int] => 8134 Divide by zero error encountered."},
      {"SELECT 1 AS a SELECT a / b AS x FROM dbo.One",
       "[a int] 1; [x int] => 8134 Divide by zero error encountered."},
      {"BEGIN TRY SELECT a / b AS x FROM dbo.One END TRY BEGIN CATCH SELECT ERROR_NUMBER() AS e END CATCH",
       "ran: [x int]; [e int] 8134"},
      // More rows than one can reach the select list: refused, the refusal alone.
      {"SELECT a / b FROM dbo.Nums", plans},
      {"SELECT 1 AS a SELECT a / b FROM dbo.Nums", plans},
      {"SELECT b, SUM(a / b) FROM dbo.Nums GROUP BY b", plans},
      {"SELECT 1 AS a UNION ALL SELECT 1/0", plans},
      {"SELECT o.a / o.b FROM dbo.One o FULL JOIN dbo.None n ON n.a = o.a", plans},
      {"SELECT x / 0 FROM (VALUES (1), (2)) v(x)", plans},
      {"SELECT a FROM dbo.Nums WHERE a / b = 2", plans},
      {"SELECT a / b FROM dbo.Nums ORDER BY a", plans},
      {"BEGIN TRY SELECT a / b FROM dbo.Nums END TRY BEGIN CATCH SELECT ERROR_NUMBER() AS e END CATCH", plans},
      // A recursion past its limit: no row came before the 530 where a sort or aggregate holds them.
      {"WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c) SELECT n FROM c ORDER BY n",
       "[n int] => 530 The statement terminated. The maximum recursion 100 has been exhausted before statement "
       "completion."},
      {"WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c) SELECT n FROM c",
       "50000 (error 530 in a SELECT over rows: which of its rows SQL Server sent before it depends on its plan)"},
  });
}

}  // namespace
