#pragma once
#include "StandinLexer.h"
#include "StandinTypes.h"

struct SiDatabaseModel;
struct SiTable;

// Computed columns are SQLite generated columns, which can call no T-SQL
// function. A call of a user scalar function whose body is one RETURN
// expression is replaced by that expression, its parameters by the
// arguments (nested calls too); any other user function fails with 50000.
Tokens InlineUserFunctions(const SiDatabaseModel& m, const Tokens& formula);

// The type SQL Server gives a formula that is one call: a user function's
// return type, UPPER / LOWER / LTRIM / RTRIM of a column its type, LEN,
// DATEPART, DATEDIFF, YEAR, MONTH, DAY int. False for any other formula.
bool ComputedCallType(const SiDatabaseModel& m, const SiTable& t, const Tokens& formula, TypeSpec* type);
