#pragma once
// The variables of a batch: DECLARE @v type [= expression], SET @v = ...,
// SELECT @v = ... [FROM ...], and their values written into the statements
// that read them as literals of their type.
#include <QHash>
#include <QVariant>
#include <QVector>
#include <functional>

#include "StandinError.h"
#include "StandinLexer.h"
#include "StandinTypes.h"

// Runs a SELECT written as tokens; its rows as SQLite gives the values.
using BatchQuery = std::function<QVector<QVariantList>(const Tokens& select, const QString& original)>;

class BatchVariables {
public:
  // major: the server's product major version (initial values and += from 10).
  // batch: the text the tokens come from, for messages.
  BatchVariables(int major, const QString& batch) : m_major(major), m_batch(batch) {}

  // @@ERROR, @@TRANCOUNT ...: upper-case name to value, as the batch stands.
  void setSystemValue(const QString& name, const QVariant& value) { m_system[name] = value; }
  // One whose value is not known here: a statement reading it is refused.
  void dropSystemValue(const QString& name) { m_system.remove(name); }

  // DECLARE [a, b, ...] at `begin`: the variables it declares, as SQL Server
  // compiles a batch (a DECLARE in a block that does not run declares too).
  // 134 for a name declared twice; a cursor's name (DECLARE c CURSOR) fails
  // as unsupported, `@c CURSOR` is a cursor variable (isCursor). A table
  // variable is a table of tempdb named #XXXXXXXX (tableName), made when its
  // DECLARE runs.
  void declare(const Tokens& s, int begin, int end);
  // 137 for a variable read in [begin, end) that no DECLARE before it declared.
  // call: the statement calls a procedure, whose @name = value are parameters.
  void checkDeclared(const Tokens& s, int begin, int end, bool call) const;

  // The statement at `begin` when it is DECLARE, SET @v or SELECT @v = ...:
  // runs it (initial values, assignments) and returns true.
  bool run(const Tokens& s, int begin, int end, const BatchQuery& query);
  // The SELECTs run() runs for that statement (one per initial value of a
  // DECLARE), the variables written in as they stand: what SQL Server
  // compiles of it with the batch.
  QVector<Tokens> queries(const Tokens& s, int begin, int end) const;

  // [begin, end) with every variable read replaced by its value: a literal
  // where that literal is of the variable's type (an int, a text, 0x...),
  // else CAST(literal AS type) (NULL too), so the expression around it
  // follows the type. call: a procedure's arguments, a literal each. @@ERROR
  // and @@TRANCOUNT from `system`; any other @@ function fails as unsupported.
  Tokens substitute(const Tokens& s, int begin, int end, bool call) const;

  // A declared variable's value, set as an assignment converts it (parameters of sp_executesql).
  void set(const QString& name, const QVariant& value) { assign(name, value, QString()); }
  QVariant value(const QString& name) const;
  bool declared(const QString& name) const { return m_vars.contains(name.toLower()); }
  // Declared as CURSOR: its cursor is the batch's to keep (StandinBatchCursors.cpp).
  bool isCursor(const QString& name) const { return m_vars.value(name.toLower()).cursor; }
  // A declared variable's type (empty name when it is not declared).
  TypeSpec typeOf(const QString& name) const { return m_vars.value(name.toLower()).type; }
  // The table a table variable stands for (#XXXXXXXX, a temporary table), or "".
  QString tableName(const QString& name) const;

private:
  struct Variable {
    QString name;  // as declared
    TypeSpec type;
    QVariant value;  // null until set
    QString table;   // a table variable's table
    bool cursor = false;
  };
  int m_major;
  const QString& m_batch;
  QHash<QString, QVariant> m_system;
  QHash<QString, Variable> m_vars;  // key: lower-case name (names follow the server's case-insensitive collation)

  void assign(const QString& name, const QVariant& value, const QString& statement);
  // The value `x` gives the variable `name` (SELECT x).
  QVariant evaluate(const QString& name, const Tokens& x, const BatchQuery& query, const QString& original) const;
  // x as the variable `name` takes it: CAST to a character type.
  Tokens converted(const QString& name, const Tokens& x) const;
  // SELECT x, as the variable `name` takes it.
  Tokens valueQuery(const QString& name, const Tokens& x) const;
  // The value [from, to) gives the variable at `at` (@v = x, or @v op (x) for @v op= x).
  Tokens assignedValue(const Tokens& s, int at, int from, int to) const;
  // SELECT [TOP ...] @v = ... at b: the first assignment's index, else -1.
  static int assignmentsAt(const Tokens& s, int b, int e);
  struct Assignments {
    Tokens query;         // SELECT x, y [FROM ...]
    QStringList targets;  // @a, @b
    bool rowByRow = false;  // a target read back from a table's rows, assigned once per row
  };
  Assignments selectAssignments(const Tokens& s, int b, int first, int e) const;
};

// A value as a variable of `type` holds it (as a column of that type keeps
// it), written as CAST(literal AS type) as a statement reads the variable.
Tokens TypedConstant(const QVariant& value, const QString& type);

// Whether the Variable token at `at` names a stored procedure's parameter
// (EXEC proc @name = value), not a variable.
bool IsParameterName(const Tokens& s, int statementBegin, int at);
