// Where a batch's statements begin and end without semicolons, and the
// statements of scripts that handle their own errors and build SQL: TRY ...
// CATCH with ERROR_NUMBER() and its kin, THROW, GOTO and labels,
// sp_executesql with parameters. Each case: a batch and SQL Server's answer.
#include <gtest/gtest.h>

#include "ShopServers.h"

namespace {

int failureNumber(StandinSession& session, const QString& sql) {
  try {
    session.execute(sql);
  } catch (const StandinError& e) {
    return e.number();
  }
  return -1;
}

struct Case {
  const char* batch;
  const char* answer;  // every result set's rows, "|" between cells, ";" between rows and sets; or "error N"
};

class BatchStatements : public ::testing::Test {
protected:
  void SetUp() override {
    srv = StandinServer::create(QStringLiteral("S"), QStringLiteral("13.0.5026.0"));
    srv->createDatabase(QStringLiteral("D"));
    s = srv->connect(QStringLiteral("D"));
  }
  void TearDown() override {
    s.reset();
    StandinServer::removeAll();
  }
  void fresh() {
    s->execute(QStringLiteral(
        "IF OBJECT_ID('Flags') IS NOT NULL DROP TABLE Flags\n"
        "IF OBJECT_ID('T') IS NOT NULL DROP TABLE T\n"
        "CREATE TABLE T (n int NOT NULL CONSTRAINT PK_T PRIMARY KEY)\n"
        "CREATE TABLE Flags (name varchar(10) NULL)"));
  }
  QString answer(const QString& batch) { return BatchAnswer(*s, batch); }
  void check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
      fresh();
      EXPECT_EQ(answer(QString::fromUtf8(c->batch)), QString::fromUtf8(c->answer)) << c->batch;
    }
  }
  std::shared_ptr<StandinServer> srv;
  std::unique_ptr<StandinSession> s;
};

TEST_F(BatchStatements, AStatementEndsWhereTheNextBegins) {
  const Case cases[] = {
      // An UPDATE has one SET: a second is a statement of its own.
      {"DECLARE @x int INSERT T VALUES (1) UPDATE T SET n = n + 1 WHERE n = 1 SET @x = 5 SELECT @x, n FROM T",
       "5|2"},
      {"DECLARE @x int SET @x = 1 SET @x = @x + 1 SELECT @x", "2"},
      {"INSERT T VALUES (1) UPDATE T SET n = 7 UPDATE Flags SET name = 'x' SELECT n FROM T", "7"},
      // An INSERT has one source: a SELECT after it is a query of its own.
      {"INSERT T SELECT 1 SELECT 2", "2"},
      {"INSERT T SELECT 1 UNION ALL SELECT 2 SELECT COUNT(*) FROM T", "2"},
      {"INSERT T VALUES (3) SELECT n FROM T", "3"},
      {"INSERT INTO T (n) SELECT 4 SELECT n + 1 FROM T", "5"},
      {"DELETE T DELETE Flags SELECT COUNT(*) FROM T", "0"},
      {"ALTER TABLE Flags ADD c int SET NOCOUNT ON SELECT COUNT(*) FROM Flags", "0"},
      {"ALTER TABLE Flags ADD c2 int NULL\nALTER TABLE Flags ADD CONSTRAINT FK_F FOREIGN KEY (c2) REFERENCES T (n) "
       "ON DELETE SET NULL ON UPDATE CASCADE SELECT 1",
       "1"},
      {"DROP TABLE IF EXISTS Nowhere SELECT 1", "1"},
      {"ALTER TABLE Flags NOCHECK CONSTRAINT ALL SET NOCOUNT ON SELECT 1", "1"},
      {"DECLARE @x int ALTER DATABASE CURRENT SET RECOVERY SIMPLE SET @x = 4 SELECT @x", "4"},
      {"SELECT 1 SELECT 2", "1;2"},
      // A common table expression after a statement without a semicolon.
      {"SELECT 1 WITH c AS (SELECT 1 AS x) SELECT x FROM c", "error 319"},
      {"SELECT n FROM T WITH (NOLOCK) SELECT 3", "3"},
      {"SELECT 1; WITH c AS (SELECT 1 AS x) SELECT x FROM c", "1;1"},
  };
  check(std::begin(cases), std::end(cases));
}

// "PRINT (Transact-SQL)": a string constant, a variable or any string
// expression, NULL among them; its message goes nowhere here, but the
// expression is computed as anywhere else, so 'a' + 1 fails with 245.
TEST_F(BatchStatements, PrintComputesItsExpression) {
  const Case cases[] = {
      {"PRINT NULL SELECT 1", "1"},
      {"DECLARE @m varchar(10) PRINT @m PRINT 'a' + @m PRINT 'a' + NULL SELECT 2", "2"},
      {"PRINT 'rows: ' + CAST(2 AS varchar(10)) PRINT 1 + 1 SELECT 3", "3"},
      {"PRINT 'a' + 1 SELECT 4", "error 245"},
      {"BEGIN TRY PRINT 'x' + 1 END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", "245"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST_F(BatchStatements, TryCatchTakesTheErrorAndItsDetails) {
  const Case cases[] = {
      // The first error goes to CATCH; what follows it in TRY never runs; the client gets no error.
      {"BEGIN TRY\n  INSERT T VALUES (1)\n  INSERT T VALUES (1)\n  INSERT T VALUES (2)\nEND TRY\n"
       "BEGIN CATCH\n  SELECT ERROR_NUMBER(), ERROR_SEVERITY(), ERROR_STATE(), ERROR_LINE(), @@ERROR\nEND CATCH\n"
       "SELECT COUNT(*) FROM T",
       "2627|14|1|3|2627;1"},
      {"BEGIN TRY RAISERROR('Row %d is wrong', 16, 3, 7) INSERT T VALUES (1) END TRY\n"
       "BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_SEVERITY(), ERROR_STATE(), ERROR_PROCEDURE() "
       "END CATCH SELECT COUNT(*) FROM T",
       "50000|Row 7 is wrong|16|3|NULL;0"},
      // No error: CATCH does not run. A message of severity 10 or less is no error.
      {"BEGIN TRY INSERT T VALUES (1) RAISERROR('note', 10, 1) END TRY BEGIN CATCH SELECT 'caught' END CATCH "
       "SELECT n FROM T",
       "1"},
      // Outside CATCH the functions are NULL.
      {"SELECT ERROR_NUMBER(), ERROR_MESSAGE()", "NULL|NULL"},
      // A conversion error, which would end the batch, is taken too.
      {"DECLARE @n int BEGIN TRY SET @n = 'twelve' END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH SELECT 1",
       "245;1"},
      // An unknown object at the same level is a compile error: not taken, the batch ends.
      {"BEGIN TRY SELECT * FROM Nowhere END TRY BEGIN CATCH SELECT 'caught' END CATCH", "error 208"},
      // ... but from a batch of its own (EXEC, sp_executesql) it is.
      {"BEGIN TRY EXEC ('SELECT * FROM Nowhere') END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", "208"},
      {"BEGIN TRY EXEC ('INSERT T VALUES (1) INSERT T VALUES (1) INSERT T VALUES (2)') END TRY "
       "BEGIN CATCH SELECT ERROR_NUMBER() END CATCH SELECT COUNT(*) FROM T",
       "2627;1"},
      // Nested: the inner CATCH takes the error; the outer one sees its own after it.
      {"BEGIN TRY\n INSERT T VALUES (1)\n BEGIN TRY INSERT T VALUES (1) END TRY\n"
       " BEGIN CATCH SELECT ERROR_NUMBER() RAISERROR('again', 16, 2) END CATCH\nEND TRY\n"
       "BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_STATE() END CATCH",
       "2627;50000|again|2"},
      // An error in CATCH goes to the client.
      {"BEGIN TRY INSERT T VALUES (1) INSERT T VALUES (1) END TRY BEGIN CATCH INSERT T VALUES (1) END CATCH",
       "error 2627"},
      // An empty CATCH swallows the error.
      {"BEGIN TRY INSERT T VALUES (1) INSERT T VALUES (1) END TRY BEGIN CATCH END CATCH SELECT COUNT(*) FROM T", "1"},
      // Inside WHILE: the loop goes on after its CATCH.
      {"DECLARE @i int = 0 WHILE @i < 3 BEGIN SET @i += 1 BEGIN TRY INSERT T VALUES (@i % 2) END TRY BEGIN CATCH "
       "INSERT Flags VALUES ('dup') END CATCH END SELECT COUNT(*) FROM T SELECT name FROM Flags",
       "2;dup"},
      // XACT_ABORT ON: the transaction is left uncommittable for CATCH to roll back.
      {"SET XACT_ABORT ON BEGIN TRAN BEGIN TRY INSERT T VALUES (1) INSERT T VALUES (1) END TRY\n"
       "BEGIN CATCH SELECT XACT_STATE() ROLLBACK END CATCH SELECT @@TRANCOUNT, COUNT(*) FROM T SET XACT_ABORT OFF",
       "-1;0|0"},
      {"SET XACT_ABORT ON BEGIN TRAN BEGIN TRY INSERT T VALUES (1) INSERT T VALUES (1) END TRY\n"
       "BEGIN CATCH COMMIT END CATCH",
       "error 3930"},
      {"SET XACT_ABORT OFF BEGIN TRAN BEGIN TRY INSERT T VALUES (1) INSERT T VALUES (1) END TRY BEGIN CATCH SELECT XACT_STATE() "
       "END CATCH COMMIT SELECT COUNT(*) FROM T",
       "1;1"},
      // Blocks out of place.
      {"BEGIN TRY SELECT 1 END TRY", "error 102"},
      {"BEGIN TRY END TRY BEGIN CATCH END CATCH", "error 156"},
      {"BEGIN CATCH SELECT 1 END CATCH", "error 102"},
  };
  check(std::begin(cases), std::end(cases));
  EXPECT_EQ(answer(QStringLiteral("SET XACT_ABORT OFF SELECT @@TRANCOUNT")), QStringLiteral("0"));
}

TEST_F(BatchStatements, ThrowEndsTheBatchOrGoesToCatch) {
  const Case cases[] = {
      {"THROW 50001, 'Custom failure', 2; INSERT T VALUES (1)", "error 50001"},
      {"INSERT T VALUES (1); THROW 50001, N'Custom', 1; SELECT 1", "error 50001"},
      {"DECLARE @m nvarchar(50) = N'From a variable' BEGIN TRY THROW 60000, @m, 4 END TRY\n"
       "BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_SEVERITY(), ERROR_STATE() END CATCH",
       "60000|From a variable|16|4"},
      // THROW alone in CATCH raises the error handled again and ends the batch.
      {"BEGIN TRY INSERT T VALUES (1) INSERT T VALUES (1) END TRY BEGIN CATCH THROW; END CATCH SELECT 1",
       "error 2627"},
      {"THROW", "error 10704"},
      {"THROW 49999, 'low', 1", "error 35100"},
      {"IF 1 = 1 THROW 50002, 'in IF', 1", "error 50002"},
  };
  check(std::begin(cases), std::end(cases));
  // The rethrown error keeps its words.
  fresh();
  try {
    s->execute(QStringLiteral(
        "BEGIN TRY SET XACT_ABORT OFF INSERT T VALUES (1) INSERT T VALUES (1) END TRY BEGIN CATCH THROW END CATCH"));
    ADD_FAILURE() << "no error";
  } catch (const StandinError& e) {
    EXPECT_EQ(e.number(), 2627);
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Violation of PRIMARY KEY constraint 'PK_T'"))) << e.message().toStdString();
    EXPECT_TRUE(e.following().empty());
  }
}

TEST_F(BatchStatements, GotoGoesToItsLabel) {
  const Case cases[] = {
      {"DECLARE @i int = 0\nagain:\nSET @i += 1\nIF @i < 3 GOTO again\nSELECT @i", "3"},
      {"BEGIN INSERT T VALUES (1) GOTO done INSERT T VALUES (2) END done: SELECT COUNT(*) FROM T", "1"},
      {"GOTO nowhere", "error 133"},
      {"here: SELECT 1 here: SELECT 2", "error 132"},
  };
  check(std::begin(cases), std::end(cases));
  // As SQL Server Agent's job scripts use it: the duplicate goes to the client,
  // the rollback ran, so the first insert is gone.
  fresh();
  EXPECT_EQ(answer(QStringLiteral(
                "DECLARE @ReturnCode int = 0\nBEGIN TRANSACTION\nINSERT T VALUES (1)\n"
                "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback\nINSERT T VALUES (1)\n"
                "IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback\nCOMMIT TRANSACTION\nGOTO EndSave\n"
                "QuitWithRollback:\n  IF (@@TRANCOUNT > 0) ROLLBACK TRANSACTION\nEndSave:")),
            QStringLiteral("error 2627"));
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*), @@TRANCOUNT FROM T")), QStringLiteral("0|0"));
}

TEST_F(BatchStatements, ExecuteSqlRunsItsStatementWithParameters) {
  const Case cases[] = {
      {"EXEC sp_executesql N'SELECT @a + @b', N'@a int, @b int', 2, 3", "5"},
      {"EXECUTE sp_executesql N'SELECT @a - @b', N'@a int, @b int', @b = 3, @a = 10", "7"},
      {"DECLARE @who nvarchar(10) = N'Ann' EXEC sys.sp_executesql N'INSERT Flags VALUES (@name)', N'@name varchar(10)', "
       "@name = @who SELECT name FROM Flags",
       "Ann"},
      {"INSERT T VALUES (1) INSERT T VALUES (2) DECLARE @c int\n"
       "EXEC sp_executesql N'SELECT @n = COUNT(*) FROM T', N'@n int OUTPUT', @n = @c OUTPUT\nSELECT @c",
       "2"},
      {"EXEC sp_executesql N'INSERT T VALUES (9)' SELECT n FROM T", "9"},
      // The parameter's type converts what it is given.
      {"EXEC sp_executesql N'SELECT @s', N'@s varchar(3)', 'abcdef'", "abc"},
      {"EXEC sp_executesql 'SELECT 1'", "error 214"},
      {"EXEC sp_executesql N'SELECT @a', N'@a int'", "error 8178"},
      {"EXEC sp_executesql N'SELECT @a', N'@a int', @b = 1", "error 8145"},
      {"EXEC sp_executesql N'SELECT @a', N'@a int', 1, 2", "error 8144"},
      // Its variables are its own.
      {"DECLARE @x int = 1 EXEC sp_executesql N'SELECT @x'", "error 137"},
      // Its errors are those of a batch of its own, taken by a CATCH around it.
      {"BEGIN TRY EXEC sp_executesql N'SELECT * FROM Nowhere' END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH",
       "208"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST_F(BatchStatements, CommonTableExpressionsRecursiveToo) {
  const Case cases[] = {
      {"WITH c AS (SELECT 1 AS x) SELECT x FROM c", "1"},
      {"WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) SELECT SUM(i) FROM n", "15"},
      {"INSERT T VALUES (1) INSERT T VALUES (2);\n"
       "WITH a AS (SELECT n FROM T), b AS (SELECT n * 10 AS m FROM a) SELECT m FROM b ORDER BY m",
       "10;20"},
      {"WITH c AS (SELECT 7 AS x) INSERT T SELECT x FROM c SELECT n FROM T", "7"},
      {"INSERT T VALUES (1) INSERT T VALUES (2);\n"
       "WITH c AS (SELECT n FROM T WHERE n > 1) DELETE T WHERE n IN (SELECT n FROM c) SELECT n FROM T",
       "1"},
      {"INSERT T VALUES (1);\nWITH c AS (SELECT 5 AS v) UPDATE T SET n = (SELECT v FROM c) SELECT n FROM T", "5"},
      {"WITH c AS (SELECT n FROM Nowhere) SELECT * FROM c", "error 208"},
  };
  check(std::begin(cases), std::end(cases));
}

// MAXRECURSION (query hints, WITH common_table_expression): a recursive CTE
// stops with 530 once a row would pass 100 levels (the anchor is level 0), or
// the OPTION's limit; 0 is none. 530 ends its statement only.
TEST_F(BatchStatements, RecursionStopsAtMaxRecursion) {
  const Case cases[] = {
      {"WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 101) SELECT COUNT(*), MAX(n) FROM c",
       "101|101"},
      {"WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 102) SELECT COUNT(*) FROM c", "error 530"},
      {"WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c ORDER BY n OPTION (MAXRECURSION 5)",
       "error 530"},
      {"WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 300) SELECT MAX(n) FROM c "
       "OPTION (MAXRECURSION 0)",
       "300"},
      {"WITH c AS (SELECT 1 AS n, 'a' AS t UNION ALL SELECT p.n + 1, p.t FROM c AS p WHERE p.n < 3) "
       "SELECT * FROM c ORDER BY n",
       "1|a;2|a;3|a"},
      {"INSERT T VALUES (1) INSERT T VALUES (2) INSERT T VALUES (3);\n"
       "WITH r (n, depth) AS (SELECT n, 0 FROM T WHERE n = 1 UNION ALL SELECT T.n, r.depth + 1 FROM T JOIN r "
       "ON T.n = r.n + 1) SELECT n, depth FROM r ORDER BY n OPTION (MAXRECURSION 2, RECOMPILE)",
       "1|0;2|1;3|2"},
      {"WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c) INSERT T SELECT n FROM c OPTION (MAXRECURSION 3) "
       "SELECT COUNT(*) FROM T",
       "error 530"},
      {"SELECT 1 OPTION (RECOMPILE)", "1"},
      {"SELECT 1 OPTION (FAST 10)", "error 50000"},
  };
  check(std::begin(cases), std::end(cases));
  // The statement after it runs: 530 ends its statement only.
  fresh();
  try {
    s->execute(QStringLiteral("WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c) SELECT n FROM c ORDER BY n "
                              "OPTION (MAXRECURSION 1) INSERT T VALUES (4)"));
  } catch (const StandinError& e) {
    EXPECT_EQ(e.number(), 530);
    EXPECT_EQ(e.message(), QStringLiteral("The statement terminated. The maximum recursion 1 has been exhausted "
                                          "before statement completion."));
  }
  EXPECT_EQ(answer(QStringLiteral("SELECT n FROM T")), QStringLiteral("4"));
}

TEST_F(BatchStatements, TableVariablesLiveForTheirBatch) {
  const Case cases[] = {
      {"INSERT T VALUES (5) DECLARE @t TABLE (a int NOT NULL PRIMARY KEY, b varchar(5) NULL)\n"
       "INSERT @t VALUES (1, 'x') INSERT INTO @t (a, b) SELECT n, 'y' FROM T\n"
       "UPDATE @t SET b = 'z' WHERE a = 5 DELETE @t WHERE a = 2\n"
       "SELECT x.a, x.b FROM @t x JOIN T ON T.n = x.a SELECT COUNT(*) FROM @t AS y",
       "5|z;2"},
      // 2627 names a constraint whose name SQL Server made up: refused.
      {"DECLARE @t TABLE (a int PRIMARY KEY) INSERT @t VALUES (1) INSERT @t VALUES (1) SELECT COUNT(*) FROM @t",
       "error 50000"},
      {"SELECT * FROM @gone", "error 1087"},
      {"DECLARE @t TABLE (a int) DECLARE @t int", "error 134"},
  };
  check(std::begin(cases), std::end(cases));
  // The table of one batch is gone in the next.
  EXPECT_EQ(answer(QStringLiteral("DECLARE @t TABLE (a int) INSERT @t VALUES (1) SELECT a FROM @t")), QStringLiteral("1"));
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM tempdb.dbo.sysobjects WHERE name LIKE '#%'")),
            QStringLiteral("0"));
}

TEST_F(BatchStatements, LocalTemporaryTablesAreTheSessions) {
  fresh();
  auto other = srv->connect(QStringLiteral("D"));
  const Case cases[] = {
      {"IF OBJECT_ID('tempdb..#t') IS NOT NULL DROP TABLE #t\n"
       "CREATE TABLE #t (a int NOT NULL PRIMARY KEY, b varchar(5) NULL)\n"
       "INSERT #t VALUES (1, 'one') INSERT INTO #t (a, b) VALUES (2, 'two')\n"
       "UPDATE #t SET b = 'TWO' WHERE a = 2 DELETE #t WHERE a = 1\n"
       "SELECT #t.a, b FROM #t SELECT CASE WHEN OBJECT_ID('tempdb..#t') IS NULL THEN 0 ELSE 1 END",
       "2|TWO;1"},
      {"CREATE TABLE #t (a int)", "error 2714"},
      {"SELECT n AS k INTO #copy FROM T SELECT COUNT(*) FROM #copy", "0"},
      {"DROP TABLE #copy SELECT * FROM #copy", "error 208"},
      // Named with tempdb, whether it is the session's #t is not on SQL Server's pages.
      {"SELECT * FROM tempdb..#t", "error 50000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(QString::fromUtf8(c.batch)), QString::fromUtf8(c.answer)) << c.batch;
  try {
    s->execute(QStringLiteral("SELECT * FROM #nothing"));
  } catch (const StandinError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Invalid object name '#nothing'."));
  }
  // Another session has its own #t, or none.
  EXPECT_EQ(Rows(other->execute(QStringLiteral("SELECT OBJECT_ID('tempdb..#t')"))), QStringList{"NULL"});
  other->execute(QStringLiteral("CREATE TABLE #t (a int) INSERT #t VALUES (9)"));
  EXPECT_EQ(Rows(other->execute(QStringLiteral("SELECT a FROM #t"))), QStringList{"9"});
  EXPECT_EQ(answer(QStringLiteral("SELECT a FROM #t")), QStringLiteral("2"));
  // Gone with its session: tempdb keeps none of them.
  s.reset();
  other.reset();
  auto third = srv->connect(QStringLiteral("D"));
  EXPECT_EQ(Rows(third->execute(QStringLiteral("SELECT COUNT(*) FROM tempdb.dbo.sysobjects WHERE name LIKE '#%'"))),
            QStringList{"0"});
  EXPECT_EQ(failureNumber(*third, QStringLiteral("SELECT * FROM #t")), 208);
  s = std::move(third);
}

// A temporary table read by a condition or an assignment: once renamed as
// tempdb holds it, it is read there (it once renamed itself without end).
// "CREATE TABLE (Transact-SQL)", temporary tables: a ##t is seen by every
// session, under its own name in tempdb, and dropped when the session that
// made it ends (no statement of another is left running then).
TEST_F(BatchStatements, GlobalTemporaryTablesAreEverySessions) {
  auto other = srv->connect(QStringLiteral("D"));
  const Case cases[] = {
      {"CREATE TABLE ##shared (a int NOT NULL PRIMARY KEY, b varchar(5) NULL)\n"
       "INSERT ##shared VALUES (1, 'one') INSERT INTO ##shared (a, b) SELECT 2, 'two'\n"
       "UPDATE ##shared SET b = 'TWO' WHERE a = 2 DELETE ##shared WHERE a = 1 SELECT ##shared.a, b FROM ##shared",
       "2|TWO"},
      {"INSERT tempdb.dbo.##shared VALUES (4, 'q') SELECT COUNT(*) FROM tempdb..##shared DELETE ##shared WHERE a = 4",
       "2"},
      {"CREATE TABLE ##shared (a int)", "error 2714"},
      {"SELECT * FROM ##nothing", "error 208"},
      {"SELECT name FROM tempdb.sys.tables WHERE name LIKE '##%'", "##shared"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(QString::fromUtf8(c.batch)), QString::fromUtf8(c.answer)) << c.batch;
  EXPECT_EQ(failureNumber(*other, QStringLiteral("CREATE TABLE ##shared (z int)")), 2714);
  // Inside another session's transaction its locks would hold it past its
  // maker's end, when SQL Server drops it then is not told: refused.
  EXPECT_EQ(failureNumber(*other, QStringLiteral("BEGIN TRAN SELECT COUNT(*) FROM ##shared")), 50000);
  other->execute(QStringLiteral("ROLLBACK"));
  other->execute(QStringLiteral("INSERT ##shared VALUES (3, 'other') CREATE TABLE ##theirs (a int)"));
  EXPECT_EQ(answer(QStringLiteral("SELECT a FROM ##shared ORDER BY a SELECT COUNT(*) FROM ##theirs")),
            QStringLiteral("2;3;0"));
  // The maker's end drops its table, not the other session's; a SELECT of the
  // other left unread has its rows already (a statement ends before the next).
  const StandinResult read = other->executeStreaming(QStringLiteral("SELECT a FROM ##shared ORDER BY a"));
  EXPECT_EQ(Rows(read), (QStringList{"2", "3"}));
  s.reset();
  EXPECT_EQ(failureNumber(*other, QStringLiteral("SELECT * FROM ##shared")), 208);
  EXPECT_EQ(Rows(other->execute(QStringLiteral("SELECT COUNT(*) FROM ##theirs"))), QStringList{"0"});
  // Dropped and made again by another session, it is that session's.
  other->execute(QStringLiteral("DROP TABLE ##theirs"));
  s = srv->connect(QStringLiteral("D"));
  s->execute(QStringLiteral("CREATE TABLE ##theirs (a int)"));
  other.reset();
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM ##theirs")), QStringLiteral("0"));
}

// "CREATE TABLE (Transact-SQL)", temporary tables: a FOREIGN KEY there is
// skipped (with a warning, a message that has no path here), so a row need
// not match. Added by ALTER TABLE or in a table variable it is refused.
TEST_F(BatchStatements, ForeignKeysOfTemporaryTablesAreSkipped) {
  const Case cases[] = {
      {"CREATE TABLE #f (a int NULL REFERENCES T (n), b int NULL, CONSTRAINT FK_f FOREIGN KEY (b) REFERENCES T)\n"
       "INSERT #f VALUES (98, 99) SELECT a, b FROM #f DROP TABLE #f",
       "98|99"},
      {"CREATE TABLE ##f (a int NULL CONSTRAINT FK_g FOREIGN KEY REFERENCES T (n) ON DELETE CASCADE)\n"
       "INSERT ##f VALUES (97) SELECT a FROM ##f SELECT COUNT(*) FROM tempdb.sys.foreign_keys DROP TABLE ##f",
       "97;0"},
      {"CREATE TABLE #h (a int NULL) ALTER TABLE #h ADD CONSTRAINT FK_h FOREIGN KEY (a) REFERENCES T (n)",
       "error 50000"},
      {"DECLARE @v TABLE (a int NULL REFERENCES T (n)) SELECT 1", "error 50000"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST_F(BatchStatements, ConditionsAndAssignmentsReadTemporaryTables) {
  fresh();
  const char* setUp = "IF OBJECT_ID('tempdb..#t') IS NOT NULL DROP TABLE #t\n"
                      "CREATE TABLE #t (a int NOT NULL) INSERT #t VALUES (1)\n";
  const Case cases[] = {
      {"IF EXISTS (SELECT * FROM #t) SELECT 'rows' ELSE SELECT 'none'", "rows"},
      {"IF NOT EXISTS (SELECT * FROM #t WHERE #t.a = 2) SELECT 'none'", "none"},
      {"IF (SELECT COUNT(*) FROM #t) = 0 SELECT 'empty' ELSE SELECT 'not empty'", "not empty"},
      {"DECLARE @n int SET @n = (SELECT COUNT(*) FROM #t) SELECT @n", "1"},
      {"DECLARE @n int SELECT @n = COUNT(*) FROM #t SELECT @n", "1"},
      {"DECLARE @n int SELECT @n = MAX(#t.a) FROM #t SELECT @n", "1"},
      {"WHILE (SELECT COUNT(*) FROM #t) < 3 INSERT #t VALUES (2) SELECT COUNT(*) FROM #t", "3"},
      {"SELECT * FROM #missing", "error 208"},
      {"IF EXISTS (SELECT * FROM #missing) SELECT 1", "error 208"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(QString::fromUtf8(setUp) + QString::fromUtf8(c.batch)), QString::fromUtf8(c.answer)) << c.batch;
}

// DROP INDEX names the table, `ix ON t` or `t.ix` (DROP INDEX, Transact-SQL).
TEST_F(BatchStatements, DropIndexNeedsItsTable) {
  fresh();
  const Case cases[] = {
      {"DROP INDEX IX_x", "error 159"},
      {"DROP INDEX IF EXISTS IX_x", "error 159"},
      {"CREATE INDEX IX_a ON T (n) CREATE INDEX IX_b ON T (n) DROP INDEX IX_a ON T, T.IX_b "
       "SELECT COUNT(*) FROM sysindexes WHERE id = OBJECT_ID('T') AND name IN ('IX_a', 'IX_b')",
       "0"},
      {"CREATE INDEX IX_c ON T (n) DROP INDEX IX_c ON T, IX_d", "error 159"},
      {"DROP INDEX T.IX_none", "error 3703"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(QString::fromUtf8(c.batch)), QString::fromUtf8(c.answer)) << c.batch;
}

TEST_F(BatchStatements, CreateOrAlterAndDropIfExists) {
  fresh();
  const Case cases[] = {
      {"CREATE OR ALTER PROCEDURE p @a int AS SELECT @a", ""},
      {"CREATE OR ALTER PROCEDURE p @a int AS SELECT @a + 1", ""},
      {"SELECT COUNT(*) FROM sys.objects WHERE name = 'p'", "1"},
      {"SELECT text FROM syscomments WHERE id = OBJECT_ID('p')", "CREATE OR ALTER PROCEDURE p @a int AS SELECT @a + 1"},
      {"CREATE OR ALTER VIEW p AS SELECT 1 AS one", "error 2010"},
      {"CREATE OR ALTER VIEW v AS SELECT n FROM T", ""},
      {"CREATE OR ALTER FUNCTION f () RETURNS int AS BEGIN RETURN 1 END", ""},
      {"CREATE OR ALTER TRIGGER tr ON T AFTER INSERT AS SELECT 1", ""},
      {"SELECT 1 CREATE OR ALTER VIEW w AS SELECT 1 AS one", "error 111"},
      // DROP kind IF EXISTS: nothing when there is none.
      {"DROP TABLE IF EXISTS Nowhere DROP VIEW IF EXISTS Nowhere DROP PROCEDURE IF EXISTS Nowhere "
       "DROP PROC IF EXISTS Nowhere DROP FUNCTION IF EXISTS Nowhere DROP TRIGGER IF EXISTS Nowhere "
       "DROP INDEX IF EXISTS IX_None ON T DROP INDEX IF EXISTS IX_None ON Nowhere DROP SCHEMA IF EXISTS Nowhere "
       "DROP TYPE IF EXISTS Nowhere DROP USER IF EXISTS Nowhere DROP ROLE IF EXISTS Nowhere "
       "DROP DEFAULT IF EXISTS Nowhere DROP RULE IF EXISTS Nowhere DROP SEQUENCE IF EXISTS Nowhere "
       "DROP SYNONYM IF EXISTS Nowhere DROP DATABASE IF EXISTS Nowhere SELECT 1",
       "1"},
      // ... and the object when there is one.
      {"CREATE INDEX IX_T ON T (n)", ""},
      {"CREATE SCHEMA Sales", ""},
      {"CREATE TYPE Code FROM varchar(5) NOT NULL", ""},
      {"CREATE USER Ann WITHOUT LOGIN", ""},
      {"CREATE ROLE Readers", ""},
      {"DROP TRIGGER IF EXISTS tr DROP FUNCTION IF EXISTS f DROP VIEW IF EXISTS v DROP PROCEDURE IF EXISTS p "
       "DROP INDEX IF EXISTS IX_T ON T DROP SCHEMA IF EXISTS Sales DROP TYPE IF EXISTS Code DROP USER IF EXISTS Ann "
       "DROP ROLE IF EXISTS Readers DROP TABLE IF EXISTS Flags",
       ""},
      {"SELECT COUNT(*) FROM sys.objects WHERE name IN ('tr', 'f', 'v', 'p', 'Flags')", "0"},
      {"SELECT COUNT(*) FROM sysindexes WHERE id = OBJECT_ID('T') AND name = 'IX_T'", "0"},
      {"SELECT COUNT(*) FROM sys.schemas WHERE name = 'Sales'", "0"},
      {"SELECT COUNT(*) FROM sys.types WHERE name = 'Code'", "0"},
      {"SELECT COUNT(*) FROM sysusers WHERE name IN ('Ann', 'Readers')", "0"},
      // Without IF EXISTS: SQL Server's refusals.
      {"DROP VIEW Nowhere", "error 3701"},
      {"DROP INDEX IX_None ON T", "error 3703"},
      {"DROP SCHEMA Nowhere", "error 3701"},
      {"DROP TYPE Nowhere", "error 218"},
      {"DROP USER Nowhere", "error 15151"},
      {"DROP ROLE Nowhere", "error 15151"},
      {"DROP SEQUENCE Nowhere", "error 3701"},
      {"DROP VIEW T", "error 3705"},
      {"DROP VIEW IF EXISTS T", "error 50000"},  // not documented with IF EXISTS
      {"CREATE SCHEMA Busy", ""},
      {"CREATE TABLE Busy.Thing (a int)", ""},
      {"DROP SCHEMA Busy", "error 3729"},
      {"CREATE TYPE Used FROM int", ""},
      {"CREATE TABLE UsesIt (a Used)", ""},
      {"DROP TYPE Used", "error 3732"},
      {"CREATE USER Owner WITHOUT LOGIN", ""},
      {"CREATE SCHEMA Owned AUTHORIZATION Owner", ""},
      {"DROP USER Owner", "error 15138"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(QString::fromUtf8(c.batch)), QString::fromUtf8(c.answer)) << c.batch;
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM sys.objects WHERE name = 'T'")), QStringLiteral("1"));

  // Before 2016, IF is a keyword out of place there; CREATE OR ALTER came with 2016 SP1.
  for (const char* version : {"12.0.6024.0", "13.0.1601.5"}) {
    auto old = StandinServer::create(QStringLiteral("Old"), QString::fromLatin1(version));
    old->createDatabase(QStringLiteral("D"));
    auto o = old->connect(QStringLiteral("D"));
    EXPECT_EQ(failureNumber(*o, QStringLiteral("CREATE OR ALTER PROCEDURE p AS SELECT 1")), 156) << version;
    EXPECT_EQ(failureNumber(*o, QStringLiteral("DROP TABLE IF EXISTS T")), QString::fromLatin1(version).startsWith(u'1') && QString::fromLatin1(version).startsWith(QLatin1String("12")) ? 156 : -1) << version;
  }
}

}  // namespace
