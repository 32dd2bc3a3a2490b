// Attach Database: the checks of the inputs, and the call the window sends to
// the simulated Source server (procedure, parameters and their values).
#include "ToolsTestSupport.h"

#include "tools/AttachDb.h"
#include "tools/forms/frmAttachDb.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class AttachDbTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    srv = StandinServer::create("SRC", "10.50.1600.1");
    srv->createDatabase("Shop");
    gt_Serv[0].strName = "SRC";
    gt_Serv[0].MRUDb = "Shop";
  }
  // Runs the dialog: fills it, presses Attach, and reports whether it stayed open.
  bool RunDialog(const QString& name, const QString& data, const QString& log, bool single, bool& stayedOpen) {
    QTimer::singleShot(0, [&] {
      auto* f = qobject_cast<frmAttachDb*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      QTRY_VERIFY(f->Activated());
      f->txtPath[2]->setText(name);
      f->txtPath[0]->setText(data);
      f->txtPath[1]->setText(log);
      if (single) f->chkAttachSingleFile->click();
      SaveShot(f, single ? "frmAttachDb-single" : "frmAttachDb");
      f->cmdOK->click();
      stayedOpen = f->isVisible();
      if (stayedOpen) f->reject();
    });
    qint32 side = 0;
    return frmAttachDb::ShowUp(side);
  }
  std::shared_ptr<StandinServer> srv;
};

TEST_F(AttachDbTest, MissingInputs) {
  struct Case {
    const char* name;
    const char* data;
    const char* log;
    bool single;
    AttachInput which;
    const char* message;
  } cases[] = {
      {"", "a.mdf", "a.ldf", false, AttachInput::DbName, "Please specify database name."},
      {"Db", "", "a.ldf", false, AttachInput::DataFile, "Please specify database file."},
      {"Db", "a.mdf", "", false, AttachInput::LogFile, "Please specify log file."},
      {"Db", "a.mdf", "", true, AttachInput::None, ""},
      {"Db", "a.mdf", "a.ldf", false, AttachInput::None, ""},
  };
  for (const Case& c : cases) {
    QString message;
    EXPECT_EQ(MissingAttachInput({c.name, c.data, c.log, c.single}, message), c.which) << c.name << c.data << c.log;
    EXPECT_EQ(message, c.message);
  }
  const AttachDbRequest t = TrimAttachRequest({"  Db ", " a.mdf", "b.ldf  ", false});
  EXPECT_EQ(t.DbName + "|" + t.DataFile + "|" + t.LogFile, "Db|a.mdf|b.ldf");
}

TEST_F(AttachDbTest, AttachesDataAndLogFileThroughMaster) {
  bool stayedOpen = true;
  // The files are on the server's machine, not here: a hint, answered Yes.
  EXPECT_TRUE(RunDialog("  Sales ", " D:\\Data\\Sales.mdf ", "D:\\Data\\Sales_log.ldf", false, stayedOpen));
  EXPECT_FALSE(stayedOpen);
  ASSERT_EQ(srv->procedureCalls().size(), 1);
  const StandinProcCall call = srv->procedureCalls()[0];  // a copy: the list comes back by value
  EXPECT_EQ(call.name, "sp_attach_db");
  EXPECT_EQ(call.database, "master");  // whatever the Source panel shows
  ASSERT_EQ(call.args.size(), 3);
  const QStringList values{"Sales", "D:\\Data\\Sales.mdf", "D:\\Data\\Sales_log.ldf"};
  const int sizes[] = {256, 520, 520};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(call.args[i].type, 200);
    EXPECT_EQ(call.args[i].direction, 1);
    EXPECT_EQ(call.args[i].size, sizes[i]);
    EXPECT_EQ(call.args[i].value.toString(), values[i]);
  }
  EXPECT_NE(srv->database("Sales"), nullptr);
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[0].prompt.startsWith("File D:\\Data\\Sales.mdf doesn't exist on this computer."));
  EXPECT_EQ(boxes[0].style, vbYesNo | vbQuestion);
  EXPECT_EQ(boxes[1].prompt, "Attached Successfully");
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AttachDbTest, SingleFileSendsTwoParametersAndNeedsNoLogFile) {
  const QString data = TestHome() + "/Single.mdf";
  QFile(data).open(QIODevice::WriteOnly);  // seen here too: no question
  bool stayedOpen = true;
  EXPECT_TRUE(RunDialog("Single", data, "ignored.ldf", true, stayedOpen));
  ASSERT_EQ(srv->procedureCalls().size(), 1);
  EXPECT_EQ(srv->procedureCalls()[0].name, "sp_attach_single_file_db");
  ASSERT_EQ(srv->procedureCalls()[0].args.size(), 2);
  EXPECT_EQ(srv->procedureCalls()[0].args[1].value.toString(), data);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Attached Successfully");
}

TEST_F(AttachDbTest, RefusalsAndFailuresKeepTheDialogOpen) {
  bool stayedOpen = false;
  EXPECT_FALSE(RunDialog("Sales", "a.mdf", "", false, stayedOpen));
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Please specify log file.");
  EXPECT_TRUE(srv->procedureCalls().isEmpty());

  boxes.clear();
  SetMsgBoxHandler([this](const MsgBoxRequest& r) {
    boxes.append(r);
    return r.buttons() == vbYesNo ? vbNo : r.defaultAnswer();
  });
  EXPECT_FALSE(RunDialog("Sales", "a.mdf", "a.ldf", false, stayedOpen));
  EXPECT_TRUE(stayedOpen);  // No to the hint: nothing sent
  EXPECT_TRUE(srv->procedureCalls().isEmpty());

  boxes.clear();
  StartRecordingOnStandin();
  EXPECT_FALSE(RunDialog("Shop", "a.mdf", "a.ldf", false, stayedOpen));  // the server refuses
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].pstrModuleName, "frmAttachDb");
  EXPECT_EQ(errors[0].pstrProcName, "cmdOK_Click");
  EXPECT_EQ(errors[0].pstrExtraDesc, "chkAttachSingleFile.Value = 0");
  EXPECT_TRUE(errors[0].pstrErrDesc.contains("Database 'Shop' already exists."));
}

TEST_F(AttachDbTest, SingleFileOptionGreysTheLogFile) {
  frmAttachDb f;
  EXPECT_EQ(f.windowTitle(), "Attach Database");
  f.txtPath[1]->setText("x.ldf");
  f.chkAttachSingleFile->click();
  EXPECT_TRUE(f.txtPath[1]->text().isEmpty());
  EXPECT_FALSE(f.txtPath[1]->isEnabled());
  EXPECT_FALSE(f.cmdFileSelect[1]->isEnabled());
  f.chkAttachSingleFile->click();
  EXPECT_TRUE(f.txtPath[1]->isEnabled());
  EXPECT_TRUE(f.txtPath[1]->text().isEmpty());
  EXPECT_TRUE(f.cmdFileSelect[1]->isEnabled());
}
