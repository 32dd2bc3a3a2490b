// Cursors as install and maintenance scripts use them: DECLARE ... CURSOR,
// OPEN, FETCH NEXT ... INTO in a WHILE @@FETCH_STATUS = 0 loop, CLOSE,
// DEALLOCATE, cursor variables, CURSOR_STATUS and @@CURSOR_ROWS. A case runs
// after the ones before it in its table, on one session; its answer is
// every result set's rows ("," between rows, ";" between results), "number
// message" of the error the batch fails with, or "50000 (reason)" where the
// stand-in refuses what it does not follow.
#include "AnswerTableTest.h"

namespace {

class Cursors : public AnswerTableTest {
protected:
  Cursors() : AnswerTableTest(RowsWritten::EveryResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("CURSORS"), QStringLiteral("13.0.5026.0"));
    server->runScript(QStringLiteral("Db"),
                      QStringLiteral("CREATE TABLE dbo.Items (Id int NOT NULL PRIMARY KEY, Name varchar(10) NULL, "
                                     "Price decimal(10,2) NULL, Added datetime NULL)\nGO\n"
                                     "INSERT dbo.Items VALUES (1, 'bolt', 1.50, '2024-01-31'), (2, 'nut', 0.25, NULL), "
                                     "(3, NULL, 12.00, '2020-02-29 10:30')\nGO\n"));
  }
};

const char* const kNotThere = "16916 A cursor with the name 'nowhere' does not exist.";

// "DECLARE CURSOR", "OPEN", "FETCH", "@@FETCH_STATUS (Transact-SQL)": OPEN
// runs the SELECT, each FETCH NEXT gives the next row (0), past the last
// none (-1), leaving the variables as they were; "FETCH": INTO assigns each
// column to its variable, a type the column converts to implicitly;
// "@@ROWCOUNT": DECLARE CURSOR and FETCH set 1, CLOSE and DEALLOCATE 0.
TEST_F(Cursors, ALoopFetchesEveryRowUntilFetchStatusIsMinusOne) {
  expectAnswers({
      {"DECLARE @id int, @sum int = 0\n"
       "DECLARE items CURSOR FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN items\n"
       "FETCH NEXT FROM items INTO @id\n"
       "WHILE @@FETCH_STATUS = 0\n"
       "BEGIN\n"
       "  SET @sum = @sum + @id\n"
       "  FETCH NEXT FROM items INTO @id\n"
       "END\n"
       "CLOSE items\n"
       "DEALLOCATE items\n"
       "SELECT @sum, @id, @@FETCH_STATUS",
       "6|3|-1"},
      // Each column into its variable, as SET converts it: a longer text cut, decimal kept to its scale.
      {"DECLARE @id int, @name varchar(3), @price decimal(10,1), @added datetime\n"
       "DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT Id, Name, Price, Added FROM dbo.Items WHERE Id = 1\n"
       "OPEN c\n"
       "FETCH c INTO @id, @name, @price, @added\n"
       "SELECT @id, @name, @price, @added, @@FETCH_STATUS, @@ROWCOUNT\n"
       "FETCH c INTO @id, @name, @price, @added\n"
       "SELECT @id, @@FETCH_STATUS, @@ROWCOUNT\n"
       "CLOSE c\n"
       "SELECT @@ROWCOUNT",
       "1|bol|1.5|2024-01-31 00:00:00|0|1;1|-1|1;0"},
      // A number column into a text variable, a NULL into an int.
      {"DECLARE @text varchar(20), @n int = 7\n"
       "DECLARE c CURSOR LOCAL FOR SELECT Price, CAST(Name AS int) FROM dbo.Items WHERE Id = 3\n"
       "OPEN c FETCH NEXT FROM c INTO @text, @n SELECT @text, @n",
       "12.00|NULL"},
      // A cursor over a table variable; one declared again each time round a loop.
      {"DECLARE @t TABLE (k int) INSERT @t VALUES (5), (6)\n"
       "DECLARE @k int, @sum int = 0, @i int = 0\n"
       "WHILE @i < 2\n"
       "BEGIN\n"
       "  DECLARE c CURSOR LOCAL FOR SELECT k FROM @t\n"
       "  OPEN c FETCH c INTO @k\n"
       "  WHILE @@FETCH_STATUS = 0 BEGIN SET @sum += @k FETCH c INTO @k END\n"
       "  CLOSE c DEALLOCATE c SET @i += 1\n"
       "END\n"
       "SELECT @sum",
       "22"},
      // The variables in its SELECT are read as it is declared.
      {"DECLARE @min int = 2, @id int\n"
       "DECLARE c CURSOR LOCAL FOR SELECT Id FROM dbo.Items WHERE Id >= @min ORDER BY Id\n"
       "SET @min = 3\n"
       "OPEN c FETCH c INTO @id SELECT @id",
       "2"},
  });
}

// "Database engine events and errors": 16905 "The cursor is already open.",
// 16915 "A cursor with the name '%.*ls' already exists.", 16916 "... does
// not exist.", 16917 "Cursor is not open.", 16924 "Cursorfetch: The number
// of variables declared in the INTO list must match that of selected
// columns.", all severity 16: the statement fails, the batch goes on, a
// CATCH block takes them.
TEST_F(Cursors, ItsErrorsEndTheStatementAndACatchTakesThem) {
  expectAnswers({
      {"OPEN nowhere", kNotThere},
      {"DECLARE @x int FETCH NEXT FROM nowhere INTO @x", kNotThere},
      {"CLOSE nowhere", kNotThere},
      {"DEALLOCATE nowhere", kNotThere},
      {"DECLARE c CURSOR FOR SELECT Id FROM dbo.Items", ""},
      {"DECLARE c CURSOR FOR SELECT Name FROM dbo.Items", "16915 A cursor with the name 'c' already exists."},
      {"CLOSE c", "16917 Cursor is not open."},
      {"DECLARE @x int FETCH c INTO @x", "16917 Cursor is not open."},
      {"OPEN c", ""},
      {"OPEN c", "16905 The cursor is already open."},
      {"DECLARE @x int, @y int FETCH c INTO @x, @y",
       "16924 Cursorfetch: The number of variables declared in the INTO list must match that of selected columns."},
      {"CLOSE c DEALLOCATE c", ""},
      {"BEGIN TRY OPEN nowhere END TRY BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_SEVERITY() END CATCH", "16916|16"},
  });
  // The batch goes on past each.
  EXPECT_EQ(messages(QStringLiteral("OPEN nowhere CLOSE nowhere INSERT dbo.Items (Id) VALUES (9)")),
            QStringLiteral("%1 || %1").arg(QLatin1String(kNotThere)));
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM dbo.Items WHERE Id = 9")), QStringLiteral("1"));
  // Those texts are the current versions'; SQL Server 2000's are not known here.
  Open(QStringLiteral("OLD"), QStringLiteral("8.00.2039"));
  expectAnswers({{"OPEN nowhere", "50000 (error 16916, whose SQL Server 2000 text is not known here)"}});
}

// "DECLARE CURSOR": GLOBAL unless LOCAL is written (the database's
// CURSOR_DEFAULT is GLOBAL); a LOCAL cursor is deallocated as its batch,
// procedure or trigger ends, a GLOBAL one lives on with the connection.
// "OPEN": a name both hold is the local cursor's unless GLOBAL is written.
// "CURSOR_STATUS": -3 no such cursor, -1 closed, 1 open with rows, 0 open
// without; "@@CURSOR_ROWS": the rows of the last cursor opened (a STATIC one
// is filled as it opens), 0 once it is closed or before any.
TEST_F(Cursors, ScopesStatusAndRowCounts) {
  expectAnswers({
      {"SELECT @@CURSOR_ROWS", "0"},
      {"DECLARE g CURSOR STATIC FOR SELECT Id FROM dbo.Items ORDER BY Id", ""},
      {"DECLARE l CURSOR LOCAL STATIC FOR SELECT Id FROM dbo.Items WHERE Id > 5 OPEN l\n"
       "SELECT CURSOR_STATUS('local', 'l'), CURSOR_STATUS('global', 'l'), @@CURSOR_ROWS",
       "0|-3|0"},
      {"SELECT CURSOR_STATUS('local', 'l'), CURSOR_STATUS('global', 'g')", "-3|-1"},
      {"OPEN l", "16916 A cursor with the name 'l' does not exist."},
      {"OPEN g SELECT CURSOR_STATUS('global', 'g'), @@CURSOR_ROWS", "1|3"},
      // A local cursor of the same name goes first; GLOBAL names the other.
      {"DECLARE g CURSOR LOCAL STATIC FOR SELECT Id FROM dbo.Items WHERE Id = 2\n"
       "DECLARE @a int, @b int OPEN g FETCH g INTO @a FETCH GLOBAL g INTO @b SELECT @a, @b",
       "2|1"},
      {"CLOSE GLOBAL g SELECT CURSOR_STATUS('global', 'g'), @@CURSOR_ROWS", "-1|0"},
      {"DEALLOCATE g SELECT CURSOR_STATUS('global', 'g')", "-3"},
      // A procedure's LOCAL cursor ends with it, its GLOBAL one does not; ISO's INSENSITIVE is GLOBAL too.
      {"CREATE PROCEDURE dbo.Walk AS\n"
       "BEGIN\n"
       "  DECLARE @id int, @n int = 0\n"
       "  DECLARE mine CURSOR LOCAL STATIC FOR SELECT Id FROM dbo.Items\n"
       "  OPEN mine FETCH mine INTO @id\n"
       "  WHILE @@FETCH_STATUS = 0 BEGIN SET @n += 1 FETCH mine INTO @id END\n"
       "  SELECT @n\n"
       "  DECLARE kept INSENSITIVE CURSOR FOR SELECT Id FROM dbo.Items ORDER BY Id FOR READ ONLY\n"
       "  OPEN kept\n"
       "END",
       ""},
      {"EXEC dbo.Walk SELECT CURSOR_STATUS('local', 'mine'), CURSOR_STATUS('global', 'kept'), @@FETCH_STATUS",
       "3;-3|1|-1"},
      {"DECLARE @id int FETCH kept INTO @id SELECT @id CLOSE kept DEALLOCATE kept", "1"},
      {"EXEC dbo.Walk CLOSE kept DEALLOCATE kept", "3"},
  });
}

// "DECLARE @local_variable", "SET @local_variable": a cursor variable takes
// a cursor of SET @v = CURSOR ... FOR select, which OPEN, FETCH, CLOSE and
// DEALLOCATE name by the variable; "CURSOR_STATUS" reads it as 'variable'.
TEST_F(Cursors, ACursorVariableHoldsItsCursor) {
  expectAnswers({
      {"DECLARE @c CURSOR, @id int, @sum int = 0\n"
       "SET @c = CURSOR STATIC FOR SELECT Id FROM dbo.Items\n"
       "OPEN @c\n"
       "SELECT CURSOR_STATUS('variable', '@c'), CURSOR_STATUS('variable', '@none')\n"
       "FETCH NEXT FROM @c INTO @id\n"
       "WHILE @@FETCH_STATUS = 0 BEGIN SET @sum += @id FETCH NEXT FROM @c INTO @id END\n"
       "CLOSE @c\n"
       "SELECT CURSOR_STATUS('variable', '@c'), @sum\n"
       "DEALLOCATE @c",
       "1|-3;-1|6"},
      {"DECLARE @c CURSOR SET @c = CURSOR FOR SELECT Id FROM dbo.Items FOR UPDATE",
       "50000 (a cursor FOR UPDATE, or FOR XML, BROWSE or JSON in its query)"},
      {"DECLARE @c CURSOR OPEN @c", "50000 (a cursor variable with no cursor allocated to it)"},
      {"DECLARE @c CURSOR SELECT @c", "50000 (a cursor variable where a value is read)"},
  });
}

// "DECLARE CURSOR": STATIC and INSENSITIVE answer from the copy OPEN made,
// whatever changes after; any other cursor may show changes to its rows,
// which the stand-in does not follow: its FETCH is refused once the
// SELECT's rows differ from those OPEN read otherwise than by losing rows
// it passed. A change they do not see (a column it does not read) leaves it
// going.
TEST_F(Cursors, WhatAnOpenCursorSeesOfChanges) {
  expectAnswers({
      {"DECLARE @id int, @seen int = 0\n"
       "DECLARE c CURSOR LOCAL STATIC FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN c FETCH c INTO @id\n"
       "WHILE @@FETCH_STATUS = 0 BEGIN SET @seen += 1 INSERT dbo.Items (Id) VALUES (@id + 10) FETCH c INTO @id END\n"
       "SELECT @seen, COUNT(*) FROM dbo.Items",
       "3|6"},
      {"DECLARE @id int, @seen int = 0\n"
       "DECLARE c CURSOR LOCAL FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN c FETCH c INTO @id\n"
       "WHILE @@FETCH_STATUS = 0 BEGIN SET @seen += 1 UPDATE dbo.Items SET Name = 'x' WHERE Id = @id FETCH c INTO @id "
       "END\n"
       "SELECT @seen",
       "6"},
      // A script deleting (or dropping) each row it fetched: the rows ahead are the same for every type.
      {"DECLARE @id int, @seen int = 0\n"
       "DECLARE c CURSOR LOCAL FOR SELECT Id FROM dbo.Items WHERE Id > 10 ORDER BY Id\n"
       "OPEN c FETCH c INTO @id\n"
       "WHILE @@FETCH_STATUS = 0 BEGIN SET @seen += 1 DELETE dbo.Items WHERE Id = @id FETCH c INTO @id END\n"
       "SELECT @seen, COUNT(*) FROM dbo.Items",
       "3|3"},
      {"DECLARE @id int\n"
       "DECLARE c CURSOR LOCAL FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN c FETCH c INTO @id INSERT dbo.Items (Id) VALUES (4) FETCH c INTO @id",
       "50000 (a FETCH from a cursor that is not STATIC or INSENSITIVE whose rows changed since it opened: which "
       "changes it shows depends on its type and plan)"},
      // A row it passed, changed, may come again in a dynamic cursor's order.
      {"DECLARE @id int\n"
       "DECLARE c CURSOR LOCAL FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN c FETCH c INTO @id UPDATE dbo.Items SET Id = 99 WHERE Id = @id FETCH c INTO @id",
       "50000 (a FETCH from a cursor that is not STATIC or INSENSITIVE whose rows changed since it opened: which "
       "changes it shows depends on its type and plan)"},
  });
}

// What the stand-in does not follow is refused, never answered otherwise
// than SQL Server would: "@@FETCH_STATUS" undefined before a fetch,
// "@@ROWCOUNT" not told after OPEN, the row count of a cursor that is not
// STATIC and its status without rows ("CURSOR_STATUS": a dynamic one gives 1
// whatever its rows; whether SQL Server converted it to another type is its
// plan's), FETCH other than NEXT (16911's words
// are not given), FETCH without INTO (its row is a result set), updates
// through a cursor (FOR UPDATE, WHERE CURRENT OF).
TEST_F(Cursors, WhatIsRefusedPlainly) {
  expectAnswers({
      {"SELECT @@FETCH_STATUS", "50000 (the function @@FETCH_STATUS)"},
      {"DECLARE c CURSOR FOR SELECT Id FROM dbo.Items OPEN c SELECT @@ROWCOUNT", "50000 (the function @@ROWCOUNT)"},
      {"SELECT @@CURSOR_ROWS", "50000 (the function @@CURSOR_ROWS)"},
      {"SELECT CURSOR_STATUS('global', 'c')", "1"},
      {"DECLARE e CURSOR LOCAL FOR SELECT Id FROM dbo.Items WHERE Id < 0 OPEN e SELECT CURSOR_STATUS('local', 'e')",
       "50000 (CURSOR_STATUS of an open cursor without rows that is not STATIC or INSENSITIVE)"},
      {"FETCH PRIOR FROM c", "50000 (FETCH other than NEXT)"},
      {"FETCH NEXT FROM c", "50000 (FETCH without INTO)"},
      {"DECLARE @d int FETCH c INTO @d UPDATE dbo.Items SET Name = 'x' WHERE CURRENT OF c",
       "50000 (UPDATE or DELETE WHERE CURRENT OF a cursor)"},
      {"CLOSE c DEALLOCATE c", ""},
      {"DECLARE u CURSOR FOR SELECT Id FROM dbo.Items FOR UPDATE OF Name",
       "50000 (a cursor FOR UPDATE, or FOR XML, BROWSE or JSON in its query)"},
      {"DECLARE u CURSOR FOR SELECT Id INTO dbo.Copied FROM dbo.Items OPEN u",
       "50000 (a cursor's query with INTO or COMPUTE)"},
      {"SELECT OBJECT_ID('dbo.Copied')", "NULL"},
      {"DECLARE u CURSOR SCROLL_LOCKS FOR SELECT Id FROM dbo.Items",
       "50000 (a cursor's SCROLL_LOCKS or OPTIMISTIC, whose updates are not followed here)"},
      {"DECLARE u CURSOR FOR SELECT Id FROM dbo.Nowhere",
       "50000 (a cursor whose query names a table that is not there)"},
      {"DECLARE @n int DECLARE u CURSOR LOCAL FOR SELECT Added FROM dbo.Items OPEN u FETCH u INTO @n",
       "50000 (FETCH of a datetime column into a variable of type int)"},
  });
}

}  // namespace
