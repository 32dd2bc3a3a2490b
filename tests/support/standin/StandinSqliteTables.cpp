#include "StandinDdl.h"

#include <QHash>

#include "StandinAlterTable.h"
#include "StandinDatabase.h"
#include "StandinIdentity.h"
#include "StandinModel.h"
#include "StandinSqlite.h"
#include "StandinStoredValues.h"
#include "StandinValues.h"

namespace {

QString sqliteDefault(const SiColumn& col) {
  return col.defaultExpr.isEmpty() ? QString() : QStringLiteral(" DEFAULT (%1)").arg(col.defaultExpr);
}

}  // namespace

namespace {

// The SQLite collation a column compares by; empty for SQLite's BINARY.
QString columnCollation(const SiColumn& col) {
  if (col.type.name == QLatin1String("uniqueidentifier")) return QLatin1String(kGuidCollation);
  if (col.type.isText()) return QLatin1String(TextCollation(col.collation, col.type.name.startsWith(u'n')));
  if (col.type.isDateTime()) return QLatin1String(DateCollationOf(col.type));
  if (col.type.isExactNumeric()) return QStringLiteral("SQLDEC");
  return {};
}

}  // namespace

QString sqliteColumn(const SiColumn& col) {
  QString s = QuoteSqliteName(col.name) + u' ' + col.type.sqliteDecl();
  if (const QString coll = columnCollation(col); !coll.isEmpty()) s += QStringLiteral(" COLLATE ") + coll;
  if (col.computed) return s + QStringLiteral(" GENERATED ALWAYS AS (%1) VIRTUAL").arg(col.computedExpr);
  // The identity column stays nullable in SQLite: the trigger fills it after the insert.
  if (!col.nullable && !col.identity) s += QStringLiteral(" NOT NULL");
  // A row version: each row gets its own value, unlike any other in the database.
  if (col.typeName.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0 ||
      col.typeName.compare(QLatin1String("rowversion"), Qt::CaseInsensitive) == 0)
    return s + RowVersionDefault();
  s += sqliteDefault(col);
  return s;
}

QStringList SqliteIndexKey(const SiTable& t, const QStringList& columns) {
  QStringList key;
  for (const QString& name : columns) {
    const SiColumn* c = t.column(name);
    const SqlTypeInfo* info = c ? c->type.info() : nullptr;
    // Binary keys pad the shorter value with 0x00 when compared: 0x01 and 0x0100 are one key.
    QString part = info && info->kind == SqlTypeInfo::Binary
                       ? QStringLiteral("%1(%2)").arg(QLatin1String(kBinaryKeyFunction), QuoteSqliteName(name))
                       : QuoteSqliteName(name);
    // SQLite holds NULLs distinct in a unique key, SQL Server takes one NULL:
    // a nullable column keys on whether it is NULL and on its value or 0.
    if (c && c->nullable) {
      const QString coll = columnCollation(*c);
      key << QStringLiteral("(%1 IS NULL)").arg(QuoteSqliteName(name));
      part = QStringLiteral("IFNULL(%1, 0)").arg(part) + (coll.isEmpty() ? QString() : QStringLiteral(" COLLATE ") + coll);
    }
    key << part;
  }
  return key;
}

void CreateSqliteUniqueIndex(StandinDatabase& db, const SiTable& t, const SiIndex& idx) {
  SqliteExec(db.admin(), QStringLiteral("CREATE UNIQUE INDEX %1.%2 ON %3 (%4)%5")
                             .arg(QuoteSqliteName(db.model().schemaName(t.schemaId)),
                                  QuoteSqliteName(t.name + u'.' + idx.name), QuoteSqliteName(t.name),
                                  SqliteIndexKey(t, idx.columns).join(u','),
                                  idx.sqliteFilter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + idx.sqliteFilter));
}

void CreateSqliteTable(StandinDatabase& db, const SiTable& t) {
  sqlite3* admin = db.admin();
  const QString schema = QuoteSqliteName(db.model().schemaName(t.schemaId));
  const QString table = QuoteSqliteName(t.name);
  QStringList cols;
  for (const SiColumn& c : t.columns) cols << sqliteColumn(c) + (c.identity ? IdentityColumnDefault(db, t) : QString());
  SqliteExec(admin, QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(schema, table, cols.join(QStringLiteral(", "))));
  for (const SiIndex& idx : t.indexes)
    if (idx.unique) CreateSqliteUniqueIndex(db, t, idx);
  for (const SiForeignKey& fk : t.foreignKeys) CreateForeignKeyTriggers(db, t, fk);
  for (const SiCheck& chk : t.checks) CreateCheckTriggers(db, t, chk);
  CreateValueTriggers(db, t);
  CreateIdentityTriggers(db, t);
}

