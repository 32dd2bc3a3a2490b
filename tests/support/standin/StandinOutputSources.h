#pragma once
// The FROM tables an UPDATE ... FROM's OUTPUT clause reads ("OUTPUT Clause
// (Transact-SQL)": from_table_name.column): each changed row's row of each
// of them, found by row id before the statement changes anything, then read
// as the OUTPUT's rows are.
#include <QString>
#include <QStringList>
#include <vector>

#include "StandinLexer.h"

struct OutputClause;

struct OutputSource {
  QString qualifier;  // its alias, else its name's last part
  Tokens name;        // the table's name as written
};

// The qualifiers other than inserted and deleted that the clause's items name.
QStringList OutputQualifiers(const Tokens& s, const OutputClause& clause);

// The FROM list at [from, e) (`from` its FROM): its table sources, with the
// place after it (its WHERE or `e`) in *end. 50000 for a source the stand-in
// does not read here (a derived table, a function's rows, a table hint).
std::vector<OutputSource> ReadFromTables(const Tokens& s, int from, int e, int* end, const QString& original);
