#pragma once
// DATALENGTH as SQL Server counts it: the bytes of its argument's type.
#include <QString>
#include <QVector>

#include "StandinLexer.h"

class RewriteHost;
struct SiTableRef;

// Each DATALENGTH(x) of the statement counts x by its type: char, varchar and
// text a byte a character of code page 1252 (UTF-8's bytes under a _UTF8
// collation), nchar, nvarchar and ntext two bytes a UTF-16 unit, binary types
// their bytes, other types their fixed size. An argument of a type not known
// here is refused. Runs on table-qualified tokens before MarkConcatenations.
void TypeDataLengths(Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables, const QString& original);
