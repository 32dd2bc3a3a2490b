// The main window's script and print commands on two simulated servers: the
// deploy checks and the wizard's arguments, printing the panes, and the
// compare-and-print run over all tables.
#include "MainWindowFixture.h"

#include "core/forms/modPVListBox.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "mainwindow/forms/CompareCommands.h"
#include "mainwindow/forms/ScriptCommands.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "standin_ado/StandinRegistration.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

// Readable failures: gtest finds this by the argument's namespace.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char* kSource = R"(CREATE TABLE dbo.t1 (
  Id int NOT NULL,
  Name nvarchar(50) NULL
)
GO
CREATE TABLE dbo.t2 (
  Id int NOT NULL
)
GO
CREATE TABLE dbo.t3 (
  X int NULL
)
GO
CREATE VIEW dbo.v1
AS
SELECT Id FROM dbo.t1
GO
CREATE PROCEDURE dbo.p1
AS
SELECT 1
GO
)";

const char* kTarget = R"(CREATE TABLE dbo.t1 (
  Id int NOT NULL,
  Name nvarchar(80) NULL
)
GO
CREATE TABLE dbo.t2 (
  Id int NOT NULL
)
GO
CREATE TABLE dbo.t4 (
  Y int NULL
)
GO
CREATE VIEW dbo.v1
AS
SELECT Id, Name FROM dbo.t1
GO
CREATE PROCEDURE dbo.p1
AS
SELECT 1
GO
)";

struct PrintJob {
  QString pane;  // objectName of the printed pane
  QString title;
  bool preview = false;
  QString text;
  bool duringRun = false;  // gblnCompareAndPrint was set
};

struct ScriptTest : MainWindowTest {
  std::unique_ptr<frmMain> w;
  QList<PrintJob> jobs;
  QList<DeployShowUpArgs> wizards;
  qint32 reportWindows = 0;

  void SetUp() override {
    MainWindowTest::SetUp();
    gblnIgnoreWhitespace = false;
    gblnCaseSensitive = false;
    gblnIgnoreColSeq = false;
    gblnCompareAndPrint = false;
    const char* names[2] = {"S1", "S2"};
    const char* dbs[2] = {"A", "B"};
    for (int side : {0, 1}) {
      auto srv = StandinServer::create(names[side], "10.50.1600.1");
      srv->createDatabase(dbs[side]);
      srv->createDatabase("Z");  // no objects
      srv->runScript(dbs[side], QString::fromUtf8(side == 0 ? kSource : kTarget));
      RegisterStandinServer(names[side]);
    }
    SetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Source", "Server", "S1");
    SetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Target", "Server", "S2");
    gServers.clear();
    gblnServersLoaded = false;
    SetPanePrinter([this](SyntaxEditPane& pane, const QString& title, bool preview) {
      jobs << PrintJob{pane.objectName(), title, preview, pane.text(), gblnCompareAndPrint};
    });
    SetDeployWizardOpener([this](const DeployShowUpArgs& args, QWidget*) {
      wizards << args;
      return false;
    });
    SetReportWindowObserver([this](const ReportShowUpArgs&, bool, bool) { ++reportWindows; });
    w = std::make_unique<frmMain>(false);
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->FirstActivationDone(); }));
    SelectDbs("A", "B");
  }
  void TearDown() override {
    w.reset();
    SetPanePrinter(nullptr);
    SetDeployWizardOpener(nullptr);
    SetReportWindowObserver(nullptr);
    gblnCompareAndPrint = false;
    MainWindowTest::TearDown();
  }

  void SelectDbs(const QString& db1, const QString& db2) {
    ASSERT_GE(SelectItemInPVListBoxByText(*w->pvlDb(0), db1, false, false), 0);
    ASSERT_GE(SelectItemInPVListBoxByText(*w->pvlDb(1), db2, false, false), 0);
    Clear();
  }
  void Show(const QString& type, const QString& source, const QString& target) {
    w->cmbTypeNew->setCurrentIndex(w->cmbTypeNew->findText(type));
    ASSERT_GE(SelectItemInPVListBoxByText(*w->pvlSqlObj(0), source, false, false), 0) << source.toStdString();
    ASSERT_GE(SelectItemInPVListBoxByText(*w->pvlSqlObj(1), target, false, false), 0) << target.toStdString();
    ASSERT_FALSE(w->GetSchemaFromBox(0).isEmpty());
    Clear();
  }
  void Clear() {
    boxes.clear();
    dialogs.clear();
    jobs.clear();
    wizards.clear();
    reportWindows = 0;
  }
  qint32 IdOf(int side, const QString& name) {
    for (int row = 0; row < w->pvlSqlObj(side)->listCount(); ++row)
      if (w->pvlSqlObj(side)->subItem(row, 0) == name) return w->pvlSqlObj(side)->subItem(row, 2).toInt();
    return -1;
  }
  QStringList Titles() const {
    QStringList out;
    for (const PrintJob& j : jobs) out << j.title;
    return out;
  }
};

// ---- deploy --------------------------------------------------------------------------------

TEST_F(ScriptTest, DeployOpensTheWizardForTheShownPairWithTheirIds) {
  struct Case {
    const char* type;
    const char* name;
    qint32 code;
  } cases[] = {{"Tables", "t1", 50}, {"Views", "v1", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Show(c.type, c.name, c.name);
    w->cmdDeploy->click();
    EXPECT_TRUE(boxes.isEmpty()) << (boxes.isEmpty() ? "" : boxes[0].prompt.toStdString());
    ASSERT_EQ(wizards.size(), 1);
    const DeployShowUpArgs& a = wizards[0];
    EXPECT_EQ(a.penmObjectType, c.code);
    EXPECT_EQ(QStringList({a.pstrServerName1, a.pstrServerName2, a.pstrDbName1, a.pstrDbName2, a.pstrObjectName1,
                           a.pstrObjectName2}),
              QStringList({"S1", "S2", "A", "B", c.name, c.name}));
    EXPECT_EQ(a.plngObjId1, IdOf(0, c.name));
    EXPECT_EQ(a.plngObjId2, IdOf(1, c.name));
    EXPECT_GT(a.plngObjId1, 0);
    EXPECT_FALSE(w->mblnBusy);
  }
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ScriptTest, DeployRefusesWhatCannotBeDeployed) {
  const QString title = "Create SQL Deployment Script";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    QString prompt;
    QString title;
    int icon;
  };
  const Case cases[] = {
      {"no database", [&] { Show("Tables", "t1", "t1"); w->pvlDb(0)->setAllSelected(false); },
       "Please connect to the server first.", "Quorvex", vbExclamation},
      {"no object", [&] { Show("Tables", "t1", "t1"); w->pvlSqlObj(0)->setAllSelected(false); },
       "There is nothing to deploy.", title, vbInformation},
      {"empty target pane", [&] { Show("Views", "v1", "v1"); w->sedText(1)->setText(""); },
       "Cannot continue - there is no structure displayed for selected views.", title, vbInformation},
      {"identical procedures", [&] { Show("Procedures", "p1", "p1"); },
       "The selected procedures are identical.", title, vbInformation},
      {"identical tables", [&] { Show("Tables", "t2", "t2"); }, "The selected tables are identical.", title,
       vbInformation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectDbs("A", "B");
    c.prepare();
    Clear();
    w->cmdDeploy_Click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, c.prompt);
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(boxes[0].style & 0x70, c.icon);
    EXPECT_TRUE(wizards.isEmpty());
    EXPECT_FALSE(w->mblnBusy);
  }
}

TEST_F(ScriptTest, SameObjectOnBothSidesIsIdenticalEvenWhenOnePaneWasChanged) {
  gt_Serv[1].strName = "S1";
  Show("Tables", "t1", "t1");
  // The target side now names the source's table; its pane still shows the other text.
  w->pvlDb(1)->setTag("OFF");
  w->pvlDb(1)->setRows({{"A"}});
  w->pvlDb(1)->setSelected(0, true);
  w->pvlSqlObj(1)->setTag("OFF");
  w->pvlSqlObj(1)->setRows({{"t1", "", QString::number(IdOf(0, "t1"))}});
  w->pvlSqlObj(1)->setSelected(0, true);
  ASSERT_NE(w->GetSchemaFromBox(0), w->GetSchemaFromBox(1));
  Clear();
  w->cmdDeploy_Click();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "The selected tables are identical.");
  EXPECT_TRUE(wizards.isEmpty());
}

TEST_F(ScriptTest, DeployWithoutASeamShowsTheWizardWithTheNames) {
  SetDeployWizardOpener(nullptr);
  Show("Tables", "t1", "t1");
  QStringList header;
  onModal = [&](QDialog* dlg) {
    for (const char* n : {"lblServerSource", "lblDatabaseSource", "lblTableSource", "lblServerTarget",
                          "lblDatabaseTarget", "lblTableTarget"})
      if (auto* l = dlg->findChild<QLabel*>(n)) header << l->text();
  };
  w->cmdDeploy->click();
  EXPECT_TRUE(dialogs.contains("frmDeploy"));
  EXPECT_TRUE(header.join("|").contains("S2")) << header.join("|").toStdString();
  EXPECT_TRUE(header.join("|").contains("t1"));
  EXPECT_FALSE(w->mblnBusy);
}

// ---- print --------------------------------------------------------------------------------

TEST_F(ScriptTest, PopUpPrintPrintsThePaneItWasOpenedOn) {
  struct Case {
    qint32 action;
    qint32 side;
    bool preview;
    const char* pane;
    const char* title;
  } cases[] = {{770, 1, false, "sedText_1", "S2.B.t1"},
               {772, 1, true, "sedText_1", "S2.B.t1"},
               {770, 0, false, "sedText_0", "S1.A.t1"}};
  Show("Tables", "t1", "t1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action * 10 + c.side);
    Clear();
    w->mlngTempActivePanel = c.side;
    w->CommandBars_Execute(c.action);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].pane, c.pane);
    EXPECT_EQ(jobs[0].title, c.title);
    EXPECT_EQ(jobs[0].preview, c.preview);
    EXPECT_EQ(jobs[0].text, w->sedText(c.side)->text());
    EXPECT_EQ(w->mlngTempActivePanel, -1);
  }
  // No pane recorded: nothing.
  Clear();
  w->CommandBars_Execute(770);
  EXPECT_TRUE(jobs.isEmpty());
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ScriptTest, PrintSourceAndTargetTitlesBothPanes) {
  Show("Tables", "t1", "t1");
  w->mlngTempActivePanel = 1;
  w->CommandBars_Execute(780);
  EXPECT_EQ(Titles(), QStringList({"Source: S1.A.t1", "Target: S2.B.t1"}));
  EXPECT_EQ(jobs[0].pane, "sedText_0");
  EXPECT_EQ(jobs[1].pane, "sedText_1");
  EXPECT_FALSE(jobs[0].preview || jobs[1].preview);
  EXPECT_EQ(w->mlngTempActivePanel, -1);
}

TEST_F(ScriptTest, PrintingAnEmptyPaneSaysSoWhateverTheType) {
  Show("Views", "v1", "v1");
  w->sedText(1)->setText("  ");
  w->mlngTempActivePanel = 1;
  w->CommandBars_Execute(770);
  EXPECT_TRUE(jobs.isEmpty());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Cannot continue - there is no structure displayed for selected table.");
  EXPECT_EQ(boxes[0].title, "Cannot Continue");
  // Silent: nothing at all.
  Clear();
  w->PrintStructure_SyntaxEdit(1, true, "Target: ", false);
  EXPECT_TRUE(jobs.isEmpty() && boxes.isEmpty());
  // Out of range sides: below 0 is the source, above 1 has nothing to print.
  w->PrintStructure_SyntaxEdit(-3, true, "", false);
  w->PrintStructure_SyntaxEdit(2, true, "", false);
  EXPECT_EQ(Titles(), QStringList({"S1.A.v1"}));
}

// A desktop without a printer is ordinary: each print command says so once,
// with no error report, and Compare and Print All Tables does not start.
TEST_F(ScriptTest, PrintingWithoutAPrinterSaysSoPlainly) {
  if (PrinterInstalled()) GTEST_SKIP() << "this desktop has a printer";
  Show("Tables", "t1", "t1");
  SetPanePrinter(nullptr);
  for (qint32 action : {770, 780, 250}) {
    SCOPED_TRACE(action);
    Clear();
    errors.clear();
    dialogs.clear();
    w->mlngTempActivePanel = 0;
    w->CommandBars_Execute(action);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, "No printer is installed. Add a printer to print, or use Print Preview.");
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(",").toStdString();
  }
}

TEST_F(ScriptTest, PrintedPaneReachesAPdfFile) {
  Show("Tables", "t1", "t1");
  const QString path = QDir::temp().filePath("qvx-pane-print.pdf");
  QFile::remove(path);
  SetPanePrinter([&](SyntaxEditPane& pane, const QString& title, bool) {
    pane.setPrintTitle(title);
    EXPECT_TRUE(pane.printToPdf(path));
  });
  w->mlngTempActivePanel = 0;
  w->CommandBars_Execute(770);
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(4) == "%PDF");
  EXPECT_EQ(w->sedText(0)->printTitle(), "S1.A.t1");
  pdf.close();
  QFile::remove(path);
}

// ---- compare and print all tables -----------------------------------------------------------

TEST_F(ScriptTest, CompareAndPrintAllTablesPrintsEveryPairWithANamesake) {
  w->cmbTypeNew->setCurrentIndex(w->cmbTypeNew->findText("Procedures"));
  Clear();
  w->CommandBars_Execute(250);
  EXPECT_EQ(w->cmbTypeNew->currentText(), "Tables");
  EXPECT_TRUE(dialogs.contains("frmCompareAndPrint"));
  // t3 has no namesake in the target; the identical t2 is printed too.
  EXPECT_EQ(Titles(), QStringList({"Source: S1.A.t1", "Target: S2.B.t1", "Source: S1.A.t2", "Target: S2.B.t2"}));
  for (const PrintJob& j : jobs) EXPECT_TRUE(j.duringRun) << j.title.toStdString();
  EXPECT_EQ(reportWindows, 0);
  EXPECT_FALSE(gblnCompareAndPrint);
  EXPECT_FALSE(gblnCancel);
  EXPECT_FALSE(w->mblnBusy);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
  // Afterwards a comparison opens its report again.
  Show("Tables", "t1", "t1");
  w->CommandBars_Execute(201);
  EXPECT_EQ(reportWindows, 1);
  EXPECT_TRUE(jobs.isEmpty());
}

TEST_F(ScriptTest, CompareAndPrintAllTablesRefusals) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    QString prompt;
  };
  const Case cases[] = {
      {"no source server", [&] { gt_Serv[0].strName.clear(); }, "Please select Source server first."},
      {"no target server", [&] { gt_Serv[1].strName.clear(); }, "Please select Target server first."},
      {"no database", [&] { w->pvlDb(1)->setAllSelected(false); },
       "Cannot compare - the list of databases is empty."},
      {"same database", [&] { gt_Serv[1].strName = "S1"; SelectDbs("Z", "Z"); },
       "Cannot compare - Source and Target database are the same."},
      {"no source tables", [&] { SelectDbs("Z", "B"); }, "Cannot compare - there are no tables in Source database."},
      {"no target tables", [&] { SelectDbs("A", "Z"); }, "Cannot compare - there are no tables in Target database."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectDbs("A", "B");
    gt_Serv[0].strName = "S1";
    gt_Serv[1].strName = "S2";
    c.prepare();
    Clear();
    gblnCancel = true;
    w->CompareAndPrintAllTables();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, c.prompt);
    EXPECT_EQ(boxes[0].title, "Cannot Compare");
    EXPECT_EQ(boxes[0].style & 0x70, vbInformation);
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_FALSE(gblnCancel || gblnCompareAndPrint);
  }
}

}  // namespace
