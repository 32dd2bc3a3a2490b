// Saved comparisons made and replayed through the windows on two simulated
// servers: compare all, save from the report window, find it in the saved
// list and run it from there and from the command line; a selective
// comparison picked in the object list, saved, replayed and deleted with its
// object lists; the object list of each selective menu row.
#include "MainWindowFixture.h"

#include "automation/modJSON.h"
#include "automation/modResultCollector.h"
#include "automation/modSavedProcess.h"
#include "compare/forms/FormHooks.h"
#include "compare/forms/frmReport.h"
#include "core/forms/CFileDialog.h"
#include "core/forms/modPVListBox.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "standin_ado/StandinRegistration.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct ProcessEnded {
  int status;
};

struct SavedComparisonsTest : MainWindowTest {
  QTemporaryDir dir;
  std::unique_ptr<frmMain> w;
  ProcessExitHook previousExit;
  AutomationHook previousUnload;
  SaveFileDialogHook previousSaveDialog;
  QString jsonAnswer;  // the path the next save-file dialog chooses
  // Acts on each modal window by its class name (one entry a class).
  QHash<QString, std::function<void(QDialog*)>> act;

  void SetUp() override {
    MainWindowTest::SetUp();
    const char* names[2] = {"SRC", "TGT"};
    const char* dbs[2] = {"Sales", "Sales_QA"};
    const char* scripts[2] = {"compare_all_source.sql", "compare_all_target.sql"};
    for (int side : {0, 1}) {
      auto srv = StandinServer::create(names[side], "9.00.3042.00");
      srv->createDatabase(dbs[side]);
      srv->runScriptFile(dbs[side], QStringLiteral(QVX_STANDIN_FIXTURES "/") + scripts[side]);
      RegisterStandinServer(names[side]);
    }
    StandinServer::find("SRC")->runScript("Sales", "CREATE FUNCTION dbo.f_src() RETURNS int AS BEGIN RETURN 1 END");
    SetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Source", "Server", "SRC");
    SetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Target", "Server", "TGT");
    gServers.clear();
    gblnServersLoaded = false;
    previousExit = SetProcessExitHook([](int status) { throw ProcessEnded{status}; });
    previousUnload = SetUnloadAllFormsHook([] {});
    previousSaveDialog = SetSaveFileDialogHook([this](CFileDialog& d) {
      d.SetFileName(jsonAnswer);
      return !jsonAnswer.isEmpty();
    });
    onModal = [this](QDialog* dlg) {
      const QString name = QString::fromLatin1(dlg->metaObject()->className());
      if (act.contains(name)) act.value(name)(dlg);
    };
    w = std::make_unique<frmMain>(false);
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->FirstActivationDone(); }));
    SelectItemInPVListBoxByText(*w->pvlDb(0), "Sales", false, false);
    SelectItemInPVListBoxByText(*w->pvlDb(1), "Sales_QA", false, false);
    ASSERT_EQ(w->pvlDb(1)->text(), "Sales_QA");
    boxes.clear();
    dialogs.clear();
  }
  void TearDown() override {
    w.reset();
    act.clear();
    SetProcessExitHook(previousExit);
    SetUnloadAllFormsHook(previousUnload);
    SetSaveFileDialogHook(previousSaveDialog);
    glngCmdRunSavedProc = 0;
    gstrSavedProcName.clear();
    MainWindowTest::TearDown();
  }

  template <class T>
  static T* Child(QWidget* parent, const char* name) {
    T* c = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static void Click(QWidget* parent, const char* name) {
    if (auto* b = Child<QAbstractButton>(parent, name)) b->click();
  }

  // Runs once the next modal window of the class is up. The watch of the
  // fixture does not see a window opened from inside its own handler, so a
  // window opened by a window uses this.
  void WhenModal(const QString& className, std::function<void(QDialog*)> fn) {
    auto* t = new QTimer(w.get());
    QObject::connect(t, &QTimer::timeout, [t, className, fn] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dlg || !dlg->isVisible() || QString::fromLatin1(dlg->metaObject()->className()) != className) return;
      t->stop();
      t->deleteLater();
      fn(dlg);
    });
    t->start(10);
  }

  // The report window's Save Comparison, saving under the name.
  void SaveFromReport(QDialog* report, const QString& name) {
    WhenModal("frmSaveComparison", [name](QDialog* dlg) {
      dlg->findChild<QLineEdit*>("txtProcessName")->setText(name);
      Click(dlg, "cmdOK");
    });
    Click(report, "cmdSave");
  }

  // Picks the name in the saved-comparisons window with Run (Delete when
  // deleting, then closes it); false when the name was not listed.
  bool PickInSavedList(const QString& name, bool deleting) {
    bool found = false;
    act["frmSaveCompRun"] = [&found, name, deleting](QDialog* dlg) {
      auto* list = dlg->findChild<QListView*>("lstComps");
      const QModelIndexList hits =
          list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
      found = !hits.isEmpty();
      if (!found) return;
      list->setCurrentIndex(hits.first());
      Click(dlg, deleting ? "cmdDelete" : "cmdOK");
    };
    w->CommandBars_Execute(104);
    act.remove("frmSaveCompRun");
    return found;
  }

  // A command-line run of the id as the hidden window's start-up reaches it.
  int RunFromCommandLine(qint32 id, const QString& json) {
    glngCmdRunSavedProc = id;
    gstrJsonOut = json;
    InitResultCollector(0, QString());
    frmMain hidden(true);
    hidden.tmrFormActivate->stop();
    int status = -1;
    try {
      hidden.RunSavedProcess(id);
    } catch (const ProcessEnded& e) {
      status = e.status;
    }
    glngCmdRunSavedProc = 0;
    gstrJsonOut.clear();
    return status;
  }

  // The document with both time stamps replaced by T.
  static QString Masked(const QString& path) {
    static const QRegularExpression stamp(
        QStringLiteral("\"(started_utc|finished_utc)\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\""));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll()).replace(stamp, QStringLiteral("\"\\1\": \"T\""));
  }

  QStringList ObjectListFile(qint32 id, bool source) const {
    QFile f(GetSavedObjectsFileName(id, gstrDataFolder, source));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }
};

TEST_F(SavedComparisonsTest, CompareAllSavedFromTheReportRunsAlikeFromTheListAndTheCommandLine) {
  // Compare all procedures and views; save from the report window.
  act["frmCompareAll"] = [](QDialog* dlg) {
    for (int i = 0; i < 8; ++i) dlg->findChild<QCheckBox*>(QStringLiteral("chkObjType_%1").arg(i))->setChecked(i == 1 || i == 3);
    Click(dlg, "cmdCompare");
  };
  act["frmReport"] = [this](QDialog* dlg) { SaveFromReport(dlg, QStringLiteral("Nightly")); };
  w->CommandBars_Execute(202);
  ASSERT_TRUE(dialogs.contains("frmReport")) << dialogs.join(",").toStdString();
  ASSERT_EQ(LoadSavedProcessNames(), QStringList({"Nightly"}));
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_TRUE(boxes.last().prompt.startsWith("Comparison process saved successfully."));
  SavedProcess saved;
  GetSavedProcessDetails("Nightly", saved);
  EXPECT_EQ(saved.CompType, 1);
  EXPECT_EQ(saved.CompSubType, 10);
  EXPECT_EQ(saved.EncObjTypes, "0,1,0,1,0,0,0,0");
  EXPECT_EQ(QStringList({saved.ServerName1, saved.DbName1, saved.ServerName2, saved.DbName2}),
            QStringList({"SRC", "Sales", "TGT", "Sales_QA"}));

  // Found in the saved list and run from there; its report saves the JSON
  // document. The replay's compare-all window runs and closes by itself: it
  // needs no hand, and it may close before the watch comes round, so what
  // showed is taken from the shows themselves.
  act.remove("frmCompareAll");
  act["frmReport"] = [this](QDialog* dlg) { Click(dlg, "cmdSaveJson"); };
  jsonAnswer = dir.filePath("window.json");
  shown.clear();
  ASSERT_TRUE(PickInSavedList("Nightly", false));
  EXPECT_EQ(shown, QStringList({"frmSaveCompRun", "frmCompareAll", "frmReport"}));
  EXPECT_FALSE(w->mblnBusy);
  const QString fromWindow = Masked(jsonAnswer);
  ASSERT_FALSE(fromWindow.isEmpty());

  // The same comparison from the command line: the same document, but for the
  // id, which a replay chosen from the menu records as 0.
  w.reset();
  const qint32 id = saved.Id;
  const QString json = dir.filePath("cli.json");
  ASSERT_EQ(RunFromCommandLine(id, json), ExitSuccess);
  QString fromCommandLine = Masked(json);
  ASSERT_TRUE(fromCommandLine.contains(QStringLiteral("\"comparison_id\": %1,").arg(id)));
  fromCommandLine.replace(QStringLiteral("\"comparison_id\": %1,").arg(id), QStringLiteral("\"comparison_id\": 0,"));
  EXPECT_EQ(fromWindow, fromCommandLine);
  EXPECT_TRUE(fromCommandLine.contains("\"p_changed\"")) << fromCommandLine.toStdString();
  EXPECT_TRUE(fromCommandLine.contains("\"v_same\""));
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SavedComparisonsTest, SelectiveComparisonPickedSavedReplayedAndDeletedWithItsObjectLists) {
  // Procedures, selective: tick p_changed and p_same in the source list (the
  // namesakes in the target list follow).
  act["frmListObjects"] = [](QDialog* dlg) {
    auto* src = dlg->findChild<PVListBox*>("pvlSqlObj_0");
    for (int row = 0; row < src->listCount(); ++row) {
      const QString name = src->subItem(row, 0);
      if (name == "p_changed" || name == "p_same")
        src->model()->setData(src->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    Click(dlg, "cmdOK");
  };
  act["frmReport"] = [this](QDialog* dlg) { SaveFromReport(dlg, QStringLiteral("Picked")); };
  w->CommandBars_Execute(242);
  ASSERT_TRUE(dialogs.contains("frmReport")) << dialogs.join(",").toStdString();
  const qint32 id = GetSavedProcessIdByName("Picked");
  ASSERT_GE(id, 1);
  SavedProcess saved;
  GetSavedProcessDetails("Picked", saved);
  EXPECT_EQ(saved.CompSubType, 30);
  EXPECT_EQ(saved.EncObjTypes, "0,1,0,0,0,0,0,0");
  EXPECT_EQ(ObjectListFile(id, true), QStringList({"p_changed", "p_same"}));
  EXPECT_EQ(ObjectListFile(id, false), QStringList({"p_changed", "p_same"}));

  // Replayed from the command line: only the picked procedures.
  const QString json = dir.filePath("picked.json");
  ASSERT_EQ(RunFromCommandLine(id, json), ExitSuccess);
  const QString doc = Masked(json);
  EXPECT_TRUE(doc.contains("\"scope\": \"selective\"")) << doc.toStdString();
  EXPECT_TRUE(doc.contains("\"p_changed\""));
  EXPECT_TRUE(doc.contains("\"p_same\""));
  EXPECT_FALSE(doc.contains("p_src_only"));
  EXPECT_FALSE(doc.contains("p_tgt_only"));

  // Deleted from the saved list, with both object lists.
  boxes.clear();
  ASSERT_TRUE(PickInSavedList("Picked", true));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].title, "Confirm Process Deletion");
  EXPECT_EQ(GetSavedProcessCount(), 0);
  EXPECT_FALSE(QFile::exists(GetSavedObjectsFileName(id, gstrDataFolder, true)));
  EXPECT_FALSE(QFile::exists(GetSavedObjectsFileName(id, gstrDataFolder, false)));
  EXPECT_FALSE(w->mblnBusy);
}

TEST_F(SavedComparisonsTest, ObjectListOfEachSelectiveRowListsBothSides) {
  const struct {
    qint32 action;
    const char* type;
    QStringList source;
    QStringList target;
  } cases[] = {
      // Names repeated across schemas are qualified, as in the main window's lists.
      {241, "TABLES", {"Changed", "dbo.Dup", "sales.Dup", "Same", "SrcOnly"}, {"Changed", "Dup", "Same", "TgtOnly"}},
      {242, "PROCEDURES", {"p_changed", "p_same", "p_src_only"}, {"p_changed", "p_same", "p_tgt_only"}},
      {243, "FUNCTIONS", {"f_src"}, {}},
      {244, "VIEWS", {"v_same"}, {"v_same"}},
      {245, "TRIGGERS", {"tr_same"}, {}},
      {246, "RELATIONSHIPS", {"FK_Changed_Same"}, {"FK_Changed_Same"}},
      {247, "CONSTRAINTS", {"PK_Changed", "PK_Same"}, {"PK_Changed", "PK_Same"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    QStringList lists[2];
    QString type;
    act["frmListObjects"] = [&](QDialog* dlg) {
      type = dlg->findChild<QLabel*>("lblObjectType")->text();
      for (int side : {0, 1}) {
        auto* list = dlg->findChild<PVListBox*>(QStringLiteral("pvlSqlObj_%1").arg(side));
        for (int row = 0; row < list->listCount(); ++row) lists[side] << list->subItem(row, 0);
      }
      Click(dlg, "cmdCancel");
    };
    dialogs.clear();
    w->CommandBars_Execute(c.action);
    EXPECT_EQ(dialogs, QStringList({"frmListObjects"}));
    EXPECT_EQ(type, QString::fromLatin1(c.type));
    EXPECT_EQ(lists[0], c.source);
    EXPECT_EQ(lists[1], c.target);
  }
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
