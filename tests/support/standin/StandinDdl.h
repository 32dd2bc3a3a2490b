#pragma once
#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <QVector>

#include "StandinForeignKeys.h"
#include "StandinLexer.h"
#include "StandinModel.h"
#include "StandinRewrite.h"

class StandinServer;
class StandinDatabase;
struct SiTable;

// Runs one DDL statement (CREATE, ALTER, DROP, GRANT, DENY, REVOKE) of a
// batch on `db`'s model and SQLite files, then marks its catalog stale.
// `batch` is the whole batch text: procedures, functions, views and
// triggers keep it exactly as written, as SQL Server does.
void RunDdl(StandinDatabase& db, const Tokens& sig, int begin, int end, const QString& batch);

// Creates the SQLite table of a model table in its schema file, with its
// unique indexes, the identity trigger and the value triggers (StandinValues.h).
void CreateSqliteTable(StandinDatabase& db, const SiTable& table);

// A column's definition in SQLite's CREATE TABLE or ALTER TABLE ADD.
struct SiColumn;
QString sqliteColumn(const SiColumn& col);

// The SQLite key of a unique index on these columns of `table`: SQL Server's
// unique keys take one NULL, so a nullable column keys on its NULL too.
QStringList SqliteIndexKey(const SiTable& table, const QStringList& columns);
// The SQLite unique index of a model index, named "table.index".
struct SiIndex;
void CreateSqliteUniqueIndex(StandinDatabase& db, const SiTable& table, const SiIndex& idx);


// The catalog form of a DEFAULT or CHECK expression: SQL Server 2005 and later
// keep the expression decoded without blanks, numbers in parentheses and
// function names in lower case, e.g. ((0)), (getdate()), ('').
QString CatalogExpression(const Tokens& sig, int begin, int end, int major, bool bracketNames);

// Whether a formula in its catalog form (a check, a computed column) names
// the column: whole names only, so `Amount` does not use `a`.
bool FormulaUsesColumn(const QString& formula, const QString& column);

// Resolves table names in the statements of one connection.
class ConnectionResolver : public RewriteHost {
public:
  ConnectionResolver(StandinServer& server, StandinDatabase* current, sqlite3* conn, QStringList* extraAliases)
      : m_server(server), m_current(current), m_conn(conn), m_extra(extraAliases) {}
  QString qualifyTable(const QStringList& parts) override;
  bool binaryColumn(const QString& name) override;
  QString columnType(const QString& name) override;
  QStringList columnTypes(const QString& name) override;
  QString columnTypeIn(const QString& sqliteTable, const QString& column) override;
  bool textColumn(const QString& name, QString* sqliteCollation, bool* unicode) override;
  bool columnCollation(const QString& sqliteTable, const QString& column, QString* collation) override;
  int serverMajor() const override;
  bool columnsOf(const QStringList& parts, QStringList* columns) override;
  const SiDatabaseModel* userFunctions() override;
  BatchHost* functionRunner() override { return m_runner; }
  QString preparedError(const QString& sql) override;
  // The statement runs on `host`: user function bodies may run there per call.
  void runFunctionsOn(BatchHost* host) { m_runner = host; }
  bool readsCatalog() const override { return m_catalog; }
  // Whether sysobjects or sys.objects was read (see AsksForSystemTables).
  bool readsObjectList() const;
  bool readsCatalogTable(const char* name) const;
  // The databases whose catalog table `name` (sysobjects, ...) of `schema` was read.
  QVector<StandinDatabase*> catalogTableDatabases(const char* name, const char* schema = "sys") const;
  // A view of this database is read as the SELECT its columns came from,
  // its columns of their own types and collations, not refused.
  void readViewsAsQueries() { m_viewsAsQueries = true; }
  // The column of that name of the one view read that has it; null when none or several do.
  const SiColumn* viewReadColumn(const QString& name) const;
  // Each view read so far: its id and its SELECT.
  QVector<QPair<int, QString>> viewsRead() const;
  bool readsViews() const { return !m_views.isEmpty(); }
  // The SQLite schema alias and name of the table qualified last; empty when none was.
  QPair<QString, QString> lastTable() const { return m_tables.isEmpty() ? QPair<QString, QString>() : m_tables.last(); }

private:
  QString resolved(const QString& alias, const QString& name);
  bool existsIn(const QString& alias, const QString& name) const;
  void refuseLackedCatalogView(const QString& schema, const QString& name, const QString& written) const;
  StandinServer& m_server;
  StandinDatabase* m_current;
  sqlite3* m_conn;
  QStringList* m_extra;
  mutable QStringList m_checked;  // aliases whose parsed schema is known to be current
  BatchHost* m_runner = nullptr;
  bool m_catalog = false;
  bool m_viewsAsQueries = false;
  QVector<QPair<QString, QString>> m_tables;  // SQLite schema alias and name of each table qualified
  // Each view read as its query: its SQLite form and its columns.
  struct ViewRead {
    QString sqliteForm;
    QVector<SiColumn> columns;
    int id = 0;
    QString select;
  };
  bool viewCurrent(SiDatabaseModel& m, const SiModule& view, int depth) const;
  QVector<ViewRead> m_views;
  const SiColumn* viewColumn(const QString& sqliteForm, const QString& name) const;
};
