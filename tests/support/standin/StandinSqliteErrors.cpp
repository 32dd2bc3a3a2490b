#include "StandinSqliteErrors.h"

#include <QRegularExpression>
#include <QStringList>
#include <new>

#include "StandinColumnCounts.h"
#include "StandinDecimal.h"
#include "StandinFunctionRows.h"
#include "StandinLexer.h"
#include "StandinLockWait.h"
#include "StandinSqlite.h"
#include "StandinCollation.h"
#include "StandinValues.h"

namespace {

// The unique index a duplicate broke: SQLite names the index when its key has
// expressions ("index 't.ix'"), else the table and key columns ("t.a, t.b").
const SiIndex* brokenIndex(const SiDatabaseModel* m, const QString& what, const SiTable** table) {
  if (!m) return nullptr;
  const bool named = what.startsWith(QLatin1String("index '")) && what.endsWith(u'\'');
  const QString indexName = named ? what.mid(7, what.size() - 8) : QString();
  QStringList columns;
  for (const QString& part : what.split(QStringLiteral(", "))) columns << part.section(u'.', 1);
  const QString tableName = what.section(u'.', 0, 0);
  const SiIndex* found = nullptr;
  for (const SiTable& t : m->tables) {
    if (!named && t.name.compare(tableName, Qt::CaseInsensitive) != 0) continue;
    for (const SiIndex& i : t.indexes) {
      if (!i.unique) continue;
      const bool same = named ? indexName.compare(t.name + u'.' + i.name, Qt::CaseInsensitive) == 0
                              : QStringList(i.columns).join(u'\n').compare(columns.join(u'\n'), Qt::CaseInsensitive) == 0;
      if (!same) continue;
      // Two unique indexes over the same columns (filtered ones): SQLite
      // does not say which of them the row broke.
      if (*table) return nullptr;
      *table = &t;
      found = &i;
    }
  }
  return found;
}

// SQLite names the table without its schema: the table of that name the
// statement names with its schema, else the one in dbo, else any.
QString schemaQualified(const SiDatabaseModel* m, const QString& table, const QString& statement) {
  if (!m) return QStringLiteral("dbo.") + table;
  const SiTable* found = nullptr;
  for (const SiTable& t : m->tables) {
    if (t.name.compare(table, Qt::CaseInsensitive) != 0) continue;
    const QString schema = m->schemaName(t.schemaId);
    const QRegularExpression named(QStringLiteral(R"((^|[^\w])\[?%1\]?\s*\.\s*\[?%2\]?([^\w]|$))")
                                       .arg(QRegularExpression::escape(schema), QRegularExpression::escape(t.name)),
                                   QRegularExpression::CaseInsensitiveOption);
    if (named.match(statement).hasMatch()) return schema + u'.' + t.name;
    if (!found || schema == QLatin1String("dbo")) found = &t;
  }
  return (found ? m->schemaName(found->schemaId) : QStringLiteral("dbo")) + u'.' + (found ? found->name : table);
}

// The statement a constraint error names: the first INSERT, UPDATE, DELETE
// or MERGE outside parentheses (after a WITH's common table expressions);
// empty when the statement is none of them.
QString dmlVerb(const QString& statement) {
  int depth = 0;
  for (const Token& k : Significant(Tokenize(statement))) {
    if (k.kind == TokKind::LParen) ++depth;
    else if (k.kind == TokKind::RParen) --depth;
    else if (depth == 0 && (k.is("INSERT") || k.is("UPDATE") || k.is("DELETE") || k.is("MERGE")))
      return k.text.toUpper();
  }
  return QString();
}

}  // namespace

bool ConversionFailureOf(const QString& msg, StandinError* error) {
  if (!msg.startsWith(QLatin1String(kConversionFailure))) return false;
  const int number = msg.section(u'|', 1, 1).toInt();
  const bool overflow = number == 248 || number == 220 || number == 8115;
  const bool truncation = number == 2628 || number == 8152;
  const char* state = number == StandinError::kUnsupported || number == 3623 || number == 9819 ? "42000"
                      : overflow                              ? "22003"
                      : truncation ? "22001"
                      : number == 241 ? "22007"
                      : number == 242 ? "22008"
                                      : "22018";
  *error = StandinError(number, QString::fromLatin1(state), msg.section(u'|', 2));
  return true;
}

bool ComparisonRefused(sqlite3* conn, const QString& original, StandinError* error) {
  QString why;
  if (!TakeComparisonRefusal(conn, &why)) return false;
  *error = StandinError::unsupported(why, original);
  return true;
}

void ThrowIfComparisonRefused(sqlite3* conn, const QString& original) {
  StandinError refused(0, QString(), QString());
  if (ComparisonRefused(conn, original, &refused)) throw refused;
}

StandinError ConstraintConflict(const QString& raised, const QString& original, const QString& db) {
  // FK547|constraint|FOREIGN KEY, REFERENCE or CHECK (SAME TABLE ...)|schema.table|column (none for a table-level check)
  const QStringList p = raised.split(u'|');
  const QString verb = dmlVerb(original);
  if (verb.isEmpty())
    return StandinError::unsupported(QStringLiteral("a constraint broken by a statement SQL Server would name, not "
                                                    "known here"),
                                     original);
  // A table-level check names no column.
  const QString column = p.value(4).isEmpty() ? QString() : QStringLiteral(", column '%1'").arg(p.value(4));
  return {StandinError::kForeignKeyConflict, QStringLiteral("23000"),
          QStringLiteral("The %1 statement conflicted with the %2 constraint \"%3\". The conflict occurred in "
                         "database \"%4\", table \"%5\"%6.")
              .arg(verb, p.value(2), p.value(1), db, p.value(3), column)};
}

namespace {

// Whether the statement itself names `name` as a common table expression
// (name AS (, name (columns) AS () or an alias (AS name, table name): SQL
// Server would not look for such a table, so a table SQLite did not find
// there is the stand-in's loss, not 208.
bool DefinedByStatement(const QString& original, const QString& name) {
  Tokens t;
  try {
    t = Significant(Tokenize(original));
  } catch (const StandinError&) {
    return false;
  }
  const int n = int(t.size());
  for (int k = 0; k < n; ++k) {
    if (!t[k].isName() || t[k].value.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (k > 0 && t[k - 1].is("AS")) return true;
    int next = k + 1;
    if (next < n && t[next].kind == TokKind::LParen) next = MatchingParen(t, next) + 1;
    if (next > 0 && next + 1 < n && t[next].is("AS") && t[next + 1].kind == TokKind::LParen) return true;
    // FROM table alias, JOIN schema.table alias
    if (k > 0 && t[k - 1].isName() && !t[k - 1].is("FROM") && !t[k - 1].is("JOIN") && !t[k - 1].is("UPDATE") &&
        !t[k - 1].is("INTO") && !t[k - 1].is("DELETE") && !t[k - 1].is("TABLE"))
      for (int j = k - 1; j >= 1; j -= 2) {
        if (t[j - 1].is("FROM") || t[j - 1].is("JOIN")) return true;
        if (t[j - 1].kind != TokKind::Dot || j < 2) break;
      }
  }
  return false;
}

}  // namespace

StandinError SqliteStatementError(sqlite3* conn, const QString& original, const QString& sql, const QString& db,
                                  const SiDatabaseModel* model) {
  ThrowIfSqliteOutOfMemory(conn);
  if (StandinError refused(0, QString(), QString()); ComparisonRefused(conn, original, &refused)) return refused;
  const QString msg = QString::fromUtf8(sqlite3_errmsg(conn));
  const QString detail = QStringLiteral("%1; sent to SQLite: %2").arg(msg, sql);
  auto after = [&](const char* prefix) { return msg.mid(int(qstrlen(prefix))).trimmed(); };
  auto lastPart = [](const QString& s) { return s.section(u'.', -1); };
  if (sqlite3_errcode(conn) == SQLITE_INTERRUPT)
    return StandinError::cancelled();
  if (SqliteBusy(sqlite3_errcode(conn))) return LockWaitError(original);
  // The row lock watch's authorizer gave up its wait (StandinRowLocks.h).
  if ((sqlite3_errcode(conn) & 0xff) == SQLITE_AUTH && LockWaitEnded()) return LockWaitError(original);
  if (msg.startsWith(QLatin1String("FK547|"))) return ConstraintConflict(msg, original, db);
  if (StandinError conversion(0, QString(), QString()); ConversionFailureOf(msg, &conversion)) return conversion;
  if (msg.startsWith(QLatin1String(kRefusalMark))) return StandinError::unsupported(after(kRefusalMark), original);
  if (StandinError raised(0, QString(), QString()); FunctionRowError(msg, &raised)) return raised;
  if (msg.startsWith(QLatin1String("SQLSERVER|"))) {
    // An error of SQL Server's own raised inside a function: SQLSERVER|number|sqlstate|message.
    const QStringList p = msg.split(u'|');
    return {p.value(1).toInt(), p.value(2), p.mid(3).join(u'|')};
  }
  if (msg.startsWith(QLatin1String("no such table:"))) {
    const QString name = lastPart(after("no such table:"));
    if (DefinedByStatement(original, name))
      return StandinError::unsupported(QStringLiteral("a name the statement defines that the stand-in did not follow (%1)")
                                           .arg(name),
                                       original);
    return StandinError::invalidObject(name);
  }
  if (msg.startsWith(QLatin1String("no such column:"))) {
    // x.c: SQL Server says 207 when x is a table of the statement, 4104 ("The
    // multi-part identifier ... could not be bound") when it is none; SQLite
    // words both alike.
    const QString column = after("no such column:");
    if (column.contains(u'.'))
      return StandinError::unsupported(QStringLiteral("a qualified column not found (%1): 207 or 4104 in SQL Server, "
                                                      "by whether its table is in the statement")
                                           .arg(column),
                                       original);
    return StandinError::invalidColumn(column);
  }
  // An INSERT's column list naming no column of its table.
  if (const int at = msg.indexOf(QLatin1String(" has no column named ")); msg.startsWith(QLatin1String("table ")) && at > 0)
    return StandinError::invalidColumn(msg.mid(at + 21).trimmed());
  if (msg.startsWith(QLatin1String("no such function:")))
    return {StandinError::kUnknownFunction, QStringLiteral("42000"),
            QStringLiteral("'%1' is not a recognized built-in function name.").arg(after("no such function:"))};
  if (msg.startsWith(QLatin1String("ambiguous column name:")))
    return {StandinError::kAmbiguousColumn, QStringLiteral("42000"),
            QStringLiteral("Ambiguous column name '%1'.").arg(lastPart(after("ambiguous column name:")))};
  if (msg.startsWith(QLatin1String("UNIQUE constraint failed:"))) {
    const QString what = after("UNIQUE constraint failed:");
    const SiTable* t = nullptr;
    if (const SiIndex* i = brokenIndex(model, what, &t)) {
      const QString object = model->schemaName(t->schemaId) + u'.' + t->name;
      if (i->constraintType == 0)
        return {StandinError::kDuplicateIndexRow, QStringLiteral("23000"),
                QStringLiteral("Cannot insert duplicate key row in object '%1' with unique index '%2'.").arg(object, i->name),
                14};
      return {StandinError::kDuplicateKey, QStringLiteral("23000"),
              QStringLiteral("Violation of %1 constraint '%2'. Cannot insert duplicate key in object '%3'.")
                  .arg(QLatin1String(i->constraintType == 'P' ? "PRIMARY KEY" : "UNIQUE KEY"), i->name, object),
              14};
    }
    // A temporary table's or table variable's key: SQL Server's 2627 names
    // the constraint, a name it makes up with a number of its own when the
    // table's statement gave none (PK__#t________3213E83F...), and the table
    // as dbo.#t or dbo.@v; the stand-in knows neither.
    if (what.section(u'.', 0, 0).startsWith(u'#'))
      return StandinError::unsupported(
          QStringLiteral("a duplicate key in a temporary table or table variable, whose constraint SQL Server names "
                         "(%1)")
              .arg(detail),
          original);
    // Which constraint or index SQL Server would name is not known.
    return StandinError::unsupported(QStringLiteral("a duplicate key in a unique index not known here (%1)").arg(detail),
                                     original);
  }
  if (msg.startsWith(QLatin1String("NOT NULL constraint failed:"))) {
    const QString what = after("NOT NULL constraint failed:");
    const QString verb = dmlVerb(original);
    // MERGE's wording of 515 is not known here.
    if (verb != QLatin1String("INSERT") && verb != QLatin1String("UPDATE"))
      return StandinError::unsupported(QStringLiteral("a NULL into a column that allows none, by a statement whose "
                                                      "wording of SQL Server's error is not known here"),
                                       original);
    return {StandinError::kNullNotAllowed, QStringLiteral("23000"),
            QStringLiteral("Cannot insert the value NULL into column '%1', table '%2.%3'; column does not allow nulls. "
                           "%4 fails.")
                .arg(what.section(u'.', 1), db, schemaQualified(model, what.section(u'.', 0, 0), original), verb)};
  }
  // A common table expression's column list of another length than its
  // query's columns (a `*` among them, which the rewrite does not count).
  static const QRegularExpression cteColumns(QStringLiteral(R"(^table (.+) has (\d+) values for (\d+) columns$)"));
  if (const QRegularExpressionMatch m = cteColumns.match(msg); m.hasMatch())
    return ColumnListCountError(m.captured(1), m.captured(2).toInt(), m.captured(3).toInt());
  // SQLite failing to parse what the rewrite made says nothing of whether
  // SQL Server would take the statement: refused, never 102.
  return StandinError::unsupported(detail, original);
}
