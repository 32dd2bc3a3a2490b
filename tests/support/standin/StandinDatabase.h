#pragma once
#include <sqlite3.h>

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

#include "StandinIdentity.h"
#include "StandinModel.h"
#include "StandinSqlite.h"
#include "StandinTableLocks.h"

class StandinServer;

// One simulated database: its model and its SQLite files, one per schema
// (dbo.db, sales.db, sys.db, INFORMATION_SCHEMA.db) in its own folder.
class StandinDatabase {
public:
  StandinDatabase(StandinServer* server, const QString& name, int dbid, const QString& folder);
  ~StandinDatabase();
  StandinDatabase(const StandinDatabase&) = delete;
  StandinDatabase& operator=(const StandinDatabase&) = delete;

  const QString& name() const { return m_model.name; }
  int dbid() const { return m_model.dbid; }
  SiDatabaseModel& model() { return m_model; }
  IdentityCounters& identities() { return m_identities; }
  TableLocks& tableLocks() { return m_tableLocks; }
  StandinServer* server() const { return m_server; }

  QString schemaFile(const QString& schema) const;
  // Schemas that have a file, in attach order: dbo, sys, INFORMATION_SCHEMA, then the others.
  QStringList fileSchemas() const;
  void ensureSchemaFile(const QString& schema);

  // The maintenance connection: every schema file attached under its name.
  // While a session lends its own (DDL inside its transaction), that one, so
  // ROLLBACK undoes the DDL and the catalog rewrites with the rest.
  sqlite3* admin();
  void lendConnection(sqlite3* conn) { m_lent = conn; }
  sqlite3* lentConnection() const { return m_lent; }
  void syncAttachments(sqlite3* db) const;
  // A schema file may have been made outside ensureSchemaFile (an ATTACH
  // from another database's session): look at the folder again.
  void forgetSchemaFiles() { m_fileSchemas.clear(); }

  // SQLite connections of closed sessions, kept with their parsed schema and
  // attachments: opening one parses the whole schema again, which dominates
  // the cost of a session on a big database.
  struct PooledConnection {
    sqlite3* conn = nullptr;
    std::unique_ptr<FunctionContext> context;
  };
  PooledConnection takePooledConnection();
  // Takes `c` back if it is clean (no transaction, no statement, only this
  // database's schemas attached); closes it otherwise.
  void poolConnection(PooledConnection c);

  // Sessions whose current database this is: while there are any it cannot
  // be dropped. A session its client gave up ends on its own thread.
  void sessionEntered() { ++m_sessions; }
  void sessionLeft() { --m_sessions; }
  int sessionsIn() const { return m_sessions; }

  // Rewrites the catalog tables from the model.
  void refreshCatalog();
  // After a change of the model: drops the lookups of the catalog functions
  // at once and leaves the catalog tables stale; they are rewritten before
  // the next statement that may read them (refreshCatalogIfStale), so a
  // script of many CREATEs rewrites them once, not once per CREATE.
  void catalogChanged();
  void refreshCatalogIfStale();
  // After a change that leaves the catalog tables as they are (a statement
  // that failed halfway): drops the lookups only.
  void modelChanged();
  // How many times the model changed: a statement that changed it did DDL.
  int modelChanges() const { return m_modelChanges; }

private:
  StandinServer* m_server;
  SiDatabaseModel m_model;
  IdentityCounters m_identities;
  TableLocks m_tableLocks;
  QString m_folder;
  sqlite3* m_admin = nullptr;
  sqlite3* m_lent = nullptr;
  FunctionContext m_context;
  bool m_stale = false;
  std::atomic<int> m_modelChanges{0};
  mutable QStringList m_fileSchemas;  // cache of fileSchemas(); empty: look again
  QMutex m_poolMutex;  // a session given up by its client is closed on its own thread
  std::vector<PooledConnection> m_pool;
  std::atomic<int> m_sessions{0};
};

// Creates the catalog tables (compatibility views, sys views of 9.0 and
// later, INFORMATION_SCHEMA views) in the attached sys and INFORMATION_SCHEMA.
void CreateCatalogTables(sqlite3* db, int major);
// OBJECT_ID of one of the stand-in's catalog views in schema sys (9.0 on), 0
// for none. The ids are chosen (negative, as SQL Server's system objects'
// are), not SQL Server's own: only whether there is one is followed.
int CatalogViewObjectId(int major, const QString& name);
void FillCatalog(sqlite3* db, StandinDatabase& database);
