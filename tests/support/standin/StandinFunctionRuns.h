#pragma once
// A user function's body run per call as a batch of its own: a body with
// WHILE, one calling itself, a multi-statement table-valued function
// ("CREATE FUNCTION (Transact-SQL)"), and a scalar call per row
// (StandinFunctionRows.h). Its parameters are declared and given
// the arguments' values; each RETURN x sets a variable the call reads back
// (a table function's RETURN copies its table's rows to a temporary table
// read back so), and its first error ends it and fails the statement that
// called it. A body may declare, set and select into variables, test (IF,
// WHILE, BREAK, CONTINUE), change its own table variables and RETURN; any
// other statement (rows sent to the client, a change of a table, EXEC,
// PRINT, TRY) is refused, as is a call nested deeper than a count of levels
// can tell. SQL Server's limit of 32 nested levels fails with 217 and ends
// the batch.
#include <QString>
#include <QVariant>
#include <QVector>

#include "StandinLexer.h"

class BatchHost;
struct SiModule;
struct UserFunctionBody;

// The value of a call of the scalar function f (of schema `schema`):
// CAST(constant AS its return type). `values`: per parameter, a constant
// expression of its type.
Tokens RunScalarFunction(BatchHost& host, const SiModule& f, const QString& schema, const UserFunctionBody& body,
                         const QVector<Tokens>& values, const QString& original);

// The same call's value as SQLite holds it, `values` per parameter already
// of its type (as SQLite holds them); NULL without running the body where
// the function RETURNS NULL ON NULL INPUT and a value is NULL.
QVariant ScalarFunctionValue(BatchHost& host, const SiModule& f, const QString& schema, const UserFunctionBody& body,
                             const QVariantList& values, const QString& original);

// The rows of a call of the multi-statement table-valued function f: a
// derived table in parentheses of constants, its alias not written.
Tokens RunTableFunction(BatchHost& host, const SiModule& f, const QString& schema, const UserFunctionBody& body,
                        const QVector<Tokens>& values, const QString& original);

// Why SQL Server refuses the scalar or multi-statement function body
// [b, e) as it is made ("CREATE FUNCTION": 443 for a change of a table,
// PRINT or RAISERROR; 444 for rows sent to the client), "" where it does
// not here; its texts by version are not followed, so the CREATE is refused.
QString BodyRefusedAtCreate(const Tokens& s, int b, int e, int major);
