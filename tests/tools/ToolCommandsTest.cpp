// The main window's Find Object, Attach Database and Options commands on a
// simulated server: the checks before them, and what they refresh after.
#include "mainwindow/forms/MainWindowFixture.h"

#include "core/forms/modPVListBox.h"
#include "core/modRegistry.h"
#include "platform/widgets/CodeJockCombo.h"
#include "standin_ado/StandinRegistration.h"
#include "tools/forms/frmAttachDb.h"
#include "tools/forms/frmOptions.h"
#include "tools/forms/frmSearchForObject_Gen.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

struct ToolCommandsTest : MainWindowTest {
  std::unique_ptr<frmMain> w;

  void SetUp() override {
    MainWindowTest::SetUp();
    auto srv = StandinServer::create("S1", "10.50.1600.1");
    srv->createDatabase("Shop");
    srv->runScript("Shop", "CREATE TABLE dbo.Orders (Id int NOT NULL)\nGO\n"
                           "CREATE PROCEDURE dbo.GetOrders AS SELECT Id FROM dbo.Orders\nGO\n");
    srv->createDatabase("Archive");
    srv->runScript("Archive", "CREATE TABLE dbo.OrdersArchive (Id int NOT NULL)");
    RegisterStandinServer("S1");
    SetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Source", "Server", "S1");
    SetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Target", "Server", "S1");
    LoadSettings();  // what an empty registry gives
    glngCursorLocation = 2;
    gServers.clear();
    gblnServersLoaded = false;
    w = OpenOnDatabases("Shop", "Shop");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->pvlDb(0)->text(), "Shop");
    boxes.clear();
    dialogs.clear();
  }
  void TearDown() override {
    w.reset();
    MainWindowTest::TearDown();
  }
  QStringList Prompts() const {
    QStringList out;
    for (const MsgBoxRequest& b : boxes) out << b.prompt;
    return out;
  }
};

}  // namespace

TEST_F(ToolCommandsTest, FindObjectNeedsASelectedObject) {
  w->pvlSqlObj(1)->setRows({});
  w->cmdFind_Click(1);
  EXPECT_EQ(Prompts(), QStringList{"Cannot search for object - the list of tables is empty."});
  EXPECT_EQ(boxes[0].title, "Cannot Search");
  EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(ToolCommandsTest, FindObjectInAnotherDatabaseAndOfAnotherType) {
  onModal = [](QDialog* d) {
    auto* f = qobject_cast<frmSearchForObject_Gen*>(d);
    ASSERT_NE(f, nullptr);
    QTRY_VERIFY(f->Activated());
    f->txtFind->setText("Orders");
    f->chkSearchAllDbs->setChecked(true);
    f->cmdFind_Click();
    f->pvlSqlObj->setSelected(0, true);  // Archive.OrdersArchive
    f->cmdOK->click();
  };
  w->cmdFind_Click(0);
  EXPECT_TRUE(dialogs.contains("frmSearchForObject_Gen"));
  EXPECT_EQ(w->pvlDb(0)->text(), "Archive");
  EXPECT_EQ(w->pvlSqlObj(0)->text(), "OrdersArchive");

  // A procedure found while tables are listed: the type list switches first.
  onModal = [](QDialog* d) {
    auto* f = qobject_cast<frmSearchForObject_Gen*>(d);
    ASSERT_NE(f, nullptr);
    QTRY_VERIFY(f->Activated());
    f->cmbTypeNew->setCurrentIndex(f->cmbTypeNew->findText("Procedures"));
    f->txtFind->setText("get");
    f->cmdFind_Click();
    f->cmdOK->click();
  };
  SelectItemInPVListBoxByText(*w->pvlDb(1), "Shop", false, false);
  w->CommandBars_Execute(508);
  EXPECT_EQ(w->cmbTypeNew->currentText(), "Procedures");
  EXPECT_EQ(w->pvlSqlObj(1)->text(), "GetOrders");
  EXPECT_FALSE(w->mblnBusy);
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ToolCommandsTest, AttachReloadsBothPanels) {
  onModal = [](QDialog* d) {
    auto* f = qobject_cast<frmAttachDb*>(d);
    ASSERT_NE(f, nullptr);
    QTRY_VERIFY(f->Activated());
    f->txtPath[2]->setText("Sales");
    f->txtPath[0]->setText("D:\\Data\\Sales.mdf");
    f->chkAttachSingleFile->click();
    f->cmdOK->click();
  };
  w->CommandBars_Execute(509);
  EXPECT_TRUE(dialogs.contains("frmAttachDb"));
  EXPECT_TRUE(Prompts().contains("Attached Successfully"));
  bool listed = false;
  for (int i = 0; i < w->pvlDb(1)->listCount(); ++i) listed |= w->pvlDb(1)->subItem(i, 0) == "Sales";
  EXPECT_TRUE(listed);
}

TEST_F(ToolCommandsTest, OptionsRefreshWhatChanged) {
  struct Case {
    std::function<void(frmOptions&)> change;
    QStringList prompts;
    QString typeRow;  // a row of the type list afterwards
  } cases[] = {
      {[](frmOptions& f) { f.optCurLoc[0]->click(); },
       {"Cursor location setting was changed.\r\n\r\nPlease click OK and wait while the connections are refreshed."},
       "Tables"},
      {[](frmOptions& f) { f.txtCacheSize->setText("50"); },
       {"Cache Size setting was changed.\r\n\r\nPlease note that this setting has meaning only when Cursor Location "
        "is set to server-side."},
       "Tables"},
      {[](frmOptions& f) { f.chkAnalyzeConstraints->click(); },
       {"Setting 'Treat Constraints as a separate object type' changed.\r\n\r\nPlease click OK and wait while the "
        "display is refreshed."},
       "Constraints"},
      {[](frmOptions& f) { f.chkIgnoreIndexes->click(); }, {}, "Tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeRow.toStdString());
    boxes.clear();
    onModal = [&](QDialog* d) {
      auto* f = qobject_cast<frmOptions*>(d);
      ASSERT_NE(f, nullptr);
      QTRY_VERIFY(f->mblnActivated);
      c.change(*f);
      f->cmdSave_Click();
    };
    w->CommandBars_Execute(513);
    EXPECT_EQ(Prompts(), c.prompts);
    EXPECT_GE(w->cmbTypeNew->findText(c.typeRow), 0);
    EXPECT_FALSE(w->mblnBusy);
  }
  EXPECT_TRUE(errors.isEmpty());
}
