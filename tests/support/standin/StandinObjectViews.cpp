#include "StandinObjectViews.h"

#include "StandinCatalogColumns.h"
#include "StandinCatalogGaps.h"
#include "StandinModel.h"
#include "StandinTriggers.h"

namespace {

QString gap(const char* view, const char* name, const char* type) {
  return UnsettledColumn(name, type, "object_id", (QByteArray(view) + '.' + name).constData());
}

QStringList objectColumns() {
  return {CatalogColumn("name", "%N"),
          CatalogColumn("object_id", "int"),
          CatalogColumn("principal_id", "int"),
          CatalogColumn("schema_id", "int"),
          CatalogColumn("parent_object_id", "int"),
          CatalogColumn("type", "char(2) COLLATE SQLCI"),
          CatalogColumn("type_desc", "nvarchar(60) COLLATE SQLCI"),
          CatalogColumn("create_date", "datetime"),
          CatalogColumn("modify_date", "datetime"),
          CatalogColumn("is_ms_shipped", "bit"),
          CatalogColumn("is_published", "bit"),
          CatalogColumn("is_schema_published", "bit")};
}

QVariantList objectValues(const SiObjectRow& o, const char* type, const char* desc) {
  return {o.name, o.id, QVariant(), o.schemaId, o.parentId, QLatin1String(type), QLatin1String(desc),
          o.created, o.created, 0, 0, 0};
}

}  // namespace

QStringList SysTablesColumns(int major) {
  QStringList c = objectColumns();
  c << gap("sys.tables", "lob_data_space_id", "int") << gap("sys.tables", "filestream_data_space_id", "int")
    << gap("sys.tables", "max_column_id_used", "int") << CatalogColumn("lock_on_bulk_load", "bit")
    << CatalogColumn("uses_ansi_nulls", "bit") << CatalogColumn("is_replicated", "bit") << CatalogColumn("has_replication_filter", "bit")
    << CatalogColumn("is_merge_published", "bit") << CatalogColumn("is_sync_tran_subscribed", "bit")
    << CatalogColumn("has_unchecked_assembly_data", "bit") << CatalogColumn("text_in_row_limit", "int")
    << CatalogColumn("large_value_types_out_of_row", "bit");
  if (major >= 10)
    c << CatalogColumn("is_tracked_by_cdc", "bit") << CatalogColumn("lock_escalation", "tinyint")
      << CatalogColumn("lock_escalation_desc", "nvarchar(60) COLLATE SQLCI");
  if (major >= 11) c << CatalogColumn("is_filetable", "bit");
  if (major >= 12)
    c << CatalogColumn("is_memory_optimized", "bit") << CatalogColumn("durability", "tinyint")
      << CatalogColumn("durability_desc", "nvarchar(60) COLLATE SQLCI");
  if (major >= 13)
    c << CatalogColumn("temporal_type", "tinyint") << CatalogColumn("temporal_type_desc", "nvarchar(60) COLLATE SQLCI")
      << CatalogColumn("history_table_id", "int") << CatalogColumn("is_remote_data_archive_enabled", "bit")
      << CatalogColumn("is_external", "bit");
  if (major >= 14)
    c << gap("sys.tables", "history_retention_period", "int")
      << gap("sys.tables", "history_retention_period_unit", "int")
      << gap("sys.tables", "history_retention_period_unit_desc", "nvarchar(10) COLLATE SQLCI")
      << CatalogColumn("is_node", "bit") << CatalogColumn("is_edge", "bit");
  if (major >= 16)
    c << CatalogColumn("ledger_type", "tinyint") << CatalogColumn("ledger_type_desc", "nvarchar(60) COLLATE SQLCI")
      << CatalogColumn("ledger_view_id", "int") << CatalogColumn("is_dropped_ledger_table", "bit");
  return c;
}

QStringList SysTriggersColumns() {
  return {CatalogColumn("name", "%N"),
          CatalogColumn("object_id", "int"),
          CatalogColumn("parent_class", "tinyint"),
          CatalogColumn("parent_class_desc", "nvarchar(60) COLLATE SQLCI"),
          CatalogColumn("parent_id", "int"),
          CatalogColumn("type", "char(2) COLLATE SQLCI"),
          CatalogColumn("type_desc", "nvarchar(60) COLLATE SQLCI"),
          CatalogColumn("create_date", "datetime"),
          CatalogColumn("modify_date", "datetime"),
          CatalogColumn("is_ms_shipped", "bit"),
          CatalogColumn("is_disabled", "bit"),
          CatalogColumn("is_not_for_replication", "bit"),
          CatalogColumn("is_instead_of_trigger", "bit")};
}

QStringList SysProceduresColumns() {
  return objectColumns() + QStringList{CatalogColumn("is_auto_executed", "bit"), CatalogColumn("is_execution_replicated", "bit"),
                                       CatalogColumn("is_repl_serializable_skip", "bit"),
                                       CatalogColumn("skips_repl_constraints", "bit")};
}

QStringList SysForeignKeyColumnsColumns() {
  return {CatalogColumn("constraint_object_id", "int"), CatalogColumn("constraint_column_id", "int"),
          CatalogColumn("parent_object_id", "int"),     CatalogColumn("parent_column_id", "int"),
          CatalogColumn("referenced_object_id", "int"), CatalogColumn("referenced_column_id", "int")};
}

ObjectViewRows ObjectViewRowsOf(const SiDatabaseModel& m, const QVector<SiObjectRow>& objects) {
  ObjectViewRows out;
  const SiModelIndex& index = m.index();
  const int tableColumns = int(SysTablesColumns(m.major).size());
  for (const SiObjectRow& o : objects) {
    if (o.xtype == QLatin1String("U")) {
      const SiTable* t = index.tables.value(o.id);
      // "1..n where n=number of columns", in the order the key names them.
      for (const SiForeignKey& f : t ? t->foreignKeys : QVector<SiForeignKey>()) {
        const SiTable* ref = index.tables.value(f.refTableId);
        for (int k = 0; k < f.columns.size(); ++k) {
          const SiColumn* from = t->column(f.columns[k]);
          const SiColumn* to = ref ? ref->column(f.refColumns.value(k)) : nullptr;
          out.foreignKeyColumns << QVariantList{f.id, k + 1, t->id, from ? from->colid : 0, f.refTableId,
                                                to ? to->colid : 0};
        }
      }
      QVariantList r = objectValues(o, "U ", "USER_TABLE");
      // The unsettled columns (generated) take a placeholder.
      r << QVariant() << QVariant() << QVariant() << 0 << 1 << 0 << 0 << 0 << 0 << 0 << 0 << 0;
      // "ALTER TABLE": LOCK_ESCALATION TABLE 0, DISABLE 1, AUTO 2.
      const int escalation = t ? t->lockEscalation : 0;
      r << 0 << escalation
        << QLatin1String(escalation == 1 ? "DISABLE" : escalation == 2 ? "AUTO" : "TABLE");
      r << 0;                                                         // is_filetable
      r << 0 << 0 << QLatin1String("SCHEMA_AND_DATA");                // not memory optimized
      r << 0 << QLatin1String("NON_TEMPORAL_TABLE") << QVariant() << 0 << 0;
      r << QVariant() << QVariant() << QVariant() << 0 << 0;         // retention refused; no graph table
      r << 0 << QLatin1String("NON_LEDGER_TABLE") << QVariant() << 0;
      out.tables << r.mid(0, tableColumns);
    } else if (o.xtype == QLatin1String("TR")) {
      const SiModule* mod = index.modules.value(o.id);
      const TriggerFacts facts = mod ? TriggerTextFacts(mod->text) : TriggerFacts();
      const bool onObject = o.parentId != 0;
      out.triggers << QVariantList{o.name,
                                   o.id,
                                   onObject ? 1 : 0,
                                   QLatin1String(onObject ? "OBJECT_OR_COLUMN" : "DATABASE"),
                                   o.parentId,
                                   QLatin1String("TR"),
                                   QLatin1String("SQL_TRIGGER"),
                                   o.created,
                                   o.created,
                                   0,
                                   mod && mod->disabled ? 1 : 0,
                                   facts.notForReplication ? 1 : 0,
                                   facts.insteadOf ? 1 : 0};
    } else if (o.xtype == QLatin1String("P")) {
      out.procedures << objectValues(o, "P ", "SQL_STORED_PROCEDURE") + QVariantList{0, 0, 0, 0};
    }
  }
  return out;
}
