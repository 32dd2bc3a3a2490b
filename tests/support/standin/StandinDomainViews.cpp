#include "StandinDomainViews.h"

#include "StandinCatalogColumns.h"
#include "StandinCollation.h"
#include "StandinColumnNumbers.h"
#include "StandinModel.h"

QStringList InfoDomainsColumns() {
  return CatalogColumns({"DOMAIN_CATALOG %N", "DOMAIN_SCHEMA %N", "DOMAIN_NAME %N", "DATA_TYPE %N",
                  "CHARACTER_MAXIMUM_LENGTH int", "CHARACTER_OCTET_LENGTH int",
                  "COLLATION_CATALOG varchar(6) COLLATE SQLCI", "COLLATION_SCHEMA varchar(3) COLLATE SQLCI",
                  "COLLATION_NAME %N", "CHARACTER_SET_CATALOG varchar(6) COLLATE SQLCI",
                  "CHARACTER_SET_SCHEMA varchar(3) COLLATE SQLCI", "CHARACTER_SET_NAME %N", "NUMERIC_PRECISION tinyint",
                  "NUMERIC_PRECISION_RADIX smallint", "NUMERIC_SCALE tinyint", "DATETIME_PRECISION smallint",
                  "DOMAIN_DEFAULT nvarchar(4000) COLLATE SQLCI"});
}

QStringList InfoColumnDomainUsageColumns() {
  return CatalogColumns({"DOMAIN_CATALOG %N", "DOMAIN_SCHEMA %N", "DOMAIN_NAME %N", "TABLE_CATALOG %N", "TABLE_SCHEMA %N",
                  "TABLE_NAME %N", "COLUMN_NAME %N"});
}

QStringList InfoDomainConstraintsColumns() {
  return CatalogColumns({"CONSTRAINT_CATALOG %N", "CONSTRAINT_SCHEMA %N", "CONSTRAINT_NAME %N", "DOMAIN_CATALOG %N",
                  "DOMAIN_SCHEMA %N", "DOMAIN_NAME %N", "IS_DEFERRABLE varchar(2) COLLATE SQLCI",
                  "INITIALLY_DEFERRED varchar(2) COLLATE SQLCI"});
}

DomainViewRows DomainViewRowsOf(const SiDatabaseModel& m, const QVector<SiObjectRow>& objects, const QString& catalog) {
  DomainViewRows rows;
  QHash<int, const SiUserType*> types;
  for (const SiUserType& u : m.userTypes) {
    types.insert(u.id, &u);
    // The numbers, collation and character set as COLUMNS gives a column of the type's base.
    const InfoNumbers n = InfoNumbersOf(u.base);
    const QString base = u.base.name == QLatin1String("sysname") ? QStringLiteral("nvarchar") : u.base.name;
    rows.domains << QVariantList{catalog,
                                 m.schemaName(u.schemaId),
                                 u.name,
                                 base,
                                 n.charMax,
                                 n.octet,
                                 QVariant(),
                                 QVariant(),
                                 n.charset.isValid() ? QVariant(QLatin1String(kDefaultCollationName)) : QVariant(),
                                 n.charsetCatalog,
                                 QVariant(),
                                 n.charset,
                                 n.precision,
                                 n.radix,
                                 n.scale,
                                 n.dtPrecision,
                                 QVariant()};
  }
  const SiModelIndex& index = m.index();
  for (const SiObjectRow& o : objects) {
    const SiTable* t = o.xtype == QLatin1String("U") ? index.tables.value(o.id) : nullptr;
    for (const SiColumn& c : t ? t->columns : QVector<SiColumn>())
      if (const SiUserType* u = types.value(c.userTypeId))
        rows.columnDomainUsage << QVariantList{catalog, m.schemaName(u->schemaId), u->name, catalog,
                                               m.schemaName(t->schemaId), t->name, c.name};
  }
  return rows;
}

bool ColumnDomainUsageSettled(const SiDatabaseModel& m, QString* why) {
  for (const SiTable& t : m.tables)
    for (const SiColumn& c : t.columns)
      if (c.typeName == QLatin1String("sysname")) {
        *why = QStringLiteral("table %1 has a column of sysname").arg(t.name);
        return false;
      }
  for (const SiModule& mod : m.modules) {
    if (mod.xtype == QLatin1String("IF") || mod.xtype == QLatin1String("TF")) {
      *why = QStringLiteral("table-valued function %1 is held").arg(mod.name);
      return false;
    }
    for (const SiColumn& c : mod.columns)
      if (c.userTypeId || c.typeName == QLatin1String("sysname")) {
        *why = QStringLiteral("view %1 has a column of an alias type or sysname").arg(mod.name);
        return false;
      }
  }
  return true;
}
