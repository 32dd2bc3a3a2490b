#include "StandinViewUsage.h"

#include "StandinCatalogColumns.h"
#include "StandinLexer.h"
#include "StandinModel.h"

namespace {

QStringList columns(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* c : list) out << CatalogColumn(c, "%N");
  return out;
}

// Whether the view's text names one of the database's user functions.
bool namesFunction(const SiDatabaseModel& m, const SiModule& view) {
  for (const Token& t : Significant(Tokenize(view.text))) {
    if (!t.isName()) continue;
    for (const SiModule& f : m.modules)
      if ((f.xtype == QLatin1String("FN") || f.xtype == QLatin1String("IF") || f.xtype == QLatin1String("TF")) &&
          f.name.compare(t.value, Qt::CaseInsensitive) == 0)
        return true;
  }
  return false;
}

}  // namespace

QStringList InfoViewTableUsageColumns() {
  return columns({"VIEW_CATALOG", "VIEW_SCHEMA", "VIEW_NAME", "TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME"});
}

QStringList InfoViewColumnUsageColumns() {
  return columns(
      {"VIEW_CATALOG", "VIEW_SCHEMA", "VIEW_NAME", "TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"});
}

ViewUsageRows ViewUsageRowsOf(const SiDatabaseModel& m, const QString& catalog) {
  ViewUsageRows rows;
  const SiModelIndex& index = m.index();
  for (const SiModule& v : m.modules) {
    if (v.xtype != QLatin1String("V")) continue;
    const QVariantList view{catalog, m.schemaName(v.schemaId), v.name};
    for (const auto& [id, name] : v.tablesRead)
      if (const SiTable* t = index.tables.value(id))
        rows.tableUsage << view + QVariantList{catalog, m.schemaName(t->schemaId), t->name};
    for (const SiModule::ColumnRead& c : v.columnsRead)
      if (const SiTable* t = index.tables.value(c.tableId))
        rows.columnUsage << view + QVariantList{catalog, m.schemaName(t->schemaId), t->name, c.column};
  }
  return rows;
}

bool ViewUsageSettled(const SiDatabaseModel& m, QString* why) {
  const SiModelIndex& index = m.index();
  for (const SiModule& v : m.modules) {
    if (v.xtype != QLatin1String("V")) continue;
    QString what;
    if (!v.viewsRead.isEmpty()) what = QStringLiteral("reads another view");
    else if (namesFunction(m, v)) what = QStringLiteral("names a user function");
    else if (v.readsUnheld) what = QStringLiteral("reads a catalog view or another database's table");
    for (const auto& [id, name] : v.tablesRead) {
      const SiTable* t = index.tables.value(id);
      if (!t || t->name != name) what = QStringLiteral("reads a table since renamed or dropped");
    }
    for (const SiModule::ColumnRead& c : v.columnsRead) {
      const SiTable* t = index.tables.value(c.tableId);
      const SiColumn* col = t ? t->column(c.column) : nullptr;
      if (t && (!col || col->name != c.column || col->type.display() != c.type))
        what = QStringLiteral("reads a column since renamed, dropped or changed");
    }
    if (!what.isEmpty()) {
      *why = QStringLiteral("view %1 %2").arg(v.name, what);
      return false;
    }
  }
  return true;
}
