// Namesakes in two schemas (dbo.Orders, sales.Orders), a name holding a dot
// beside a table named like its tail, and a schema and name holding "]" and
// "'": the ignored-columns windows of every mode, the Data Analyzer, Find
// Orphaned Records, the differences window and the structure comparisons each
// read and write the lists and settings of their own table. A list stored
// under the bare name before keys held the schema still serves its table.
#include <gtest/gtest.h>

#include "DataCompareFixture.h"
#include "DialogTestSupport.h"

#include "compare/CompareAllProgress.h"
#include "compare/modCompareAll_Structure.h"
#include "compare/modCompareSelected.h"
#include "core/mdlMain_Names.h"
#include "datacompare/TableCompSettings.h"
#include "datacompare/forms/frmCompareData.h"
#include "datacompare/forms/frmCompareStatus.h"
#include "datacompare/forms/frmDataAnalyze.h"
#include "datacompare/forms/frmFindOrphanedRecords.h"
#include "datacompare/forms/frmIgnoreColumnsAdd.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/ReportControl.h"
#include "sqlserver/mdlQueryCode.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The target's tables have one column more (Extra) and one row that differs.
QString Tables(bool target) {
  const QString extra = target ? QStringLiteral(", Extra int NULL") : QString();
  QString s = QStringLiteral("CREATE SCHEMA sales\nGO\nCREATE SCHEMA [s p]]a'c]\nGO\n");
  s += QStringLiteral(
           "CREATE TABLE dbo.Orders (OrderId int NOT NULL PRIMARY KEY, Note nvarchar(20) NULL, Total int NULL%1)\n"
           "CREATE TABLE sales.Orders (Code nvarchar(10) NOT NULL PRIMARY KEY, Note nvarchar(20) NULL, "
           "Region nvarchar(10) NULL%1)\n"
           "CREATE TABLE dbo.[Or.ders] (Id int NOT NULL PRIMARY KEY, Dotted int NULL%1)\n"
           "CREATE TABLE dbo.ders (Id int NOT NULL PRIMARY KEY, Tail int NULL%1)\n"
           "CREATE TABLE [s p]]a'c].[Tab'le]]x] (Id int NOT NULL PRIMARY KEY, Quoted int NULL%1)\nGO\n")
           .arg(extra);
  const QString v = target ? QStringLiteral(", 0") : QString();
  s += QStringLiteral("INSERT INTO dbo.Orders VALUES (1, 'a', 10%1)\nINSERT INTO dbo.Orders VALUES (2, '%2', 20%1)\n")
           .arg(v, target ? "B" : "b");
  s += QStringLiteral("INSERT INTO sales.Orders VALUES ('k1', 'a', 'north'%1)\n"
                      "INSERT INTO sales.Orders VALUES ('k2', '%2', 'south'%1)\n")
           .arg(v, target ? "B" : "b");
  s += QStringLiteral("INSERT INTO dbo.[Or.ders] VALUES (1, 1%1)\nINSERT INTO dbo.ders VALUES (1, 1%1)\n"
                      "INSERT INTO [s p]]a'c].[Tab'le]]x] VALUES (1, 1%1)\nGO\n")
           .arg(v);
  return s;
}

struct TableCase {
  const char* listed;  // as the main window's list shows it
  const char* schema;
  const char* name;
  const char* first;   // its first column
  const char* own;     // a column no other table of the cases has
  const char* key;     // its key column
};

const TableCase kTables[] = {
    {"dbo.Orders", "dbo", "Orders", "OrderId", "Total", "OrderId"},
    {"sales.Orders", "sales", "Orders", "Code", "Region", "Code"},
    {"Or.ders", "dbo", "Or.ders", "Id", "Dotted", "Id"},
    {"ders", "dbo", "ders", "Id", "Tail", "Id"},
    {"Tab'le]x", "s p]a'c", "Tab'le]x", "Id", "Quoted", "Id"},
};

QString Qualified(const TableCase& c) {
  return WrapStringIntoBrackets(c.schema) + u'.' + WrapStringIntoBrackets(c.name);
}

// Runs act on the first visible top-level window of the class once ready
// says it has done its first work.
template <class W>
void WhenVisible(std::function<void(W*)> act, std::function<bool(W*)> ready = nullptr) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act, ready] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* win = qobject_cast<W*>(w);
      if (!win || !win->isVisible() || (ready && !ready(win))) continue;
      poll->stop();
      poll->deleteLater();
      act(win);
      return;
    }
  });
  poll->start(5);
}

class NamesakeSettingsTest : public DataCompareFixture {
 protected:
  void SetUp() override {
    const QByteArray source = Tables(false).toUtf8(), target = Tables(true).toUtf8();
    DataCompareWindows w;
    w.showDifferences = [this](const CompareDataShowUpArgs&) { ++differencesShown; };
    StartOnServers(source.constData(), target.constData(), w);
    gstrIniTablesComps = TestHome() + "/qvx_tables_comps.ini";
    gstrIniIgnoredColsStruct = TestHome() + "/qvx_ignored_cols_struct.ini";
    gstrIniIgnoredColsDataAnalysis = TestHome() + "/qvx_ignored_cols_dataanalysis.ini";
    glngMaxRowsInDiffTable = 100;
  }

  qint32 Id(int side, const QString& qualified) {
    auto s = StandinServer::find(side == 0 ? "S1" : "S2")->connect(side == 0 ? "A" : "B");
    return s->execute("SELECT object_id('" + QString(qualified).replace("'", "''") + "')")
        .sets.at(0).rows.at(0).at(0).toInt();
  }
  // The table as the selected pair of both databases, and its text on each side as the panes show it.
  SelectedPairNames TablePair(const TableCase& c, QString& text1, QString& text2) {
    SelectedPairNames names;
    names.ObjectType = 50;
    names.ObjectTypeWord = "tables";
    names.DbName1 = "A";
    names.DbName2 = "B";
    names.ObjectName1 = names.ObjectName2 = c.listed;
    names.ObjectId1 = Id(0, Qualified(c));
    names.ObjectId2 = Id(1, Qualified(c));
    qint32 ignored = 0;
    text1 = GetTableText(gt_Serv[0], Qualified(c), "A", false, ignored, names.ObjectId1, QString(), false, QString(),
                         false);
    text2 = GetTableText(gt_Serv[1], Qualified(c), "B", false, ignored, names.ObjectId2, QString(), false, QString(),
                         false);
    return names;
  }
  static QString Key(int side, const TableCase& c) {
    return (side == 0 ? QStringLiteral("S1.A.") : QStringLiteral("S2.B.")) + TableKeyName(c.schema, c.name);
  }
  static QStringList Stored(qint32 mode, const QString& key) {
    QStringList columns;
    GetIgnoredColumns(mode, key, columns);
    return columns;
  }

  // The ignored-columns window of the source table as the main window opens it
  // (listed name and row id); act sees it loaded.
  void OpenIgnoreColumns(qint32 mode, const TableCase& c, const std::function<void(frmIgnoreColumnsAdd&)>& act) {
    bool ran = false;
    WhenShown<frmIgnoreColumnsAdd>(act, ran);
    bool saved = false;
    qint32 count = 0;
    frmIgnoreColumnsAdd::ShowUp(mode, 0, "S1", "A", c.listed, Id(0, Qualified(c)), saved, count);
    EXPECT_TRUE(ran);
  }

  int differencesShown = 0;
};

}  // namespace

TEST_F(NamesakeSettingsTest, TheIgnoreColumnsWindowReadsAndWritesItsOwnTablesList) {
  for (qint32 mode : {1, 2, 3}) {
    for (const TableCase& c : kTables) {
      SCOPED_TRACE(std::to_string(mode) + " " + c.listed);
      OpenIgnoreColumns(mode, c, [&](frmIgnoreColumnsAdd& d) {
        EXPECT_EQ(d.pvlSqlObj->subItem(0, 0), c.first);
        EXPECT_EQ(d.TableKey(), TableKeyName(c.schema, c.name));
        EXPECT_TRUE(UntickedColumns(d.pvlSqlObj).isEmpty());
        EXPECT_TRUE(TickColumn(d.pvlSqlObj, c.own, false));
        d.cmdOK->click();
      });
    }
    for (const TableCase& c : kTables) {
      SCOPED_TRACE(std::to_string(mode) + " " + c.listed);
      EXPECT_EQ(Stored(mode, Key(0, c)), QStringList{c.own});
      OpenIgnoreColumns(mode, c, [&](frmIgnoreColumnsAdd& d) {
        EXPECT_EQ(UntickedColumns(d.pvlSqlObj), QStringList{c.own});
      });
    }
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).prompt.toStdString();
}

// A list stored under the bare name serves the table of that name, not the
// table whose dotted name ends like it; once saved, the table's own key holds it.
TEST_F(NamesakeSettingsTest, AListStoredUnderTheBareNameServesTheTableItWasWrittenFor) {
  qint32 mode = 2;
  ASSERT_TRUE(SaveIgnoredColumns(mode, "S1.A.ders", {"Tail"}, 1));
  const TableCase& ders = kTables[3];
  const TableCase& dotted = kTables[2];
  OpenIgnoreColumns(2, dotted, [](frmIgnoreColumnsAdd& d) { EXPECT_TRUE(UntickedColumns(d.pvlSqlObj).isEmpty()); });
  OpenIgnoreColumns(2, ders, [](frmIgnoreColumnsAdd& d) {
    EXPECT_EQ(UntickedColumns(d.pvlSqlObj), QStringList{"Tail"});
    d.cmdOK->click();
  });
  EXPECT_TRUE(readBytes(gstrIniIgnoredColsStruct).contains("[S1.A.dbo.ders]"));
  EXPECT_EQ(Stored(mode, Key(0, ders)), QStringList{"Tail"});
  EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).prompt.toStdString();
}

TEST_F(NamesakeSettingsTest, TheDataAnalyzerCountsAndSkipsItsOwnTablesIgnoredColumns) {
  qint32 mode = 3;
  ASSERT_TRUE(SaveIgnoredColumns(mode, Key(0, kTables[0]), {"Total"}, 1));
  mode = 3;
  ASSERT_TRUE(SaveIgnoredColumns(mode, Key(0, kTables[1]), {"Region", "Note"}, 2));
  struct Case {
    const TableCase& table;
    QString count;
    QStringList analyzed;
  } cases[] = {{kTables[0], "1", {"OrderId", "Note"}}, {kTables[1], "2", {"Code"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.listed);
    bool ran = false, listed = false;
    WhenVisible<frmDataAnalyze>(
        [&](frmDataAnalyze* frm) {
          ran = true;
          EXPECT_EQ(frm->lblGen[9]->text(), c.count);
          frm->cmdStart_Click();
          QStringList analyzed;
          for (int r = 0; r < frm->rpcReport->rowCount(); ++r) analyzed << frm->rpcReport->itemValue(r, 0).toString();
          EXPECT_EQ(analyzed, c.analyzed);
          // Its column list opens with the same columns unticked.
          WhenShown<frmIgnoreColumnsAdd>([&](frmIgnoreColumnsAdd& d) {
            EXPECT_EQ(UntickedColumns(d.pvlSqlObj).size(), c.count.toInt());
            EXPECT_EQ(d.TableKey(), TableKeyName(c.table.schema, c.table.name));
          }, listed);
          frm->btnIgnoreColumns->click();
          frm->cmdExit_Click();
        },
        [](frmDataAnalyze* frm) { return !frm->Running() && !frm->lblGen[2]->text().isEmpty(); });
    frmDataAnalyze::ShowUp(Qualified(c.table), c.table.name, "A", 0, Id(0, Qualified(c.table)));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(listed);
  }
  EXPECT_TRUE(errors.isEmpty());
}

// Each namesake opens with its own stored keys and stores the keys chosen for
// it alone.
TEST_F(NamesakeSettingsTest, FindOrphanedRecordsReadsAndWritesItsOwnTablesKeys) {
  for (bool source : {true, false})
    for (const TableCase& c : kTables) {
      TableCompSettings s;
      s.strCompKey = c.key;
      ASSERT_TRUE(WriteTableCompSettings(source, source ? "A" : "B", TableKeyName(c.schema, c.name), s));
    }
  const struct {
    const TableCase& table;
    const char* chosen;  // the key chosen on both sides
  } cases[] = {{kTables[0], "Note"}, {kTables[1], "Region"}, {kTables[4], "Quoted"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table.listed);
    WhenVisible<frmFindOrphanedRecords>([&](frmFindOrphanedRecords* frm) {
      EXPECT_EQ(frm->cmbPK[0]->currentText(), c.table.key);
      EXPECT_EQ(frm->cmbPK[1]->currentText(), c.table.key);
      for (int list : {0, 1}) {
        frm->cmbPK[list]->setCurrentIndex(frm->cmbPK[list]->findText(c.chosen));
        frm->cmbPK_Click(list);
      }
      frm->cmdFinish_Click();
    });
    const QString q = Qualified(c.table);
    differencesShown = 0;
    frmFindOrphanedRecords::ShowUp("S1", "S2", "A", "B", c.table.listed, c.table.listed, Id(0, q), Id(1, q));
    EXPECT_EQ(differencesShown, 1);
  }
  for (bool source : {true, false})
    for (const TableCase& t : kTables) {
      SCOPED_TRACE(std::string(t.listed) + (source ? " source" : " target"));
      QString expected = t.key;
      for (const auto& c : cases)
        if (&c.table == &t) expected = c.chosen;
      EXPECT_EQ(LoadTableCompSettings(source, source ? "A" : "B", TableKeyName(t.schema, t.name)).strCompKey,
                expected);
    }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).prompt.toStdString();
}

TEST_F(NamesakeSettingsTest, TheDifferencesWindowNotesItsOwnTablesIgnoredColumns) {
  InstallDataCompareWindows();
  gblnAutoClose = false;
  qint32 mode = 1;
  ASSERT_TRUE(SaveIgnoredColumns(mode, Key(0, kTables[1]), {"Region"}, 1));
  const struct {
    const TableCase& table;
    QString note;  // "" when hidden
  } cases[] = {{kTables[0], ""}, {kTables[1], "Ignored Column: Region"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table.listed);
    QString note = "(not shown)";
    WhenVisible<frmCompareData>([&](frmCompareData* w) {
      note = w->lblGen[0]->isVisible() ? w->lblGen[0]->text() : QString();
      w->cmdExit->click();
    });
    DataCompareArgs a = Args(c.table.listed, 1, {c.table.key});
    a.plngTableId1 = Id(0, Qualified(c.table));
    a.plngTableId2 = Id(1, Qualified(c.table));
    DataCompare(a);
    EXPECT_EQ(a.enmOutcome, DataCompareOutcome::Different) << a.pstrResult.toStdString();
    EXPECT_EQ(note, c.note);
  }
}

// Identical or different, the report of a selected pair says how many columns
// each side left out.
TEST_F(NamesakeSettingsTest, ASelectedPairsReportCountsTheColumnsIgnoredOnEachSide) {
  const struct {
    std::initializer_list<int> sides;  // whose structure lists ignore Extra and Note
    bool identical;
    const char* note;  // "" when none is due
  } cases[] = {
      {{}, false, ""},
      {{1}, false, "columns were ignored during comparison: 0 in the Source, 2 in the Target."},
      {{0, 1}, true, "columns were ignored during comparison: 1 in the Source, 2 in the Target."},
      {{0}, false, "columns were ignored during comparison: 1 in the Source, 0 in the Target."},
  };
  const TableCase& c = kTables[0];
  for (const auto& k : cases) {
    SCOPED_TRACE(k.note);
    for (int side : {0, 1}) {
      qint32 mode = 2;
      const bool on = std::find(k.sides.begin(), k.sides.end(), side) != k.sides.end();
      const QStringList columns = on ? QStringList{"Extra", "Note"} : QStringList{};
      ASSERT_TRUE(SaveIgnoredColumns(mode, Key(side, c), columns, qint32(columns.size())));
    }
    QString text1, text2;
    const SelectedPairNames names = TablePair(c, text1, text2);
    TextDiffPane pane1, pane2;
    pane1.setText(text1);
    pane2.setText(text2);
    const SelectedPairOutcome out = CompareSelectedPair(names, text1, text2, false, pane1, pane2, CompareOptions());
    EXPECT_EQ(out.Identical, k.identical) << out.Message.toStdString();
    if (*k.note)
      EXPECT_TRUE(out.Message.endsWith(QString("\r\n\r\nPlease note that ") + k.note)) << out.Message.toStdString();
    else
      EXPECT_FALSE(out.Message.contains("ignored")) << out.Message.toStdString();
  }
}

// The target's tables have a column more: a namesake whose structure list
// ignores it is alike, the other is not, in the comparison of a selected pair
// and in the comparison of all tables.
TEST_F(NamesakeSettingsTest, StructureComparisonsIgnoreTheColumnsOfTheirOwnTable) {
  for (int side : {0, 1}) {
    qint32 mode = 2;
    ASSERT_TRUE(SaveIgnoredColumns(mode, Key(side, kTables[1]), {"Extra"}, 1));
  }
  for (int i : {0, 1}) {
    const TableCase& c = kTables[i];
    SCOPED_TRACE(c.listed);
    QString text1, text2;
    const SelectedPairNames names = TablePair(c, text1, text2);
    ASSERT_NE(text1, text2);
    EXPECT_EQ(SelectedTablesAlike(names, text1, text2, CompareOptions()), i == 1);
  }

  PlainCompareAllProgress dialog;
  dialog.ticks.at(0) = 1;
  CompareAllRunArgs args;
  args.sourceDb = "A";
  args.targetDb = "B";
  QString encObjTypes;
  gstrReportText.clear();
  ASSERT_TRUE(CompareAll_Structure(dialog, encObjTypes, args));
  EXPECT_TRUE(
      gstrReportText.contains("[sales.Orders (some columns ignored during comparison)] has identical structure"))
      << gstrReportText.toStdString();
  EXPECT_FALSE(gstrReportText.contains("dbo.Orders (some columns")) << gstrReportText.toStdString();
  EXPECT_TRUE(gstrReportText.contains("\tdbo.Orders\r\n")) << gstrReportText.toStdString();
}
