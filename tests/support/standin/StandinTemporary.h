#pragma once
// Local temporary tables (#name): SQL Server keeps them in tempdb under a name
// of their own per session (#name padded with _ to 116 characters, then 12
// hex digits), seen by that session only and dropped when it closes.
#include <QString>

#include "StandinError.h"
#include "StandinLexer.h"

// A new session's suffix: 12 hex digits, unique in the process.
QString NewTemporarySuffix();

// #t as tempdb holds it for the session of `suffix`.
QString TemporaryTableName(const QString& name, const QString& suffix);

// Whether the token names a temporary table (#t or [#t], ##t).
bool IsTemporaryName(const Token& t);

// [begin, end) with each local temporary table named as tempdb holds it:
// `dbo.[#t___...]` for a statement run in tempdb, else `tempdb.dbo.[#t___...]`
// (`[#t___...]` alone where it qualifies a column, #t.a). A global one (##t)
// keeps its name there: one table for every session.
Tokens WithTemporaryNames(const Tokens& s, int begin, int end, const QString& suffix, bool inTempdb);

// The error with the session's temporary tables named as written (#t), as
// SQL Server words its messages.
StandinError WithWrittenNames(const StandinError& e, const QString& suffix);
