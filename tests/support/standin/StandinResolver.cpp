#include "StandinDdl.h"

#include "StandinCollation.h"
#include "StandinCollationConflict.h"
#include "StandinDatabase.h"
#include "StandinModel.h"
#include "StandinTypes.h"
#include "StandinError.h"
#include "StandinLockWait.h"
#include "StandinServer.h"
#include "StandinSqlite.h"

#include <QSet>
#include <new>

bool ConnectionResolver::existsIn(const QString& alias, const QString& name) const {
  if (name.startsWith(QLatin1String("__")) || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
    return false;
  // A catalog view this server lacks, in this database or another.
  if (alias.section(u'.', -1).compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 &&
      m_server.lacksCatalogView(name))
    return false;
  // Looked up in the connection's parsed schema (any letter case), not by a
  // scan of sqlite_master: every statement asks. The parsed schema is brought
  // up to date first (the admin connection may have changed the file): any
  // read of the file checks its schema cookie and parses it again if needed.
  if (!m_checked.contains(alias, Qt::CaseInsensitive)) {
    try {
      SqliteQuery(m_conn, QStringLiteral("SELECT 1 FROM %1.sqlite_master LIMIT 1").arg(QuoteSqliteName(alias)));
    } catch (const StandinError& e) {
      // A lock kept the file from being read: no answer about its tables (the wait's error says why).
      if (e.isCancel() || SqliteBusy(sqlite3_errcode(m_conn))) throw;
      return false;
    }
    m_checked << alias;
  }
  const QByteArray db = alias.toUtf8();
  const QByteArray table = name.toUtf8();
  // Only "no such table" is an answer; SQLite short of memory is not.
  const int rc = sqlite3_table_column_metadata(m_conn, db.constData(), table.constData(), nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr);
  if (SqliteOutOfMemory(rc)) throw std::bad_alloc();
  if ((rc & 0xff) == SQLITE_INTERRUPT) throw StandinError::cancelled();
  return rc == SQLITE_OK;
}

QString ConnectionResolver::resolved(const QString& alias, const QString& name) {
  const QString schema = alias.section(u'.', -1);
  if (schema.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 ||
      schema.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0)
    m_catalog = true;
  m_tables.push_back({alias, name});
  return QuoteSqliteName(alias) + u'.' + QuoteSqliteName(name);
}

int ConnectionResolver::serverMajor() const { return m_server.majorVersion(); }

bool ConnectionResolver::readsCatalogTable(const char* name) const {
  for (const auto& [alias, table] : m_tables)
    if (alias.section(u'.', -1).compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 &&
        table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QVector<StandinDatabase*> ConnectionResolver::catalogTableDatabases(const char* name, const char* schema) const {
  QVector<StandinDatabase*> out;
  for (const auto& [alias, table] : m_tables) {
    if (alias.section(u'.', -1).compare(QLatin1String(schema), Qt::CaseInsensitive) != 0 ||
        table.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
      continue;
    // Another database's schema is attached as "db.schema".
    StandinDatabase* db = alias.contains(u'.') ? m_server.database(alias.section(u'.', 0, -2)) : m_current;
    if (db && !out.contains(db)) out << db;
  }
  return out;
}

bool ConnectionResolver::readsObjectList() const {
  return readsCatalogTable("sysobjects") || readsCatalogTable("objects");
}

const SiDatabaseModel* ConnectionResolver::userFunctions() { return m_current ? &m_current->model() : nullptr; }

bool ConnectionResolver::columnsOf(const QStringList& parts, QStringList* columns) {
  if (parts.isEmpty() || parts.size() > 3) return false;
  StandinDatabase* db = m_current;
  if (parts.size() == 3 && !parts[0].isEmpty() && parts[0].compare(m_current->name(), Qt::CaseInsensitive) != 0) {
    // A session's #t (or a table variable's table) comes as tempdb names it.
    if (!parts.last().startsWith(u'#') || parts[0].compare(QLatin1String("tempdb"), Qt::CaseInsensitive) != 0)
      return false;
    db = m_server.database(parts[0]);
    if (!db) return false;
  } else if (parts.last().startsWith(u'#') && m_current->name().compare(QLatin1String("tempdb"), Qt::CaseInsensitive) != 0) {
    return false;  // a #t not yet named as tempdb holds it
  }
  const QString schemaName = parts.size() >= 2 && !parts[parts.size() - 2].isEmpty() ? parts[parts.size() - 2]
                                                                                      : QStringLiteral("dbo");
  if (schemaName.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 ||
      schemaName.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0)
    return false;
  SiDatabaseModel& m = db->model();
  const SiSchema* schema = m.schema(schemaName);
  if (!schema) return false;
  const QVector<SiColumn>* found = nullptr;
  if (const SiTable* table = m.table(schema->id, parts.last())) {
    found = &table->columns;
  } else if (const SiModule* view = m.module(schema->id, parts.last());
             view && db == m_current && m_viewsAsQueries && view->xtype == QLatin1String("V") && !view->sqliteSelect.isEmpty()) {
    found = &view->columns;
  }
  if (!found) return false;
  columns->clear();
  for (const SiColumn& c : *found) *columns << c.name;
  return true;
}

const SiColumn* ConnectionResolver::viewColumn(const QString& sqliteForm, const QString& name) const {
  for (const ViewRead& v : m_views) {
    if (!sqliteForm.isEmpty() && v.sqliteForm != sqliteForm) continue;
    for (const SiColumn& c : v.columns)
      if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  }
  return nullptr;
}

const SiColumn* ConnectionResolver::viewReadColumn(const QString& name) const {
  const SiColumn* found = nullptr;
  for (const ViewRead& v : m_views)
    if (const SiColumn* c = viewColumn(v.sqliteForm, name)) {
      if (found) return nullptr;
      found = c;
    }
  return found;
}

QVector<QPair<int, QString>> ConnectionResolver::viewsRead() const {
  QVector<QPair<int, QString>> out;
  for (const ViewRead& v : m_views) out.push_back({v.id, v.select});
  return out;
}

// Whether a view reads what it read when it was made: the views it read
// with the SELECT they had (and theirs in turn), each table column of the
// type it had, and as many columns (a table's * takes its new columns).
bool ConnectionResolver::viewCurrent(SiDatabaseModel& m, const SiModule& view, int depth) const {
  if (depth > 32) return false;
  for (const auto& [id, select] : view.viewsRead) {
    const SiModule* inner = m.moduleById(id);
    if (!inner || inner->sqliteSelect != select || !viewCurrent(m, *inner, depth + 1)) return false;
  }
  for (const SiModule::ColumnRead& r : view.columnsRead) {
    const SiTable* t = m.tableById(r.tableId);
    const SiColumn* c = t ? t->column(r.column) : nullptr;
    if (!c || c->type.display() != r.type) return false;
  }
  if (depth > 0) return true;
  sqlite3_stmt* st = nullptr;
  const QByteArray sql = view.sqliteSelect.toUtf8();
  const int rc = sqlite3_prepare_v2(m_conn, sql.constData(), int(sql.size()), &st, nullptr);
  if (SqliteOutOfMemory(rc)) {
    sqlite3_finalize(st);
    throw std::bad_alloc();
  }
  const bool same = rc == SQLITE_OK && st && sqlite3_column_count(st) == view.columns.size();
  sqlite3_finalize(st);
  return same;
}

namespace {

// A view column's collation as a table column's is given: "" for no character column.
QString viewColumnCollation(const SiColumn& c) {
  if (!c.type.isText()) return {};
  return c.collation.isEmpty() ? QString::fromLatin1(kDefaultCollationName) : c.collation;
}

}  // namespace

bool ConnectionResolver::binaryColumn(const QString& name) {
  for (const ViewRead& v : m_views)
    for (const SiColumn& c : v.columns)
      if (c.name.compare(name, Qt::CaseInsensitive) == 0 &&
          (c.type.name == QLatin1String("binary") || c.type.name == QLatin1String("varbinary")))
        return true;
  const QByteArray column = name.toUtf8();
  for (const auto& [alias, table] : m_tables) {
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(m_conn, alias.toUtf8().constData(), table.toUtf8().constData(),
                                      column.constData(), &declared, nullptr, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !declared)
      continue;
    const QByteArray type = QByteArray(declared).toLower();
    if (type.startsWith("binary(") || type.startsWith("varbinary(")) return true;
  }
  return false;
}

QString ConnectionResolver::columnType(const QString& name) {
  if (const SiColumn* c = viewColumn(QString(), name)) return c->type.sqliteDecl();
  const QByteArray column = name.toUtf8();
  for (const auto& [alias, table] : m_tables) {
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(m_conn, alias.toUtf8().constData(), table.toUtf8().constData(),
                                      column.constData(), &declared, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK &&
        declared)
      return QString::fromUtf8(declared);
  }
  return {};
}

QStringList ConnectionResolver::columnTypes(const QString& name) {
  const QByteArray column = name.toUtf8();
  QStringList out;
  for (const ViewRead& v : m_views)
    if (const SiColumn* c = viewColumn(v.sqliteForm, name)) out << c->type.sqliteDecl();
  for (const auto& [alias, table] : m_tables) {
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(m_conn, alias.toUtf8().constData(), table.toUtf8().constData(),
                                      column.constData(), &declared, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK &&
        declared)
      out << QString::fromUtf8(declared);
  }
  return out;
}

QString ConnectionResolver::columnTypeIn(const QString& sqliteTable, const QString& name) {
  if (sqliteTable.startsWith(u'(')) {
    const SiColumn* c = viewColumn(sqliteTable, name);
    return c ? c->type.sqliteDecl() : QString();
  }
  for (const auto& [alias, table] : m_tables) {
    if (QuoteSqliteName(alias) + u'.' + QuoteSqliteName(table) != sqliteTable) continue;
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(m_conn, alias.toUtf8().constData(), table.toUtf8().constData(),
                                      name.toUtf8().constData(), &declared, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK &&
        declared)
      return QString::fromUtf8(declared);
  }
  return {};
}

bool ConnectionResolver::textColumn(const QString& name, QString* sqliteCollation, bool* unicode) {
  if (const SiColumn* c = viewColumn(QString(), name); c && c->type.isText()) {
    *sqliteCollation = QLatin1String(TextCollation(c->collation, c->type.name.startsWith(u'n')));
    *unicode = c->type.name.startsWith(u'n');
    return true;
  }
  const QByteArray column = name.toUtf8();
  for (const auto& [alias, table] : m_tables) {
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(m_conn, alias.toUtf8().constData(), table.toUtf8().constData(),
                                      column.constData(), &declared, &collation, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !collation)
      continue;
    SiCollation flags;
    if (!CollationOfSqliteName(QString::fromLatin1(collation), &flags)) continue;
    *sqliteCollation = QString::fromLatin1(collation);
    *unicode = declared && (declared[0] == 'n' || declared[0] == 'N');
    return true;
  }
  return false;
}

bool ConnectionResolver::columnCollation(const QString& sqliteTable, const QString& column, QString* collation) {
  if (sqliteTable.startsWith(u'(')) {
    const SiColumn* c = viewColumn(sqliteTable, column);
    if (c) *collation = viewColumnCollation(*c);
    return c != nullptr;
  }
  for (const auto& [alias, name] : m_tables) {
    if (QuoteSqliteName(alias) + u'.' + QuoteSqliteName(name) != sqliteTable) continue;
    // "schema" of this database, "db.schema" of another.
    StandinDatabase* db = alias.contains(u'.') ? m_server.database(alias.section(u'.', 0, -2)) : m_current;
    if (!db) return false;
    SiDatabaseModel& m = db->model();
    const SiSchema* schema = m.schema(alias.section(u'.', -1));
    const SiTable* table = schema ? m.table(schema->id, name) : nullptr;
    if (!table) {
      // A catalog view: its names (sysname) are in the database's collation;
      // its other character columns' collations are not known here.
      const char* declared = nullptr;
      if (sqlite3_table_column_metadata(m_conn, alias.toUtf8().constData(), name.toUtf8().constData(),
                                        column.toUtf8().constData(), &declared, nullptr, nullptr, nullptr,
                                        nullptr) != SQLITE_OK)
        return false;
      const QString type = QString::fromUtf8(declared ? declared : "").toLower();
      const bool character = type.startsWith(QLatin1String("char")) || type.startsWith(QLatin1String("varchar")) ||
                             type.startsWith(QLatin1String("nchar")) || type.startsWith(QLatin1String("nvarchar")) ||
                             type.startsWith(QLatin1String("text")) || type.startsWith(QLatin1String("ntext")) ||
                             type.startsWith(QLatin1String("sysname"));
      const bool sysname = type.startsWith(QLatin1String("sysname")) || type.startsWith(QLatin1String("nvarchar(128)"));
      *collation = sysname     ? QString::fromLatin1(kDefaultCollationName)
                   : character ? QString::fromLatin1(kUnknownCollation)
                               : QString();
      return true;
    }
    const SiColumn* c = table->column(column);
    if (!c) return false;
    const SqlTypeInfo* type = c->type.info();
    const bool character = type && (type->kind == SqlTypeInfo::Char || type->kind == SqlTypeInfo::NChar ||
                                    c->type.name == QLatin1String("text") || c->type.name == QLatin1String("ntext"));
    *collation = !character ? QString() : c->collation.isEmpty() ? QString::fromLatin1(kDefaultCollationName) : c->collation;
    return true;
  }
  return false;
}

// A catalog view or compatibility view SQL Server has (unless this server is
// set to lack it) that the stand-in does not model: refused, never 208.
void ConnectionResolver::refuseLackedCatalogView(const QString& schema, const QString& name,
                                                 const QString& written) const {
  static const QSet<QString> compatibility = {
      "sysaltfiles", "syscacheobjects", "syscharsets", "syscolumns", "syscomments", "sysconfigures",
      "sysconstraints", "syscurconfigs", "sysdatabases", "sysdepends", "sysdevices", "sysfilegroups", "sysfiles",
      "sysforeignkeys", "sysfulltextcatalogs", "sysindexes", "sysindexkeys", "syslanguages", "syslockinfo",
      "syslogins", "sysmembers", "sysmessages", "sysobjects", "sysoledbusers", "sysopentapes", "sysperfinfo",
      "syspermissions", "sysprocesses", "sysprotects", "sysreferences", "sysremotelogins", "sysservers", "systypes",
      "sysusers"};
  // The catalog views of sys came with SQL Server 2005.
  const bool catalogSchema =
      (schema.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 && m_server.majorVersion() >= 9) ||
      schema.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0;
  const bool compatibilityView = schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 &&
                                 compatibility.contains(name.toLower());
  if ((catalogSchema || compatibilityView) && !m_server.lacksCatalogView(name))
    throw StandinError::unsupported(QStringLiteral("catalog view %1, which the stand-in does not have").arg(name),
                                    written);
}

QString ConnectionResolver::qualifyTable(const QStringList& partsIn) {
  QStringList parts = partsIn;
  const QString written = parts.join(u'.');
  if (parts.size() > 3) throw StandinError::unsupported(QStringLiteral("four-part name"), written);
  // A session's #t (and a ##t) comes here as tempdb names it (StandinTemporary.h).
  // SQL Server's catalog rows changed by another session's open transaction
  // wait for it (which a filter may or may not reach); the stand-in's catalog
  // holds last committed or that transaction's model.
  auto catalogCheck = [&](StandinDatabase* db) {
    const LockWait* wait = CurrentLockWait();
    if (db && wait && db->tableLocks().othersChanging(wait->session))
      throw StandinError::unsupported(
          QStringLiteral("a catalog view read while another session's open transaction changes the definitions of "
                         "database %1")
              .arg(db->name()),
          written);
  };
  auto viewCheck = [&](StandinDatabase* db, const QString& schema, const QString& name) {
    const SiSchema* s = db->model().schema(schema);
    const SiModule* module = s ? db->model().module(s->id, name) : nullptr;
    if (!module) return QString();
    if (m_viewsAsQueries && db == m_current && module->xtype == QLatin1String("V") && !module->sqliteSelect.isEmpty()) {
      // SQL Server binds a view's SELECT as the tables are now; the stand-in
      // reads the SELECT it made then, so only while what it read is unchanged.
      if (!viewCurrent(db->model(), *module, 0))
        throw StandinError::unsupported(
            QStringLiteral("reading view %1, whose tables or views changed after it was made").arg(name), written);
      const QString form = u'(' + module->sqliteSelect + u')';
      m_views.push_back({form, module->columns, module->id, module->sqliteSelect});
      return form;
    }
    throw StandinError::unsupported(QStringLiteral("reading rows of view or function %1").arg(name), written);
  };
  if (parts.size() == 1) {
    const QString& name = parts[0];
    // A trigger's inserted and deleted (StandinTriggers.h), which no other statement sees.
    if ((name.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0) &&
        existsIn(QStringLiteral("temp"), name.toLower()))
      return resolved(QStringLiteral("temp"), name.toLower());
    // A MERGE source's rows, read once for the statement (StandinMerge.h), which no other statement sees.
    if (name.startsWith(QLatin1String("standin_merge_source_")) && existsIn(QStringLiteral("temp"), name))
      return resolved(QStringLiteral("temp"), name);
    // An INSERT ... EXEC's result sets, kept for its insert (StandinSessionInsertExec.cpp).
    if (name.startsWith(QLatin1String("standin_insert_exec_")) && existsIn(QStringLiteral("temp"), name))
      return resolved(QStringLiteral("temp"), name);
    if (existsIn(QStringLiteral("dbo"), name)) return resolved(QStringLiteral("dbo"), name);
    if (name.startsWith(QLatin1String("sys"), Qt::CaseInsensitive)) catalogCheck(m_current);
    if (existsIn(QStringLiteral("sys"), name) && name.startsWith(QLatin1String("sys"), Qt::CaseInsensitive))
      return resolved(QStringLiteral("sys"), name);
    if (const QString view = viewCheck(m_current, QStringLiteral("dbo"), name); !view.isEmpty()) return view;
    refuseLackedCatalogView(QStringLiteral("dbo"), name, written);
    throw StandinError::invalidObject(written);
  }
  StandinDatabase* db = m_current;
  if (parts.size() == 3) {
    if (!parts[0].isEmpty() && parts[0].compare(m_current->name(), Qt::CaseInsensitive) != 0) {
      db = m_server.database(parts[0]);
      if (!db) throw StandinError::invalidObject(written);
      if (!m_extra) throw StandinError::unsupported(QStringLiteral("another database's object here"), written);
    }
    parts.removeFirst();
  }
  const QString schemaWritten = parts[0].isEmpty() ? QStringLiteral("dbo") : parts[0];
  if (schemaWritten.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 ||
      schemaWritten.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0 ||
      (schemaWritten.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 &&
       parts[1].startsWith(QLatin1String("sys"), Qt::CaseInsensitive)))
    catalogCheck(db);
  // Another database's schema is attached under "db.schema".
  auto attached = [&](const QString& schemaName) {
    const QString alias = db->name() + u'.' + schemaName;
    if (!m_extra->contains(alias, Qt::CaseInsensitive)) {
      SqliteExec(m_conn, QStringLiteral("ATTACH DATABASE ? AS %1").arg(QuoteSqliteName(alias)),
                 {db->schemaFile(schemaName)});
      SqliteExec(m_conn, QStringLiteral("PRAGMA %1.synchronous = OFF").arg(QuoteSqliteName(alias)));
      m_extra->append(alias);
      db->forgetSchemaFiles();  // the ATTACH may have made the file
    }
    return alias;
  };
  // dbo.sysobjects, master.dbo.sysdatabases and the like: the compatibility
  // views answer under dbo too, of this database or another.
  if (schemaWritten.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 &&
      parts[1].startsWith(QLatin1String("sys"), Qt::CaseInsensitive)) {
    if (db == m_current) {
      if (!existsIn(QStringLiteral("dbo"), parts[1]) && existsIn(QStringLiteral("sys"), parts[1]))
        return resolved(QStringLiteral("sys"), parts[1]);
    } else if (const SiSchema* sys = db->model().schema(QStringLiteral("sys"));
               sys && !existsIn(attached(QStringLiteral("dbo")), parts[1]) && existsIn(attached(sys->name), parts[1])) {
      return resolved(attached(sys->name), parts[1]);
    }
  }
  const SiSchema* schema = db->model().schema(schemaWritten);
  if (!schema) throw StandinError::invalidObject(written);
  QString alias = schema->name;
  if (db != m_current) {
    alias = attached(schema->name);
  } else if (!db->fileSchemas().contains(schema->name, Qt::CaseInsensitive)) {
    if (const QString view = viewCheck(db, schema->name, parts[1]); !view.isEmpty()) return view;
    refuseLackedCatalogView(schema->name, parts[1], written);
    throw StandinError::invalidObject(written);
  }
  if (!existsIn(alias, parts[1])) {
    if (const QString view = viewCheck(db, schema->name, parts[1]); !view.isEmpty()) return view;
    refuseLackedCatalogView(schema->name, parts[1], written);
    throw StandinError::invalidObject(written);
  }
  return resolved(alias, parts[1]);
}

QString ConnectionResolver::preparedError(const QString& sql) {
  if (!m_conn) return {};
  sqlite3_stmt* st = nullptr;
  const QByteArray text = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(m_conn, text.constData(), int(text.size()), &st, nullptr);
  ThrowIfSqliteOutOfMemory(m_conn);
  const QString error = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(m_conn));
  sqlite3_finalize(st);
  return error;
}
