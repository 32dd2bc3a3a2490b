#pragma once
// The queries of one statement (tokens as the rewrite has qualified them) and
// the row sources each query's FROM names: tables, derived tables, common
// table expressions. A column name binds as SQL Server binds it: among the
// sources of its own query first, then among those of the queries around it.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "StandinCollationConflict.h"
#include "StandinLexer.h"
#include "StandinStatements.h"

struct SiSource {
  enum Kind {
    Table,    // a table of the statement's list (`ref`)
    View,     // a view read as its query (`ref`): its columns are the host's, as a table's
    Derived,  // (SELECT ...) alias: its query opens at `open`
    Cte,      // a common table expression (`cte`)
    Opaque,   // one whose columns are not known here (a function)
  } kind = Opaque;
  int ref = -1;
  int open = -1;
  int cte = -1;
  QString name;          // a table's or common table expression's own name
  QString alias;         // "" when none
  QStringList columns;   // a derived table's column list after its alias
  bool namedBy(const QString& qualifier) const {
    return (alias.isEmpty() ? name : alias).compare(qualifier, Qt::CaseInsensitive) == 0;
  }
};

// WITH name [(columns)] AS (query): its query's "(" and whether it reads itself.
using SiCte = CommonTableExpression;

class SiScopes {
public:
  SiScopes(const Tokens& t, const QVector<SiTableRef>& tables);

  // The SELECT whose query holds the token; -1 the statement outside any SELECT.
  int owner(int token) const { return token >= 0 && token < m_owner.size() ? m_owner[token] : -1; }
  // The query around a SELECT's (-1 the statement's own); -2 for the statement itself.
  int parent(int select) const { return select < 0 ? -2 : m_parent.value(select, -1); }
  const QVector<SiSource>& sources(int block) const;
  // Whether any source of the statement is a derived table, a common table expression, a view or opaque.
  bool derivedSources() const { return m_derivedSources; }
  // The SELECTs of the query in the parenthesis at `open` (its UNION's
  // branches, in order); empty when it is no query of plain branches.
  QVector<int> branches(int open) const { return m_branches.value(open); }
  const QVector<SiCte>& ctes() const { return m_ctes; }

  // One item of a select list: its expression [from, to) and the name it
  // gives its column ("" when none; "*" for * or q.*, `qualifier` then q).
  struct Item {
    int from;
    int to;
    QString name;
    QString qualifier;
  };
  QVector<Item> items(int select) const;

private:
  void cteDefinitions();
  void source(int at, int block);
  int alias(int at, SiSource* s) const;

  const Tokens& m_t;
  const QVector<SiTableRef>& m_tables;
  QVector<int> m_owner;
  QHash<int, int> m_parent;
  QHash<int, QVector<SiSource>> m_sources;
  QHash<int, QVector<int>> m_branches;
  QVector<SiCte> m_ctes;
  int m_nextRef = 0;
  bool m_derivedSources = false;
};

// The select item [from, to) with the name it gives its column (its alias,
// the column it names, "*" for * or q.*; "" when none).
SiScopes::Item SelectItemAt(const Tokens& t, int from, int to);
// The items of the select list of the SELECT at `select`.
QVector<SiScopes::Item> SelectItemsAt(const Tokens& t, int select);
// For each of a query's `columns` result columns, the name as the select list
// spells an item naming a column without an alias; "" for other items and for
// the columns of a * item, which keep the table's spelling. [from, to) is the
// query, after its WITH or not; empty where it begins otherwise than SELECT.
QStringList WrittenColumnNames(const Tokens& t, int from, int to, int columns);
// `name` as a result column's: its written spelling when that names it.
QString ResultColumnName(const QStringList& written, int column, const QString& name);
