#pragma once
// A session's transaction as SQL Server nests it: BEGIN TRAN counts
// @@TRANCOUNT up (SQLite's transaction begins at the first), COMMIT counts it
// down and commits at the outermost, ROLLBACK rolls everything back, SAVE
// TRANSACTION sets a savepoint that ROLLBACK TRANSACTION name goes back to.
// DDL inside it runs on the session's own connection and changes the model,
// which lives outside SQLite: the model as it was is kept and put back by
// the rollback that undoes the DDL.
#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <utility>
#include <vector>

#include "StandinModel.h"

class StandinDatabase;
class StandinServer;

class SessionTransaction {
public:
  SessionTransaction(StandinServer* server, sqlite3* conn) : m_server(server), m_conn(conn) {}

  // @@TRANCOUNT; 0 once SQLite ended the transaction itself (an error that
  // rolls back), which puts the models back too.
  int count();
  void begin(const QString& name);
  // 3902 without a transaction.
  void commit();
  // Everything back (name empty or the outermost BEGIN TRAN's), or back to
  // the latest savepoint of that name; 3903 without a transaction, 6401 for
  // a name that is neither.
  void rollback(const QString& name);
  // 628 without a transaction.
  void save(const QString& name);
  // XACT_ABORT, a pooled session's reset, a session closed in a transaction.
  void rollbackAll();
  // An open transaction that has only read: SQLite's transaction ends and
  // begins again (its savepoints with it), so its read locks, which SQL
  // Server's READ COMMITTED would not keep, are let go.
  void releaseReadLocks();

  // DDL in `db` while the transaction is open: keeps its model as it was
  // before the transaction's first DDL there.
  void beforeDdl(StandinDatabase& db);

  // A table whose rows no rollback takes back (a table variable's): `table`
  // in the schema SQLite knows as `schema` on this connection.
  void keepRows(const QString& schema, const QString& table, bool keep);

  // While the transaction is open, `db`'s DDL and catalog rewrites run on
  // the session's connection (a second connection would wait on its locks).
  class Lend {
  public:
    Lend(SessionTransaction& t, StandinDatabase* db);
    ~Lend();
    Lend(const Lend&) = delete;
    Lend& operator=(const Lend&) = delete;

  private:
    StandinDatabase* m_db = nullptr;
  };

private:
  using Models = std::vector<std::pair<QString, SiDatabaseModel>>;  // database name, its model
  struct Savepoint {
    QString name;
    Models models;  // the models changed so far, as they were at the savepoint
  };
  void putBack(const Models& models);
  void ended();
  struct KeptRows {
    QString schema, table;
    QStringList columns;  // those a row is written with (no generated column)
    QVector<QVariantList> rows;
  };
  // Runs a ROLLBACK (to a savepoint) with the kept tables' rows as they were before it.
  void rollbackKeeping(const QString& sql);

  StandinServer* m_server;
  sqlite3* m_conn;
  int m_count = 0;
  bool m_inside = false;     // begun as a savepoint inside a transaction SQLite had open already
  QString m_name;            // the outermost BEGIN TRAN's
  Models m_before;           // each database's model before the transaction's first DDL there
  std::vector<Savepoint> m_savepoints;
  std::vector<std::pair<QString, QString>> m_kept;  // schema, table
};
