#pragma once
// Table value constructors (VALUES (...), (...)): their columns are typed as
// UNION ALL types them, the type of highest precedence among each column's
// values, with the longest length and the precision and scale a UNION gives.
#include <QString>
#include <QVector>

#include "StandinLexer.h"

class RewriteHost;
struct SiTableRef;

// (VALUES (a, b), (c, d)) [AS] v (x, y) in FROM, JOIN or APPLY becomes
// (SELECT CAST(a AS T1) AS x, CAST(b AS T2) AS y UNION ALL SELECT CAST(c AS T1), CAST(d AS T2)) AS v.
// Rows of different lengths fail with 10709; a constructor without column
// names, one elsewhere than in FROM, a value of a type the stand-in cannot
// name and a mix of types it does not convert fail with 50000.
// Runs after CAST and CONVERT are mapped and before table names are
// qualified: a column named in a row is of no known type here.
void RewriteValueConstructors(Tokens& t, RewriteHost& host, const QString& original);

// INSERT ... VALUES of more than one row: each value of a column whose
// values are not all of one type (or all text) is converted to the column's
// union type before it is written, so `INSERT t VALUES (1, 'a'), (2, 1)`
// fails with 245 converting 'a' to int. Rows of different lengths fail with
// 10709. Runs once table names are qualified.
void TypeInsertedRows(Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables, const QString& original);
