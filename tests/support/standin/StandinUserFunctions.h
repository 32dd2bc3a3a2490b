#pragma once
// Calls of T-SQL user functions. SQLite can call no T-SQL, so a call is
// replaced by what its body computes, written into the statement:
//  - schema.f(a, b) of a scalar function whose body is of DECLARE, SET @v =,
//    SELECT @v = without FROM, RETURN x, IF ... ELSE and BEGIN ... END
//    becomes CAST(x' AS return type) (an IF a CASE of its branches' values),
//    x' the value with each parameter replaced by
//    CAST((argument) AS its type) and each local by the value it holds. Both
//    CASTs are implicit conversions: the rewrite checks them as such once the
//    argument's type is known (CheckImplicitConversions).
//  - [schema.]f(a, b) in FROM, JOIN or APPLY of an inline table-valued
//    function becomes (its SELECT, the parameters replaced so) AS f.
//  - a call of a function whose body cannot be written so (WHILE, a
//    function calling itself, RETURNS NULL ON NULL INPUT, a multi-statement
//    table-valued function), or whose arguments written in would bind to
//    the body's table or be computed other than once, runs that body per
//    call as a batch of its own (StandinFunctionRuns.h) where the statement
//    runs: with constant arguments as the statement is rewritten, its value
//    or rows written in as constants; a scalar call with a column in an
//    argument once per row as SQLite computes the statement
//    (StandinFunctionRows.h).
// SQL Server's errors of the call: 4121 an unknown function of a schema,
// 313 too few arguments, 8144 too many. Fails with 50000 (naming why): a
// body run per call where no batch runs (a computed column, a batch's
// compile), a table function with a column in an argument or where a value
// goes, a `?` marker in an argument, a name written in brackets in an
// error's text.
#include <QString>
#include <QStringList>
#include <QVector>

#include "StandinLexer.h"

struct SiDatabaseModel;
struct SiModule;
class RewriteHost;
class BatchHost;
struct SiTableRef;

// A function's definition as written: its parameters, its return type and what it returns.
struct UserFunctionBody {
  struct Parameter {
    QString name;          // @name as declared
    QString type;          // as declared: "varchar(10)"
    Tokens defaultValue;   // empty when none
  };
  QVector<Parameter> parameters;
  QString returnType;      // a scalar function's, as declared
  Tokens returned;         // the scalar value (locals replaced), or the inline function's SELECT
  bool nullOnNullInput = false;
  // A body run per call (StandinFunctionRuns.h): `why` it is not written in.
  bool runs = false;
  QString why;
  QString body;               // BEGIN ... END as written
  QString tableVariable;      // a multi-statement table-valued function's @t
  QString tableDefinition;    // ... its TABLE (...) as written
  QVector<Parameter> columns; // ... and its columns (name, type)
};

// Reads f's definition. False (with *why) where its body is not one the
// stand-in computes.
bool ReadUserFunction(const SiModule& f, UserFunctionBody* out, QString* why);

// The statement with every user function call of `m` replaced as above;
// `runner` the batch host bodies run on per call (null: none runs).
Tokens InlineUserFunctions(const SiDatabaseModel& m, const Tokens& statement, const QString& original,
                           BatchHost* runner = nullptr);

// Each CAST InlineUserFunctions wrote: its operand's type, as SQL Server's
// implicit conversions go, must convert to the CAST's type. One that does not,
// or of a type not known here, fails with 50000 (SQL Server's 206 or 257
// depends on the pair). Runs on table-qualified tokens before MarkConcatenations.
void CheckImplicitConversions(const Tokens& tokens, RewriteHost& host, const QVector<SiTableRef>& tables,
                              const QString& original);
