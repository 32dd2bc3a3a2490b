// The two ignored-columns windows over the stored lists: choosing a table's
// ignored columns on the stand-in, and listing every ignored column of a mode.
#include <gtest/gtest.h>

#include "standin_ado/StandinTestBase.h"

#include "DialogTestSupport.h"

#include "core/forms/mdlMisc_Notepad.h"
#include "core/mdlMain.h"
#include "datacompare/forms/frmIgnoreColumnsAdd.h"
#include "datacompare/forms/frmIgnoreColumnsView.h"
#include "datacompare/modIgnoreColumns.h"
#include "platform/widgets/FlexGrid.h"
#include "platform/widgets/PVListBox.h"
#include "standin/StandinServer.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages instead of as raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The server.database.schema.table key that the stored lists use. It matches the server, database
// and table that Add opens the dialog on.
const QString kKey = QStringLiteral("SRC.Shop.dbo.Orders");

class IgnoreColumnsDialogs : public StandinTestBase {
 protected:
  // Each test gets a fresh home, with the three list files inside it, so no lists are left over
  // from an earlier test.
  void SetUp() override {
    ResetTestHome();
    ResetRunnerSettings();
    gstrIniIgnoredColsData = TestHome() + QStringLiteral("/qvx_ignored_cols_data.ini");
    gstrIniIgnoredColsStruct = TestHome() + QStringLiteral("/qvx_ignored_cols_struct.ini");
    gstrIniIgnoredColsDataAnalysis = TestHome() + QStringLiteral("/qvx_ignored_cols_dataanalysis.ini");
    StartRecordingOnStandin();
    InstallIgnoredColumnsReader();
    auto srv = StandinServer::create(QStringLiteral("SRC"), QStringLiteral("9.00.3042.00"));
    srv->createDatabase(QStringLiteral("Shop"));
    srv->runScriptFile(QStringLiteral("Shop"), QStringLiteral(QVX_STANDIN_FIXTURES "/shop_source.sql"));
    // Server record 1 is the one Add passes to ShowUp. It is cleared again in TearDown.
    gt_Serv[1] = ServerRecord();
    gt_Serv[1].strName = QStringLiteral("SRC");
    gt_Serv[1].Version = QStringLiteral("9.00.3042.00");
    gt_Serv[1].NumVersion = 9;
  }
  void TearDown() override {
    gt_Serv[1] = ServerRecord();
    StopRecordingOnStandin();
  }

  // The add dialog for dbo.Orders of the target side; returns its two results.
  std::pair<bool, qint32> Add(qint32 mode, const std::function<void(frmIgnoreColumnsAdd&)>& act) {
    bool ran = false;
    // Registered before ShowUp, because ShowUp stays in the dialog's modal loop until the dialog
    // closes.
    WhenShown<frmIgnoreColumnsAdd>(act, ran);
    // Preset to values the dialog never returns as a pair, so the result shows that ShowUp set
    // both outputs.
    bool saved = true;
    qint32 count = -1;
    frmIgnoreColumnsAdd::ShowUp(mode, 1, "SRC", "Shop", "dbo.Orders", 0, saved, count);
    EXPECT_TRUE(ran);
    return {saved, count};
  }

  QStringList Stored(qint32 mode) {
    QStringList cols;
    GetIgnoredColumns(mode, kKey, cols);
    return cols;
  }
};

}  // namespace

TEST_F(IgnoreColumnsDialogs, OpensWithTheStoredColumnsUntickedAndStoresTheNewList) {
  qint32 mode = 2;
  // A column the table no longer has, and one whose letter case differs.
  SaveIgnoredColumns(mode, kKey, {"Comment", "Gone", "status"}, 3);
  const auto result = Add(2, [](frmIgnoreColumnsAdd& d) {
    EXPECT_EQ(d.windowTitle(), "Ignore Columns - Structure Comparison");
    EXPECT_EQ(d.lblGen[0]->text(), "Deselect columns which you want to be ignored during structure comparison.");
    EXPECT_EQ(d.lblTableName->text(), "Table: dbo.Orders (Database: Shop, Server: SRC)");
    EXPECT_EQ(d.pvlSqlObj->listCount(), 6);
    EXPECT_EQ(d.pvlSqlObj->subItem(0, 0), "OrderId");
    EXPECT_EQ(UntickedColumns(d.pvlSqlObj), QStringList{"Comment"});
    TickColumn(d.pvlSqlObj, "Amount", false);
    EXPECT_TRUE(d.grab().save(WidgetShotsDir() + "/frmIgnoreColumnsAdd.png"));
    d.cmdOK->click();
    EXPECT_FALSE(d.isVisible());
  });
  // Saved, with 2 columns ignored: Amount and Comment.
  EXPECT_EQ(result, std::make_pair(true, 2));
  EXPECT_EQ(Stored(2), QStringList({"Amount", "Comment"}));
  // Saving under mode 2 leaves the data-comparison list empty.
  EXPECT_TRUE(Stored(1).isEmpty());
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(IgnoreColumnsDialogs, EveryColumnTickedRemovesTheTablesList) {
  qint32 mode = 3;
  SaveIgnoredColumns(mode, kKey, {"Comment"}, 1);
  const auto result = Add(3, [](frmIgnoreColumnsAdd& d) {
    EXPECT_EQ(d.windowTitle(), "Ignore Columns - Data Analysis");
    d.lblGen[2]->linkActivated("#");  // "Select all columns"
    EXPECT_TRUE(UntickedColumns(d.pvlSqlObj).isEmpty());
    d.cmdOK->click();
  });
  // With no column ignored, the table's entry is removed from the file, and the count is 0.
  EXPECT_EQ(result, std::make_pair(true, 0));
  EXPECT_FALSE(readBytes(gstrIniIgnoredColsDataAnalysis).contains("Orders"));
}

TEST_F(IgnoreColumnsDialogs, NothingTickedIsRefusedAndCancelStoresNothing) {
  qint32 mode = 1;
  SaveIgnoredColumns(mode, kKey, {"Status"}, 1);
  const auto result = Add(1, [this](frmIgnoreColumnsAdd& d) {
    EXPECT_EQ(d.windowTitle(), "Ignore Columns - Data Comparison");
    d.lblGen[3]->linkActivated("#");  // "Deselect all columns"
    EXPECT_EQ(UntickedColumns(d.pvlSqlObj).size(), 6);
    d.cmdOK->click();
    // A list with every column unticked is refused. The dialog stays open and shows one
    // information box.
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, "Please select at least one column or click Cancel button.");
    EXPECT_EQ(boxes[0].icon(), vbInformation);
    d.cmdCancel->click();
  });
  EXPECT_EQ(result, std::make_pair(false, 0));
  // Cancel returns false and 0 and leaves the stored list as it was.
  EXPECT_EQ(Stored(1), QStringList{"Status"});
}

TEST_F(IgnoreColumnsDialogs, AnUnknownModeSaysSoAndStillOpens) {
  const auto result = Add(7, [](frmIgnoreColumnsAdd& d) {
    EXPECT_TRUE(d.windowTitle().isEmpty());
    EXPECT_TRUE(d.lblGen[0]->text().isEmpty());
    EXPECT_EQ(d.pvlSqlObj->listCount(), 6);
  });
  EXPECT_EQ(result, std::make_pair(false, 0));
  ASSERT_EQ(boxes.size(), 1);
  // An unknown mode brings up a message box with no icon. The dialog still lists the table's 6
  // columns.
  EXPECT_EQ(boxes[0].prompt, "menmMode not set");
  EXPECT_EQ(boxes[0].icon(), 0);
}

TEST_F(IgnoreColumnsDialogs, ViewListsOneModesColumnsAndCopiesThem) {
  qint32 data = 1, structure = 2, analysis = 3;
  SaveIgnoredColumns(data, "SRC.Shop.Orders", {"Comment", "Status"}, 2);
  // Entries are stored under three modes. Only the two keys with three columns stored under mode 1
  // are expected in the view.
  SaveIgnoredColumns(data, "SRV2.Sales.Customers", {"Notes"}, 1);
  SaveIgnoredColumns(structure, "SRC.Shop.Orders", {"Amount"}, 1);
  SaveIgnoredColumns(analysis, "SRC.Shop.Orders", {"OrderDate"}, 1);
  QString opened;
  // Swapped so the text is read back from the file it was written to instead of being shown to a
  // user. The old opener is put back after ShowUp returns.
  auto previous = SetNotepadOpener([&](const QString& path) {
    opened = QString::fromUtf8(readBytes(path));
    return true;
  });
  bool ran = false;
  WhenShown<frmIgnoreColumnsView>(
      [&](frmIgnoreColumnsView& d) {
        EXPECT_EQ(d.windowTitle(), "Ignore Columns - Data Comparison");
        EXPECT_EQ(d.lblGen->text(), "The columns listed below are ignored during data comparisons.");
        // A header row plus one row per ignored column gives 4 rows.
        ASSERT_EQ(d.vsfGrid->rows(), 4);
        const QStringList headings{"Server", "Database", "Table", "Column"};
        for (int c = 0; c < 4; ++c) EXPECT_EQ(d.vsfGrid->textMatrix(0, c), headings[c]);
        EXPECT_EQ(d.vsfGrid->textMatrix(3, 0), "SRV2");
        EXPECT_EQ(d.vsfGrid->textMatrix(3, 3), "Notes");
        EXPECT_EQ(d.lblCount->text(), "Number of columns listed: 3");
        d.cmdCopyClip->click();
        // Each column goes on its own line as server, database, table and column, separated by ",
        // " and ended with CRLF.
        EXPECT_EQ(QApplication::clipboard()->text(),
                  "SRC, Shop, Orders, Comment\r\nSRC, Shop, Orders, Status\r\nSRV2, Sales, Customers, Notes\r\n");
        // On this platform the text goes to the desktop's text editor, and the button says so.
        EXPECT_EQ(d.cmdSendToNotepad->text(), "Send To Text &Editor");
        d.cmdSendToNotepad->click();
        EXPECT_TRUE(d.grab().save(WidgetShotsDir() + "/frmIgnoreColumnsView.png"));
        d.cmdExit->click();
      },
      ran);
  frmIgnoreColumnsView::ShowUp(1);
  SetNotepadOpener(previous);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(opened.startsWith("SRC, Shop, Orders, Comment")) << opened.toStdString();
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(IgnoreColumnsDialogs, AnEmptyViewHasNothingToCopy) {
  qint32 data = 1;
  // The only stored list is under mode 1, so the mode 2 view shows just its header row.
  SaveIgnoredColumns(data, "SRC.Shop.Orders", {"Comment"}, 1);
  bool ran = false;
  WhenShown<frmIgnoreColumnsView>(
      [&](frmIgnoreColumnsView& d) {
        EXPECT_EQ(d.windowTitle(), "Ignore Columns - Structure Comparison");
        EXPECT_EQ(d.vsfGrid->rows(), 1);
        EXPECT_EQ(d.lblCount->text(), "Number of columns listed: 0");
        d.cmdCopyClip->click();
        d.cmdCopyToFile->click();
      },
      ran);
  frmIgnoreColumnsView::ShowUp(2);
  EXPECT_TRUE(ran);
  // Both copy buttons refuse an empty list, each with its own message.
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].prompt, "There is nothing to copy to the Clipboard.");
  EXPECT_EQ(boxes[1].prompt, "There is nothing to copy to file.");
  EXPECT_EQ(boxes[1].icon(), vbInformation);
}

TEST_F(IgnoreColumnsDialogs, AListThatCannotBeStoredIsNotReportedAsSaved) {
  // Pointing the list file at a folder makes saving fail. The dialog stays open with a message,
  // and Cancel then returns false and 0.
  gstrIniIgnoredColsStruct = TestHome();  // a folder: nothing can be written there
  const auto result = Add(2, [this](frmIgnoreColumnsAdd& d) {
    TickColumn(d.pvlSqlObj, "Amount", false);
    d.cmdOK->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(boxes.isEmpty());
    d.cmdCancel->click();
  });
  EXPECT_EQ(result, std::make_pair(false, 0));
}
