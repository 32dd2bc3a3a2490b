// sys.tables, sys.triggers and sys.procedures, and the triggers DISABLE
// TRIGGER and ENABLE TRIGGER switch off and on.
#include "OneDatabaseTest.h"

namespace {

struct Case {
  const char* batch;
  const char* answer;
};

class ObjectViews : public OneDatabaseTest {
protected:
  void run(const QVector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(answer(QString::fromUtf8(c.batch)), QString::fromUtf8(c.answer)) << c.batch;
  }
  QStringList columnsOf(const QString& sql) {
    QStringList names;
    for (const StandinColumn& c : session->execute(sql).sets.value(0).columns) names << c.name;
    return names;
  }
};

const char* kShop =
    "CREATE TABLE dbo.Orders (Id int IDENTITY(1,1) PRIMARY KEY, Name varchar(20) NULL);"
    "CREATE TABLE dbo.Audit (Id int NULL, Note varchar(20) NULL)";
const char* kTrigger =
    "CREATE TRIGGER dbo.trOrders ON dbo.Orders AFTER INSERT NOT FOR REPLICATION AS "
    "BEGIN SET NOCOUNT ON; INSERT INTO dbo.Audit SELECT Id, 'fired' FROM inserted END";

// "sys.tables (Transact-SQL)", "sys.triggers (Transact-SQL)" and
// "sys.procedures (Transact-SQL)": sys.objects' columns and their own; a
// table's values of no replication, FILESTREAM or temporal feature; LOCK_ESCALATION
// as ALTER TABLE set it ("ALTER TABLE (Transact-SQL)": TABLE 0, DISABLE 1, AUTO 2).
TEST_F(ObjectViews, TablesTriggersAndProceduresAreListed) {
  Open(QStringLiteral("OBJV"), QStringLiteral("13.0.1601.5"));
  run({
      {kShop, ""},
      {kTrigger, ""},
      {"CREATE PROCEDURE dbo.ListOrders AS SELECT Id FROM dbo.Orders", ""},
      {"CREATE VIEW dbo.OrderNames AS SELECT Name FROM dbo.Orders", ""},
      {"SELECT name, type, type_desc, SCHEMA_NAME(schema_id), parent_object_id, is_ms_shipped FROM sys.tables "
       "ORDER BY name",
       "Audit|U |USER_TABLE|dbo|0|0;Orders|U |USER_TABLE|dbo|0|0"},
      {"SELECT t.name FROM sys.tables t JOIN sys.schemas s ON s.schema_id = t.schema_id "
       "WHERE s.name = 'dbo' AND t.name = 'Orders'",
       "Orders"},
      {"IF EXISTS (SELECT * FROM sys.tables WHERE name = 'Orders') SELECT 'there'", "there"},
      {"SELECT uses_ansi_nulls, is_replicated, text_in_row_limit, large_value_types_out_of_row, is_tracked_by_cdc, "
       "lock_escalation_desc, is_filetable, is_memory_optimized, durability_desc, temporal_type_desc, "
       "history_table_id, is_external FROM sys.tables WHERE name = 'Orders'",
       "1|0|0|0|0|TABLE|0|0|SCHEMA_AND_DATA|NON_TEMPORAL_TABLE|NULL|0"},
      {"ALTER TABLE dbo.Orders SET (LOCK_ESCALATION = AUTO)", ""},
      {"SELECT lock_escalation, lock_escalation_desc FROM sys.tables WHERE name = 'Orders'", "2|AUTO"},
      // Where LOB data lives, the highest column id ever used and FILESTREAM's
      // data space are the engine's: refused when read, so SELECT * too.
      {"SELECT lob_data_space_id FROM sys.tables", "error 50000"},
      {"SELECT max_column_id_used FROM sys.tables WHERE name = 'Orders'", "error 50000"},
      {"SELECT * FROM sys.tables", "error 50000"},
      {"SELECT name, parent_class, parent_class_desc, OBJECT_NAME(parent_id), type, type_desc, is_disabled, "
       "is_not_for_replication, is_instead_of_trigger FROM sys.triggers",
       "trOrders|1|OBJECT_OR_COLUMN|Orders|TR|SQL_TRIGGER|0|1|0"},
      {"SELECT name, type, type_desc, is_auto_executed, is_execution_replicated FROM sys.procedures",
       "ListOrders|P |SQL_STORED_PROCEDURE|0|0"},
      {"SELECT COUNT(*) FROM sys.procedures p JOIN sys.sql_modules m ON m.object_id = p.object_id", "1"},
      {"DROP TRIGGER dbo.trOrders", ""},
      {"SELECT COUNT(*) FROM sys.triggers", "0"},
  });
}

// Each version lists the columns its page adds: sys.tables gained
// is_tracked_by_cdc and lock_escalation in 10.0, is_filetable in 11.0,
// is_memory_optimized in 12.0, temporal_type in 13.0, is_node in 14.0 and
// ledger_type in 16.0; before 9.0 there are no sys views (208).
TEST_F(ObjectViews, EachVersionHasItsColumns) {
  const struct {
    const char* version;
    int columns;
    const char* last;
  } versions[] = {{"9.00.3042.00", 24, "large_value_types_out_of_row"},
                  {"10.50.1600.1", 27, "lock_escalation_desc"},
                  {"11.0.2100.60", 28, "is_filetable"},
                  {"12.0.2000.8", 31, "durability_desc"},
                  {"13.0.1601.5", 36, "is_external"},
                  {"14.0.1000.169", 41, "is_edge"},
                  {"15.0.2000.5", 41, "is_edge"},
                  {"16.0.1000.6", 45, "is_dropped_ledger_table"}};
  for (const auto& v : versions) {
    Open(QStringLiteral("OBJV"), QString::fromLatin1(v.version));
    const QStringList columns = columnsOf(QStringLiteral("SELECT * FROM sys.tables"));
    EXPECT_EQ(columns.size(), v.columns) << v.version;
    EXPECT_EQ(columns.value(12), QStringLiteral("lob_data_space_id")) << v.version;
    EXPECT_EQ(columns.value(columns.size() - 1), QString::fromLatin1(v.last)) << v.version;
    EXPECT_EQ(columnsOf(QStringLiteral("SELECT * FROM sys.triggers")).size(), 13) << v.version;
    EXPECT_EQ(columnsOf(QStringLiteral("SELECT * FROM sys.procedures")).size(), 16) << v.version;
  }
  Open(QStringLiteral("OBJV"), QStringLiteral("8.00.2039"));
  run({{"SELECT name FROM sys.tables", "error 208"},
       {"SELECT name FROM sys.triggers", "error 208"},
       {"SELECT name FROM sys.procedures", "error 208"}});
}

// "DISABLE TRIGGER (Transact-SQL)", "ENABLE TRIGGER (Transact-SQL)" and
// ALTER TABLE's { ENABLE | DISABLE } TRIGGER { ALL | name }: a disabled
// trigger stays defined and does not fire; sys.triggers.is_disabled and
// OBJECTPROPERTY ExecIsTriggerDisabled ("OBJECTPROPERTY (Transact-SQL)": 1
// disabled, NULL for an object that is no trigger) follow; ROLLBACK undoes it.
TEST_F(ObjectViews, DisabledTriggersDoNotFire) {
  Open(QStringLiteral("OBJV"));
  run({
      {kShop, ""},
      {kTrigger, ""},
      {"DISABLE TRIGGER dbo.trOrders ON dbo.Orders", ""},
      {"INSERT INTO dbo.Orders (Name) VALUES ('a'); SELECT COUNT(*) FROM dbo.Audit", "0"},
      {"SELECT is_disabled, OBJECTPROPERTY(object_id, 'ExecIsTriggerDisabled') FROM sys.triggers", "1|1"},
      {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'ExecIsTriggerDisabled')", "NULL"},
      {"BEGIN TRAN; ENABLE TRIGGER trOrders ON Orders; SELECT is_disabled FROM sys.triggers; ROLLBACK; "
       "SELECT is_disabled FROM sys.triggers",
       "0;1"},
      {"ALTER TABLE dbo.Orders ENABLE TRIGGER ALL", ""},
      {"INSERT INTO dbo.Orders (Name) VALUES ('b'); SELECT COUNT(*) FROM dbo.Audit", "1"},
      {"ALTER TABLE dbo.Orders DISABLE TRIGGER trOrders", ""},
      {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.trOrders'), 'ExecIsTriggerDisabled')", "1"},
      // Neither word is reserved: with TRIGGER after it, it begins a statement.
      {"IF 1 = 1 ENABLE TRIGGER trOrders ON dbo.Orders\nSELECT is_disabled FROM sys.triggers", "0"},
      {"UPDATE dbo.Orders SET Name = 'c' WHERE Id = 1 DISABLE TRIGGER ALL ON dbo.Orders\n"
       "SELECT is_disabled FROM sys.triggers",
       "1"},
      // A disabled trigger takes no part in OUTPUT's rule for tables with triggers.
      {"INSERT INTO dbo.Orders (Name) OUTPUT inserted.Name VALUES ('d')", "d"},
      // What SQL Server answers here is not settled: refused.
      {"DISABLE TRIGGER nosuch ON dbo.Orders", "error 50000"},
      {"ALTER TABLE dbo.Orders ENABLE TRIGGER nosuch", "error 50000"},
      {"DISABLE TRIGGER ALL ON DATABASE", "error 50000"},
      {"ALTER TRIGGER dbo.trOrders ON dbo.Orders AFTER INSERT AS SELECT 1", "error 50000"},
  });
}

// "OBJECTPROPERTY (Transact-SQL)": a trigger's ExecIs...Trigger (its
// actions, AFTER or INSTEAD OF, NOT FOR REPLICATION), a table's or view's
// Has...Trigger, a table's TableHas...Trigger and Table...TriggerCount; NULL
// for an object of another kind. The firing order (ExecIsFirst..., the id of
// a table's first trigger of two) is not kept: refused.
TEST_F(ObjectViews, TriggerPropertiesOfObjects) {
  Open(QStringLiteral("OBJV"));
  run({
      {kShop, ""},
      {kTrigger, ""},
      {"CREATE TRIGGER dbo.trOrdersChange ON dbo.Orders FOR UPDATE, DELETE AS SET NOCOUNT ON", ""},
      {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.trOrders'), 'ExecIsInsertTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.trOrders'), 'ExecIsUpdateTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.trOrders'), 'ExecIsAfterTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.trOrders'), 'ExecIsInsteadOfTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.trOrders'), 'ExecIsTriggerNotForRepl'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.trOrdersChange'), 'ExecIsDeleteTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'ExecIsInsertTrigger')",
       "1|0|1|0|1|1|NULL"},
      {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'HasInsertTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.Audit'), 'HasInsertTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'TableHasDeleteTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'HasAfterTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'HasInsteadOfTrigger'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'TableUpdateTriggerCount'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'TableInsertTrigger') - OBJECT_ID('dbo.trOrders'), "
       "OBJECTPROPERTY(OBJECT_ID('dbo.trOrders'), 'HasInsertTrigger')",
       "1|0|1|1|0|1|0|NULL"},
      {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.trOrders'), 'ExecIsFirstInsertTrigger')", "error 50000"},
      {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Audit'), 'TableInsertTrigger')", "error 50000"},
      {"DISABLE TRIGGER trOrders ON dbo.Orders", ""},
      {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Orders'), 'TableInsertTriggerCount')", "error 50000"},
  });
}

}  // namespace
