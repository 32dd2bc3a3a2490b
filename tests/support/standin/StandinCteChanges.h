#pragma once
// INSERT, UPDATE or DELETE of a common table expression's rows: SQL Server
// changes the rows of the table under it, as through a view ("WITH
// common_table_expression", "CREATE VIEW (Transact-SQL)", Updatable Views;
// "Modify data through a view"). An UPDATE or DELETE becomes one on that
// table, its rows picked by row id:
//
//   WITH d AS (SELECT ..., ROW_NUMBER() OVER (...) AS rn FROM T WHERE w) DELETE FROM d WHERE rn > 1
//   WITH d AS (SELECT ..., rowid AS standin_row FROM T WHERE w),
//        standin_rows AS (SELECT standin_row FROM d WHERE rn > 1)
//   DELETE standin_target FROM T AS standin_target JOIN standin_rows ON standin_rows.standin_row = standin_target.rowid
//
// an UPDATE's values computed in standin_rows too, each SET of a column of
// d setting the table's column it names; over an INNER JOIN, the table
// whose columns SET names, a row of it reached twice refused. An INSERT
// becomes the table's own INSERT of the columns d's name. OUTPUT reads
// inserted.x and deleted.x of d's columns as the table's. The WHERE and the
// values see d's columns alone, as on SQL Server. The rest (triggers,
// conversions, constraints, @@ROWCOUNT) is the table's own statement's.
//
// SQL Server's errors: 4403 over DISTINCT, GROUP BY, HAVING or an aggregate
// (not a window's), 4406 a SET or an INSERT's column d computes (a window
// function, a CAST, a constant), 4405 a change of two joined tables' columns
// or a DELETE over a join, 207 a name d has not. Refused (50000): FROM,
// hints, `@v =` or a compound assignment in SET, INSERT over a join, from
// EXEC or without a column list over `*`, OUTPUT of inserted.* or of a
// column d computes, and d over other than tables of the database joined
// by INNER JOIN without hints (another common table expression, a view, a
// table variable, a derived table), recursive, with TOP, a set operation or
// a column list over `*` set through.
#include "StandinLexer.h"

// Whether INSERT, UPDATE or DELETE at `body` (after the WITH at b) changes
// the rows of one of its common table expressions; then *out is the
// statement that does so on the table, its verb at *outBody.
bool ChangeThroughCommonTableExpression(const Tokens& s, int b, int body, int e, const QString& original, Tokens* out,
                                        int* outBody);
