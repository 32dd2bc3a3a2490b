#pragma once
// `FROM (query) AS s PIVOT (agg(v) FOR c IN ([x], [y])) AS p` ("FROM - Using
// PIVOT and UNPIVOT"), which SQLite does not know, as the grouped query the
// page describes: the source's other columns grouped, each listed value a
// column of agg(CASE WHEN c = 'x' THEN v END). `FROM source UNPIVOT (v FOR c
// IN (x, y)) AS u` as the rows of each listed column, its name in c and its
// value in v, NULLs left out.
#include <QString>

#include "StandinLexer.h"

class RewriteHost;

// On a statement's tokens as written, from SQL Server 2005 (9.0) on, where
// PIVOT is a keyword. Refused (50000): a source other than a derived table
// whose items all have names, a value or column it does not have, an
// aggregate other than the built-in ones of one column, a value listed
// twice; a source of no other column over no rows (whether SQL Server gives
// a row then is not settled here). UNPIVOT of a table, or of a derived table
// of one table's columns, its listed columns of one declared type and
// collation; refused otherwise (8167's case: which column it names is not
// settled), and where `*` reads it (the order of its columns is not told).
void RewritePivots(Tokens& t, const QString& original, RewriteHost& host);
