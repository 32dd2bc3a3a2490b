#pragma once
// The nullability a client reads of a result column (ODBC's SQLDescribeCol,
// ADO's field attributes) as SQL Server reports it, or none where that is
// not settled here: a test never reads a guess.
#include <QString>

#include <optional>

#include "StandinLexer.h"

// Whether statement [b, e) may fill a table's column with NULL, or join two
// columns in one: an outer join (LEFT, RIGHT, FULL, OUTER APPLY), ROLLUP,
// CUBE, GROUPING SETS, PIVOT, a set operation.
bool StatementWidensNullability(const Tokens& s, int b, int e);

// A result column's nullability. `item`: its select item's (SelectItemType's
// nullability: "not", "null", "" a column or not settled, else a column to
// look up); `origin`: that of the table column it reads (none: it reads
// none); `widened`: the statement widens it (above), or reads a view.
std::optional<bool> ResultColumnNullability(const QString& item, std::optional<bool> origin, bool widened);
