// Cursors as install and maintenance scripts use them: DECLARE ... CURSOR,
// OPEN, FETCH NEXT ... INTO in a WHILE @@FETCH_STATUS = 0 loop, CLOSE,
// DEALLOCATE, cursor variables, CURSOR_STATUS and @@CURSOR_ROWS; the moves of
// a scroll cursor, a FETCH's row sent as a result, and the changes WHERE
// CURRENT OF makes. A case runs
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
      {"DECLARE @c CURSOR SET @c = CURSOR STATIC FOR SELECT Id FROM dbo.Items FOR UPDATE",
       "50000 (FOR UPDATE of a STATIC, INSENSITIVE, FAST_FORWARD or READ_ONLY cursor, whose error SQL Server's pages "
       "do not tie to it)"},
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

// "FETCH": PRIOR, FIRST, LAST, ABSOLUTE n and RELATIVE n move a SCROLL
// cursor, and STATIC, KEYSET or DYNAMIC ones without FORWARD_ONLY (no
// ABSOLUTE from a DYNAMIC one): PRIOR as the first fetch leaves it before
// the first row, ABSOLUTE counts from the end when negative and gives no row
// for 0, RELATIVE 0 gives the current row and, as the first fetch with 0 or
// less, no row. "@@FETCH_STATUS (Transact-SQL)": -1 where the row is beyond
// the result set, the variables left as they were. Each case declares c
// with its options and SELECT Id FROM dbo.Items ORDER BY Id (rows 1, 2, 3)
// and reads @id and @@FETCH_STATUS after each FETCH.
TEST_F(Cursors, ScrollFetchesMoveAsThePageSays) {
  struct Moves {
    const char* options;
    const char* fetches;
    const char* answer;
  };
  const Moves cases[] = {
      // The page's example C, on an ISO SCROLL cursor.
      {"SCROLL CURSOR", "LAST;PRIOR;ABSOLUTE 2;RELATIVE 1;RELATIVE -2", "3|0;2|0;2|0;3|0;1|0"},
      {"CURSOR STATIC", "PRIOR;NEXT;NEXT;PRIOR;FIRST;ABSOLUTE -1;ABSOLUTE -3", "0|-1;1|0;2|0;1|0;1|0;3|0;1|0"},
      {"CURSOR LOCAL KEYSET", "RELATIVE 0;FIRST;RELATIVE 2;RELATIVE 0;RELATIVE -1;LAST;NEXT",
       "0|-1;1|0;3|0;3|0;2|0;3|0;3|-1"},
      {"CURSOR SCROLL", "RELATIVE -1;ABSOLUTE 0;ABSOLUTE 4;ABSOLUTE -4;FIRST;PRIOR", "0|-1;0|-1;0|-1;0|-1;1|0;1|-1"},
      {"CURSOR DYNAMIC", "RELATIVE 3;RELATIVE -2;FIRST;RELATIVE 5;LAST", "3|0;1|0;1|0;1|-1;3|0"},
      {"INSENSITIVE SCROLL CURSOR", "LAST;RELATIVE -3;ABSOLUTE 1", "3|0;3|-1;1|0"},
  };
  for (const Moves& c : cases) {
    QString batch = QStringLiteral("DECLARE @id int = 0\nDECLARE c %1 FOR SELECT Id FROM dbo.Items ORDER BY Id\nOPEN c\n")
                        .arg(QLatin1String(c.options));
    for (const QString& move : QString::fromUtf8(c.fetches).split(u';'))
      batch += QStringLiteral("FETCH %1 FROM c INTO @id SELECT @id, @@FETCH_STATUS\n").arg(move);
    batch += QStringLiteral("CLOSE c DEALLOCATE c");
    expectAnswer(batch, c.answer, c.options);
  }
  // An ABSOLUTE or RELATIVE offset from an int, smallint or tinyint variable.
  expectAnswers({
      {"DECLARE @id int, @n smallint = -2\n"
       "DECLARE c CURSOR LOCAL STATIC FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN c FETCH ABSOLUTE @n FROM c INTO @id SELECT @id FETCH RELATIVE @n FROM c INTO @id SELECT @id, @@FETCH_STATUS",
       "2;2|-1"},
  });
}

// "FETCH": without INTO, the row goes to the client as a result of one row,
// the columns as the cursor's SELECT names them (example A); "@@ROWCOUNT":
// FETCH sets 1.
TEST_F(Cursors, AFetchWithoutIntoSendsItsRow) {
  expectAnswers({
      {"DECLARE c CURSOR LOCAL SCROLL FOR SELECT Id, Name AS Label, Price FROM dbo.Items ORDER BY Id\n"
       "OPEN c FETCH NEXT FROM c FETCH LAST FROM c FETCH PRIOR FROM c SELECT @@FETCH_STATUS, @@ROWCOUNT",
       "1|bolt|1.50;3|NULL|12.00;2|nut|0.25;0|1"},
  });
  const StandinResult r = session->execute(QStringLiteral(
      "DECLARE c CURSOR LOCAL FOR SELECT Id, Name AS Label, Price * 2 FROM dbo.Items WHERE Id = 2 OPEN c FETCH c"));
  ASSERT_EQ(r.sets.size(), 1);
  ASSERT_EQ(r.sets[0].columns.size(), 3);
  EXPECT_EQ(r.sets[0].columns[0].name, QStringLiteral("Id"));
  EXPECT_EQ(r.sets[0].columns[1].name, QStringLiteral("Label"));
  EXPECT_EQ(r.sets[0].columns[1].typeName, QStringLiteral("varchar"));
  EXPECT_EQ(r.sets[0].columns[2].name, QString());
  EXPECT_EQ(r.sets[0].rows, QVector<QVariantList>({{2, QStringLiteral("nut"), QStringLiteral("0.50")}}));
}

// "UPDATE", "DELETE": WHERE CURRENT OF changes the one row the cursor is on;
// "DECLARE CURSOR": a cursor that is not STATIC, FAST_FORWARD or READ_ONLY
// allows it, FOR UPDATE OF naming the columns it may set; a KEYSET cursor
// shows the new values of a row changed through it.
TEST_F(Cursors, WhereCurrentOfChangesTheRowTheCursorIsOn) {
  expectAnswers({
      {"DECLARE @id int, @name varchar(10)\n"
       "DECLARE c CURSOR LOCAL FOR SELECT Id, Name FROM dbo.Items ORDER BY Id FOR UPDATE OF Name\n"
       "OPEN c FETCH c INTO @id, @name\n"
       "WHILE @@FETCH_STATUS = 0\n"
       "BEGIN\n"
       "  IF @id = 2 DELETE dbo.Items WHERE CURRENT OF c\n"
       "  ELSE UPDATE dbo.Items SET Name = ISNULL(UPPER(Name), 'none') WHERE CURRENT OF c\n"
       "  FETCH c INTO @id, @name\n"
       "END\n"
       "SELECT Id, Name FROM dbo.Items ORDER BY Id",
       "1|BOLT,3|none"},
      {"DECLARE @c CURSOR, @id int, @price money\n"
       "SET @c = CURSOR KEYSET FOR SELECT Id, Price FROM dbo.Items AS i WHERE Price > 1 ORDER BY Id\n"
       "OPEN @c FETCH LAST FROM @c INTO @id, @price\n"
       "UPDATE dbo.Items SET Price = Price + 1 WHERE CURRENT OF @c\n"
       "SELECT @@ROWCOUNT\n"
       "FETCH RELATIVE 0 FROM @c\n"
       "FETCH FIRST FROM @c",
       "1;3|13.00;1|1.50"},
      {"DECLARE @id int DECLARE c CURSOR FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN c FETCH c INTO @id DELETE FROM dbo.Items WHERE CURRENT OF GLOBAL c\n"
       "CLOSE c DEALLOCATE c SELECT COUNT(*) FROM dbo.Items",
       "1"},
      // A table variable's row, by its own name.
      {"DECLARE @t TABLE (k int PRIMARY KEY, v int) INSERT @t VALUES (1, 10), (2, 20)\n"
       "DECLARE @k int DECLARE t CURSOR LOCAL SCROLL FOR SELECT k FROM @t ORDER BY k OPEN t FETCH LAST FROM t INTO @k\n"
       "UPDATE @t SET v = 0 WHERE CURRENT OF t SELECT k, v FROM @t ORDER BY k",
       "1|10,2|0"},
      // It compiles with its batch: a column not there fails it before any of it runs.
      {"SELECT 1 UPDATE dbo.Items SET Nope = 1 WHERE CURRENT OF c", "207 Invalid column name 'Nope'."},
  });
}

// What the stand-in does not follow is refused, never answered otherwise
// than SQL Server would: "@@FETCH_STATUS" undefined before a fetch,
// "@@ROWCOUNT" not told after OPEN, the row count of a cursor that is not
// STATIC and its status without rows ("CURSOR_STATUS": a dynamic one gives 1
// whatever its rows; whether SQL Server converted it to another type is its
// plan's). "FETCH": NEXT only from a forward-only cursor (the ISO one
// without SCROLL, FORWARD_ONLY, FAST_FORWARD, none of STATIC, KEYSET,
// DYNAMIC or SCROLL), no ABSOLUTE from a DYNAMIC one: 16911 and 16925, whose
// words the page gives with blanks. Where a fetch that found no row leaves
// the cursor, and whether a FETCH without INTO then sends an empty result,
// no page says. "DECLARE CURSOR": STATIC, INSENSITIVE, FAST_FORWARD and
// READ_ONLY cursors allow no change through them, FOR UPDATE OF only its
// columns; "OPTIMISTIC": a row changed since it was read is not changed.
// Those errors no page ties to their numbers.
TEST_F(Cursors, WhatIsRefusedPlainly) {
  expectAnswers({
      {"SELECT @@FETCH_STATUS", "50000 (the function @@FETCH_STATUS)"},
      {"DECLARE c CURSOR FOR SELECT Id FROM dbo.Items OPEN c SELECT @@ROWCOUNT", "50000 (the function @@ROWCOUNT)"},
      {"SELECT @@CURSOR_ROWS", "50000 (the function @@CURSOR_ROWS)"},
      {"SELECT CURSOR_STATUS('global', 'c')", "1"},
      {"DECLARE e CURSOR LOCAL FOR SELECT Id FROM dbo.Items WHERE Id < 0 OPEN e SELECT CURSOR_STATUS('local', 'e')",
       "50000 (CURSOR_STATUS of an open cursor without rows that is not STATIC or INSENSITIVE)"},
      {"FETCH PRIOR FROM c",
       "50000 (FETCH PRIOR from a forward-only cursor, whose error 16911 the page gives only as \"%hs: The fetch "
       "type %hs ...\")"},
      {"CLOSE c DEALLOCATE c", ""},
      {"DECLARE c INSENSITIVE CURSOR FOR SELECT Id FROM dbo.Items OPEN c FETCH LAST FROM c",
       "50000 (FETCH LAST from a forward-only cursor, whose error 16911 the page gives only as \"%hs: The fetch "
       "type %hs ...\")"},
      {"CLOSE c DEALLOCATE c", ""},
      {"DECLARE d CURSOR LOCAL FORWARD_ONLY STATIC FOR SELECT Id FROM dbo.Items OPEN d FETCH FIRST FROM d",
       "50000 (FETCH FIRST from a forward-only cursor, whose error 16911 the page gives only as \"%hs: The fetch "
       "type %hs ...\")"},
      {"DECLARE d CURSOR LOCAL DYNAMIC FOR SELECT Id FROM dbo.Items OPEN d FETCH ABSOLUTE 1 FROM d",
       "50000 (FETCH ABSOLUTE from a DYNAMIC cursor, whose error 16925 the page gives only as \"The fetch type %hs "
       "...\")"},
      {"DECLARE @id int DECLARE d CURSOR LOCAL STATIC FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN d FETCH ABSOLUTE 5 FROM d INTO @id FETCH NEXT FROM d INTO @id",
       "50000 (FETCH NEXT from where a FETCH that found no row left the cursor, which no page settles)"},
      {"DECLARE d CURSOR LOCAL STATIC FOR SELECT Id FROM dbo.Items OPEN d FETCH LAST FROM d FETCH NEXT FROM d",
       "50000 (FETCH without INTO finding no row: whether the client gets an empty result, the page does not tell)"},
      // A scroll cursor that is not STATIC, its rows changed.
      {"DECLARE @id int DECLARE d CURSOR LOCAL KEYSET FOR SELECT Id FROM dbo.Items ORDER BY Id\n"
       "OPEN d FETCH LAST FROM d INTO @id DELETE dbo.Items WHERE Id = 1 FETCH FIRST FROM d INTO @id",
       "50000 (a FETCH from a cursor that is not STATIC or INSENSITIVE whose rows changed since it opened: which "
       "changes it shows depends on its type and plan)"},
      {"INSERT dbo.Items (Id, Name) VALUES (1, 'bolt')", ""},
      {"DECLARE u CURSOR STATIC FOR SELECT Id FROM dbo.Items FOR UPDATE OF Name",
       "50000 (FOR UPDATE of a STATIC, INSENSITIVE, FAST_FORWARD or READ_ONLY cursor, whose error SQL Server's "
       "pages do not tie to it)"},
      // "DECLARE CURSOR": a query SQL Server cannot update makes its cursor READ_ONLY.
      {"DECLARE u CURSOR LOCAL FOR SELECT 1 AS one FOR UPDATE",
       "50000 (FOR UPDATE of a cursor over other than one table with a unique index, which SQL Server may make "
       "read-only)"},
      {"DECLARE u CURSOR LOCAL FOR SELECT Id FROM dbo.Items FOR UPDATE OF Nope",
       "50000 (FOR UPDATE OF a column its table does not have, whose error no page gives)"},
      {"DECLARE @id int DECLARE u CURSOR LOCAL FOR SELECT Id FROM dbo.Items FOR READ ONLY\n"
       "OPEN u FETCH u INTO @id UPDATE dbo.Items SET Name = 'x' WHERE CURRENT OF u",
       "50000 (WHERE CURRENT OF a STATIC, INSENSITIVE, FAST_FORWARD or read-only cursor, whose error SQL Server's "
       "pages do not tie to it)"},
      {"DECLARE @id int DECLARE u CURSOR LOCAL FOR SELECT Id FROM dbo.Items FOR UPDATE OF Name\n"
       "OPEN u FETCH u INTO @id UPDATE dbo.Items SET Price = 0 WHERE CURRENT OF u",
       "50000 (an UPDATE WHERE CURRENT OF of a column its cursor's FOR UPDATE OF does not list, whose error SQL "
       "Server's pages do not tie to it)"},
      {"DECLARE u CURSOR LOCAL FOR SELECT Id FROM dbo.Items OPEN u DELETE dbo.Items WHERE CURRENT OF u",
       "50000 (WHERE CURRENT OF a cursor on no row, whose error SQL Server's pages do not tie to it)"},
      {"DECLARE @id int DECLARE u CURSOR LOCAL FOR SELECT Id FROM dbo.Items WHERE Id = 1\n"
       "OPEN u FETCH u INTO @id UPDATE dbo.Items SET Added = GETDATE() WHERE Id = 1 DELETE dbo.Items WHERE CURRENT OF u",
       "50000 (WHERE CURRENT OF a row changed or gone since FETCH read it)"},
      {"DECLARE @id int DECLARE u CURSOR LOCAL FOR SELECT i.Id FROM dbo.Items i JOIN dbo.Items j ON j.Id = i.Id\n"
       "OPEN u FETCH u INTO @id DELETE dbo.Items WHERE CURRENT OF u",
       "50000 (WHERE CURRENT OF a cursor over other than one table's rows)"},
      {"DELETE dbo.Items WHERE CURRENT OF nowhere", kNotThere},
      // "DECLARE CURSOR": a keyset cursor over a table without a unique index is made STATIC.
      {"CREATE TABLE dbo.Heap (k int) INSERT dbo.Heap VALUES (1)", ""},
      {"DECLARE @k int DECLARE h CURSOR LOCAL FOR SELECT k FROM dbo.Heap OPEN h FETCH h INTO @k\n"
       "DELETE dbo.Heap WHERE CURRENT OF h",
       "50000 (WHERE CURRENT OF a cursor over a table without a unique index, which SQL Server may have made "
       "STATIC)"},
      {"DECLARE u CURSOR FOR SELECT Id INTO dbo.Copied FROM dbo.Items OPEN u",
       "50000 (a cursor's query with INTO or COMPUTE)"},
      {"SELECT OBJECT_ID('dbo.Copied')", "NULL"},
      {"DECLARE u CURSOR SCROLL_LOCKS FOR SELECT Id FROM dbo.Items",
       "50000 (a cursor's SCROLL_LOCKS, whose locks are not followed here)"},
      {"DECLARE u CURSOR FOR SELECT Id FROM dbo.Nowhere",
       "50000 (a cursor whose query names a table that is not there)"},
      {"DECLARE @n int DECLARE u CURSOR LOCAL FOR SELECT Added FROM dbo.Items OPEN u FETCH u INTO @n",
       "50000 (FETCH of a datetime column into a variable of type int)"},
  });
}

}  // namespace
