#include "StandinDatabase.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "StandinCatalogColumns.h"
#include "StandinCatalogGaps.h"
#include "StandinConstraintViews.h"
#include "StandinDomainViews.h"
#include "StandinError.h"
#include "StandinInfoSchemaRows.h"
#include "StandinLexer.h"
#include "StandinObjectViews.h"
#include "StandinParametersView.h"
#include "StandinPrincipalsView.h"
#include "StandinServer.h"
#include "StandinViewUsage.h"

StandinDatabase::StandinDatabase(StandinServer* server, const QString& name, int dbid, const QString& folder)
    : m_server(server), m_folder(folder) {
  m_model.init(name, dbid, server->majorVersion());
  QDir().mkpath(folder);
  m_context.server = server;
  m_context.current = this;
  m_admin = OpenStandinConnection(&m_context);
  syncAttachments(m_admin);
  CreateCatalogTables(m_admin, server->majorVersion());
}

StandinDatabase::~StandinDatabase() {
  for (PooledConnection& c : m_pool) sqlite3_close(c.conn);
  if (m_admin) sqlite3_close(m_admin);
}

StandinDatabase::PooledConnection StandinDatabase::takePooledConnection() {
  QMutexLocker lock(&m_poolMutex);
  if (m_pool.empty()) return {};
  PooledConnection c = std::move(m_pool.back());
  m_pool.pop_back();
  return c;
}

void StandinDatabase::poolConnection(PooledConnection c) {
  QMutexLocker lock(&m_poolMutex);
  bool clean = m_pool.size() < 8 && c.context && c.context->current == this && sqlite3_get_autocommit(c.conn) &&
               !sqlite3_next_stmt(c.conn, nullptr);
  if (clean) {
    try {
      const QStringList expected = fileSchemas();
      for (const QVariantList& row : SqliteQuery(c.conn, QStringLiteral("PRAGMA database_list"))) {
        const QString name = row.value(1).toString();
        if (name != QLatin1String("main") && name != QLatin1String("temp") &&
            !expected.contains(name, Qt::CaseInsensitive))
          clean = false;
      }
    } catch (const StandinError&) {
      clean = false;
    }
  }
  if (clean) m_pool.push_back(std::move(c));
  else sqlite3_close(c.conn);
}

QString StandinDatabase::schemaFile(const QString& schema) const {
  return m_folder + u'/' + schema.toLower() + QStringLiteral(".db");
}

QStringList StandinDatabase::fileSchemas() const {
  // Asked before every statement. Files appear through ensureSchemaFile or an
  // ATTACH (both forget the list), schemas through DDL (modelChanged).
  if (!m_fileSchemas.isEmpty()) return m_fileSchemas;
  QStringList out = {QStringLiteral("dbo"), QStringLiteral("sys"), QStringLiteral("INFORMATION_SCHEMA")};
  QVector<SiSchema> others;
  for (const SiSchema& s : m_model.schemas)
    if (s.id != 1 && s.id != 3 && s.id != 4 && QFile::exists(schemaFile(s.name))) others.push_back(s);
  std::sort(others.begin(), others.end(), [](const SiSchema& a, const SiSchema& b) { return a.id < b.id; });
  for (const SiSchema& s : others) out << s.name;
  m_fileSchemas = out;
  return out;
}

void StandinDatabase::ensureSchemaFile(const QString& schema) {
  if (QFile::exists(schemaFile(schema))) return;
  QFile file(schemaFile(schema));  // an empty file is an empty SQLite database
  if (!file.open(QIODevice::WriteOnly))
    throw StandinError::unsupported(QStringLiteral("cannot create %1").arg(file.fileName()), QString());
  file.close();
  forgetSchemaFiles();
  syncAttachments(m_admin);
}

sqlite3* StandinDatabase::admin() {
  sqlite3* conn = m_lent ? m_lent : m_admin;
  syncAttachments(conn);
  return conn;
}

void StandinDatabase::syncAttachments(sqlite3* db) const {
  QStringList attached;
  for (const QVariantList& row : SqliteQuery(db, QStringLiteral("PRAGMA database_list")))
    attached << row.value(1).toString().toLower();
  for (const QString& schema : fileSchemas()) {
    if (attached.contains(schema.toLower())) continue;
    const QString alias = QuoteSqliteName(schema);
    SqliteExec(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias), {schemaFile(schema)});
    // Test data: no need to survive a crash.
    SqliteExec(db, QStringLiteral("PRAGMA %1.synchronous = OFF").arg(alias));
    SqliteExec(db, QStringLiteral("PRAGMA %1.journal_mode = MEMORY").arg(alias));
  }
}

void StandinDatabase::refreshCatalog() {
  sqlite3* db = admin();
  if (m_lent) {  // inside the session's transaction: a ROLLBACK takes the rewrite back with the DDL
    SqliteExec(db, QStringLiteral("SAVEPOINT catalog_refresh"));
    try {
      FillCatalog(db, *this);
      SqliteExec(db, QStringLiteral("RELEASE catalog_refresh"));
    } catch (...) {
      if (!sqlite3_get_autocommit(db)) {
        SqliteExec(db, QStringLiteral("ROLLBACK TO catalog_refresh"));
        SqliteExec(db, QStringLiteral("RELEASE catalog_refresh"));
      }
      throw;
    }
    m_stale = false;
    return;
  }
  // Left open by a refresh whose ROLLBACK itself ran out of memory.
  if (!sqlite3_get_autocommit(db)) SqliteExec(db, QStringLiteral("ROLLBACK"));
  SqliteExec(db, QStringLiteral("BEGIN"));
  try {
    FillCatalog(db, *this);
    SqliteExec(db, QStringLiteral("COMMIT"));
  } catch (...) {
    // SQLite out of memory may have rolled it back already.
    if (!sqlite3_get_autocommit(db)) SqliteExec(db, QStringLiteral("ROLLBACK"));
    throw;
  }
  m_stale = false;
}

void StandinDatabase::modelChanged() {
  ++m_modelChanges;
  m_model.changed();
  forgetSchemaFiles();
}

void StandinDatabase::catalogChanged() {
  modelChanged();
  m_stale = true;
}

void StandinDatabase::refreshCatalogIfStale() {
  if (m_stale) refreshCatalog();
}

// ---------------------------------------------------------------------------
// Catalog tables. Column lists follow the SQL Server documentation of each
// view (sys.sysobjects, sys.syscolumns, ... INFORMATION_SCHEMA.COLUMNS); the
// declared types are SQL Server's, so result metadata reports them.

namespace {

QString tableSql(const QString& qualified, const QStringList& columns) {
  return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(qualified, columns.join(QStringLiteral(", ")));
}

// The columns named become ones that refuse when read: SQL Server's value
// there is not settled (its documentation leaves it to the engine's inside,
// or it changes with the rows and the version), and the stand-in will not
// make one up. `view` names them in the refusal.
QStringList unsettled(QStringList columns, const char* anchor, const char* view, std::initializer_list<const char*> names) {
  for (QString& c : columns) {
    const QString name = c.section(u' ', 0, 0);
    for (const char* n : names)
      if (name == QLatin1String(n))
        c = UnsettledColumn(n, c.section(u' ', 1, 1).toLatin1().constData(), anchor,
                            (QLatin1String(view) + u'.' + name).toLatin1().constData());
  }
  return columns;
}

struct CatalogTable {
  const char* schema;
  const char* name;
  int minMajor;
  QStringList columns;
  int maxMajor = 99;  // a view whose columns change with the version has a row for each
  bool on(int major) const { return major >= minMajor && major <= maxMajor; }
};

// syscolumns.prec is computed from the row (see SyscolumnsPrecColumn), status
// and isnullable read when asked (SyscolumnsFlagColumn).
QStringList withComputedColumns(QStringList columns) {
  for (QString& c : columns) {
    if (c.startsWith(QLatin1String("prec "))) c = SyscolumnsPrecColumn();
    if (c.startsWith(QLatin1String("status "))) c = SyscolumnsFlagColumn("status", "tinyint");
    if (c.startsWith(QLatin1String("isnullable "))) c = SyscolumnsFlagColumn("isnullable", "int");
  }
  return columns;
}

// sys.columns; sys.identity_columns has these and its own after them.
QStringList sysColumns() {
  return CatalogColumns({"object_id int", "name %N", "column_id int", "system_type_id tinyint", "user_type_id int",
               "max_length smallint", "precision tinyint", "scale tinyint", "collation_name %N", "is_nullable bit",
               "is_ansi_padded bit", "is_rowguidcol bit", "is_identity bit", "is_computed bit",
               "is_filestream bit", "is_replicated bit", "is_non_sql_subscribed bit", "is_merge_published bit",
               "is_dts_replicated bit", "is_xml_document bit", "xml_collection_id int", "default_object_id int",
               "rule_object_id int"});
}

const QVector<CatalogTable>& catalogTables() {
  static const QVector<CatalogTable> tables = {
      {"sys", "sysobjects", 8,
       unsettled(CatalogColumns({"name %N", "id int", "xtype char(2) COLLATE SQLCI", "uid smallint", "info smallint", "status int",
             "base_schema_ver int", "replinfo int", "parent_obj int", "crdate datetime", "ftcatid smallint",
             "schema_ver int", "stats_schema_ver int", "type char(2) COLLATE SQLCI", "userstat smallint",
             "sysstat smallint", "indexdel smallint", "refdate datetime", "version int", "deltrig int", "instrig int",
             "updtrig int", "seltrig int", "category int", "cache smallint"}),
                 "id", "sysobjects",
                 {"info", "status", "base_schema_ver", "replinfo", "ftcatid", "schema_ver", "stats_schema_ver",
                  "userstat", "sysstat", "indexdel", "version", "deltrig", "instrig", "updtrig", "seltrig",
                  "category", "cache"})},
      {"sys", "syscolumns", 8,
       withComputedColumns(CatalogColumns({"name %N", "id int", "xtype tinyint", "typestat tinyint", "xusertype smallint", "length smallint",
             "xprec tinyint", "xscale tinyint", "colid smallint", "xoffset smallint", "bitpos tinyint",
             "reserved tinyint", "colstat smallint", "cdefault int", "domain int", "number smallint",
             "colorder smallint", "autoval varbinary(8000)", "offset smallint", "collationid int", "language int",
             "status tinyint", "type tinyint", "usertype smallint", "printfmt varchar(255) COLLATE SQLCI",
             "prec smallint", "scale int", "iscomputed int", "isoutparam int", "isnullable int", "collation %N",
             "tdscollation binary(5)"}))},
      {"sys", "systypes", 8,
       CatalogColumns({"name %N", "xtype tinyint", "status tinyint", "xusertype smallint", "length smallint", "xprec tinyint",
             "xscale tinyint", "tdefault int", "domain int", "uid smallint", "reserved smallint", "collationid int",
             "usertype smallint", "variable bit", "allownulls bit", "type tinyint",
             "printfmt varchar(255) COLLATE SQLCI", "prec smallint", "scale tinyint", "collation %N"})},
      {"sys", "syscomments", 8,
       CatalogColumns({"id int", "number smallint", "colid smallint", "status smallint", "ctext varbinary(8000)",
             "texttype smallint", "language smallint", "encrypted bit", "compressed bit",
             "text nvarchar(4000) COLLATE SQLCI"})},
      {"sys", "sysindexes", 8,
       unsettled(CatalogColumns({"id int", "status int", "first binary(6)", "indid smallint", "root binary(6)", "minlen smallint",
             "keycnt smallint", "groupid smallint", "dpages int", "reserved int", "used int", "rowcnt bigint",
             "rowmodctr int", "reserved3 int", "reserved4 int", "xmaxlen smallint", "maxirow smallint",
             "OrigFillFactor tinyint", "StatVersion tinyint", "reserved2 int", "FirstIAM binary(6)",
             "impid smallint", "lockflags smallint", "pgmodctr int", "keys varbinary(1088)", "name %N",
             "statblob image", "maxlen int", "rows int"}),
                 "id", "sysindexes",
                 {"status", "first", "root", "minlen", "keycnt", "dpages", "reserved", "used", "rowcnt",
                  "rowmodctr", "reserved3", "reserved4", "xmaxlen", "maxirow", "OrigFillFactor", "StatVersion",
                  "reserved2", "FirstIAM", "impid", "lockflags", "pgmodctr", "keys", "statblob", "maxlen",
                  "rows"})},
      {"sys", "sysindexkeys", 8, CatalogColumns({"id int", "indid smallint", "colid smallint", "keyno smallint"})},
      {"sys", "sysreferences", 8,
       CatalogColumns({"constid int", "fkeyid int", "rkeyid int", "rkeyindid smallint", "keycnt smallint",
             "forkeys varbinary(32)", "refkeys varbinary(32)", "fkeydbid smallint", "rkeydbid smallint",
             "fkey1 smallint", "fkey2 smallint", "fkey3 smallint", "fkey4 smallint", "fkey5 smallint",
             "fkey6 smallint", "fkey7 smallint", "fkey8 smallint", "fkey9 smallint", "fkey10 smallint",
             "fkey11 smallint", "fkey12 smallint", "fkey13 smallint", "fkey14 smallint", "fkey15 smallint",
             "fkey16 smallint", "rkey1 smallint", "rkey2 smallint", "rkey3 smallint", "rkey4 smallint",
             "rkey5 smallint", "rkey6 smallint", "rkey7 smallint", "rkey8 smallint", "rkey9 smallint",
             "rkey10 smallint", "rkey11 smallint", "rkey12 smallint", "rkey13 smallint", "rkey14 smallint",
             "rkey15 smallint", "rkey16 smallint"})},
      {"sys", "sysusers", 8,
       CatalogColumns({"uid smallint", "status smallint", "name %N", "sid varbinary(85)", "roles varbinary(2048)",
             "createdate datetime", "updatedate datetime", "altuid smallint", "password varbinary(256)",
             "gid smallint", "environ varchar(255)", "hasdbaccess int", "islogin int", "isntname int",
             "isntgroup int", "isntuser int", "issqluser int", "isaliased int", "issqlrole int", "isapprole int"})},
      {"sys", "sysdatabases", 8,
       CatalogColumns({"name %N", "dbid smallint", "sid varbinary(85)", "mode smallint", "status int", "status2 int",
             "crdate datetime", "reserved datetime", "category int", "cmptlevel tinyint",
             "filename nvarchar(260) COLLATE SQLCI", "version smallint"})},
      {"sys", "objects", 9,
       CatalogColumns({"name %N", "object_id int", "principal_id int", "schema_id int", "parent_object_id int",
             "type char(2) COLLATE SQLCI", "type_desc nvarchar(60) COLLATE SQLCI", "create_date datetime",
             "modify_date datetime", "is_ms_shipped bit", "is_published bit", "is_schema_published bit"})},
      {"sys", "schemas", 9, CatalogColumns({"name %N", "schema_id int", "principal_id int"})},
      // The constraint views, with the columns the program reads.
      {"sys", "key_constraints", 9,
       CatalogColumns({"name %N", "object_id int", "schema_id int", "parent_object_id int", "type char(2) COLLATE SQLCI",
             "unique_index_id int", "is_system_named bit"})},
      {"sys", "default_constraints", 9,
       CatalogColumns({"name %N", "object_id int", "schema_id int", "parent_object_id int", "type char(2) COLLATE SQLCI",
             "parent_column_id int", "definition nvarchar(-1) COLLATE SQLCI", "is_system_named bit"})},
      {"sys", "check_constraints", 9,
       CatalogColumns({"name %N", "object_id int", "schema_id int", "parent_object_id int", "type char(2) COLLATE SQLCI",
             "parent_column_id int", "definition nvarchar(-1) COLLATE SQLCI", "is_system_named bit",
             "is_disabled bit", "is_not_trusted bit"})},
      {"sys", "foreign_keys", 9,
       CatalogColumns({"name %N", "object_id int", "schema_id int", "parent_object_id int", "type char(2) COLLATE SQLCI",
             "referenced_object_id int", "is_system_named bit", "is_disabled bit", "is_not_trusted bit",
             "delete_referential_action tinyint", "delete_referential_action_desc nvarchar(60) COLLATE SQLCI",
             "update_referential_action tinyint", "update_referential_action_desc nvarchar(60) COLLATE SQLCI"})},
      {"sys", "types", 9,
       CatalogColumns({"name %N", "system_type_id tinyint", "user_type_id int", "schema_id int", "principal_id int",
             "max_length smallint", "precision tinyint", "scale tinyint", "collation_name %N", "is_nullable bit",
             "is_user_defined bit", "is_assembly_type bit", "default_object_id int", "rule_object_id int"})},
      {"sys", "columns", 9, sysColumns()},
      // last_value is read when asked: identity values are taken between two rewrites of the catalog.
      {"sys", "identity_columns", 9,
       sysColumns() + CatalogColumns({"seed_value sql_variant", "increment_value sql_variant",
                            "last_value sql_variant AS (standin_identity_last(object_id))",
                            "is_not_for_replication bit"})},
      // Computed columns with the columns the program reads (SQL Server's
      // view has every column of sys.columns too).
      {"sys", "computed_columns", 9,
       CatalogColumns({"object_id int", "name %N", "column_id int", "definition nvarchar(-1) COLLATE SQLCI",
             "is_persisted bit"})},
      {"sys", "tables", 9, SysTablesColumns(9), 9},
      {"sys", "tables", 10, SysTablesColumns(10), 10},
      {"sys", "tables", 11, SysTablesColumns(11), 11},
      {"sys", "tables", 12, SysTablesColumns(12), 12},
      {"sys", "tables", 13, SysTablesColumns(13), 13},
      {"sys", "tables", 14, SysTablesColumns(14), 15},
      {"sys", "tables", 16, SysTablesColumns(16)},
      {"sys", "triggers", 9, SysTriggersColumns()},
      {"sys", "procedures", 9, SysProceduresColumns()},
      {"sys", "foreign_key_columns", 9, SysForeignKeyColumnsColumns()},
      {"sys", "parameters", 9, SysParametersColumns(9), 9},
      {"sys", "parameters", 10, SysParametersColumns(10), 10},
      {"sys", "parameters", 11, SysParametersColumns(11), 12},
      {"sys", "parameters", 13, SysParametersColumns(13)},
      {"sys", "database_principals", 9, SysDatabasePrincipalsColumns(9), 10},
      {"sys", "database_principals", 11, SysDatabasePrincipalsColumns(11), 12},
      {"sys", "database_principals", 13, SysDatabasePrincipalsColumns(13)},
      {"sys", "views", 9,
       CatalogColumns({"name %N", "object_id int", "principal_id int", "schema_id int", "parent_object_id int",
             "type char(2) COLLATE SQLCI", "type_desc nvarchar(60) COLLATE SQLCI", "create_date datetime",
             "modify_date datetime", "is_ms_shipped bit", "is_published bit", "is_schema_published bit",
             "is_replicated bit", "has_replication_filter bit", "has_opaque_metadata bit",
             "has_unchecked_assembly_data bit", "with_check_option bit", "is_date_correlation_view bit"})},
      {"sys", "indexes", 9,
       CatalogColumns({"object_id int", "name %N", "index_id int", "type tinyint", "type_desc nvarchar(60) COLLATE SQLCI",
             "is_unique bit", "data_space_id int", "ignore_dup_key bit", "is_primary_key bit",
             "is_unique_constraint bit", "fill_factor tinyint", "is_padded bit", "is_disabled bit",
             "is_hypothetical bit", "allow_row_locks bit", "allow_page_locks bit", "has_filter bit",
             "filter_definition nvarchar(-1) COLLATE SQLCI"})},
      {"sys", "index_columns", 9,
       CatalogColumns({"object_id int", "index_id int", "index_column_id int", "column_id int", "key_ordinal tinyint",
             "partition_ordinal tinyint", "is_descending_key bit", "is_included_column bit"})},
      {"sys", "sql_modules", 9,
       CatalogColumns({"object_id int", "definition nvarchar(-1) COLLATE SQLCI", "uses_ansi_nulls bit",
             "uses_quoted_identifier bit", "is_schema_bound bit", "uses_database_collation bit", "is_recompiled bit",
             "null_on_null_input bit", "execute_as_principal_id int"})},
      {"sys", "database_permissions", 9,
       CatalogColumns({"class tinyint", "class_desc nvarchar(60) COLLATE SQLCI", "major_id int", "minor_id int",
             "grantee_principal_id int", "grantor_principal_id int", "type char(4) COLLATE SQLCI",
             "permission_name %N", "state char(1) COLLATE SQLCI", "state_desc nvarchar(60) COLLATE SQLCI"})},
      {"sys", "databases", 9,
       CatalogColumns({"name %N", "database_id int", "source_database_id int", "owner_sid varbinary(85)",
             "create_date datetime", "compatibility_level tinyint", "collation_name %N", "user_access tinyint",
             "user_access_desc nvarchar(60) COLLATE SQLCI", "is_read_only bit", "state tinyint",
             "state_desc nvarchar(60) COLLATE SQLCI", "recovery_model tinyint",
             "recovery_model_desc nvarchar(60) COLLATE SQLCI"})},
      {"INFORMATION_SCHEMA", "TABLES", 8,
       CatalogColumns({"TABLE_CATALOG %N", "TABLE_SCHEMA %N", "TABLE_NAME %N", "TABLE_TYPE varchar(10) COLLATE SQLCI"})},
      {"INFORMATION_SCHEMA", "VIEWS", 8,
       CatalogColumns({"TABLE_CATALOG %N", "TABLE_SCHEMA %N", "TABLE_NAME %N", "VIEW_DEFINITION nvarchar(4000) COLLATE SQLCI",
             "CHECK_OPTION varchar(7) COLLATE SQLCI", "IS_UPDATABLE varchar(2) COLLATE SQLCI"})},
      {"INFORMATION_SCHEMA", "ROUTINES", 8,
       CatalogColumns({"SPECIFIC_CATALOG %N", "SPECIFIC_SCHEMA %N", "SPECIFIC_NAME %N", "ROUTINE_CATALOG %N",
             "ROUTINE_SCHEMA %N", "ROUTINE_NAME %N", "ROUTINE_TYPE nvarchar(20) COLLATE SQLCI", "DATA_TYPE %N",
             "CHARACTER_MAXIMUM_LENGTH int", "NUMERIC_PRECISION tinyint", "NUMERIC_SCALE int",
             "ROUTINE_BODY nvarchar(30) COLLATE SQLCI", "ROUTINE_DEFINITION nvarchar(4000) COLLATE SQLCI",
             "IS_DETERMINISTIC nvarchar(10) COLLATE SQLCI", "SQL_DATA_ACCESS nvarchar(30) COLLATE SQLCI",
             "CREATED datetime", "LAST_ALTERED datetime"})},
      {"INFORMATION_SCHEMA", "PARAMETERS", 9, InfoParametersColumns()},
      {"INFORMATION_SCHEMA", "VIEW_TABLE_USAGE", 9, InfoViewTableUsageColumns()},
      {"INFORMATION_SCHEMA", "VIEW_COLUMN_USAGE", 9, InfoViewColumnUsageColumns()},
      {"INFORMATION_SCHEMA", "DOMAINS", 9, InfoDomainsColumns()},
      {"INFORMATION_SCHEMA", "COLUMN_DOMAIN_USAGE", 9, InfoColumnDomainUsageColumns()},
      {"INFORMATION_SCHEMA", "DOMAIN_CONSTRAINTS", 9, InfoDomainConstraintsColumns()},
      {"INFORMATION_SCHEMA", "COLUMNS", 8,
       CatalogColumns({"TABLE_CATALOG %N", "TABLE_SCHEMA %N", "TABLE_NAME %N", "COLUMN_NAME %N", "ORDINAL_POSITION int",
             "COLUMN_DEFAULT nvarchar(4000) COLLATE SQLCI", "IS_NULLABLE varchar(3) COLLATE SQLCI", "DATA_TYPE %N",
             "CHARACTER_MAXIMUM_LENGTH int", "CHARACTER_OCTET_LENGTH int", "NUMERIC_PRECISION tinyint",
             "NUMERIC_PRECISION_RADIX smallint", "NUMERIC_SCALE int", "DATETIME_PRECISION smallint",
             "CHARACTER_SET_CATALOG %N", "CHARACTER_SET_SCHEMA %N", "CHARACTER_SET_NAME %N",
             "COLLATION_CATALOG %N", "COLLATION_SCHEMA %N", "COLLATION_NAME %N", "DOMAIN_CATALOG %N",
             "DOMAIN_SCHEMA %N", "DOMAIN_NAME %N"})},
      {"INFORMATION_SCHEMA", "TABLE_CONSTRAINTS", 8, InfoTableConstraintsColumns()},
      {"INFORMATION_SCHEMA", "KEY_COLUMN_USAGE", 8, InfoKeyColumnUsageColumns()},
      {"INFORMATION_SCHEMA", "REFERENTIAL_CONSTRAINTS", 8, InfoReferentialConstraintsColumns()},
      {"INFORMATION_SCHEMA", "CHECK_CONSTRAINTS", 8, InfoCheckConstraintsColumns()},
      {"INFORMATION_SCHEMA", "CONSTRAINT_TABLE_USAGE", 8, InfoConstraintTableUsageColumns()},
      {"INFORMATION_SCHEMA", "CONSTRAINT_COLUMN_USAGE", 8, InfoConstraintColumnUsageColumns()},
      {"INFORMATION_SCHEMA", "SCHEMATA", 8,
       CatalogColumns({"CATALOG_NAME %N", "SCHEMA_NAME %N", "SCHEMA_OWNER %N", "DEFAULT_CHARACTER_SET_CATALOG varchar(6)",
             "DEFAULT_CHARACTER_SET_SCHEMA varchar(3)", "DEFAULT_CHARACTER_SET_NAME %N"})},
  };
  return tables;
}

// Generated columns (name type AS (expression)) take no value of their own.
int writtenColumns(const CatalogTable& t) {
  int n = 0;
  for (const QString& c : t.columns) n += c.contains(QLatin1String(" AS (")) ? 0 : 1;
  return n;
}

QString qualified(const CatalogTable& t) {
  return QStringLiteral("%1.%2").arg(QString::fromLatin1(t.schema), QString::fromLatin1(t.name));
}

class RowWriter {
public:
  explicit RowWriter(sqlite3* db, const CatalogTable& t) : m_db(db) {
    for (int i = 0; i < t.columns.size(); ++i)
      if (t.columns[i].contains(QLatin1String(" AS ("))) m_generated << i;
    m_all = int(t.columns.size());
    const int columns = writtenColumns(t);
    const QString table = qualified(t);
    QStringList marks;
    for (int i = 0; i < columns; ++i) marks << QStringLiteral("?");
    m_sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(u','));
    const QByteArray u = m_sql.toUtf8();
    if (sqlite3_prepare_v2(db, u.constData(), static_cast<int>(u.size()), &m_st, nullptr) != SQLITE_OK) {
      ThrowIfSqliteOutOfMemory(db);
      throw StandinError::unsupported(QString::fromUtf8(sqlite3_errmsg(db)), m_sql);
    }
    m_columns = columns;
  }
  ~RowWriter() { sqlite3_finalize(m_st); }
  // values: one for each column, or for each column but the generated ones.
  void add(const QVariantList& values) {
    sqlite3_reset(m_st);
    const bool whole = values.size() == m_all && !m_generated.isEmpty();
    for (int i = 0, at = 0; i < m_columns; ++i, ++at) {
      while (whole && m_generated.contains(at)) ++at;
      SqliteBind(m_st, i + 1, values.value(at));
    }
    if (sqlite3_step(m_st) != SQLITE_DONE) {
      ThrowIfSqliteOutOfMemory(m_db);
      throw StandinError::unsupported(QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql);
    }
  }

private:
  sqlite3* m_db;
  sqlite3_stmt* m_st = nullptr;
  QString m_sql;
  int m_columns = 0;
  int m_all = 0;
  QList<int> m_generated;
};

QString padType(const QString& xtype) { return xtype.leftJustified(2, u' '); }

QString actionDesc(SiForeignKey::Action a) {
  switch (a) {
    case SiForeignKey::Cascade: return QStringLiteral("CASCADE");
    case SiForeignKey::SetNull: return QStringLiteral("SET_NULL");
    case SiForeignKey::SetDefault: return QStringLiteral("SET_DEFAULT");
    default: return QStringLiteral("NO_ACTION");
  }
}

QString typeDesc(const QString& x) {
  static const QHash<QString, QString> map = {
      {QStringLiteral("U"), QStringLiteral("USER_TABLE")},
      {QStringLiteral("V"), QStringLiteral("VIEW")},
      {QStringLiteral("P"), QStringLiteral("SQL_STORED_PROCEDURE")},
      {QStringLiteral("FN"), QStringLiteral("SQL_SCALAR_FUNCTION")},
      {QStringLiteral("IF"), QStringLiteral("SQL_INLINE_TABLE_VALUED_FUNCTION")},
      {QStringLiteral("TF"), QStringLiteral("SQL_TABLE_VALUED_FUNCTION")},
      {QStringLiteral("TR"), QStringLiteral("SQL_TRIGGER")},
      {QStringLiteral("PK"), QStringLiteral("PRIMARY_KEY_CONSTRAINT")},
      {QStringLiteral("UQ"), QStringLiteral("UNIQUE_CONSTRAINT")},
      {QStringLiteral("F"), QStringLiteral("FOREIGN_KEY_CONSTRAINT")},
      {QStringLiteral("C"), QStringLiteral("CHECK_CONSTRAINT")},
      {QStringLiteral("D"), QStringLiteral("DEFAULT_CONSTRAINT")},
      {QStringLiteral("S"), QStringLiteral("SYSTEM_TABLE")},
  };
  return map.value(x);
}

// A few of SQL Server's system tables, so that a read keeping them (every
// object's owner: sys from 2005, dbo before) meets some. Which ones SQL
// Server lists, and their ids, are its own set of each version: a read
// asking for them by type is refused (AsksForSystemTables).
QVector<SiObjectRow> systemTables(int major, const QDateTime& when) {
  QVector<SiObjectRow> rows;
  if (major >= 9) {
    const int sysSchema = 4;
    const QList<QPair<int, const char*>> list = {
        {5, "sysrowsets"}, {7, "sysallocunits"}, {8, "sysfiles1"}, {34, "sysschobjs"}, {41, "syscolpars"}};
    for (const auto& p : list) rows.push_back({p.first, QLatin1String(p.second), sysSchema, QStringLiteral("S"), 0, when, 0, true});
  } else {
    const QList<QPair<int, const char*>> list = {{1, "sysobjects"},  {2, "sysindexes"}, {3, "syscolumns"},
                                                  {4, "systypes"},    {6, "syscomments"}, {10, "sysusers"},
                                                  {14, "sysreferences"}, {25, "sysindexkeys"}};
    for (const auto& p : list) rows.push_back({p.first, QLatin1String(p.second), 1, QStringLiteral("S"), 0, when, 0, true});
  }
  return rows;
}

QByteArray utf16le(const QString& s) {
  QByteArray b;
  b.reserve(s.size() * 2);
  for (QChar c : s) {
    b.append(static_cast<char>(c.unicode() & 0xff));
    b.append(static_cast<char>(c.unicode() >> 8));
  }
  return b;
}

const QString kCollationName = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");

QString collationOf(const SiColumn& c) { return c.collation.isEmpty() ? kCollationName : c.collation; }

}  // namespace

int CatalogViewObjectId(int major, const QString& name) {
  if (major < 9) return 0;
  const QVector<CatalogTable>& tables = catalogTables();
  for (int i = 0; i < tables.size(); ++i)
    if (qstrcmp(tables[i].schema, "sys") == 0 && tables[i].on(major) &&
        name.compare(QLatin1String(tables[i].name), Qt::CaseInsensitive) == 0)
      return -1000 - i;
  return 0;
}

void CreateCatalogTables(sqlite3* db, int major) {
  for (const CatalogTable& t : catalogTables())
    if (t.on(major)) SqliteExec(db, tableSql(qualified(t), t.columns));
  // The readers look objects up one at a time by id; without these every
  // lookup scans the table. An equality lookup returns its rows in the
  // order a scan would.
  struct Key {
    const char* table;
    const char* column;
    int minMajor;
  };
  static const Key keys[] = {{"sysobjects", "id", 8},       {"sysobjects", "parent_obj", 8}, {"syscolumns", "id", 8},
                             {"syscomments", "id", 8},      {"sysindexes", "id", 8},         {"sysindexkeys", "id", 8},
                             {"sysreferences", "fkeyid", 8}, {"sysreferences", "constid", 8}};
  for (const Key& k : keys)
    if (major >= k.minMajor)
      SqliteExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS sys.\"%1.%2\" ON %1 (%2)")
                         .arg(QLatin1String(k.table), QLatin1String(k.column)));
}

void FillCatalog(sqlite3* db, StandinDatabase& database) {
  const CatalogWriteScope writing;
  SiDatabaseModel& m = database.model();
  const int major = m.major;
  StandinServer* server = database.server();
  for (const CatalogTable& t : catalogTables())
    if (t.on(major)) SqliteExec(db, QStringLiteral("DELETE FROM %1").arg(qualified(t)));

  auto writer = [&](const char* schema, const char* name) {
    for (const CatalogTable& t : catalogTables())
      if (qstrcmp(t.schema, schema) == 0 && qstrcmp(t.name, name) == 0 && t.on(major))
        return std::make_unique<RowWriter>(db, t);
    return std::unique_ptr<RowWriter>();
  };
  // Every row into the catalog table of that name.
  auto fill = [&](const char* schema, const char* name, const QVector<QVariantList>& rows) {
    auto w = writer(schema, name);
    for (const QVariantList& r : rows) w->add(r);
  };

  QVector<SiObjectRow> objects = systemTables(major, QDateTime(QDate(2003, 4, 8), QTime(9, 10, 42)));
  objects += m.objects();
  const SiModelIndex& index = m.index();

  // sysobjects; uid is the schema id (in 8.x the owning user's id, the same number here).
  {
    auto w = writer("sys", "sysobjects");
    for (const SiObjectRow& o : objects) {
      const QString type = (o.xtype == QLatin1String("PK") || o.xtype == QLatin1String("UQ")) ? QStringLiteral("K")
                                                                                                : o.xtype;
      w->add({o.name, o.id, padType(o.xtype), o.schemaId, o.info, 0, 0, 0,
              o.parentId, o.created, 0, 0, 0, padType(type), 0, 0, 0, o.created, 0, 0, 0, 0, 0,
              o.msShipped ? 2 : 0, 0});
    }
  }

  // A server that gives row versions a user type of its own over binary.
  const int rowVersionType = server ? server->rowVersionUserType() : 0;
  const int computedDefaultId = server ? server->computedColumnDefaultId() : 0;
  const SqlTypeInfo* binaryType = FindSqlType(QStringLiteral("binary"));
  auto isRowVersion = [&](const SiColumn& c) { return rowVersionType && c.type.name == QLatin1String("timestamp"); };
  auto numericColumn = [](const SiColumn& c) { return c.type.info() && c.type.info()->numericBased(); };
  // `number` above 0: a procedure's parameter (its group number), `output` an OUTPUT one.
  auto writeColumn = [&](RowWriter& w, int objectId, const SiColumn& c, int number = 0, bool output = false) {
    const SqlTypeInfo* ti = c.type.info();
    const int xtype = isRowVersion(c) ? binaryType->xtype : (ti ? ti->xtype : 0);
    const int xusertype = isRowVersion(c) ? rowVersionType
                          : c.userTypeId ? c.userTypeId
                                         : (c.typeName == QLatin1String("sysname") ? 256 : xtype);
    int status = 0;
    if (c.nullable) status |= 0x08;
    if (c.identity) status |= 0x80;
    const bool text = c.type.isText() && c.type.name != QLatin1String("uniqueidentifier");
    // xprec and xscale are sys.columns' precision and scale.
    const QVariant xprec = numericColumn(c) ? c.type.prec() : 0;
    w.add({c.name, objectId, xtype, 0, xusertype, c.type.bytes(), xprec, numericColumn(c) ? c.type.scaleValue().toInt() : 0,
           c.colid, 0, 0,
           0, 0, c.computed && computedDefaultId ? computedDefaultId : c.defaultId, 0, number, c.colid, QVariant(), 0, text ? QVariant(53256) : QVariant(), 0, status, xtype,
           xusertype, QVariant(), c.type.prec(), c.type.scaleValue(), c.computed ? 1 : 0, output ? 1 : 0, c.nullable ? 1 : 0,
           text ? QVariant(collationOf(c)) : QVariant(), QVariant()});
  };
  {
    auto w = writer("sys", "syscolumns");
    for (const SiTable& t : m.tables)
      for (const SiColumn& c : t.columns) writeColumn(*w, t.id, c);
    for (const SiModule& mod : m.modules)
      for (const SiColumn& c : mod.columns) writeColumn(*w, mod.id, c);
    // "sys.syscolumns": a row for each parameter of a stored procedure, colid
    // as declared; number is the procedure's within its group, 1 for one of
    // its own, as "sys.numbered_procedures" numbers the first. Whether a
    // function's parameters are there too is not settled: reads that would
    // meet them are refused (RefuseReadsOfUnheldRows).
    for (const SiModule& mod : m.modules) {
      QVector<ModuleParameter> list;
      if (mod.xtype != QLatin1String("P") || !ModuleParameters(m, mod, &list)) continue;
      for (int k = 0; k < list.size(); ++k) {
        SiColumn c = list[k].column;
        c.name = list[k].name;
        c.colid = k + 1;
        writeColumn(*w, mod.id, c, 1, list[k].output);
      }
    }
  }
  {
    auto w = writer("sys", "systypes");
    for (const SqlTypeInfo& t : SqlTypes()) {
      if (t.minMajor > major) continue;
      const bool chars = t.kind == SqlTypeInfo::Char || t.kind == SqlTypeInfo::NChar;
      // xprec and xscale are sys.types' precision and scale.
      w->add({QLatin1String(t.name), t.xtype, 0, t.xusertype, t.length, t.numericBased() ? t.prec : 0,
              std::max(0, t.scale), 0, 0,
              major >= 9 ? 4 : 1, 0, chars ? QVariant(53256) : QVariant(), t.xusertype, t.variable ? 1 : 0, 1,
              t.xtype, QVariant(), t.prec, std::max(0, t.scale), chars ? QVariant(kCollationName) : QVariant()});
    }
    if (rowVersionType)
      w->add({QStringLiteral("timestamp"), binaryType->xtype, 0, rowVersionType, 8, 0, 0, 0, 0, major >= 9 ? 4 : 1, 0,
              QVariant(), rowVersionType, 0, 0, binaryType->xtype, QVariant(), 8, 0, QVariant()});
    // Alias types: the base type's codes under their own name and id.
    for (const SiUserType& u : m.userTypes) {
      const SqlTypeInfo* t = u.base.info();
      const bool chars = t->kind == SqlTypeInfo::Char || t->kind == SqlTypeInfo::NChar;
      const QVariant xprec = t->numericBased() ? u.base.prec() : 0;
      w->add({u.name, t->xtype, 0, u.id, u.base.bytes(), xprec, t->numericBased() ? u.base.scaleValue().toInt() : 0, 0, 0,
              u.schemaId, 0,
              chars ? QVariant(53256) : QVariant(), u.id, t->variable ? 1 : 0, u.nullable ? 1 : 0, t->xtype,
              QVariant(), u.base.prec(), u.base.scaleValue(), chars ? QVariant(kCollationName) : QVariant()});
    }
  }
  {
    // Definitions in pieces of 4000 characters, numbered from colid 1.
    auto w = writer("sys", "syscomments");
    auto write = [&](int id, const QString& text, int number) {
      int colid = 1;
      for (qsizetype at = 0; at < text.size() || at == 0; at += 4000) {
        const QString piece = text.mid(at, 4000);
        w->add({id, number, colid++, 0, utf16le(piece), 0, 0, 0, 0, piece});
        if (text.isEmpty()) break;
      }
    };
    QHash<int, const QString*> defaults, checks;
    for (const SiTable& t : m.tables) {
      for (const SiColumn& c : t.columns)
        if (c.defaultId) defaults.insert(c.defaultId, &c.defaultText);
      for (const SiCheck& c : t.checks) checks.insert(c.id, &c.text);
    }
    // Before 2005 a computed column's formula is the table's row, numbered by
    // the column's colid.
    if (major < 9)
      for (const SiTable& t : m.tables)
        for (const SiColumn& c : t.columns)
          if (c.computed) write(t.id, c.computedText, c.colid);
    for (const SiObjectRow& o : objects) {
      if (o.xtype == QLatin1String("D")) {
        if (const QString* text = defaults.value(o.id)) write(o.id, *text, 0);
      } else if (o.xtype == QLatin1String("C")) {
        if (const QString* text = checks.value(o.id)) write(o.id, *text, 0);
      } else if (const SiModule* mod = index.modules.value(o.id)) {
        write(o.id, mod->text, mod->xtype == QLatin1String("P") ? 1 : 0);
      }
    }
  }
  {
    auto wi = writer("sys", "sysindexes");
    auto wk = writer("sys", "sysindexkeys");
    // Only id, indid, groupid and name are followed (the rest refuse when read, see unsettled()).
    auto writeIndexes = [&](int id, const QString& ownerName, const QVector<SiIndex>& indexes, bool isTable,
                            const QVector<SiColumn>& columns) {
      auto row = [&](int indid, int groupid, const QVariant& name) {
        QVariantList r;
        for (int k = 0; k < 29; ++k) r << QVariant();
        r[0] = id;
        r[3] = indid;
        r[7] = groupid;
        r[25] = name;
        return r;
      };
      bool clustered = false;
      for (const SiIndex& i : indexes) clustered |= i.indid == 1;
      // The heap's row: the table's name before 2005, none after.
      if (isTable && !clustered) wi->add(row(0, 1, major >= 9 ? QVariant() : QVariant(ownerName)));
      QVector<SiIndex> sorted = indexes;
      std::sort(sorted.begin(), sorted.end(), [](const SiIndex& a, const SiIndex& b) { return a.indid < b.indid; });
      for (const SiIndex& i : sorted) {
        wi->add(row(i.indid, i.groupid, i.name));
        for (int k = 0; k < i.columns.size(); ++k) {
          int colid = 0;
          for (const SiColumn& c : columns)
            if (c.name.compare(i.columns[k], Qt::CaseInsensitive) == 0) colid = c.colid;
          wk->add({id, i.indid, colid, k + 1});
        }
      }
    };
    for (const SiTable& t : m.tables) writeIndexes(t.id, t.name, t.indexes, true, t.columns);
    for (const SiModule& mod : m.modules)
      if (!mod.indexes.isEmpty()) writeIndexes(mod.id, mod.name, mod.indexes, false, mod.columns);
  }
  {
    auto w = writer("sys", "sysreferences");
    for (SiTable& t : m.tables) {
      for (const SiForeignKey& f : t.foreignKeys) {
        const SiTable* ref = index.tables.value(f.refTableId);
        int rkeyindid = 0;
        if (ref)
          for (const SiIndex& i : ref->indexes)
            if (i.unique && i.columns.size() == f.refColumns.size()) {
              bool same = true;
              for (const QString& c : f.refColumns) same &= i.columns.contains(c, Qt::CaseInsensitive);
              if (same) rkeyindid = i.indid;
            }
        QVariantList row = {f.id, t.id, f.refTableId, rkeyindid, f.columns.size(), QVariant(), QVariant(), 0, 0};
        for (int k = 0; k < 16; ++k) {
          const SiColumn* c = k < f.columns.size() ? t.column(f.columns[k]) : nullptr;
          row << (c ? c->colid : 0);
        }
        for (int k = 0; k < 16; ++k) {
          const SiColumn* c = ref && k < f.refColumns.size() ? ref->column(f.refColumns[k]) : nullptr;
          row << (c ? c->colid : 0);
        }
        w->add(row);
      }
    }
  }
  {
    auto w = writer("sys", "sysusers");
    const QDateTime when(QDate(2003, 4, 8), QTime(9, 10, 42));
    for (const SiPrincipal& p : m.principals) {
      const bool role = p.type == 'R';
      const bool hasAccess = !role && p.id != 2 && p.id != 3 && p.id != 4;
      w->add({p.id, role ? 0 : 2, p.name, QVariant(), QVariant(), when, when, 0, QVariant(), role ? p.id : 0,
              QVariant(), hasAccess ? 1 : 0, hasAccess ? 1 : 0, 0, 0, 0, role ? 0 : 1, 0, role ? 1 : 0, 0});
    }
  }
  {
    auto w = writer("sys", "sysdatabases");
    for (const QString& n : server->databaseNames()) {
      StandinDatabase* d = server->database(n);
      w->add({d->name(), d->dbid(), QVariant(), 0, 0, 0, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)),
              QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 0, major * 10,
              QStringLiteral("C:\\Program Files\\Microsoft SQL Server\\MSSQL\\Data\\%1.mdf").arg(d->name()),
              major >= 9 ? 611 : 539});
    }
  }
  if (major >= 9) {
    {
      auto w = writer("sys", "objects");
      for (const SiObjectRow& o : objects)
        w->add({o.name, o.id, QVariant(), o.schemaId, o.parentId, padType(o.xtype), typeDesc(o.xtype), o.created,
                o.created, o.msShipped ? 1 : 0, 0, 0});
    }
    {
      auto w = writer("sys", "schemas");
      for (const SiSchema& s : m.schemas) w->add({s.name, s.id, s.ownerId});
    }
    {
      auto keys = writer("sys", "key_constraints");
      auto defaults = writer("sys", "default_constraints");
      auto checks = writer("sys", "check_constraints");
      auto foreign = writer("sys", "foreign_keys");
      for (const SiTable& t : m.tables) {
        for (const SiIndex& i : t.indexes)
          if (i.constraintType)
            keys->add({i.name, i.constraintId, t.schemaId, t.id, i.constraintType == 'P' ? QStringLiteral("PK")
                                                                                        : QStringLiteral("UQ"),
                       i.indid, i.systemNamed ? 1 : 0});
        for (const SiColumn& c : t.columns)
          if (c.defaultId)
            defaults->add({c.defaultName, c.defaultId, t.schemaId, t.id, QStringLiteral("D "), c.colid, c.defaultText,
                           c.defaultSystemNamed ? 1 : 0});
        for (const SiCheck& c : t.checks)
          checks->add({c.name, c.id, t.schemaId, t.id, QStringLiteral("C "), c.colid, c.text, c.systemNamed ? 1 : 0,
                       c.disabled ? 1 : 0, c.notTrusted ? 1 : 0});
        for (const SiForeignKey& f : t.foreignKeys)
          foreign->add({f.name, f.id, t.schemaId, t.id, QStringLiteral("F "), f.refTableId, f.systemNamed ? 1 : 0,
                        f.disabled ? 1 : 0, f.notTrusted ? 1 : 0, int(f.onDelete), actionDesc(f.onDelete),
                        int(f.onUpdate), actionDesc(f.onUpdate)});
      }
    }
    {
      auto w = writer("sys", "columns");
      auto identity = writer("sys", "identity_columns");
      auto add = [&](int objectId, const SiColumn& c) {
        const bool text = c.type.isText() && c.type.name != QLatin1String("uniqueidentifier");
        // "sys.columns": is_ansi_padded 1 for a character, binary or variant column (ANSI_PADDING is kept ON).
        static const QSet<QString> padded = {"char", "varchar", "nchar", "nvarchar", "text", "ntext",
                                             "binary", "varbinary", "image", "sql_variant", "sysname"};
        const int ansiPadded = padded.contains(c.type.name) ? 1 : 0;
        const CatalogTypeIds ids = CatalogTypeIdsOf(c, rowVersionType);
        const QVariantList row{objectId, c.name, c.colid, ids.systemTypeId, ids.userTypeId, ids.maxLength,
                ids.precision, ids.scale, text ? QVariant(collationOf(c)) : QVariant(), c.nullable ? 1 : 0, ansiPadded, 0,
                c.identity ? 1 : 0, c.computed ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, c.defaultId, 0};
        w->add(row);
        if (c.identity) identity->add(row + QVariantList{c.seed, c.increment, 0});
      };
      for (const SiTable& t : m.tables)
        for (const SiColumn& c : t.columns) add(t.id, c);
      for (const SiModule& mod : m.modules)
        for (const SiColumn& c : mod.columns) add(mod.id, c);
    }
    {
      auto views = writer("sys", "views");
      auto modules = writer("sys", "sql_modules");
      for (const SiModule& mod : m.modules) {
        const bool view = mod.xtype == QLatin1String("V");
        if (view)
          views->add({mod.name, mod.id, QVariant(), mod.schemaId, 0, QStringLiteral("V "), typeDesc(mod.xtype),
                      mod.created, mod.created, 0, 0, 0, 0, 0, 0, 0,
                      mod.text.contains(QLatin1String("WITH CHECK OPTION"), Qt::CaseInsensitive) ? 1 : 0, 0});
        modules->add({mod.id, mod.text, 1, 1, mod.schemaBound ? 1 : 0, 0, 0, 0, QVariant()});
      }
    }
    {
      const ObjectViewRows rows = ObjectViewRowsOf(m, objects);
      fill("sys", "tables", rows.tables);
      fill("sys", "triggers", rows.triggers);
      fill("sys", "procedures", rows.procedures);
      fill("sys", "foreign_key_columns", rows.foreignKeyColumns);
      fill("sys", "parameters", ParameterRows(m, rowVersionType));
      fill("sys", "database_principals", DatabasePrincipalRows(m));
    }
    {
      // A table without a clustered index is a heap: index_id 0, no name.
      auto w = writer("sys", "indexes");
      auto k = writer("sys", "index_columns");
      auto add = [&](int id, const QVector<SiIndex>& indexes, const QVector<SiColumn>& columns, bool table) {
        bool clustered = false;
        for (const SiIndex& i : indexes) clustered |= i.indid == 1;
        if (table && !clustered)
          w->add({id, QVariant(), 0, 0, QStringLiteral("HEAP"), 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, QVariant()});
        QVector<SiIndex> sorted = indexes;
        std::sort(sorted.begin(), sorted.end(), [](const SiIndex& a, const SiIndex& b) { return a.indid < b.indid; });
        auto colid = [&](const QString& name) {
          for (const SiColumn& c : columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c.colid;
          return 0;
        };
        for (const SiIndex& i : sorted) {
          w->add({id, i.name, i.indid, i.indid == 1 ? 1 : 2,
                  i.indid == 1 ? QStringLiteral("CLUSTERED") : QStringLiteral("NONCLUSTERED"), i.unique ? 1 : 0,
                  i.groupid, 0, i.constraintType == 'P' ? 1 : 0, i.constraintType == 'U' ? 1 : 0, i.fillFactor,
                  i.padIndex ? 1 : 0, 0, 0, i.allowRowLocks ? 1 : 0, i.allowPageLocks ? 1 : 0,
                  i.filter.isEmpty() ? 0 : 1, i.filter.isEmpty() ? QVariant() : QVariant(i.filter)});
          int position = 0;
          for (int n = 0; n < i.columns.size(); ++n)
            k->add({id, i.indid, ++position, colid(i.columns[n]), n + 1, 0, i.descending.value(n) ? 1 : 0, 0});
          for (const QString& c : i.included) k->add({id, i.indid, ++position, colid(c), 0, 0, 0, 1});
        }
      };
      for (const SiTable& t : m.tables) add(t.id, t.indexes, t.columns, true);
      for (const SiModule& mod : m.modules)
        if (!mod.indexes.isEmpty()) add(mod.id, mod.indexes, mod.columns, false);
    }
    {
      auto w = writer("sys", "computed_columns");
      for (const SiTable& t : m.tables)
        for (const SiColumn& c : t.columns)
          if (c.computed) w->add({t.id, c.name, c.colid, c.computedText, c.persisted ? 1 : 0});
    }
    {
      // System types owned by sys (schema 4), then the alias types.
      auto w = writer("sys", "types");
      auto add = [&](const QString& name, const SqlTypeInfo& t, int userTypeId, int schemaId, const TypeSpec& spec,
                     bool nullable, bool userDefined) {
        const bool chars = t.kind == SqlTypeInfo::Char || t.kind == SqlTypeInfo::NChar;
        const bool numeric = t.numericBased();
        w->add({name, t.xtype, userTypeId, schemaId, QVariant(), userDefined ? spec.bytes() : t.length,
                numeric ? (userDefined ? spec.prec() : t.prec) : 0,
                numeric ? (userDefined ? spec.scaleValue().toInt() : std::max(0, t.scale)) : 0,
                chars ? QVariant(kCollationName) : QVariant(), nullable ? 1 : 0, userDefined ? 1 : 0, 0, 0, 0});
      };
      for (const SqlTypeInfo& t : SqlTypes())
        if (t.minMajor <= major) add(QLatin1String(t.name), t, t.xusertype, 4, TypeSpec(), true, false);
      for (const SiUserType& u : m.userTypes)
        add(u.name, *u.base.info(), u.id, u.schemaId, u.base, u.nullable, true);
      if (rowVersionType) {
        TypeSpec eight;
        eight.name = QStringLiteral("binary");
        eight.length = 8;
        add(QStringLiteral("timestamp"), *binaryType, rowVersionType, 4, eight, false, true);
      }
    }
    {
      auto w = writer("sys", "database_permissions");
      for (const SiPermission& p : m.permissions) {
        const char* classDesc = p.cls == 0 ? "DATABASE" : p.cls == 3 ? "SCHEMA" : "OBJECT_OR_COLUMN";
        const char* stateDesc = p.state == 'D' ? "DENY" : p.state == 'W' ? "GRANT_WITH_GRANT_OPTION" : "GRANT";
        w->add({p.cls, QLatin1String(classDesc), p.majorId, p.minorId, p.granteeId, p.grantorId,
                p.type.leftJustified(4, u' '), p.name, QString(QChar(p.state)), QLatin1String(stateDesc)});
      }
    }
    {
      auto w = writer("sys", "databases");
      for (const QString& n : server->databaseNames()) {
        StandinDatabase* d = server->database(n);
        w->add({d->name(), d->dbid(), QVariant(), QVariant(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)),
                major * 10, kCollationName, 0, QStringLiteral("MULTI_USER"), 0, 0, QStringLiteral("ONLINE"), 1,
                QStringLiteral("FULL")});
      }
    }
  }

  for (const auto& [name, rows] : InformationSchemaRows(m, objects, server->databaseNames()))
    fill("INFORMATION_SCHEMA", name, rows);
}
