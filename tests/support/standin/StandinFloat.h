#pragma once
#include <sqlite3.h>

#include <QString>

// float and real arithmetic as SQL Server computes it, where SQLite's doubles
// would give another value or a value SQL Server never gives:
//  - real with real, an integer, money or a decimal is real ("Data type
//    precedence": real ranks above them): both operands are made reals
//    first and the result is the float of its 4 bytes; past real's range
//    the statement is refused (SQL Server's error there is not followed)
//  - float with anything is float: a result past float's range fails with
//    8115 "Arithmetic overflow error converting expression to data type
//    float.", a zero divisor with 8134
//  - SUM and AVG of float or real add the rows in the order read, as
//    SQLite's did; a total past float's range is refused (SQL Server's order
//    of adding rows is not defined, so neither is whether it passes it)

//  - ROUND of a float or real rounds the value the float holds, not the
//    decimal text it was written as (see RoundFloat)

// ROUND(x, length [, function]) of a float: x's exact binary value rounded
// to the nearer (cut toward zero when `cut`) at `length` places, the
// result the float nearest that decimal. Recorded outputs of SQL Server show
// it rounding the value held, not the text written nor its 17 digits:
// CAST(165.755 AS float(25)) to 2 places is 165.75 (the double is
// 165.75499999999999545..., 165.75500000000000 to 17 digits), as real
// 165.76 (165.75500488...); a float 3.1235 to 3 places 3.123 (a double
// product 3.1235 * 1000 would be 3123.5); a real 2.8 and a float 2.4 cut to
// 2 places 2.79 and 2.39. How it rounds an exact tie (2.5e0), a negative
// value to zero, a result past float's range, and how it scales the kept
// digits back where m * 10^-n is another float than m / 10^n, is not
// settled: false with *refusal saying which.
bool RoundFloat(double x, int length, bool cut, double* out, QString* refusal);

// SQLite functions:
//  - sqlfloat(a, b, op, type): a op b (+ - * /) of type "real" or "float"
//  - sqlsum_float(x), sqlavg_float(x): SUM and AVG of float or real (float)
inline const char* kFloatFunction = "sqlfloat";
inline const char* kFloatSumFunction = "sqlsum_float";
inline const char* kFloatAverageFunction = "sqlavg_float";
void RegisterFloatFunctions(sqlite3* db);
