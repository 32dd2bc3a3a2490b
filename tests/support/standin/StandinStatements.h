#pragma once
// A batch's tokens cut into its statements, where SQL Server would end each
// one without a semicolon.
#include <QVector>

#include "StandinLexer.h"

struct StatementRange {
  int begin;  // the statement's first token
  int end;    // the token after its last
};

QVector<StatementRange> SplitStatements(const Tokens& s);
