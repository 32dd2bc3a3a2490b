#pragma once
// SQL Server's collation precedence where two character values meet: a
// column (or an expression over one) is Implicit in its collation, a literal,
// variable or parameter coercible to the other side, a COLLATE clause
// Explicit. Two Implicit sides of different collations cannot be compared:
// 468 in a comparison, LIKE, IN or UNION, 451 in a UNION ALL.
#include <QString>
#include <QVector>

#include "StandinLexer.h"

class RewriteHost;

// A table named in the statement: its SQLite name as the host qualified it,
// its own name and its alias ("" when none).
struct SiTableRef {
  QString sqliteName;
  QString name;
  QString alias;
  // Whether `qualifier` (the part before a column's name) names this table:
  // its alias, or its own name when it has none.
  bool namedBy(const QString& qualifier) const {
    return alias.isEmpty() ? name.compare(qualifier, Qt::CaseInsensitive) == 0
                           : alias.compare(qualifier, Qt::CaseInsensitive) == 0;
  }
};

// The collation label of a character operand.
struct SiCollationLabel {
  enum Kind { None, Implicit, Explicit } kind = None;  // None: coercible, not text, or not known here
  QString collation;                                  // the declared name of an Implicit one
};

class CollationLabeler {
public:
  CollationLabeler(const Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables)
      : m_t(t), m_host(host), m_tables(tables) {}
  // The label of the operand [from, to).
  SiCollationLabel label(int from, int to) const;
  // Throws SQL Server's error for the first conflict in a comparison, LIKE,
  // IN list or UNION of the statement.
  void refuseConflicts() const;

  // Operands of comparisons and ORDER BY items that are expressions over
  // character columns (UPPER(c), c + 'x'), not the columns themselves, with
  // the collation they keep: SQLite would compare and sort them by code point.
  struct Range {
    int from;
    int to;
    QString collation;  // the declared name
  };
  QVector<Range> collatedExpressions() const;

private:
  bool plainColumn(int from, int to) const;
  void addExpression(int from, int to, const SiCollationLabel& l, QVector<Range>* out) const;
  SiCollationLabel column(int from, int to) const;
  int leftStart(int op) const;
  int rightEnd(int from) const;
  void compare(int ls, int le, int rs, int re, const char* operation) const;
  void unions() const;
  QVector<QPair<int, int>> selectItems(int select) const;

  const Tokens& m_t;
  RewriteHost& m_host;
  const QVector<SiTableRef>& m_tables;
};
