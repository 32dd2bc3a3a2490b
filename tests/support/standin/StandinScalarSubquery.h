#pragma once
// A subquery used as an expression (SET @v = (SELECT ...), x = (SELECT ...),
// a select item, a CASE result, a function's argument) gives one value; SQL
// Server fails with 512 when it returns more than one row, where SQLite
// would take the first.
#include <sqlite3.h>

#include "StandinLexer.h"

// Marks each subquery in such a place (tokens as the rewrite leaves them for
// SQLite): it counts its rows (a window over them) and fails with 512 past
// one. A subquery that already orders or limits its rows (TOP), makes them
// DISTINCT or joins queries (UNION ...) is left as it is.
void CheckScalarSubqueries(Tokens& t);

// sqlsingle(rows): 0, or SQL Server's 512 when rows is more than 1.
inline const char* kSingleRowFunction = "sqlsingle";
void RegisterScalarSubqueryFunction(sqlite3* db);
