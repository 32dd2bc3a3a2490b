/*
 * Drives the add-server and remove-server dialogs with simulated keys and clicks while they run
 * modally, then checks their texts, validation boxes, focus, stored entries and the combos filled
 * from the server list. Because ShowUp blocks until its dialog closes, each test first arms
 * WhenModalShows, whose timer runs the test's actions inside the dialog's own event loop. The
 * ServerForms fixture records every message box in `boxes` and answers it. It also swaps the
 * connection probe for one that logs the record and returns probeResult, so most cases never reach
 * a server. Two tests put back prevProbe to go through the real query layer, one on a simulated
 * server and one on the ODBC driver.
 */
#include "sqlserver/ServerListFixture.h"

#include "core/modSqlConnection.h"
#include "platform/ado/AdoBackend.h"
#include "platform/ado/AdoConnectionString.h"
#include "platform/ado/AdoDriverCheck.h"
#include "sqlserver/frmAddServer_List.h"
#include "sqlserver/modSqlConnection.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/FlatEdit.h"
#include "sqlserver/forms/frmAddServer.h"
#include "sqlserver/forms/frmDeleteServer.h"
#include "sqlserver/forms/mdlMisc_Servers.h"
#include "sqlserver/frmDeleteServer_List.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `act` on the next modal dialog of type T once it is up. A dialog the
// action leaves open is closed afterwards, so no test can hang on it.
template <class T>
void WhenModalShows(std::function<void(T*)> act) {
  // The timer is heap-allocated and outlives this call. It polls every 10 ms until a visible T is
  // the active modal widget, then stops, so one arming runs the action for one dialog.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
    // Before ShowUp has opened the dialog, or while some other modal widget is active, the cast
    // yields null and the poll just waits for the next tick.
    if (!dlg || !dlg->isVisible()) return;
    timer->stop();
    // deleteLater rather than delete, because this lambda is running inside the timer's own
    // timeout signal.
    timer->deleteLater();
    // Focus checks need the dialog to be the active window.
    dlg->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
    act(dlg);
    // Rejecting ends the dialog's modal loop, so ShowUp returns and the test body can check
    // results even when the action left the dialog open.
    if (dlg->isVisible()) dlg->reject();
  });
  timer->start(10);
}

template <class W>
W* Child(QWidget* w, const char* name) {
  // findChild searches recursively by object name, so boxes inside frames such as fraLogin or
  // picBottom are found too. A missing child fails the test with the searched name as its message.
  W* c = w->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// A click on the option's circle (its middle may lie past its text).
void ClickOption(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// Shots go to a widget-shots folder beside the test executable; mkpath creates it when needed and
// succeeds when it already exists.
void SaveShot(QWidget* w, const QString& file) {
  const QString dir = QCoreApplication::applicationDirPath() + "/widget-shots";
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(dir + "/" + file));
}

struct ServerForms : ServerListFixture {
  // Every box is answered: with `answer` when set, else with its default.
  std::function<MsgBoxResult(const MsgBoxRequest&)> answer;
  // Every record the probe was asked to check, in call order; tests clear it per case to count
  // probes.
  QList<ServerRecord> probed;
  // Returned by the probe for every call. The refusal test sets -1, and its last case, which
  // passes every input check, expects the cannot-connect box after one probe.
  qint32 probeResult = 0;

  void SetUp() override {
    ServerListFixture::SetUp();
    // Every request is stored before it is answered, so tests can check prompt, style and title
    // afterwards.
    SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes << r;
      return answer ? answer(r) : r.defaultAnswer();
    });
    SetServerProbe([this](const ServerRecord& r, qint32, const QString&, const QString&) {
      probed << r;
      return probeResult;
    });
    glngProvider = 1;
    SetSQLProviderString();
  }
  void TearDown() override {
    // Cleared because test lambdas capture locals by reference and must not be called once their
    // test has ended.
    answer = nullptr;
    ServerListFixture::TearDown();
  }

  // Aggregate initialization in the case tables fills these in declaration order, so {"Srv",
  // "master", false, "sa", "pw"} is server, database, Windows option, login, password.
  struct AddInput {
    QString server, database;
    bool windowsAuth = false;
    QString login, password;
  };
  // With windowsAuth the login boxes are not filled; clicking the Windows option empties and
  // disables them, as the next-but-one test checks.
  static void Fill(frmAddServer* d, const AddInput& in) {
    Child<FlatEdit>(d, "txtServer")->setText(in.server);
    Child<FlatEdit>(d, "txtDatabase")->setText(in.database);
    if (in.windowsAuth) {
      ClickOption(Child<QRadioButton>(d, "optGen_0"));
    } else {
      Child<FlatEdit>(d, "txtLogin")->setText(in.login);
      Child<FlatEdit>(d, "txtPassword")->setText(in.password);
    }
  }
};

// added starts true so the test proves that ShowUp writes false when the dialog is cancelled.
TEST_F(ServerForms, AddServerOpensReadyForASqlLogin) {
  bool added = true;
  WhenModalShows<frmAddServer>([&](frmAddServer* d) {
    EXPECT_EQ(d->windowTitle(), "Add SQL Server");
    const char* labels[][2] = {{"lblGen_0", "SQL Server:"}, {"lblGen_1", "Connect using:"},
                               {"lblGen_2", "Login name:"}, {"lblGen_3", "Password:"}, {"lblGen_4", "Database:"}};
    for (const auto& l : labels) EXPECT_EQ(Child<QLabel>(d, l[0])->text(), l[1]);
    const char* tips[][2] = {{"txtServer", "SQL Server name"}, {"txtDatabase", "Default database name"},
                             {"txtLogin", "Login name"}, {"txtPassword", "Password"}};
    for (const auto& t : tips) EXPECT_EQ(Child<FlatEdit>(d, t[0])->toolTip(), t[1]);
    EXPECT_EQ(Child<FlatEdit>(d, "txtServer")->text(), "");
    EXPECT_EQ(Child<FlatEdit>(d, "txtDatabase")->text(), "master");
    EXPECT_EQ(Child<FlatEdit>(d, "txtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QRadioButton>(d, "optGen_0")->text(), "Windows authentication");
    EXPECT_EQ(Child<QRadioButton>(d, "optGen_1")->text(), "SQL Server authentication");
    EXPECT_EQ(Child<QRadioButton>(d, "optGen_1")->toolTip(), "Authentication mode");
    EXPECT_TRUE(Child<QRadioButton>(d, "optGen_1")->isChecked());
    EXPECT_TRUE(Child<QFrame>(d, "fraLogin")->isEnabled());
    EXPECT_EQ(Child<FlatEdit>(d, "txtLogin")->palette().color(QPalette::Base), QColor(Qt::white));
    const char* buttons[][3] = {{"cmdOK", "&OK", "Accept changes and close dialog (Enter)"},
                                {"cmdCancel", "&Cancel", "Cancel changes and close dialog (Esc)"},
                                {"cmdHelp", "&Help", "Display help file (F1)"}};
    for (const auto& b : buttons) {
      auto* btn = Child<QPushButton>(d, b[0]);
      EXPECT_EQ(btn->text(), b[1]);
      EXPECT_EQ(btn->toolTip(), b[2]);
      EXPECT_EQ(btn->parentWidget()->objectName(), "picBottom");
    }
    SaveShot(d, "frmAddServer.png");
    ClickOption(Child<QRadioButton>(d, "optGen_0"));
    SaveShot(d, "frmAddServer-windows-auth.png");
    // Escape from inside an edit box cancels the whole dialog.
    QTest::keyClick(Child<FlatEdit>(d, "txtServer"), Qt::Key_Escape);
  });
  frmAddServer dlg;
  dlg.ShowUp(added);
  EXPECT_FALSE(added);
}

TEST_F(ServerForms, WindowsAuthenticationEmptiesAndDisablesTheLoginBoxes) {
  WhenModalShows<frmAddServer>([&](frmAddServer* d) {
    Child<FlatEdit>(d, "txtLogin")->setText("sa");
    Child<FlatEdit>(d, "txtPassword")->setText("pw");
    ClickOption(Child<QRadioButton>(d, "optGen_0"));
    auto* fra = Child<QFrame>(d, "fraLogin");
    EXPECT_FALSE(fra->isEnabled());
    EXPECT_FALSE(Child<QLabel>(d, "lblGen_2")->isEnabled());
    EXPECT_EQ(Child<FlatEdit>(d, "txtLogin")->text(), "");
    EXPECT_EQ(Child<FlatEdit>(d, "txtPassword")->text(), "");
    // A disabled login box takes the frame's Window colour as its Base, and switching back to SQL
    // authentication restores white.
    EXPECT_EQ(Child<FlatEdit>(d, "txtLogin")->palette().color(QPalette::Base), fra->palette().color(QPalette::Window));
    ClickOption(Child<QRadioButton>(d, "optGen_1"));
    EXPECT_TRUE(fra->isEnabled());
    EXPECT_EQ(Child<FlatEdit>(d, "txtPassword")->palette().color(QPalette::Base), QColor(Qt::white));
  });
  bool added = false;
  frmAddServer dlg;
  dlg.ShowUp(added);
}

// Every case must give exactly one box, leave the dialog open and added false, and keep the store
// at its single registered entry. " ALPHA " matching "Alpha" shows that the known-server check
// trims and ignores case. Only the last case passes every input check and reaches the probe.
TEST_F(ServerForms, AddServerRefusesIncompleteOrKnownInput) {
  Register({Entry("Alpha", "")});
  struct Case { AddInput in; QString message; int style; const char* focus; qint32 probes; };
  const Case cases[] = {
      {{"   ", "master", false, "sa", ""}, "Please enter server name.", vbOKOnly, "txtServer", 0},
      {{"Srv", "  ", false, "sa", ""}, "Please enter database name.", vbOKOnly, "txtDatabase", 0},
      {{"Srv", "master", false, " ", "pw"}, "Please enter Login name.", vbOKOnly, "txtLogin", 0},
      {{" ALPHA ", "master", true}, "This server is already added to the list.", vbOKOnly, nullptr, 0},
      {{"Srv", "master", false, "sa", "pw"}, CannotConnectMessage(), vbExclamation, "txtServer", 1},
  };
  probeResult = -1;
  for (const Case& c : cases) {
    boxes.clear();
    probed.clear();
    bool stillOpen = false;
    QString selected, focused;
    WhenModalShows<frmAddServer>([&](frmAddServer* d) {
      Fill(d, c.in);
      auto* server = Child<FlatEdit>(d, "txtServer");
      // Focus and no selection on the server box first, so the later selection check shows what
      // the dialog selected and not what setText left. Return here acts as OK.
      server->setFocus();
      server->deselect();
      QTest::keyClick(server, Qt::Key_Return);
      stillOpen = d->isVisible();
      // Read after the box was answered: the focused box and its selected text show which field
      // the dialog pointed the user back to.
      if (auto* f = qobject_cast<FlatEdit*>(QApplication::focusWidget())) {
        focused = f->objectName();
        selected = f->selectedText();
      }
      // For the known-server case the focus is not expected to move, so the server box's own
      // selection is taken.
      if (!c.focus) selected = server->selectedText();
    });
    bool added = true;
    frmAddServer dlg;
    dlg.ShowUp(added);
    SCOPED_TRACE(c.message.toStdString());
    EXPECT_FALSE(added);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, c.message);
    EXPECT_EQ(boxes[0].style, c.style);
    EXPECT_EQ(boxes[0].title, "Quorvex");
    EXPECT_EQ(probed.size(), c.probes);
    if (c.focus) {
      EXPECT_EQ(focused, c.focus);
    } else {
      EXPECT_EQ(focused, "txtServer");  // the focus stays where it was
    }
    // The whole text of the offending box must be selected, e.g. "   " for the blank server, "  "
    // for the blank database, " " for the blank login, and " ALPHA " for the known server.
    EXPECT_EQ(selected, c.focus == nullptr ? c.in.server : (c.focus == QString("txtServer") ? c.in.server
                                                            : c.focus == QString("txtLogin") ? c.in.login
                                                                                             : c.in.database));
    EXPECT_EQ(StoredCount(), 1);
  }
}

// An empty driver in a case leaves the override unset. The message must start with a fixed header
// and quote the driver's reason only when there is one. It must name the current driver, say when
// that driver is not installed, and list every installed one. When there is a choice to make, it
// must point to the options page or the environment variable.
TEST_F(ServerForms, CannotConnectGivesTheDriversReasonAndTheDriversOfThisComputer) {
  const QStringList installed = InstalledSqlServerOdbcDrivers();
  struct Case { QString reason, driver; };
  const Case cases[] = {
      {"Login failed for user 'app'.", QString()},
      {QString(), QString()},
      {"Unable to connect: Adaptive Server is unavailable or does not exist", "ODBC Driver 18 for SQL Server"},
  };
  for (const Case& c : cases) {
    SetOdbcDriverOverride(c.driver);
    const QString driver = CurrentOdbcDriver().driver;
    const QString text = CannotConnectMessage(c.reason);
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(text.startsWith("Cannot connect to the server.\r\n\r\n"));
    EXPECT_EQ(text.contains("The driver says: " + c.reason + "\r\n"), !c.reason.isEmpty());
    EXPECT_TRUE(text.contains("through the ODBC driver '" + driver + "'"));
    // Installed driver names are compared without regard to case.
    EXPECT_EQ(text.contains("does not list it as installed"), !installed.contains(driver, Qt::CaseInsensitive));
    for (const QString& other : installed) EXPECT_TRUE(text.contains(other)) << other.toStdString();
    if (installed.size() > 1 || !installed.contains(driver, Qt::CaseInsensitive))
      EXPECT_TRUE(text.contains("Tools | Options") || text.contains("QVX_ODBC_DRIVER"));
    // Windows providers are no advice on a program that speaks ODBC.
    for (const char* provider : {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL", "Provider"}) EXPECT_FALSE(text.contains(provider));
  }
  // Clearing the override lets later tests use the normal driver choice.
  SetOdbcDriverOverride(QString());
}

// Server, database and login are trimmed (" Beta " to "Beta", " Sales " to "Sales", " sa " to
// "sa"). The password "  p w  " keeps its spaces, both in what is probed and in what unprotects
// from storage. The expected entries carry an empty password because got.Pwd is cleared once its
// protected form has been checked.
TEST_F(ServerForms, AddServerStoresTheCheckedServer) {
  Register({Entry("Alpha", "")});
  struct Case { AddInput in; StoredServerEntry stored; QString clearPwd; bool byEnter; };
  const Case cases[] = {
      {{" Beta ", " Sales ", false, " sa ", "  p w  "}, {"Beta", 1, "sa", "", "Sales", ""}, "  p w  ", false},
      {{"Gamma", "master", true}, {"Gamma", 0, "", "", "master", ""}, "", true},
      // A password that looks like a stored one is still a typed password.
      {{"Delta", "master", false, "sa", "DPAPI1:00FF"}, {"Delta", 1, "sa", "", "master", ""}, "DPAPI1:00FF", false},
  };
  // Counts stored entries, starting with the registered Alpha.
  qint32 n = 1;
  for (const Case& c : cases) {
    probed.clear();
    WhenModalShows<frmAddServer>([&](frmAddServer* d) {
      Fill(d, c.in);
      if (c.byEnter) {
        QTest::keyClick(Child<QPushButton>(d, "cmdCancel"), Qt::Key_Return);  // Enter anywhere means OK
      } else {
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
      }
    });
    bool added = false;
    frmAddServer dlg;
    dlg.ShowUp(added);
    EXPECT_TRUE(added);
    ++n;
    ASSERT_EQ(probed.size(), 1);
    EXPECT_EQ(probed[0].Password, c.clearPwd);
    ASSERT_EQ(StoredCount(), n);
    // After each add the count equals n, so position n holds the newest entry.
    StoredServerEntry got = ReadStoredServerEntry(n);
    if (!c.clearPwd.isEmpty()) {
      QString clear;
      EXPECT_NE(got.Pwd, c.clearPwd) << "never stored in clear";
      EXPECT_TRUE(UnprotectString(got.Pwd, clear));
      EXPECT_EQ(clear, c.clearPwd);
      got.Pwd.clear();
    }
    EXPECT_EQ(got, c.stored);
    // The in-memory list must be reloaded to the same count as the store.
    ASSERT_EQ(gServers.size(), n);  // reloaded
  }
  EXPECT_TRUE(boxes.isEmpty());
  // The first server ever added becomes the current one of both sides.
  EXPECT_EQ(gt_Serv[0].strName, "Alpha");
}

// The box handler clicks OK again while the first click's box is still being answered. Only one
// box appearing shows that the nested click did nothing.
TEST_F(ServerForms, AddServerIgnoresASecondOkWhileTheFirstWaits) {
  qint32 nested = 0;
  WhenModalShows<frmAddServer>([&](frmAddServer* d) {
    answer = [&](const MsgBoxRequest&) {
      if (nested++ == 0) QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
      return vbOK;
    };
    QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);  // empty server name
  });
  bool added = false;
  frmAddServer dlg;
  dlg.ShowUp(added);
  EXPECT_EQ(boxes.size(), 1);
}

// The login's password "p;w=1" holds a semicolon and an equals sign. The last case expects it to
// log in, so it must reach the simulated server intact.
TEST_F(ServerForms, AddServerTestsTheConnectionOnTheServer) {
  SetServerProbe(prevProbe);  // the real query layer
  auto srv = StandinServer::create("SRC", "11.0.2100.60");
  srv->addLogin("app", "p;w=1");
  srv->createDatabase("Shop");
  InstallStandinAdoBackend();
  struct Case { AddInput in; bool added; const char* reason; };
  const Case cases[] = {
      {{"SRC", "Shop", false, "app", "wrong"}, false, "Login failed for user 'app'."},
      {{"NOSUCH", "master", true}, false, "SQL Server does not exist or access denied. (NOSUCH)"},
      // the login works, the database is not there
      {{"SRC", "NoSuchDb", false, "app", "p;w=1"}, false, "Cannot open database \"NoSuchDb\" requested by the login."},
      {{"SRC", "Shop", false, "app", "p;w=1"}, true, ""},
  };
  for (const Case& c : cases) {
    boxes.clear();
    WhenModalShows<frmAddServer>([&](frmAddServer* d) {
      Fill(d, c.in);
      QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    });
    // Starts at the opposite of the expected value, so each case proves that ShowUp set it.
    bool added = !c.added;
    frmAddServer dlg;
    dlg.ShowUp(added);
    EXPECT_EQ(added, c.added) << c.in.server.toStdString();
    EXPECT_EQ(boxes.size(), c.added ? 0 : 1);
    if (!c.added && !boxes.isEmpty()) {
      EXPECT_TRUE(boxes[0].prompt.contains("The driver says: " + QString(c.reason))) << boxes[0].prompt.toStdString();
      // The prompt must be exactly what CannotConnectMessage builds from the probe's last error,
      // not just contain the reason.
      EXPECT_EQ(boxes[0].prompt, CannotConnectMessage(LastServerProbeError()));
    }
  }
  EXPECT_FALSE(gblnSilentErrors);
  // The backend and simulated servers are removed so later tests do not connect to them.
  RemoveStandinAdoBackend();
  StandinServer::removeAll();
  ASSERT_EQ(StoredCount(), 1);
  // Only the successful case was stored, and it keeps the database it was added with.
  EXPECT_EQ(ReadStoredServerEntry(1).MRUDb, "Shop");
}

// Port 1 on the local host, reached over the real ODBC path with an empty backend factory. The
// small timeout limits how long the failing attempt may take.
TEST_F(ServerForms, AddServerOnAClosedPortSaysWhatTheDriverSaid) {
  SetServerProbe(prevProbe);  // the real query layer over the ODBC driver
  SetAdoBackendFactory({});
  glngTimeout = 5;
  WhenModalShows<frmAddServer>([&](frmAddServer* d) {
    Fill(d, {"127.0.0.1,1", "master", false, "sa", "pw"});
    QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
  });
  bool added = true;
  frmAddServer dlg;
  dlg.ShowUp(added);
  EXPECT_FALSE(added);
  ASSERT_EQ(boxes.size(), 1);
  const QString prompt = boxes[0].prompt;
  EXPECT_TRUE(prompt.startsWith("Cannot connect to the server.\r\n\r\nThe driver says: ")) << prompt.toStdString();
  if (!OdbcDriverSetByEnvironment())  // FreeTDS: nothing listening
    EXPECT_TRUE(prompt.contains("Adaptive Server is unavailable or does not exist")) << prompt.toStdString();
  // A server that could not be reached must not be added to the list.
  EXPECT_FALSE(IsServerInList("127.0.0.1,1"));
}

// Entries appear in registration order with none selected. Escape closes the dialog, sets removed
// to false and empties name from its "x".
TEST_F(ServerForms, DeleteServerOpensWithTheListAndNothingSelected) {
  Register({Entry("Alpha", ""), Entry("Beta", ""), Entry("Gamma", "")});
  WhenModalShows<frmDeleteServer>([&](frmDeleteServer* d) {
    EXPECT_EQ(d->windowTitle(), "Remove Server");
    EXPECT_EQ(Child<QLabel>(d, "lblGen")->text(), "Select Server to be removed from the list.");
    auto* list = Child<QListWidget>(d, "lstServers");
    EXPECT_EQ(list->toolTip(), "List of SQL servers");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "Gamma");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(Child<QPushButton>(d, "cmdRemove")->text(), "&Remove");
    EXPECT_EQ(Child<QPushButton>(d, "cmdRemove")->toolTip(), "Remove selected server from the list");
    EXPECT_EQ(Child<QPushButton>(d, "cmdExit")->text(), "E&xit");
    EXPECT_EQ(Child<QPushButton>(d, "cmdExit")->toolTip(), "Close dialog (Esc)");
    // Only checks that the bottom panel exists; Child fails the test when it does not.
    Child<QWidget>(d, "picBottom");
    list->item(1)->setSelected(true);
    SaveShot(d, "frmDeleteServer.png");
    QTest::keyClick(list, Qt::Key_Escape);
  });
  bool removed = true;
  QString name = "x";
  frmDeleteServer dlg;
  dlg.ShowUp(removed, name);
  EXPECT_FALSE(removed);
  EXPECT_EQ(name, "");
  EXPECT_EQ(StoredCount(), 3);
}

TEST_F(ServerForms, DeleteServerAsksFirst) {
  // Protected passwords let the final check show that the surviving entries are kept unchanged,
  // password included.
  Register({Entry("Alpha", Protect("a")), Entry("Beta", Protect("b")), Entry("Gamma", Protect("c"))});
  const QVector<StoredServerEntry> before = StoredList();
  struct Case { int row; MsgBoxResult reply; QStringList prompts; bool removed; };
  const QString confirm = "Are you sure that you want to remove\r\n\r\nBeta\r\n\r\nfrom the list of servers?";
  // No selection gives an information box and leaves the dialog open; No keeps the server and the
  // dialog; Yes removes Beta, closes the dialog and returns its name.
  const Case cases[] = {
      {-1, vbOK, {"Please select the server to be removed from the list."}, false},
      {1, vbNo, {confirm}, false},
      {1, vbYes, {confirm}, true},
  };
  for (const Case& c : cases) {
    boxes.clear();
    // Captures the current case by reference; it is only called while this iteration's dialog is
    // up.
    answer = [&](const MsgBoxRequest&) { return c.reply; };
    bool open = false;
    WhenModalShows<frmDeleteServer>([&](frmDeleteServer* d) {
      if (c.row >= 0) Child<QListWidget>(d, "lstServers")->item(c.row)->setSelected(true);
      QTest::mouseClick(Child<QPushButton>(d, "cmdRemove"), Qt::LeftButton);
      // Read right after the click returns, by which time the box has been answered and any
      // removal done.
      open = d->isVisible();
    });
    bool removed = !c.removed;
    QString name = "x";
    frmDeleteServer dlg;
    dlg.ShowUp(removed, name);
    SCOPED_TRACE(c.prompts.front().toStdString());
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(name, c.removed ? "Beta" : "");
    EXPECT_EQ(open, !c.removed);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, c.prompts.front());
    if (c.row < 0) {
      EXPECT_EQ(boxes[0].style, vbInformation);
      EXPECT_EQ(boxes[0].title, "Quorvex");
    } else {
      EXPECT_EQ(boxes[0].style, vbYesNo | vbQuestion);
      EXPECT_EQ(boxes[0].title, "Confirm Removing Server");
    }
  }
  // After all cases only Beta is gone from the store, with Alpha and Gamma unchanged.
  EXPECT_EQ(StoredList(), (QVector<StoredServerEntry>{before[0], before[2]}));
  EXPECT_EQ(gServers.size(), 2);
}

// Same nesting guard as for adding: one confirmation is asked, and only the selected Alpha is
// removed.
TEST_F(ServerForms, DeleteServerIgnoresASecondRemoveWhileTheFirstAsks) {
  Register({Entry("Alpha", ""), Entry("Beta", "")});
  qint32 asked = 0;
  WhenModalShows<frmDeleteServer>([&](frmDeleteServer* d) {
    Child<QListWidget>(d, "lstServers")->item(0)->setSelected(true);
    answer = [&](const MsgBoxRequest&) {
      if (asked++ == 0) QTest::mouseClick(Child<QPushButton>(d, "cmdRemove"), Qt::LeftButton);
      return vbYes;
    };
    QTest::mouseClick(Child<QPushButton>(d, "cmdRemove"), Qt::LeftButton);
  });
  bool removed = false;
  QString name;
  frmDeleteServer dlg;
  dlg.ShowUp(removed, name);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(StoredList(), QVector<StoredServerEntry>{Entry("Beta", "")});
}

TEST_F(ServerForms, LoadServersToComboBoxSelectsByNameOrIndex) {
  CodeJockCombo combo;
  QStringList tagsSeen;
  QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { tagsSeen << combo.tag(); });

  combo.addItem("stale");
  combo.setTag("main");
  // With no servers the stale item is cleared and the tag emptied.
  LoadServersToComboBox(combo, 0, "");
  EXPECT_EQ(combo.count(), 0);  // no servers
  EXPECT_EQ(combo.tag(), "");

  Register({Entry("Alpha", ""), Entry("Dup", ""), Entry("beta", ""), Entry("DUP", "")});
  struct Case { qint32 index; const char* name; int selected; };
  // A name is matched without regard to case ("BETA" selects "beta" at 2). With the duplicates
  // "Dup" and "DUP", "dup" selects 3, the later one. An unknown name such as "nobody" falls back
  // to the given index, and an empty name uses the index directly.
  const Case cases[] = {{0, "", 0}, {2, "", 2}, {0, "BETA", 2}, {1, "nobody", 1}, {0, "dup", 3}};
  for (const Case& c : cases) {
    tagsSeen.clear();
    combo.setTag("main");
    LoadServersToComboBox(combo, c.index, c.name);
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(2), "beta");
    EXPECT_EQ(combo.currentIndex(), c.selected) << c.name;
    EXPECT_EQ(combo.tag(), "main");
    // Every index change during loading is seen with the tag "OFF", and the tag is restored
    // afterwards, so a slot that checks the tag can tell load-time changes from user choices.
    for (const QString& t : tagsSeen) EXPECT_EQ(t, "OFF");
  }
  EXPECT_TRUE(errors.isEmpty());
}

// Each case starts from a fresh home and three servers, makes the named servers current on the
// source and target sides, and removes one. For example {1, "Alpha", "Gamma"} removes Beta, which
// neither side shows.
TEST_F(ServerForms, AfterARemovalThePanelsShowTheCurrentServers) {
  struct Case { int remove; QString source, target; };
  const Case cases[] = {{1, "Alpha", "Gamma"}, {0, "Alpha", "Gamma"}, {2, "Beta", "Gamma"}, {1, "Beta", "Beta"}};
  for (const Case& c : cases) {
    ResetTestHome();
    RegistryStoreProblem();
    Register({Entry("Alpha", ""), Entry("Beta", ""), Entry("Gamma", "")});
    const QString removedName = gServers[c.remove].strName;
    const QString current[2] = {c.source, c.target};
    for (int side = 0; side < 2; ++side) {
      for (const ServerRecord& s : gServers) {
        // The current record of each side is copied from the list entry with that name.
        if (s.strName == current[side]) gt_Serv[side] = s;
      }
    }
    answer = [](const MsgBoxRequest&) { return vbYes; };
    WhenModalShows<frmDeleteServer>([&](frmDeleteServer* d) {
      Child<QListWidget>(d, "lstServers")->item(c.remove)->setSelected(true);
      QTest::mouseClick(Child<QPushButton>(d, "cmdRemove"), Qt::LeftButton);
    });
    bool removed = false;
    QString name;
    frmDeleteServer dlg;
    dlg.ShowUp(removed, name);
    ASSERT_TRUE(removed);
    ASSERT_EQ(name, removedName);
    // What the main window then does with its two server combos.
    const PanelServers panels = PanelsAfterServerRemoval(name, c.source, c.target);
    for (int side = 0; side < 2; ++side) {
      CodeJockCombo combo;
      LoadServersToComboBox(combo, 0, panels.strSelect[side]);
      SCOPED_TRACE("removed " + name.toStdString() + " side " + std::to_string(side));
      // Each combo must show the side's current server as it stands after the removal, and the
      // selected list entry must carry the same RegIndex.
      EXPECT_EQ(combo.currentText(), gt_Serv[side].strName);
      EXPECT_EQ(gServers[combo.currentIndex()].RegIndex, gt_Serv[side].RegIndex);
    }
  }
}

}  // namespace
