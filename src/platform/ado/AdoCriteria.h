#pragma once
// Criteria of Recordset.Find and Recordset.Filter, evaluated as ADO's client
// cursor does:
//  - A clause is "column op value" with op = <> < > <= >= or LIKE. Column names
//    match without regard to case; a name with blanks or symbols goes in [ ].
//  - A value is 'text' (a quote doubled inside), #date#, a number, True/False, or
//    NULL. Unquoted words are refused.
//  - Filter joins clauses with AND, OR and parentheses (AND binds tighter than
//    OR); Find takes exactly one clause. Bad criteria raise adErrInvalidArgument.
//  - The value is converted to the column's type once:
//      text columns: compared as text without regard to case, trailing blanks
//        ignored (as SQL Server compares);
//      numeric columns: compared as numbers, exactly for decimal texts ('42'
//        matches 42, '42.50' matches 42.5);
//      date columns: #...# or quoted; yyyy-mm-dd[ hh:mm[:ss[.zzz]]] (also with T)
//        or m/d/yyyy[ h:mm[:ss][ AM|PM]];
//      bit columns: True/False, -1/0/1, 'True'/'False';
//      binary columns: 0x hex digits, = and <> only.
//    A value that does not convert (e.g. 'abc' for an int column) matches no row.
//  - "col = NULL" holds for NULL fields and "col <> NULL" for the others; any
//    other comparison involving a NULL field or NULL value is false. 'Null' in
//    quotes is just the text Null.
//  - LIKE compares the field's text: * and % stand for any run of characters,
//    anything else is literal, without regard to case.
#include "platform/ado/AdoBackend.h"

#include <QList>
#include <QRegularExpression>
#include <QVariant>

class AdoCriteria {
 public:
  static AdoCriteria Parse(const QString& text, const QList<AdoColumnInfo>& columns, bool singleClause);
  bool Matches(const QList<QVariant>& row) const;

 private:
  enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };
  enum class Kind { And, Or, Clause };
  struct Node {
    Kind kind = Kind::Clause;
    int left = -1;
    int right = -1;
    // Clause:
    int column = -1;
    DataTypeEnum type = adVarWChar;
    Op op = Op::Eq;
    bool literalNull = false;
    bool convertible = true;
    QVariant value;  // literal converted for the column's type
    QRegularExpression like;
  };
  friend class AdoCriteriaParser;

  bool Eval(int node, const QList<QVariant>& row) const;
  bool EvalClause(const Node& n, const QVariant& field) const;

  QList<Node> m_nodes;
  int m_root = -1;
};

// Helpers shared with the recordset.
// -1, 0, 1 comparing two numbers given as text; exact for plain decimals.
// Sets *ok false when either is not a number.
int AdoCompareNumberText(const QString& a, const QString& b, bool* ok);
// Parses the date forms listed above (wall-clock time in a Qt::UTC QDateTime).
QDateTime AdoParseDateText(const QString& text);
