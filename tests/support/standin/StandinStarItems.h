#pragma once
// `*` and `q.*` in a select list stand for the columns of the sources they
// name, in order: where SQL Server pairs those columns with others (an
// INSERT's columns, the names a derived table's column list gives), they are
// written out from the catalog first, so each is typed, converted and counted
// as an item naming it would be.
#include "StandinLexer.h"

class RewriteHost;

// Writes out the `*` items of the SELECTs that give an INSERT its rows and
// of the queries of derived tables with a column list. A SELECT whose
// sources are not all tables or views of the database (a derived table, a
// function, a common table expression, a #t, a catalog view ...) keeps them.
void ExpandStarItems(Tokens& t, RewriteHost& host);
