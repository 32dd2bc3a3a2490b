#include "StandinConstraintViews.h"

#include <QHash>

#include "StandinCatalogColumns.h"
#include "StandinModel.h"

namespace {

QString ruleOf(SiForeignKey::Action a) {
  switch (a) {
    case SiForeignKey::Cascade: return QStringLiteral("CASCADE");
    case SiForeignKey::SetNull: return QStringLiteral("SET NULL");
    case SiForeignKey::SetDefault: return QStringLiteral("SET DEFAULT");
    default: return QStringLiteral("NO ACTION");
  }
}

QString columnName(const SiTable& t, const QString& name) {
  const SiColumn* c = t.column(name);
  return c ? c->name : name;
}

// The column a CHECK is defined on, or null: a column CHECK naming its column.
const SiColumn* checkedColumn(const SiTable& t, const SiCheck& c) {
  for (const SiColumn& col : t.columns)
    if (c.colid && col.colid == c.colid)
      return c.text.contains(u'[' + col.name + u']', Qt::CaseInsensitive) ? &col : nullptr;
  return nullptr;
}

}  // namespace

QStringList InfoTableConstraintsColumns() {
  return CatalogColumns({"CONSTRAINT_CATALOG %N", "CONSTRAINT_SCHEMA %N", "CONSTRAINT_NAME %N", "TABLE_CATALOG %N",
                  "TABLE_SCHEMA %N", "TABLE_NAME %N", "CONSTRAINT_TYPE varchar(11) COLLATE SQLCI",
                  "IS_DEFERRABLE varchar(2) COLLATE SQLCI", "INITIALLY_DEFERRED varchar(2) COLLATE SQLCI"});
}

QStringList InfoKeyColumnUsageColumns() {
  return CatalogColumns({"CONSTRAINT_CATALOG %N", "CONSTRAINT_SCHEMA %N", "CONSTRAINT_NAME %N", "TABLE_CATALOG %N",
                  "TABLE_SCHEMA %N", "TABLE_NAME %N", "COLUMN_NAME %N", "ORDINAL_POSITION int"});
}

QStringList InfoReferentialConstraintsColumns() {
  QStringList c = CatalogColumns({"CONSTRAINT_CATALOG %N", "CONSTRAINT_SCHEMA %N", "CONSTRAINT_NAME %N"});
  const char* parts[] = {"UNIQUE_CONSTRAINT_CATALOG", "UNIQUE_CONSTRAINT_SCHEMA", "UNIQUE_CONSTRAINT_NAME"};
  for (int k = 0; k < 3; ++k)
    c << QStringLiteral("%1 %2 AS (standin_referenced_key(CONSTRAINT_CATALOG, CONSTRAINT_SCHEMA, CONSTRAINT_NAME, %3))")
             .arg(QLatin1String(parts[k]), CatalogType("%N"))
             .arg(k);
  return c + CatalogColumns({"MATCH_OPTION varchar(7) COLLATE SQLCI", "UPDATE_RULE varchar(11) COLLATE SQLCI",
                      "DELETE_RULE varchar(11) COLLATE SQLCI"});
}

QStringList InfoCheckConstraintsColumns() {
  return CatalogColumns({"CONSTRAINT_CATALOG %N", "CONSTRAINT_SCHEMA %N", "CONSTRAINT_NAME %N",
                  "CHECK_CLAUSE nvarchar(4000) COLLATE SQLCI"});
}

QStringList InfoConstraintTableUsageColumns() {
  return CatalogColumns({"TABLE_CATALOG %N", "TABLE_SCHEMA %N", "TABLE_NAME %N", "CONSTRAINT_CATALOG %N",
                  "CONSTRAINT_SCHEMA %N", "CONSTRAINT_NAME %N"});
}

QStringList InfoConstraintColumnUsageColumns() {
  return CatalogColumns({"TABLE_CATALOG %N", "TABLE_SCHEMA %N", "TABLE_NAME %N", "COLUMN_NAME %N", "CONSTRAINT_CATALOG %N",
                  "CONSTRAINT_SCHEMA %N", "CONSTRAINT_NAME %N"});
}

bool HoldsCheckOfUnsettledColumns(const SiDatabaseModel& m) {
  for (const SiTable& t : m.tables)
    for (const SiCheck& c : t.checks)
      if (!checkedColumn(t, c)) return true;
  return false;
}

ConstraintViewRows ConstraintViewRowsOf(const SiDatabaseModel& m, const QVector<SiObjectRow>& objects,
                                        const QString& catalog) {
  struct Held {
    const SiTable* table = nullptr;
    const SiIndex* key = nullptr;
    const SiForeignKey* foreignKey = nullptr;
    const SiCheck* check = nullptr;
  };
  QHash<int, Held> held;
  for (const SiTable& t : m.tables) {
    for (const SiIndex& i : t.indexes)
      if (i.constraintType) held.insert(i.constraintId, {&t, &i, nullptr, nullptr});
    for (const SiForeignKey& f : t.foreignKeys) held.insert(f.id, {&t, nullptr, &f, nullptr});
    for (const SiCheck& c : t.checks) held.insert(c.id, {&t, nullptr, nullptr, &c});
  }
  ConstraintViewRows rows;
  for (const SiObjectRow& o : objects) {
    const auto it = held.constFind(o.id);
    if (it == held.constEnd()) continue;
    const SiTable& t = *it->table;
    // "Do not use INFORMATION_SCHEMA views to determine the schema": a
    // constraint's schema is its table's.
    const QString schema = m.schemaName(t.schemaId);
    const QVariantList names{catalog, schema, o.name};
    const QVariantList table{catalog, schema, t.name};
    QString type;
    QStringList keyColumns;
    if (it->key) {
      type = it->key->constraintType == 'P' ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
      keyColumns = it->key->columns;
    } else if (const SiForeignKey* f = it->foreignKey) {
      type = QStringLiteral("FOREIGN KEY");
      keyColumns = f->columns;
      rows.referentialConstraints << names + QVariantList{QStringLiteral("SIMPLE"), ruleOf(f->onUpdate),
                                                          ruleOf(f->onDelete)};
    } else {
      type = QStringLiteral("CHECK");
      rows.checkConstraints << names + QVariantList{it->check->text.left(4000)};
      if (const SiColumn* c = checkedColumn(t, *it->check))
        rows.constraintColumnUsage << table + QVariantList{c->name} + names;
    }
    rows.tableConstraints << names + table + QVariantList{type, QStringLiteral("NO"), QStringLiteral("NO")};
    rows.constraintTableUsage << table + names;
    for (int k = 0; k < keyColumns.size(); ++k) {
      rows.keyColumnUsage << names + table + QVariantList{columnName(t, keyColumns[k]), k + 1};
      rows.constraintColumnUsage << table + QVariantList{columnName(t, keyColumns[k])} + names;
    }
  }
  return rows;
}

bool ReferencedKeyPart(const SiDatabaseModel& m, const QString& catalog, const QString& schema,
                       const QString& name, int part, QString* value, QString* why) {
  const SiSchema* s = m.schema(schema);
  const SiForeignKey* fk = nullptr;
  for (const SiTable& t : m.tables)
    for (const SiForeignKey& f : t.foreignKeys)
      if (s && t.schemaId == s->id && f.name.compare(name, Qt::CaseInsensitive) == 0) fk = &f;
  const SiTable* target = nullptr;
  for (const SiTable& t : m.tables)
    if (fk && t.id == fk->refTableId) target = &t;
  if (!target) {
    *why = QStringLiteral("the referenced key of a foreign key the database no longer holds");
    return false;
  }
  // The keys a foreign key may bind to: unique, unfiltered, its columns in its order (CheckForeignKeyColumns).
  QVector<const SiIndex*> keys;
  for (const SiIndex& i : target->indexes) {
    if (!i.unique || !i.filter.isEmpty() || i.columns.size() != fk->refColumns.size()) continue;
    bool same = true;
    for (int k = 0; k < i.columns.size(); ++k) same &= i.columns[k].compare(fk->refColumns[k], Qt::CaseInsensitive) == 0;
    if (same) keys << &i;
  }
  if (keys.size() != 1 || !keys[0]->constraintType) {
    *why = QStringLiteral("REFERENTIAL_CONSTRAINTS.UNIQUE_CONSTRAINT_* of foreign key %1, whose referenced columns "
                          "are %2")
               .arg(fk->name, keys.size() > 1 ? QStringLiteral("the key of several unique indexes")
                                              : QStringLiteral("a unique index that is no constraint"));
    return false;
  }
  *value = part == 0 ? catalog : part == 1 ? m.schemaName(target->schemaId) : keys[0]->name;
  return true;
}
