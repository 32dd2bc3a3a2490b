#pragma once
// A scalar user function called with a row's values (`SELECT dbo.f(c) FROM
// t`, in WHERE, in an UPDATE's SET) whose body is not written into the
// statement: SQLite calls the stand-in's function standin_function_row once
// per row, which runs the body as a batch of its own (StandinFunctionRuns.h)
// on the session, the row's arguments converted to the parameters' types by
// the statement itself, as "CREATE FUNCTION (Transact-SQL)" has a function
// run once per row with that row's values. The body only reads (SQL Server
// refuses a function that changes data as it is made): it runs while the
// calling statement still steps, so neither a table variable nor a table
// function's rows may be made under it. An error of such a call is the
// statement's where which rows reach the call is the statement's own: the
// call stands in the select list of a SELECT of one source (no join, set
// operation, grouping, TOP, subquery, aggregate or branch around it), so only
// the rows its WHERE keeps reach it, and the rows-before rule of a failing
// SELECT (StandinRowsBefore.h) settles what the client saw. Elsewhere it is
// refused (50000): on which rows SQL Server calls the function, and in which
// order, is its plan's.
#include <sqlite3.h>

#include <QString>
#include <QVector>

#include "StandinLexer.h"

class StandinError;
struct FunctionContext;
struct SiModule;
struct UserFunctionBody;

// SQLite's name of the function: a statement calling it never streams its rows,
// which are computed before the client reads them.
inline const char* kFunctionRowName = "standin_function_row";

// CAST((standin_function_row('schema', 'name', settled, converted...)) AS
// return type): `converted` per parameter, its argument converted to the
// parameter's type; `settled`: an error of the call is the statement's.
Tokens FunctionRowCall(const SiModule& f, const QString& schema, const UserFunctionBody& body,
                       const QVector<Tokens>& converted, bool settled);

// Whether the call at k of the statement s stands where its error is settled (above).
bool FunctionRowErrorSettled(const Tokens& s, int k);

// The error a settled call raised, as its body gave it (its procedure and
// line), where SQLite's message is that error's; false otherwise.
bool FunctionRowError(const QString& sqliteMessage, StandinError* error);

// Registers standin_function_row on a connection: it runs bodies on the
// context's function host, in its current database.
void RegisterFunctionRows(sqlite3* db, FunctionContext* context);
