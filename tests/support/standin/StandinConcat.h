#pragma once
#include <QStringList>
#include <QVector>

#include "StandinLexer.h"
#include "StandinRewrite.h"

class RewriteHost;
struct SiTableRef;

// Types the operands of a statement as SQL Server's data type precedence
// does, and marks what it decides:
//  - T-SQL's + concatenates only when both sides are character strings; a
//    number on either side makes it an addition (SQL Server converts the
//    string, number types coming first in its data type precedence). Each +
//    that concatenates becomes SQLite's ||, left to right as T-SQL groups it.
//    A side of unknown type (a parameter, a column the host cannot name) next
//    to a string concatenates.
//  - a string added to (or subtracted from) or compared with a number of
//    known type, or written by INSERT or UPDATE's SET into an integer column,
//    goes through the conversion function (StandinValues.h), which fails as
//    SQL Server does; money written into an integer column is rounded
//  - a sum of two integers fails past int (bigint with a bigint); datetime +
//    n adds n days; money with money or an integer is money (sqlmoney)
//  - CAST/CONVERT of a string, of a number to an integer or decimal type, of
//    a date-time, money or float to a character type, and CONVERT with a
//    style of binary, goes through sqlcast (StandinConvert.h) with the style;
//    another number constant cast to a character type keeps its digits
//  - text compared with money or a date-time goes through sqlcast to its
//    type, a date-time then compared under its collation (as a point in
//    time); under a DATEFORMAT other than mdy, text written into a date-time
//    column goes through sqlcast to the column's type
//  - ISNULL(a, b) converts b to a's type, COALESCE its strings to its
//    highest number type; ROUND keeps an exact number's type (sqlround)
// Runs after table names are qualified (the host types the columns) and
// after CAST/CONVERT are mapped, whose type token keeps the T-SQL type as
// written as its value. *itemTypes: per item of a SELECT's own list, the
// declared type of an exact number of known precision ("decimal(5,2)") or of
// money ("money", "smallmoney"), else empty.
// `tables`: the tables the statement names, so a qualified column (o.type) is
// its own table's.
void MarkConcatenations(Tokens& tokens, RewriteHost& host, const QVector<SiTableRef>& tables,
                        QStringList* itemTypes = nullptr);

// The type MarkConcatenations gives the expression [from, to) of tokens not
// yet marked: its T-SQL name ("varchar", "int", "numeric", "datetime" ...;
// "" when not known) and declaration ("decimal(5,2)", "datetime2(3)").
struct ExpressionType {
  QString name;
  QString decl;
  bool text = false;  // a character string, its type maybe not named (a string function's)
};
ExpressionType TypeOfExpression(const Tokens& tokens, RewriteHost& host, const QVector<SiTableRef>& tables, int from,
                                int to);

// Per item of a SELECT's own list, its nullability as SelectItemType's
// (empty when the statement is not a SELECT). Of tokens not yet marked.
QStringList SelectItemNullability(const Tokens& tokens, RewriteHost& host, const QVector<SiTableRef>& tables);

// Per item of a SELECT's own list (its set operation's column by data type
// precedence), the type as SQL Server declares it where the rewrite knows it
// whole ("varchar(3)", "int", "money", "decimal(5,2)", "datetime2(3)"), else
// empty, and whether it is named: a view's columns. Of tokens not yet
// marked; `items` holds each item's collation already (cleared when the
// lists differ).
void SelectItemDeclarations(const Tokens& tokens, RewriteHost& host, const QVector<SiTableRef>& tables,
                            QVector<SelectItemType>* items);
