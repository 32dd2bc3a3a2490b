#pragma once
#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include "StandinModel.h"
#include "StandinSqlite.h"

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
  StandinServer* server() const { return m_server; }

  QString schemaFile(const QString& schema) const;
  // Schemas that have a file, in attach order: dbo, sys, INFORMATION_SCHEMA, then the others.
  QStringList fileSchemas() const;
  void ensureSchemaFile(const QString& schema);

  // The maintenance connection: every schema file attached under its name.
  sqlite3* admin();
  void syncAttachments(sqlite3* db) const;

  // Rewrites the catalog tables from the model.
  void refreshCatalog();
  // The catalog version: bumped by every change of the model.
  int version() const { return m_version; }
  void touch() { ++m_version; }

private:
  StandinServer* m_server;
  SiDatabaseModel m_model;
  QString m_folder;
  sqlite3* m_admin = nullptr;
  FunctionContext m_context;
  int m_version = 0;
};

// Creates the catalog tables (compatibility views, sys views of 9.0 and
// later, INFORMATION_SCHEMA views) in the attached sys and INFORMATION_SCHEMA.
void CreateCatalogTables(sqlite3* db, int major);
void FillCatalog(sqlite3* db, StandinDatabase& database);
