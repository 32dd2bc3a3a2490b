#include "StandinPrincipalsView.h"

#include "StandinCatalogColumns.h"
#include "StandinCatalogGaps.h"
#include "StandinModel.h"

namespace {

QString gap(const char* name, const char* type) {
  return UnsettledColumn(name, type, "principal_id", (QByteArray("sys.database_principals.") + name).constData());
}

// A column answered in the rows `known` picks out and refused in the others.
QString partly(const char* name, const char* type, const char* known, const char* value, const char* what) {
  return QStringLiteral("%1 %2 AS (CASE WHEN %3 THEN %4 ELSE standin_unsettled(principal_id, '%5') END)")
      .arg(QLatin1String(name), CatalogType(type),
           QLatin1String(known), QLatin1String(value), QString::fromLatin1(what).replace(u'\'', QLatin1String("''")));
}

// A user has a default schema (dbo when CREATE USER names none); a role has
// none. INFORMATION_SCHEMA and sys are users without one.
const char* kIsUser = "(principal_id BETWEEN 2 AND 4 OR default_schema_name IS NOT NULL)";

}  // namespace

QStringList SysDatabasePrincipalsColumns(int major) {
  const QString user = QLatin1String(kIsUser);
  QStringList c = {
      CatalogColumn("name", "%N"),
      CatalogColumn("principal_id", "int"),
      // dbo is the user of the database's owner: a SQL login's (S) or a
      // Windows login's (U), which the stand-in does not settle.
      partly("type", "char(1) COLLATE SQLCI", "principal_id <> 1",
             ("CASE WHEN " + user + " THEN 'S' ELSE 'R' END").toLatin1().constData(),
             "sys.database_principals.type of dbo, the database owner's login's"),
      partly("type_desc", "nvarchar(60) COLLATE SQLCI", "principal_id <> 1",
             ("CASE WHEN " + user + " THEN 'SQL_USER' ELSE 'DATABASE_ROLE' END").toLatin1().constData(),
             "sys.database_principals.type_desc of dbo, the database owner's login's"),
      CatalogColumn("default_schema_name", "%N"),
      gap("create_date", "datetime"),
      gap("modify_date", "datetime"),
      // "All fixed Database Roles are owned by dbo by default."
      partly("owning_principal_id", "int", "is_fixed_role = 1", "1",
             "sys.database_principals.owning_principal_id of a principal that is no fixed role"),
      // "NULL for SYS and INFORMATION SCHEMAS."
      partly("sid", "varbinary(85)", "principal_id IN (3, 4)", "NULL",
             "sys.database_principals.sid, the login's or one SQL Server makes"),
      CatalogColumn("is_fixed_role", "bit"),
  };
  if (major >= 11)
    c << gap("authentication_type", "int") << gap("authentication_type_desc", "nvarchar(60) COLLATE SQLCI")
      << gap("default_language_name", "nvarchar(128) COLLATE SQLCI") << gap("default_language_lcid", "int");
  if (major >= 13) c << CatalogColumn("allow_encrypted_value_modifications", "bit");
  return c;
}

QVector<QVariantList> DatabasePrincipalRows(const SiDatabaseModel& m) {
  QVector<QVariantList> rows;
  for (const SiPrincipal& p : m.principals) {
    const bool fixedRole = p.type == 'R' && p.fixed && p.id >= 16384;
    const bool user = p.type != 'R';
    // The generated columns take no value (RowWriter skips them).
    QVariantList r = {p.name, p.id, user && !p.defaultSchema.isEmpty() ? QVariant(p.defaultSchema) : QVariant(),
                      fixedRole ? 1 : 0};
    if (m.major >= 13) r << 0;
    rows << r;
  }
  return rows;
}
