#pragma once
#include "StandinLexer.h"
#include "StandinTypes.h"

struct SiDatabaseModel;
struct SiTable;

// The type SQL Server gives a formula that is one call: a user function's
// return type, UPPER / LOWER / LTRIM / RTRIM of a column its type, LEN,
// DATEPART, DATEDIFF, YEAR, MONTH, DAY int. False for any other formula.
bool ComputedCallType(const SiDatabaseModel& m, const SiTable& t, const Tokens& formula, TypeSpec* type);

// The type and nullability SQL Server gives a computed column's formula:
// columns, constants, + - * / % by data type precedence (two exact numbers
// by its precision and scale rules: decimal(5,2) * int is decimal(16,2);
// strings concatenated add their lengths), the calls above, CAST and
// CONVERT. Nullable unless it is ISNULL(x, a constant or a NOT NULL column).
// False for a formula it cannot type (a date-time in arithmetic, another
// function), which is refused rather than given a guessed type.
bool ComputedFormulaType(const SiDatabaseModel& m, const SiTable& t, const Tokens& formula, TypeSpec* type,
                         bool* nullable);
