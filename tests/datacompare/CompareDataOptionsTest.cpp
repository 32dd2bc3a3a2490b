// The data comparison options dialog on two stand-in servers: what it loads
// from the per-table settings and the ignored-columns file, what OK stores
// and hands back, how the boxes constrain each other, and the checks of OK.
#include <gtest/gtest.h>

#include "standin_ado/StandinTestBase.h"

#include "DialogTestSupport.h"

#include "core/mdlMain.h"
#include "datacompare/TableCompSettings.h"
#include "datacompare/forms/frmCompareDataOptions.h"
#include "datacompare/modIgnoreColumns.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/FlatEdit.h"
#include "platform/widgets/PVListBox.h"
#include "standin/StandinServer.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Dialog = frmCompareDataOptions;

const QString kOrders = QStringLiteral("dbo.Orders");
const QString kSourceKey = QStringLiteral("SRC.Shop.dbo.Orders");
const QString kTargetKey = QStringLiteral("TGT.Shop.dbo.Orders");

// A choice in a box as the user makes it.
void Choose(CodeJockCombo* box, const QString& text) {
  const int i = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  ASSERT_GE(i, 0) << text.toStdString();
  box->setCurrentIndex(i);
  emit box->activated(i);
}

class CompareDataOptions : public StandinTestBase {
 protected:
  void SetUp() override {
    ResetTestHome();
    ResetRunnerSettings();
    gstrIniTablesComps = TestHome() + QStringLiteral("/qvx_tables_comps.ini");
    gstrIniIgnoredColsData = TestHome() + QStringLiteral("/qvx_ignored_cols_data.ini");
    gstrIniIgnoredColsStruct = TestHome() + QStringLiteral("/qvx_ignored_cols_struct.ini");
    StartRecordingOnStandin();
    InstallIgnoredColumnsReader();
    const char* fixtures[2] = {QVX_STANDIN_FIXTURES "/shop_source.sql", QVX_STANDIN_FIXTURES "/shop_target.sql"};
    const char* names[2] = {"SRC", "TGT"};
    for (int side = 0; side < 2; ++side) {
      auto srv = StandinServer::create(QString::fromLatin1(names[side]), QStringLiteral("9.00.3042.00"));
      srv->createDatabase(QStringLiteral("Shop"));
      srv->runScriptFile(QStringLiteral("Shop"), QString::fromLatin1(fixtures[side]));
      gt_Serv[side] = ServerRecord();
      gt_Serv[side].strName = QString::fromLatin1(names[side]);
      gt_Serv[side].Version = QStringLiteral("9.00.3042.00");
      gt_Serv[side].NumVersion = 9;
    }
  }
  void TearDown() override {
    gt_Serv[0] = gt_Serv[1] = ServerRecord();
    StopRecordingOnStandin();
  }

  static DataCompareOptionsArgs Args(const QString& table = kOrders) {
    DataCompareOptionsArgs a;
    a.strServerName1 = QStringLiteral("SRC");
    a.strServerName2 = QStringLiteral("TGT");
    a.strDbName1 = a.strDbName2 = QStringLiteral("Shop");
    a.strTableName1 = a.strTableName2 = table;
    return a;
  }

  // Opens the dialog, runs act on it while it is shown, and closes it with
  // Cancel when act left it open. Returns ShowUp's result.
  bool Run(DataCompareOptionsArgs& args, const std::function<void(Dialog&)>& act) {
    bool ran = false;
    WhenShown<Dialog>(act, ran);
    const bool accepted = Dialog::ShowUp(args);
    EXPECT_TRUE(ran);
    return accepted;
  }

  QString LastPrompt() const { return boxes.isEmpty() ? QString() : boxes.last().prompt; }
};

}  // namespace

TEST_F(CompareDataOptions, OpensOnTheStoredChoicesOfBothTables) {
  TableCompSettings src;
  src.strPrimarySortKey = "OrderDate";
  src.strSecondarySortKey = "CustomerId";
  src.lngOffsetStartRec = 7;
  src.lngCompMethod = 0;
  src.strCompKey = "OrderId";
  src.strSecondaryCompKey = "No Field";
  src.strTertiaryCompKey = "Gone";  // no longer in the table
  WriteTableCompSettings(true, "Shop", kOrders, src);
  TableCompSettings tgt;
  tgt.strPrimarySortKey = "Status";
  tgt.lngOffsetStartRec = 1;
  tgt.lngCompMethod = 1;  // read last: the method shown
  tgt.strCompKey = "OrderId";
  WriteTableCompSettings(false, "Shop", kOrders, tgt);
  qint32 mode = 1;
  SaveIgnoredColumns(mode, kSourceKey, {"Comment", "status"}, 2);

  auto args = Args();
  Run(args, [&](Dialog& d) {
    EXPECT_EQ(d.windowTitle(), "Data Comparison Options");
    EXPECT_EQ(d.lblSourceTable->text(), kSourceKey);
    EXPECT_EQ(d.lblTargetTable->text(), kTargetKey);
    EXPECT_EQ(d.tbcContainer->count(), 4);
    EXPECT_EQ(d.tbcContainer->currentIndex(), 0);
    EXPECT_EQ(d.cmbGen[0]->itemText(0), "Default Order");
    EXPECT_EQ(d.cmbPK[1]->itemText(0), "No Field");
    EXPECT_EQ(d.cmbGen[0]->count(), 7);  // six source columns
    EXPECT_EQ(d.cmbGen[3]->count(), 6);
    EXPECT_EQ(d.cmbGen[0]->currentText(), "OrderDate");
    EXPECT_EQ(d.cmbGen[1]->currentText(), "CustomerId");
    EXPECT_EQ(d.cmbGen[2]->currentIndex(), 0);
    EXPECT_EQ(d.cmbGen[3]->currentText(), "Status");
    EXPECT_EQ(d.txtOffset[0]->text(), "7");
    EXPECT_EQ(d.txtOffset[1]->text(), "1");
    EXPECT_EQ(d.cmbPK[0]->currentText(), "OrderId");
    EXPECT_EQ(d.cmbPK[2]->currentText(), "No Field");
    EXPECT_EQ(d.cmbPK[4]->currentIndex(), -1);  // the stored key is gone
    EXPECT_EQ(d.cmbPK[1]->currentText(), "OrderId");
    EXPECT_TRUE(d.optGen[1]->isChecked());
    EXPECT_TRUE(d.cmbPK[0]->isEnabled());
    // Names compare with letter case: "status" does not untick Status.
    EXPECT_EQ(UntickedColumns(d.pvlSqlObj[0]), QStringList{"Comment"});
    EXPECT_TRUE(UntickedColumns(d.pvlSqlObj[1]).isEmpty());
    EXPECT_TRUE(d.Line1[2]->isVisibleTo(&d));
    EXPECT_FALSE(d.Line1[0]->isVisibleTo(&d));
  });
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
}

// Was: the Primary Key method came with "No Field", so OK on the defaults
// refused with "Please select Primary Field ...". Without stored keys each side
// offers its table's primary key in key order; stored keys still win.
TEST_F(CompareDataOptions, DefaultsOfferEachTablesPrimaryKeyInKeyOrder) {
  for (const auto& [side, script] :
       {std::pair{0, "CREATE TABLE dbo.Pairs (B int NOT NULL, A int NOT NULL, V int NULL, "
                     "CONSTRAINT PK_Pairs PRIMARY KEY (B, A))"},
        std::pair{1, "CREATE TABLE dbo.Pairs (A int NOT NULL, B int NOT NULL, V int NULL, "
                     "CONSTRAINT PK_Pairs2 PRIMARY KEY (B, A))"}})
    StandinServer::find(side == 0 ? "SRC" : "TGT")->runScript("Shop", script);
  auto args = Args(QStringLiteral("dbo.Pairs"));
  ASSERT_TRUE(Run(args, [](Dialog& d) {
    EXPECT_TRUE(d.optGen[1]->isChecked());
    EXPECT_EQ(d.cmbPK[0]->currentText(), "B");
    EXPECT_EQ(d.cmbPK[2]->currentText(), "A");
    EXPECT_EQ(d.cmbPK[4]->currentText(), "No Field");
    EXPECT_EQ(d.cmbPK[1]->currentText(), "B");
    EXPECT_EQ(d.cmbPK[3]->currentText(), "A");
    bool continueNamed = false;
    for (QLabel* l : d.findChildren<QLabel*>()) continueNamed |= l->text().contains("\"Continue\"");
    EXPECT_FALSE(continueNamed) << "the dialog has no Continue button";
    d.cmdOK->click();
    EXPECT_FALSE(d.isVisible()) << "OK on the defaults";
  }));
  EXPECT_TRUE(boxes.isEmpty()) << LastPrompt().toStdString();
  EXPECT_EQ(args.penmCompMethod, 1);
  EXPECT_EQ(QStringList(args.arrKeys1, args.arrKeys1 + 3), (QStringList{"B", "A", "No Field"}));
  EXPECT_EQ(QStringList(args.arrKeys2, args.arrKeys2 + 3), (QStringList{"B", "A", "No Field"}));

  // Stored key columns are what opens next time.
  TableCompSettings stored;
  stored.strCompKey = "V";
  WriteTableCompSettings(true, "Shop", "dbo.Pairs", stored);
  auto again = Args(QStringLiteral("dbo.Pairs"));
  Run(again, [](Dialog& d) {
    EXPECT_EQ(d.cmbPK[0]->currentText(), "V");
    EXPECT_EQ(d.cmbPK[1]->currentText(), "B");
    d.cmdCancel->click();
  });
}

// A key stored for one table only (its pair in a new target database has no
// settings yet) offers the other table's column of that name, never that
// table's own primary key; without such a column nothing is preselected.
TEST_F(CompareDataOptions, AKeyStoredForOneTableOffersTheSameColumnOnTheOther) {
  for (const auto& [side, script] :
       {std::pair{0, "CREATE TABLE dbo.Codes (Id int NOT NULL PRIMARY KEY, Code int NOT NULL, V int NULL)"},
        std::pair{1, "CREATE TABLE dbo.Codes (Id int NOT NULL, Code int NOT NULL PRIMARY KEY, V int NULL)"}})
    StandinServer::find(side == 0 ? "SRC" : "TGT")->runScript("Shop", script);
  struct Case {
    const char* stored;
    const char* offered;  // on the target
  };
  for (const Case& c : {Case{"id", "Id"}, Case{"Nope", "No Field"}}) {
    SCOPED_TRACE(c.stored);
    TableCompSettings source;
    source.strCompKey = c.stored;
    WriteTableCompSettings(true, "Shop", "dbo.Codes", source);
    auto args = Args(QStringLiteral("dbo.Codes"));
    Run(args, [&](Dialog& d) {
      EXPECT_EQ(d.cmbPK[1]->currentText(), QString::fromLatin1(c.offered));
      EXPECT_EQ(d.cmbPK[3]->currentText(), "No Field");
      d.cmdCancel->click();
    });
  }
}

// Was: a table without a key opened on Primary Key with "No Field", and OK on
// those defaults refused them. Without a key to match by on a side the dialog
// opens on Record by Record, as the comparison of many tables decides; a key
// on one side names the same columns on the other where that table has them.
TEST_F(CompareDataOptions, WithoutAKeyOnASideRecordByRecordIsPreselected) {
  struct Case {
    const char* table;
    const char* source;
    const char* target;
    bool storedNoField;  // an older section: Primary Key with "No Field"
    qint32 method;
    const char* key1;
    const char* key2;
  };
  const Case cases[] = {
      {"dbo.Heap", "CREATE TABLE dbo.Heap (Id int NULL, V int NULL)", "CREATE TABLE dbo.Heap (Id int NULL, V int NULL)",
       false, 0, "No Field", "No Field"},
      {"dbo.Heap2", "CREATE TABLE dbo.Heap2 (Id int NULL)", "CREATE TABLE dbo.Heap2 (Id int NULL)", true, 0,
       "No Field", "No Field"},
      {"dbo.Half", "CREATE TABLE dbo.Half (Id int NOT NULL PRIMARY KEY, V int NULL)",
       "CREATE TABLE dbo.Half (V int NULL, ID int NULL)", false, 1, "Id", "ID"},
      {"dbo.Apart", "CREATE TABLE dbo.Apart (Id int NOT NULL PRIMARY KEY, V int NULL)",
       "CREATE TABLE dbo.Apart (Code int NULL, V int NULL)", false, 0, "Id", "No Field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    StandinServer::find("SRC")->runScript("Shop", c.source);
    StandinServer::find("TGT")->runScript("Shop", c.target);
    if (c.storedNoField) {
      TableCompSettings stored;
      stored.lngCompMethod = 1;
      stored.strCompKey = stored.strSecondaryCompKey = stored.strTertiaryCompKey = "No Field";
      WriteTableCompSettings(true, "Shop", c.table, stored);
      WriteTableCompSettings(false, "Shop", c.table, stored);
    }
    boxes.clear();
    auto args = Args(QString::fromLatin1(c.table));
    ASSERT_TRUE(Run(args, [&](Dialog& d) {
      EXPECT_EQ(d.optGen[0]->isChecked(), c.method == 0);
      EXPECT_EQ(d.optGen[1]->isChecked(), c.method == 1);
      EXPECT_EQ(d.cmbPK[0]->isEnabled(), c.method == 1);
      EXPECT_EQ(d.cmbPK[0]->currentText(), c.key1);
      EXPECT_EQ(d.cmbPK[1]->currentText(), c.key2);
      d.cmdOK->click();
      EXPECT_FALSE(d.isVisible()) << "OK on the defaults";
    }));
    EXPECT_TRUE(boxes.isEmpty()) << LastPrompt().toStdString();
    EXPECT_EQ(args.penmCompMethod, c.method);
  }
}

TEST_F(CompareDataOptions, CancelHandsBackNothingAndStoresNothing) {
  auto args = Args();
  args.arrKeys1[0] = "stale";
  args.lngOffsetStartRec1 = 9;
  args.penmCompMethod = 1;
  args.pblnDefaultOrders = false;
  EXPECT_FALSE(Run(args, [](Dialog& d) {
    Choose(d.cmbGen[0], "OrderDate");
    d.cmdCancel->click();
  }));
  EXPECT_FALSE(args.pblnAccepted);
  EXPECT_TRUE(args.pblnDefaultOrders);
  EXPECT_TRUE(args.arrKeys1[0].isEmpty());
  EXPECT_TRUE(args.arrSort1[0].isEmpty());
  EXPECT_EQ(args.lngOffsetStartRec1, 0);
  EXPECT_EQ(args.penmCompMethod, 0);
  EXPECT_FALSE(QFile::exists(gstrIniTablesComps));
  EXPECT_FALSE(QFile::exists(gstrIniIgnoredColsData));
}

TEST_F(CompareDataOptions, OkStoresBothTablesAndHandsTheChoicesBack) {
  // An older file with an IgnoreColumn line in the source section.
  writeBytes(gstrIniTablesComps, "[SRC.Shop.dbo.Orders]\r\nIgnoreColumn=Amount\r\n");
  auto args = Args();
  ASSERT_TRUE(Run(args, [&](Dialog& d) {
    d.optGen[0]->click();
    EXPECT_FALSE(d.cmbPK[0]->isEnabled());
    d.optGen[1]->click();
    EXPECT_TRUE(d.cmbPK[0]->isEnabled());
    Choose(d.cmbPK[0], "OrderId");
    Choose(d.cmbPK[2], "CustomerId");
    Choose(d.cmbGen[3], "OrderDate");  // a target sort column alone
    // Typed: the box takes a start record past 2^31.
    d.txtOffset[0]->clear();
    QTest::keyClicks(d.txtOffset[0], "3000000012");
    d.tbcContainer->setCurrentIndex(3);
    TickColumn(d.pvlSqlObj[0], "Comment", false);
    d.tbcContainer->setCurrentIndex(0);
    EXPECT_TRUE(d.grab().save(WidgetShotsDir() + "/frmCompareDataOptions.png"));
    d.cmdOK->click();
    EXPECT_FALSE(d.isVisible()) << LastPrompt().toStdString();
  }));
  EXPECT_TRUE(args.pblnAccepted);
  EXPECT_FALSE(args.pblnDefaultOrders);
  EXPECT_EQ(args.arrSort1[0], "");
  EXPECT_EQ(args.arrSort2[0], "OrderDate");
  EXPECT_EQ(args.lngOffsetStartRec1, 3000000012LL);
  EXPECT_EQ(args.lngOffsetStartRec2, 1);
  EXPECT_EQ(args.penmCompMethod, 1);
  EXPECT_EQ(args.arrKeys1[0], "OrderId");
  EXPECT_EQ(args.arrKeys1[1], "CustomerId");
  EXPECT_EQ(args.arrKeys1[2], "No Field");
  EXPECT_EQ(args.arrKeys2[0], "OrderId");
  EXPECT_EQ(args.arrKeys2[1], "CustomerId");
  EXPECT_TRUE(boxes.isEmpty()) << LastPrompt().toStdString();

  const TableCompSettings s = LoadTableCompSettings(true, "Shop", kOrders);
  EXPECT_EQ(s.strPrimarySortKey, "");
  EXPECT_EQ(s.lngOffsetStartRec, 3000000012LL);
  EXPECT_EQ(s.strCompKey, "OrderId");
  EXPECT_EQ(s.strSecondaryCompKey, "CustomerId");
  EXPECT_EQ(s.strTertiaryCompKey, "No Field");
  const TableCompSettings t = LoadTableCompSettings(false, "Shop", kOrders);
  EXPECT_EQ(t.strPrimarySortKey, "OrderDate");
  EXPECT_EQ(t.lngOffsetStartRec, 1);
  EXPECT_EQ(t.lngCompMethod, 1);
  const QByteArray file = readBytes(gstrIniTablesComps);
  EXPECT_FALSE(file.contains("IgnoreColumn"));
  EXPECT_TRUE(file.contains("DbType=SQL Server"));

  qint32 mode = 1;
  QStringList cols;
  EXPECT_EQ(GetIgnoredColumns(mode, kSourceKey, cols), 1);
  EXPECT_EQ(cols, QStringList{"Comment"});
  EXPECT_EQ(GetIgnoredColumns(mode, kTargetKey, cols), 0);

  // Opened again: the same choices come back, and OK without a change leaves
  // the ignored columns as stored.
  auto again = Args();
  ASSERT_TRUE(Run(again, [](Dialog& d) {
    EXPECT_EQ(d.cmbPK[2]->currentText(), "CustomerId");
    EXPECT_EQ(d.cmbGen[3]->currentText(), "OrderDate");
    EXPECT_EQ(d.txtOffset[0]->text(), "3000000012");
    EXPECT_EQ(UntickedColumns(d.pvlSqlObj[0]), QStringList{"Comment"});
    d.cmdOK->click();
  }));
  EXPECT_EQ(again.arrKeys1[1], args.arrKeys1[1]);
  EXPECT_EQ(again.arrSort2[0], args.arrSort2[0]);
  EXPECT_EQ(again.lngOffsetStartRec1, 3000000012LL);
  EXPECT_EQ(GetIgnoredColumns(mode, kSourceKey, cols), 1);
}

TEST_F(CompareDataOptions, NoSortColumnGivesTheDefaultOrderAndEmptySortKeys) {
  auto args = Args();
  ASSERT_TRUE(Run(args, [](Dialog& d) {
    d.optGen[0]->click();
    d.txtOffset[1]->setText("");
    d.cmdOK->click();
  }));
  EXPECT_TRUE(args.pblnDefaultOrders);
  EXPECT_EQ(args.penmCompMethod, 0);
  EXPECT_EQ(args.lngOffsetStartRec1, 1);
  EXPECT_EQ(args.lngOffsetStartRec2, 0);
  EXPECT_EQ(args.arrKeys1[0], "OrderId");  // the table's primary key, preselected
  const QByteArray file = readBytes(gstrIniTablesComps).replace("\r\n", "\n");
  EXPECT_TRUE(file.contains("[TGT.Shop.dbo.Orders]\nPrimarySortKey=\n")) << file.toStdString();
}

TEST_F(CompareDataOptions, KeyAndSortChoicesFollowTheLevelOrder) {
  auto args = Args();
  Run(args, [&](Dialog& d) {
    // A source key column is offered to the target at the same level.
    Choose(d.cmbPK[0], "OrderId");
    EXPECT_EQ(d.cmbPK[1]->currentText(), "OrderId");
    Choose(d.cmbPK[2], "CustomerId");
    EXPECT_EQ(d.cmbPK[3]->currentText(), "CustomerId");
    Choose(d.cmbPK[4], "OrderDate");
    EXPECT_EQ(d.cmbPK[5]->currentText(), "OrderDate");
    // Clearing a target level never changes the source.
    Choose(d.cmbPK[1], "No Field");
    EXPECT_EQ(d.cmbPK[3]->currentText(), "No Field");
    EXPECT_EQ(d.cmbPK[5]->currentText(), "No Field");
    EXPECT_EQ(d.cmbPK[2]->currentText(), "CustomerId");
    // "No Field" as the source primary clears all six.
    Choose(d.cmbPK[0], "No Field");
    for (CodeJockCombo* box : d.cmbPK) EXPECT_EQ(box->currentText(), "No Field");
    // A column the target lacks leaves the target box without a selection.
    Choose(d.cmbPK[0], "Comment");
    EXPECT_EQ(d.cmbPK[1]->currentIndex(), -1);
    // "Default Order" resets the lower sort levels of that side only.
    Choose(d.cmbGen[0], "OrderDate");
    Choose(d.cmbGen[1], "Amount");
    Choose(d.cmbGen[3], "OrderDate");
    Choose(d.cmbGen[4], "Amount");
    Choose(d.cmbGen[0], "Default Order");
    EXPECT_EQ(d.cmbGen[1]->currentIndex(), 0);
    EXPECT_EQ(d.cmbGen[4]->currentText(), "Amount");
  });
  EXPECT_TRUE(boxes.isEmpty()) << LastPrompt().toStdString();
}

TEST_F(CompareDataOptions, ChoicesThatAreRefusedAtOnce) {
  struct Case {
    const char* what;
    bool keyBox;
    int box;
    const char* column;
    const char* prompt;
    int icon;
  } cases[] = {
      {"secondary sort before primary", false, 1, "Name",
       "Please specify Primary Sort Key before specifying Secondary Sort Key.", vbInformation},
      {"target tertiary sort before secondary", false, 5, "Name",
       "Please specify Secondary Sort Key before specifying Tertiary Sort Key.", vbInformation},
      {"secondary key before primary", true, 2, "Name",
       "Please specify Primary Field before specifying Secondary Field.", vbInformation},
      {"target tertiary key before secondary", true, 5, "Name",
       "Please specify Secondary Field before specifying Tertiary Field.", vbInformation},
      {"ntext sort column", false, 0, "Notes", "The text, ntext, and image data types cannot be compared or sorted.",
       vbExclamation},
      {"ntext key column", true, 0, "Notes", "The text, ntext, and image data types cannot be compared or sorted.",
       vbExclamation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    auto args = Args(QStringLiteral("dbo.Customers"));
    Run(args, [&](Dialog& d) {
      // The table's primary key comes preselected: the key cases start from none.
      if (c.keyBox) Choose(d.cmbPK[0], "No Field");
      CodeJockCombo* box = c.keyBox ? d.cmbPK[c.box] : d.cmbGen[c.box];
      Choose(box, QString::fromLatin1(c.column));
      EXPECT_EQ(box->currentIndex(), 0);
      if (c.keyBox && c.box == 0) EXPECT_EQ(d.cmbPK[1]->currentText(), "No Field");
    });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, c.prompt);
    EXPECT_EQ(boxes[0].icon(), c.icon);
    EXPECT_EQ(boxes[0].title, "Quorvex");
  }
}

TEST_F(CompareDataOptions, UntickingEveryColumnOfAListWarnsAtOnce) {
  auto args = Args(QStringLiteral("sales.Regions"));
  Run(args, [&](Dialog& d) {
    TickColumn(d.pvlSqlObj[0], "RegionCode", false);
    EXPECT_TRUE(boxes.isEmpty());
    TickColumn(d.pvlSqlObj[0], "RegionName", false);
    ASSERT_EQ(boxes.size(), 1);
    d.cmdDeselectAll[1]->click();
    ASSERT_EQ(boxes.size(), 2);
    for (const MsgBoxRequest& b : boxes) {
      EXPECT_EQ(b.prompt, "Please select at least one column.");
      EXPECT_EQ(b.icon(), vbInformation);
    }
    EXPECT_EQ(UntickedColumns(d.pvlSqlObj[1]).size(), 2);
    d.cmdSelectAll[1]->click();
    EXPECT_TRUE(UntickedColumns(d.pvlSqlObj[1]).isEmpty());
  });
}

// Each case sets the dialog up as a user would and presses OK: the dialog
// stays open with the message, and nothing is stored.
TEST_F(CompareDataOptions, OkRefusesWithTheseMessages) {
  const QString unique = " is selected more than once - please make sure that the selected fields are unique.";
  const QString noKey =
      "Please select Primary Field to be used to match data in the Source table with data in Target table.";
  auto ignoredAs = [](const QString& column, const QString& role, const QString& side) {
    return "Column '" + column +
           "' is marked as the column to be ignored during comparison.\r\nThis column is also "
           "marked as " +
           role + " column (" + side +
           ") for comparison.\r\n\r\nPlease remove this column from the "
           "list of ignored columns.";
  };
  struct Case {
    const char* what;
    std::function<void(Dialog&)> set;
    QString prompt;
    int icon;
    int page;  // the page shown afterwards
  } cases[] = {
      {"same source sort column twice",
       [](Dialog& d) {
         d.optGen[0]->click();
         Choose(d.cmbGen[0], "Amount");
         Choose(d.cmbGen[1], "Amount");
       },
       "Field Amount in source table" + unique, vbInformation, 0},
      {"same target sort column as first and third",
       [](Dialog& d) {
         d.optGen[0]->click();
         Choose(d.cmbGen[3], "Status");
         Choose(d.cmbGen[4], "Amount");
         Choose(d.cmbGen[5], "Status");
       },
       "Field Status in target table" + unique, vbInformation, 0},
      {"same source key column twice",
       [](Dialog& d) {
         d.optGen[1]->click();
         Choose(d.cmbPK[0], "OrderId");
         Choose(d.cmbPK[2], "OrderId");
       },
       "Field OrderId in source table" + unique, vbInformation, 0},
      {"no key column",
       [](Dialog& d) {
         d.optGen[1]->click();
         Choose(d.cmbPK[0], "No Field");  // the preselected primary key taken away
       },
       noKey, vbExclamation, 0},
      {"source key column the target lacks",
       [](Dialog& d) {
         d.optGen[1]->click();
         Choose(d.cmbPK[0], "Comment");
       },
       noKey, vbExclamation, 0},
      {"no key column while a list was changed",
       [](Dialog& d) {
         d.optGen[1]->click();
         Choose(d.cmbPK[0], "No Field");
         TickColumn(d.pvlSqlObj[0], "Comment", false);
       },
       noKey, vbExclamation, 0},
      {"every source column ignored", [](Dialog& d) { d.cmdDeselectAll[0]->click(); },
       "All columns cannot be ignored.\r\n\r\nPlease select at least one column to be processed during the comparison.",
       vbExclamation, 3},
      {"different numbers of columns compared",
       [](Dialog& d) {
         Choose(d.cmbPK[0], "OrderId");
         TickColumn(d.pvlSqlObj[1], "Status", false);
       },
       "Currently there are 6 columns selected for comparison in Source and 4 in Target.\r\n\r\nPlease make sure that "
       "the same number of columns to compare is selected for Source and Target table.",
       vbExclamation, 3},
      {"ignored primary sort column",
       [](Dialog& d) {
         d.optGen[0]->click();
         Choose(d.cmbGen[0], "Status");
         TickColumn(d.pvlSqlObj[0], "Status", false);
       },
       ignoredAs("Status", "Primary Sort Key", "Source"), vbExclamation, 3},
      {"ignored target secondary sort column",
       [](Dialog& d) {
         d.optGen[0]->click();
         Choose(d.cmbGen[3], "OrderId");
         Choose(d.cmbGen[4], "Amount");
         TickColumn(d.pvlSqlObj[0], "Comment", false);
         TickColumn(d.pvlSqlObj[0], "Status", false);
         TickColumn(d.pvlSqlObj[1], "Amount", false);
       },
       ignoredAs("Amount", "Secondary Sort Key", "Target"), vbExclamation, 3},
      {"ignored primary key column",
       [](Dialog& d) {
         Choose(d.cmbPK[0], "OrderId");
         TickColumn(d.pvlSqlObj[0], "Comment", false);
         TickColumn(d.pvlSqlObj[0], "Status", false);
         TickColumn(d.pvlSqlObj[1], "OrderId", false);
       },
       ignoredAs("OrderId", "Primary", "Target"), vbExclamation, 3},
      {"ignored secondary key column",
       [](Dialog& d) {
         Choose(d.cmbPK[0], "OrderId");
         Choose(d.cmbPK[2], "CustomerId");
         TickColumn(d.pvlSqlObj[0], "CustomerId", false);
       },
       ignoredAs("CustomerId", "Secondary", "Source"), vbExclamation, 3},
      {"ignored tertiary key column",
       [](Dialog& d) {
         Choose(d.cmbPK[0], "OrderId");
         Choose(d.cmbPK[2], "CustomerId");
         Choose(d.cmbPK[4], "OrderDate");
         TickColumn(d.pvlSqlObj[0], "Comment", false);
         TickColumn(d.pvlSqlObj[0], "Amount", false);
         TickColumn(d.pvlSqlObj[1], "OrderDate", false);
       },
       ignoredAs("OrderDate", "Tertiary", "Target"), vbExclamation, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    auto args = Args();
    EXPECT_FALSE(Run(args, [&](Dialog& d) {
      c.set(d);
      boxes.clear();  // Deselect All warns at once; that is tested above
      d.cmdOK->click();
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.tbcContainer->currentIndex(), c.page);
    }));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, c.prompt);
    EXPECT_EQ(boxes[0].icon(), c.icon);
    EXPECT_FALSE(QFile::exists(gstrIniTablesComps));
    EXPECT_FALSE(QFile::exists(gstrIniIgnoredColsData));
  }
}

TEST_F(CompareDataOptions, StoredIgnoredKeyColumnIsRefusedWithoutTouchingTheLists) {
  TableCompSettings s;
  s.lngCompMethod = 1;
  s.strCompKey = "OrderId";
  s.strSecondaryCompKey = "CustomerId";
  WriteTableCompSettings(true, "Shop", kOrders, s);
  WriteTableCompSettings(false, "Shop", kOrders, s);
  qint32 mode = 1;
  SaveIgnoredColumns(mode, kTargetKey, {"CustomerId"}, 1);
  const QByteArray before = readBytes(gstrIniTablesComps);

  auto args = Args();
  EXPECT_FALSE(Run(args, [&](Dialog& d) {
    d.cmdOK->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.tbcContainer->currentIndex(), 3);
  }));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].prompt.startsWith("Column 'CustomerId' is marked as the column to be ignored"));
  EXPECT_TRUE(boxes[0].prompt.contains("marked as Secondary column (Target)"));
  EXPECT_EQ(readBytes(gstrIniTablesComps), before);

  // Record by record does not match on keys: the same choices pass.
  boxes.clear();
  EXPECT_TRUE(Run(args, [](Dialog& d) {
    d.optGen[0]->click();
    d.cmdOK->click();
  }));
  EXPECT_TRUE(boxes.isEmpty()) << LastPrompt().toStdString();
}

TEST_F(CompareDataOptions, IgnoredColumnsThatCannotBeStoredKeepTheDialogOpen) {
  gstrIniIgnoredColsData = TestHome();  // a folder: nothing can be written there
  auto args = Args();
  EXPECT_FALSE(Run(args, [&](Dialog& d) {
    Choose(d.cmbPK[0], "OrderId");
    TickColumn(d.pvlSqlObj[0], "Comment", false);
    d.cmdOK->click();
    EXPECT_TRUE(d.isVisible());
  }));
  EXPECT_FALSE(boxes.isEmpty());
  EXPECT_FALSE(QFile::exists(gstrIniTablesComps));
}
