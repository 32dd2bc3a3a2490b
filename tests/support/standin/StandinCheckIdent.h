#pragma once
// DBCC CHECKIDENT (table [, NORESEED | RESEED [, n]]) [WITH NO_INFOMSGS], as
// "DBCC CHECKIDENT (Transact-SQL)" gives it: NORESEED changes nothing;
// RESEED alone (or no option) raises the current identity value to the
// column's largest value where it is below it; RESEED, n makes n the current
// value (on a table no row was inserted into since it was made or truncated,
// the next row takes n, else n + the increment). Its informational messages go
// nowhere, as PRINT's do. Refused (50000): another DBCC command, a table
// without an identity column or not there (SQL Server's errors there are not
// settled here), a #table, a negative increment, a value that is no
// constant, and the statement inside a transaction.
#include <QString>

#include "StandinLexer.h"

class StandinDatabase;
class SessionTransaction;
struct sqlite3;

void DbccStatement(StandinDatabase& db, sqlite3* conn, SessionTransaction& tran, const Tokens& s, int b, int e,
                   const QString& text);
