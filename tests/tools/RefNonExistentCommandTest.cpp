// The pane command "Find references to non-existent objects" on simulated
// servers: object lists read from the catalog, definitions as the panes show
// them, the answer in a message box.
#include "mainwindow/forms/MainWindowFixture.h"

#include "core/forms/modPVListBox.h"
#include "core/modRegistry.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "standin_ado/StandinRegistration.h"

#include <QPushButton>

namespace {

const char* kShop = R"(CREATE TABLE dbo.Orders (
  OrderId int NOT NULL,
  CustomerId int NOT NULL,
  Amount money NULL
)
GO
CREATE TABLE dbo.[Order Details] (
  OrderId int NOT NULL,
  Qty int NOT NULL
)
GO
CREATE PROCEDURE dbo.GetOrders
  @CustomerId int
AS
SELECT o.OrderId, o.Amount, d.Qty
FROM dbo.Orders o, [dbo].[Order Details] d
WHERE o.CustomerId = @CustomerId
GO
CREATE PROCEDURE dbo.GetArchive
  @CustomerId int
AS
-- old rows live in OrdersArchive since 2019
SELECT OrderId FROM dbo.OrdersArchive WHERE CustomerId = @CustomerId
SELECT OrderId FROM OrdersArchive
GO
CREATE VIEW dbo.vOrders
AS
SELECT OrderId, Amount FROM dbo.Orders
GO
)";

struct RefCommandTest : MainWindowTest {
  std::unique_ptr<frmMain> w;

  void SetUp() override {
    MainWindowTest::SetUp();
    const char* names[2] = {"S1", "S2"};
    for (int side : {0, 1}) {
      auto srv = StandinServer::create(names[side], "10.50.1600.1");
      srv->createDatabase("Shop");
      // The target lacks the table the source's procedures read: renamed after
      // its view was made, as SQL Server makes no view over a missing table.
      srv->runScript("Shop", QString::fromUtf8(kShop));
      if (side == 1) srv->runScript("Shop", "EXEC sp_rename 'dbo.Orders', 'Sales'\nGO\n");
      RegisterStandinServer(names[side]);
    }
    SetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Source", "Server", "S1");
    SetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Target", "Server", "S2");
    gServers.clear();
    gblnServersLoaded = false;
    w = OpenOnDatabases("Shop", "Shop");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->pvlDb(1)->text(), "Shop");
  }
  void TearDown() override {
    w.reset();
    MainWindowTest::TearDown();
  }

  void Show(const QString& type, const QString& object, int side) {
    w->cmbTypeNew->setCurrentIndex(w->cmbTypeNew->findText(type));
    ASSERT_GE(SelectItemInPVListBoxByText(*w->pvlSqlObj(side), object, false, false), 0) << object.toStdString();
    boxes.clear();
  }
  // The pop-up command on the side's pane.
  void Run(int side) {
    boxes.clear();
    w->mlngTempActivePanel = side;
    w->CommandBars_Execute(760);
    EXPECT_FALSE(w->mblnBusy);
    EXPECT_EQ(w->mlngTempActivePanel, -1);
    EXPECT_EQ(GetScreenPointer(), vbDefault);
  }
};

}  // namespace

TEST_F(RefCommandTest, ListsMissingNamesOrSaysThereAreNone) {
  struct Case {
    const char* type;
    const char* object;
    int side;
    QString prompt;
    int style;
  };
  const QString none = "\r\n\r\ndoesn't contain any references to non-existent objects.";
  const Case cases[] = {
      {"Procedures", "GetOrders", 0, "Procedure\r\n\r\nGetOrders" + none, vbInformation},
      {"Procedures", "GetArchive", 0,
       "Procedure 'GetArchive' contains following references to non-existent objects:\r\n"
       "\r\ndbo.ordersarchive\r\nordersarchive",
       vbOKOnly},
      {"Views", "vOrders", 0, "View\r\n\r\nvOrders" + none, vbInformation},
      // The target has no Orders table; its Sales table has the same columns.
      {"Procedures", "GetOrders", 1,
       "Procedure 'GetOrders' contains following references to non-existent objects:\r\n"
       "\r\ndbo.orders",
       vbOKOnly},
      {"Views", "vOrders", 1,
       "View 'vOrders' contains following references to non-existent objects:\r\n\r\ndbo.orders", vbOKOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " side " + std::to_string(c.side));
    Show(c.type, c.object, c.side);
    ASSERT_FALSE(w->sedText(c.side)->text().isEmpty());
    Run(c.side);
    ASSERT_EQ(boxes.size(), 1) << BoxTitles().join(" | ").toStdString();
    EXPECT_EQ(boxes[0].prompt.toStdString(), c.prompt.toStdString());
    EXPECT_EQ(boxes[0].icon(), c.style);
    EXPECT_EQ(boxes[0].title, "Quorvex");
  }
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(pending.isEmpty()) << pending.join(" | ").toStdString();
}

TEST_F(RefCommandTest, OnlyShownProceduresFunctionsAndViews) {
  Show("Tables", "Orders", 0);
  Run(0);
  EXPECT_TRUE(boxes.isEmpty());

  Show("Procedures", "GetOrders", 0);
  w->sedText(0)->setText(QString());
  Run(0);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Cannot continue - there is no structure displayed for selected Procedure.");
  EXPECT_EQ(boxes[0].title, "Cannot Continue");
  EXPECT_EQ(boxes[0].icon(), vbInformation);
}

TEST_F(RefCommandTest, EachPanelsButtonSearchesItsOwnSide) {
  Show("Procedures", "GetOrders", 1);
  w->findChild<QPushButton*>("cmdNonExistent_1")->click();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].prompt.endsWith("\r\n\r\ndbo.orders")) << boxes[0].prompt.toStdString();
}

TEST_F(RefCommandTest, ObjectListThatCannotBeReadEndsTheCommand) {
  Show("Procedures", "GetArchive", 0);
  StandinServer::find("S1")->injectFailure("INFORMATION_SCHEMA\\.COLUMNS",
                                           StandinError(208, "42S02", "Invalid object name"), 100);
  Run(0);
  QStringList prompts;
  for (const MsgBoxRequest& b : boxes) prompts << b.prompt;
  ASSERT_FALSE(prompts.isEmpty());
  EXPECT_EQ(prompts.last(), "Couldn't retrieve list of all objects.");
  EXPECT_EQ(boxes.last().icon(), vbExclamation);
  // Nothing checked against the part of the list that was read.
  for (const QString& p : prompts) EXPECT_FALSE(p.contains("non-existent objects:")) << p.toStdString();
}
