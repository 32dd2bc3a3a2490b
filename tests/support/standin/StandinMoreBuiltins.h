#pragma once
// Built-in functions of SQL Server the stand-in carries beyond
// StandinBuiltins.h, each as its own page documents it:
//  - IIF and CHOOSE, which SQL Server itself turns into CASE (RewriteChoiceCalls)
//  - ISNUMERIC, PATINDEX, STR, SOUNDEX, DIFFERENCE, TRANSLATE, CONCAT_WS,
//    SQRT, SQUARE and PI (StandinTextBuiltins.cpp)
//  - DATENAME (StandinDateParts.cpp), ISDATE, EOMONTH, the FROMPARTS
//    functions and FORMAT of a date in en-US (StandinDateBuiltins.cpp), of a
//    number in en-US (StandinNumberFormat.cpp)
//  - STRING_AGG with WITHIN GROUP (StandinStringAgg.cpp)
// What a page leaves open fails with the stand-in's refusal, naming the function.
#include <sqlite3.h>

#include "StandinLexer.h"

// IIF(c, a, b) -> CASE WHEN c THEN a ELSE b END; CHOOSE(i, a, b, ...) ->
// CASE CAST(i AS int) WHEN 1 THEN a WHEN 2 THEN b ... END. Their type is
// then CASE's: the results' of highest precedence.
void RewriteChoiceCalls(Tokens& tokens, const QString& original);

// STRING_AGG(x, sep) WITHIN GROUP (ORDER BY k1 [ASC|DESC], ...) ->
// STRING_AGG(x, sep, 'A', k1, 'D', k2 ...); the marker then adds what the
// aggregate needs to know last (StandinStringAgg.cpp).
void RewriteStringAggCalls(Tokens& tokens, const QString& original);
void RegisterStringAgg(sqlite3* db);
inline const char* kStringAggFunction = "sqlstringagg";

void RegisterTextBuiltins(sqlite3* db);

// FORMAT of a number of `kind` (int, decimal(10,2), money, float ...) with
// a .NET format in en-US (StandinNumberFormat.cpp): sets the result or the
// refusal; false for a kind that is no number.
bool FormatNumber(sqlite3_context* ctx, sqlite3_value* value, sqlite3_value* format, const QString& kind);
void RegisterDateBuiltins(sqlite3* db);

// Names the rewrite gives calls it prepares.
inline const char* kIsNumericFunction = "sqlisnumeric";  // (x, kind of x)
inline const char* kIsDateFunction = "sqlisdate";        // (x, kind of x)
inline const char* kPatIndexFunction = "sqlpatindex";    // (pattern, x, LIKE options)
inline const char* kTranslateFunction = "sqltranslate";  // (x, characters, translations, collation)
