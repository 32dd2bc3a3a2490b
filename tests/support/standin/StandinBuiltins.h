#pragma once
#include <sqlite3.h>

#include <QString>

#include "StandinLexer.h"

class RewriteHost;
struct FunctionContext;

// SQL Server's built-in functions where SQLite has none or one that answers
// otherwise:
//  - CHAR(n): the character of code page 1252 (CHAR(128) is €), NULL past 255
//  - SUBSTRING(s, start, length) as sqlsubstring: a start before 1 counts the
//    missing characters off the length; a negative length fails with 537
//  - DATEADD (sqldateadd, typed by the rewrite), STUFF, CONCAT (NULL as empty text; its numbers as SQL Server writes them),
//    SCHEMA_ID, OBJECT_DEFINITION (of a module, a DEFAULT or a CHECK constraint)
//  - CHARINDEX and REPLACE compare under the collation of their text, given
//    by the rewrite as a last argument (PrepareBuiltinCalls)
void RegisterBuiltinFunctions(sqlite3* db, FunctionContext* context);

// The built-in functions of SQL Server the stand-in does not carry (TRY_CAST,
// DATEADD, STRING_AGG, SWITCHOFFSET, ...): a call of one fails with the
// stand-in's refusal, never SQLite's error or another answer.
// A function SQLite has and SQL Server (of that major version) has not
// (TYPEOF, GROUP_CONCAT, CONCAT before 11.0 ...) fails with SQL Server's 195.
void RefuseUnfollowedFunctions(const Tokens& tokens, const QString& original, int serverMajor);

// RAND() as a float constant drawn from [0, 1) as the statement is written
// for SQLite: one value for each RAND() of the statement, whatever its rows,
// a new one each time the statement runs. `runs`: the statement runs now;
// a definition kept to run later (a view, a default, a computed column, a
// check) with RAND() is refused. RAND(seed) is refused: the sequence SQL
// Server draws from a seed is not documented, and every RAND() of the
// connection after one follows it ("RAND (Transact-SQL)").
void RewriteRandCalls(Tokens& tokens, const QString& original, int serverMajor, bool runs);

// TRIM(characters FROM string) (14.0 on) as trim(string, characters);
// TRIM(LEADING | TRAILING | BOTH characters FROM string) (16.0 on) as ltrim,
// rtrim or trim(string, characters): SQLite's trims those characters alike.
void RewriteTrimFrom(Tokens& tokens, const QString& original, int serverMajor);

// The built-in a niladic function is, or null: USER, SESSION_USER and
// CURRENT_USER user_name, SYSTEM_USER suser_sname, CURRENT_TIMESTAMP getdate
// ("CURRENT_USER", "SESSION_USER", "USER", "SYSTEM_USER", "CURRENT_TIMESTAMP
// (Transact-SQL)"). SQL Server parses them so: a default keeps `(user_name())`.
const char* NiladicFunctionCall(const Token& word);

// Each niladic function as its call (NiladicFunctionCall): SQLite's
// CURRENT_TIMESTAMP is UTC to the second.
void RewriteNiladicFunctions(Tokens& tokens);

// CHARINDEX(a, b [, start]) and REPLACE(a, b, c) get the SQLite collation of
// their comparison as a last argument: a COLLATE clause among the arguments,
// else the first text column named, else the database's. DATALENGTH of a
// literal is its bytes (one a character of varchar, two of nvarchar).
void PrepareBuiltinCalls(Tokens& tokens, RewriteHost& host);

// The SQLite collation text in [from, to) compares under (a COLLATE clause,
// else the first text column, else the database's: word sort where an N''
// literal or a Unicode column is there, else either sort); *unicode whether
// one is.
QString TextCollationOf(const Tokens& tokens, int from, int to, RewriteHost& host, bool* unicode = nullptr);

inline const char* kSubstringFunction = "sqlsubstring";
// sqldateadd(part, n, value, type): DATEADD of a value of that date or time type (StandinConvert.h).
inline const char* kDateAddFunction = "sqldateadd";
inline const char* kDateTruncFunction = "sqldatetrunc";
inline const char* kDateBucketFunction = "sqldatebucket";
// sqlpagerows(count, fetch): an OFFSET (fetch 0) or FETCH (fetch 1) count
// known only as the statement runs, refused where it is no row count.
inline const char* kPageRowsFunction = "sqlpagerows";
// sqlrowbytes(a, b, ...): a row's values as bytes, equal only for values alike
// in type and every byte (StandinRewriteTop.cpp's splitTies).
inline const char* kRowBytesFunction = "sqlrowbytes";
// sqltiecut(kind, rank, last, least, greatest, skip, take): refuses a row of a
// tie group (places rank to last) of rows that differ (least and greatest
// bytes) which a cut after `skip` or `skip + take` rows splits.
inline const char* kTieCutFunction = "sqltiecut";
