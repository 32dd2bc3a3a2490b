// Every name reaches its own table: a name holding a dot beside a table named
// like its tail (and a schema named like its head), a name in brackets, a
// schema and name holding "]" and "'", namesakes in two schemas with
// different keys. Both comparison methods read the table the list row names,
// and the target update changes that table and no other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "standin_ado/StandinTestBase.h"

#include "DataCompareFixture.h"
#include "automation/modCompResults.h"
#include "automation/modMCP.h"
#include "core/mdlMain.h"
#include "compare/CompareAllProgress.h"
#include "datacompare/DataChangeSet.h"
#include "datacompare/TableCompSettings.h"
#include "datacompare/modCompareAll_Data.h"
#include "datacompare/modCompareData.h"
#include "datacompare/modDataCompareGlobals.h"
#include "datacompare/modDataUpdate.h"
#include "datacompare/forms/frmBackupTable.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/FlatEdit.h"
#include "standin/StandinServer.h"
#include "support/TestEnv.h"

namespace {

// Each table holds rows 1-3; the target differs in one cell of the row
// numbered like the table's case, so a comparison of the wrong table finds
// another row (or none).
QString Tables(bool target) {
  QString s = QStringLiteral(
      "CREATE SCHEMA [Or]\nGO\nCREATE SCHEMA sales\nGO\nCREATE SCHEMA [s p]]a'c]\nGO\n"
      "CREATE TABLE dbo.[Or.ders] (Id int NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\n"
      "CREATE TABLE dbo.ders (Id int NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\n"
      "CREATE TABLE [Or].ders (Id int NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\n"
      "CREATE TABLE dbo.[[x]]] (Id int NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\n"
      "CREATE TABLE dbo.x (Id int NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\n"
      "CREATE TABLE [s p]]a'c].[Tab'le] (Id int NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\n"
      "CREATE TABLE dbo.Orders (OrderId int NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\n"
      "CREATE TABLE sales.Orders (Code nvarchar(10) NOT NULL PRIMARY KEY, Name nvarchar(20) NULL)\nGO\n");
  const QStringList tables = {"dbo.[Or.ders]", "dbo.ders", "[Or].ders", "dbo.[[x]]]", "dbo.x", "[s p]]a'c].[Tab'le]"};
  for (qsizetype t = 0; t < tables.size(); ++t)
    for (int id = 1; id <= 3; ++id) {
      const bool changed = target && id == t % 3 + 1;
      s += QStringLiteral("INSERT INTO %1 VALUES (%2, '%3')\n")
               .arg(tables[t])
               .arg(id)
               .arg(changed ? QStringLiteral("changed") : QStringLiteral("n%1").arg(id));
    }
  // The namesakes differ in different rows, one only in the target for sales.
  s += QStringLiteral("INSERT INTO dbo.Orders VALUES (1, 'a')\nINSERT INTO dbo.Orders VALUES (2, '%1')\n")
           .arg(target ? "B" : "b");
  s += QStringLiteral("INSERT INTO sales.Orders VALUES ('k1', 'a')\n");
  if (target) s += QStringLiteral("INSERT INTO sales.Orders VALUES ('k2', 'b')\n");
  return s + QStringLiteral("GO\n");
}

class TableNamesTest : public DataCompareFixture {
 protected:
  void SetUp() override {
    const QByteArray source = Tables(false).toUtf8(), target = Tables(true).toUtf8();
    DataCompareWindows w;
    w.showDifferences = [this](const CompareDataShowUpArgs& a) {
      shown = a;
      grid = CompareDataGrid();
      changes = CompareDataChanges();
    };
    StartOnServers(source.constData(), target.constData(), w);
  }

  qint32 Id(int side, const QString& qualified) {
    auto s = Server(side)->connect(side == 0 ? "A" : "B");
    return s->execute("SELECT object_id('" + QString(qualified).replace("'", "''") + "')").sets.at(0).rows.at(0).at(0).toInt();
  }
  std::shared_ptr<StandinServer> Server(int side) { return StandinServer::find(side == 0 ? "S1" : "S2"); }

  QStringList Rows(int side, const QString& table) {
    auto s = Server(side)->connect(side == 0 ? "A" : "B");
    QStringList out;
    for (const QVariantList& row : s->execute("SELECT * FROM " + table + " ORDER BY 1").sets.value(0).rows)
      out << row.value(0).toString() + u'|' + row.value(1).toString();
    return out;
  }

  // The user tables of a schema of the target database, sorted.
  QStringList TablesOf(const QString& schema) {
    QStringList names;
    auto cn = Server(1)->connect("B");
    const QString sql = "SELECT sob.name FROM sysobjects sob WHERE sob.xtype = 'U' AND SCHEMA_NAME(sob.uid) = '" +
                        QString(schema).replace("'", "''") + "'";
    for (const QVariantList& row : cn->execute(sql).sets.value(0).rows) names << row.value(0).toString();
    names.sort();
    return names;
  }

  // The update of the table last compared, on its one key column.
  DataUpdateArgs UpdateArgs(const QString& key) const {
    DataUpdateArgs u;
    u.pstrServerName1 = "S1";
    u.pstrServerName2 = "S2";
    u.pstrDbName1 = "A";
    u.pstrDbName2 = "B";
    u.pstrTableName1 = grid.Header().strTableName1;
    u.pstrTableName2 = grid.Header().strTableName2;
    u.lngTableId1 = grid.Header().lngTableId1;
    u.lngTableId2 = grid.Header().lngTableId2;
    u.pblnUpdateRecords = true;
    u.pstrPrimaryCompKey_Source = u.pstrPrimaryCompKey_Target = key;
    u.pstrSecondaryCompKey_Source = u.pstrSecondaryCompKey_Target = "No Field";
    u.pstrTertiaryCompKey_Source = u.pstrTertiaryCompKey_Target = "No Field";
    return u;
  }
  struct Quiet : DataUpdateProgress {
    void DisplayProgress(const QString&, qint64, qint64) override {}
    bool DisplayElapsedTime() override { return true; }
  };

  CompareDataShowUpArgs shown;
  DiffGridModel grid;
  DataChangeSet changes;
};

struct NameCase {
  const char* listed;     // as the main window's list shows it
  const char* qualified;  // the table the row stands for
  const char* key;
  int changedId;          // the row that differs
};

// "Or.ders" is listed twice: for dbo.[Or.ders] and, as a repeated name, for
// [Or].ders. Only the id tells them apart.
const NameCase kNameCases[] = {
    {"Or.ders", "[dbo].[Or.ders]", "Id", 1},  {"dbo.ders", "[dbo].[ders]", "Id", 2},
    {"Or.ders", "[Or].[ders]", "Id", 3},      {"[x]", "[dbo].[[x]]]", "Id", 1},
    {"x", "[dbo].[x]", "Id", 2},              {"Tab'le", "[s p]]a'c].[Tab'le]", "Id", 3},
};

TEST_F(TableNamesTest, BothMethodsReadTheTableTheListRowNames) {
  for (const NameCase& c : kNameCases) {
    for (qint32 method : {0, 1}) {
      SCOPED_TRACE(std::string(c.qualified) + (method ? " by key" : " record by record"));
      Server(0)->resetCounters();
      DataCompareArgs a = Args(c.listed, method, {c.key});
      a.plngTableId1 = Id(0, c.qualified);
      a.plngTableId2 = Id(1, c.qualified);
      a.pblnSilent = true;
      DataCompare(a);
      EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Different) << a.pstrResult.toStdString();
      EXPECT_EQ(a.plngDiffRecsCount, 1);
      EXPECT_TRUE(Server(0)->statementLog().filter(QString(" FROM ") + c.qualified).size() >= 1)
          << Server(0)->statementLog().join('\n').toStdString();
      ASSERT_EQ(grid.Rows(), 3);
      EXPECT_EQ(grid.Row(1).values.value(0).toInt(), c.changedId);
    }
  }
}

TEST_F(TableNamesTest, TheUpdateChangesTheTableTheListRowNamesAndNoOther) {
  const QStringList all = {"dbo.[Or.ders]", "dbo.ders", "[Or].ders", "dbo.[[x]]]", "dbo.x", "[s p]]a'c].[Tab'le]"};
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.qualified);
    QHash<QString, QStringList> before;
    for (const QString& t : all) before[t] = Rows(1, t);
    DataCompareArgs a = Args(c.listed, 1, {c.key});
    a.plngTableId1 = Id(0, c.qualified);
    a.plngTableId2 = Id(1, c.qualified);
    DataCompare(a);
    ASSERT_EQ(a.enmOutcome, DataCompareOutcome::Different);
    const DataUpdateArgs u = UpdateArgs(c.key);
    Quiet progress;
    EXPECT_EQ(UpdateData(changes, u, progress).enmOutcome, DataUpdateOutcome::Updated);
    for (const QString& t : all) {
      const bool self = Id(1, t) == Id(1, c.qualified);
      if (self) EXPECT_EQ(Rows(1, t), Rows(0, t)) << t.toStdString();
      else EXPECT_EQ(Rows(1, t), before[t]) << t.toStdString() << " was changed";
    }
  }
}

// The update's own backup lies beside the table in its schema and is named
// from the table's name alone.
TEST_F(TableNamesTest, TheUpdatesBackupIsCreatedInTheTablesSchemaFromItsName) {
  DataCompareArgs a = Args("Tab'le", 1, {"Id"});
  a.plngTableId1 = Id(0, "[s p]]a'c].[Tab'le]");
  a.plngTableId2 = Id(1, "[s p]]a'c].[Tab'le]");
  DataCompare(a);
  ASSERT_EQ(a.enmOutcome, DataCompareOutcome::Different);
  DataUpdateArgs u = UpdateArgs("Id");
  u.pblnBackupTargetData = true;
  Quiet progress;
  Server(1)->resetCounters();
  ASSERT_EQ(UpdateData(changes, u, progress).enmOutcome, DataUpdateOutcome::Updated);
  const QStringList own = TablesOf("s p]a'c");
  ASSERT_EQ(own.size(), 2) << own.join(',').toStdString();
  EXPECT_EQ(own[0], "Tab'le");
  EXPECT_TRUE(QRegularExpression("^Tab'le_\\d{14}$").match(own[1]).hasMatch()) << own[1].toStdString();
  EXPECT_EQ(Rows(1, "[s p]]a'c].[" + QString(own[1]).replace("]", "]]") + "]").size(), 3);
  EXPECT_EQ(TablesOf("dbo").filter("le_").size(), 0);
}

// The update's prompt names the backup from the target name the differences
// grid holds: the table's own name, also where the list qualified it or the
// name holds a dot.
TEST_F(TableNamesTest, TheGridNamesTheTablesOwnNameForTheUpdatesBackup) {
  const QPair<const char*, const char*> cases[] = {
      {"s p]a'c.Tab'le", "[s p]]a'c].[Tab'le]"}, {"Or.ders", "[Or].[ders]"}, {"Or.ders", "[dbo].[Or.ders]"}};
  const char* own[] = {"Tab'le", "ders", "Or.ders"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].second);
    DataCompareArgs a = Args(cases[i].first, 1, {"Id"});
    a.plngTableId1 = Id(0, cases[i].second);
    a.plngTableId2 = Id(1, cases[i].second);
    DataCompare(a);
    ASSERT_EQ(a.enmOutcome, DataCompareOutcome::Different);
    EXPECT_EQ(grid.Header().strTableName2, own[i]);
  }
}

// Backup Table opened on a listed row proposes the table's own name and a
// stamp, and copies that table beside it in its own schema; no other table
// is touched. Its own list reads namesakes as schema.name, so a row named
// so without an id is found too.
TEST_F(TableNamesTest, BackupTableCopiesTheListedTableBesideItUnderItsOwnName) {
  struct Case {
    const char* listed;  // as the main window lists it
    const char* schema;
    const char* name;
    bool byId;
  } cases[] = {{"Or.ders", "dbo", "Or.ders", true},
               {"Or.ders", "Or", "ders", true},
               {"s p]a'c.Tab'le", "s p]a'c", "Tab'le", true},
               {"sales.Orders", "sales", "Orders", false}};
  const QStringList schemas = {"dbo", "Or", "s p]a'c", "sales"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.schema) + "." + c.name);
    const auto bracketed = [](QString s) { return "[" + s.replace("]", "]]") + "]"; };
    const QString qualified = bracketed(c.schema) + "." + bracketed(c.name);
    QHash<QString, QStringList> before;
    for (const QString& schema : schemas) before[schema] = TablesOf(schema);
    QString proposed;
    QTimer::singleShot(0, [&] {
      auto* frm = qobject_cast<frmBackupTable*>(QApplication::activeModalWidget());
      ASSERT_NE(frm, nullptr);
      QTRY_VERIFY(frm->cmbTables->currentIndex() >= 0);
      if (!c.byId) EXPECT_EQ(frm->cmbTables->currentText(), c.listed);
      EXPECT_GE(frm->cmbTables->findText("dbo.Orders"), 0);
      EXPECT_GE(frm->cmbTables->findText("sales.Orders"), 0);
      EXPECT_LT(frm->cmbTables->findText("Orders"), 0);
      proposed = frm->txtBackupTableName->text();
      frm->cmdFinish_Click();
    });
    bool result = false;
    EXPECT_TRUE(frmBackupTable::ShowUp(1, "B", c.listed, result, c.byId ? Id(1, qualified) : 0));
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(c.name) + "_\\d{14}$").match(proposed).hasMatch())
        << proposed.toStdString();
    for (const QString& schema : schemas) {
      QStringList expected = before[schema];
      if (schema == c.schema) expected << proposed;
      expected.sort();
      EXPECT_EQ(TablesOf(schema), expected) << schema.toStdString();
    }
    const QString copy = bracketed(c.schema) + "." + bracketed(proposed);
    EXPECT_EQ(Rows(1, copy), Rows(1, qualified));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().prompt, "The table was backed up successfully.");
  }
  EXPECT_TRUE(errors.isEmpty()) << (errors.isEmpty() ? "" : errors[0].pstrErrDesc.toStdString());
}

// Both namesakes keep their own key settings; a selection by schema and name
// picks its one table; the results name each table as the list does.
TEST_F(TableNamesTest, NamesakesInTwoSchemasKeepTheirOwnSettingsAndAreSelectedAndNamedApart) {
  gstrIniTablesComps = TestHome() + "/qvx_tables_comps.ini";
  for (bool source : {true, false}) {
    TableCompSettings dbo, sales;
    dbo.strCompKey = "OrderId";
    sales.strCompKey = "Code";
    WriteTableCompSettings(source, source ? "A" : "B", TableKeyName("dbo", "Orders"), dbo);
    WriteTableCompSettings(source, source ? "A" : "B", TableKeyName("sales", "Orders"), sales);
    // An entry by the bare name, from before keys held the schema: neither namesake takes it now.
    WriteTableCompSettings(source, source ? "A" : "B", "Orders", dbo);
  }
  struct Case {
    bool selective;
    QStringList selection;
    QStringList results;  // parts of the JSON document
    QStringList absent;
  } cases[] = {
      {false, {}, {"\"dbo.Orders\"", "\"sales.Orders\""}, {"\"Orders\"", "not among"}},
      {true, {"sales.Orders"}, {"\"sales.Orders\""}, {"dbo.Orders", "identical."}},
      {true, {"Or.ders"}, {"\"Or.ders\""}, {"Orders"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection.join(',').toStdString());
    BeginCompResults("S1", "A", "S2", "B");
    SetComparisonType("data");
    gstrReportText.clear();
    PlainCompareAllProgress dialog;
    CompareAllRunArgs args = SelectedTablesArgs(c.selection, c.selective);
    ASSERT_TRUE(CompareAll_Data(dialog, args));
    const QString json = BuildResultsJson();
    for (const QString& part : c.results) EXPECT_TRUE(json.contains(part)) << part.toStdString() << json.toStdString();
    for (const QString& part : c.absent)
      EXPECT_FALSE(json.contains(part) || gstrReportText.contains(part)) << part.toStdString() << json.toStdString();
    EXPECT_FALSE(json.contains("ENGINE_ERROR")) << json.toStdString();
    EXPECT_FALSE(gstrReportText.contains("could not be compared")) << gstrReportText.toStdString();
  }
  EXPECT_TRUE(boxes.isEmpty());
}

// Settings and ignored columns of tables whose names hold dots, brackets,
// "]" and "'" are stored and read back for their own table; an entry stored
// under the bare name before keys held the schema still serves its table.
TEST_F(TableNamesTest, SettingsAndIgnoredColumnsOfAnyNameAreStoredAndReadBack) {
  gstrIniTablesComps = TestHome() + "/qvx_tables_comps.ini";
  const QList<QPair<QString, QString>> tables = {
      {"dbo", "Or.ders"}, {"Or", "ders"}, {"dbo", "[x]"}, {"s p]a'c", "Tab'le"}, {"dbo", "50%.x "}, {"dbo", "ders"}};
  for (qsizetype i = 0; i < tables.size(); ++i) {
    TableCompSettings s;
    s.strCompKey = QStringLiteral("Key%1").arg(i);
    s.lngOffsetStartRec = qint32(i) + 2;
    WriteTableCompSettings(true, "A", TableKeyName(tables[i].first, tables[i].second), s);
    qint32 mode = 1;
    ASSERT_TRUE(SaveIgnoredColumns(mode, "S1.A." + TableKeyName(tables[i].first, tables[i].second),
                                   {QStringLiteral("Col%1").arg(i)}, 1));
  }
  for (qsizetype i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(tables[i].second.toStdString());
    const QString key = TableKeyName(tables[i].first, tables[i].second);
    const TableCompSettings s = LoadTableCompSettings(true, "A", key);
    EXPECT_EQ(s.strCompKey, QStringLiteral("Key%1").arg(i));
    EXPECT_EQ(s.lngOffsetStartRec, qint32(i) + 2);
    qint32 mode = 1;
    QStringList columns;
    EXPECT_EQ(GetIgnoredColumns(mode, "S1.A." + key, columns), 1);
    EXPECT_EQ(columns, QStringList{QStringLiteral("Col%1").arg(i)});
    QString server, db, table;
    SplitTableKey("S1.A." + key, server, db, table);
    EXPECT_EQ(table, tables[i].first + u'.' + tables[i].second);
  }
  // Stored by name alone: read for the table of that name in any schema.
  TableCompSettings old;
  old.strCompKey = "OldKey";
  WriteTableCompSettings(false, "B", "x", old);
  EXPECT_EQ(LoadTableCompSettings(false, "B", TableKeyName("dbo", "x")).strCompKey, "OldKey");
  EXPECT_EQ(LoadTableCompSettings(false, "B", TableKeyName("dbo", "y")).strCompKey, "");
  EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).prompt.toStdString();

  // A store that refuses the write says so.
  QFile::setPermissions(gstrIniTablesComps, QFileDevice::ReadOwner);
  EXPECT_FALSE(WriteTableCompSettings(true, "A", TableKeyName("dbo", "x"), old));
  QFile::setPermissions(gstrIniTablesComps, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The stored settings of the table the main window's row names are the ones a
// silent comparison uses, also for a name that holds a dot.
TEST_F(TableNamesTest, AComparisonReadsTheSettingsOfItsOwnTable) {
  gstrIniTablesComps = TestHome() + "/qvx_tables_comps.ini";
  for (bool source : {true, false}) {
    TableCompSettings mine, other;
    mine.lngCompMethod = 1;
    mine.strCompKey = "Id";
    other.strCompKey = "NoSuchColumn";
    WriteTableCompSettings(source, source ? "A" : "B", TableKeyName("dbo", "Or.ders"), mine);
    WriteTableCompSettings(source, source ? "A" : "B", TableKeyName("Or", "ders"), other);
  }
  QString result;
  bool force = false, identical = false;
  qint64 n1 = 0, n2 = 0, diff = 0;
  DataCompareOutcome outcome = DataCompareOutcome::Failed;
  PerformDataComparison("A", "B", "Or.ders", "Or.ders", force, true, result, false, identical, n1, n2, diff,
                        Id(0, "[dbo].[Or.ders]"), Id(1, "[dbo].[Or.ders]"), &outcome);
  EXPECT_EQ(outcome, DataCompareOutcome::Different) << result.toStdString();
  EXPECT_EQ(diff, 1);
}

}  // namespace
