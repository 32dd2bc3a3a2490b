#pragma once
// STRING_SPLIT (13.0 on; "STRING_SPLIT (Transact-SQL)") as a derived table
// over SQLite table-valued functions of the stand-in's own:
//   FROM STRING_SPLIT(text, ',' [, 1])
//   -> FROM (SELECT CAST(SUBSTRING(text, start, length) AS varchar(n)) AS value
//                   [, CAST(ordinal AS bigint) AS ordinal]
//            FROM qvx_string_split[_ordinal](',', 0, text)) AS STRING_SPLIT
// value of the text's type (nvarchar when either argument is; the text's
// length), ordinal bigint from 1 in the text's order. Rows come last
// substring first: the page promises no order. After APPLY over a column,
// which SQLite cannot read inside a derived table, the split's text is a
// column of its own that the join binds, and SQLite flattens the derived
// table into its query so that the binding reaches the function:
//   t CROSS APPLY STRING_SPLIT(t.c, ',') s
//   -> t JOIN (SELECT CAST(SUBSTRING(input, start, length) AS ...) COLLATE ... AS value,
//                     input AS "qvx split input"
//              FROM qvx_string_split(',', 0)) s ON s."qvx split input" = qvx_split_text(t.c)
// OUTER APPLY passes 1 for keep_null: a NULL text gives one row of NULLs.
#include <sqlite3.h>

#include <QString>

#include "StandinCollationConflict.h"
#include "StandinLexer.h"

class RewriteHost;

void RegisterStringSplit(sqlite3* db);

// Whether `name` is the table SQLite reads a STRING_SPLIT from.
bool IsStringSplitTable(const QString& name);
// Whether `column` is the text a STRING_SPLIT after APPLY joins by, which
// no * stands for.
bool IsStringSplitInput(const QString& column);

// Each STRING_SPLIT of a FROM or JOIN as its derived table. Before 13.0
// 208 (below compatibility level 130 the function is not found); refused
// where the text or separator is not a literal or a variable of a
// character type, the separator not one character other than a letter, or
// elsewhere than as a table.
void RewriteStringSplit(Tokens& tokens, const QString& original, int serverMajor);

// After tables are qualified: the value type of each split of a column
// (CROSS or OUTER APPLY), that column's type's kind and length. Refused
// where the column is of no table of the statement, of another type than a
// character type, or named bare where another query could have it.
void TypeStringSplitColumns(Tokens& tokens, RewriteHost& host, const QVector<SiTableRef>& tables,
                            const QString& original);
