// The developer windows and helpers: credits, advanced options, the stored
// procedure test window on a simulated server, the server-record dumps and
// the template forms.
#include "ToolsTestSupport.h"

#include "core/modRegistry.h"
#include "sqlserver/modPasswordCrypto.h"
#include "tools/ExecSpSettings.h"
#include "tools/forms/frmAbout_Credits.h"
#include "tools/forms/frmExecSp.h"
#include "tools/forms/frmOptionsDebug.h"
#include "tools/forms/frmSpare.h"
#include "tools/forms/frmZTemplate.h"
#include "tools/modDebug.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

class DevFormsTest : public ToolsTest {
 protected:
  void TearDown() override {
    SetMsgBoxHandler(nullptr);
    ToolsTest::TearDown();
  }
};

TEST_F(DevFormsTest, CreditsCloseOnAnyClick) {
  frmAbout_Credits f;
  EXPECT_EQ(f.windowTitle(), "Credits");
  EXPECT_EQ(f.lblGen[0]->text(), "I want to thank to following people for their help in designing, testing and "
                                 "promotion of Quorvex:");
  const QString names = f.txtCredits->toPlainText();
  EXPECT_EQ(names.split('\n').size(), 4);
  EXPECT_FALSE(names.endsWith('\n'));
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  SaveShot(&f, "frmAbout_Credits");
  QTest::mouseClick(f.txtCredits->viewport(), Qt::LeftButton);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(DevFormsTest, AdvancedOptionsStoreOnlyTheOfflineFilter) {
  SetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51\\Servers", "FilterOfflineDbs", 1);
  gblnFilterOfflineDbs = false;
  glngGridRefreshNumber = 1000;
  {
    frmOptionsDebug f;
    EXPECT_EQ(f.windowTitle(), "Options - Debugging");
    EXPECT_TRUE(f.chkFilterOfflineDbs->isChecked());  // from the registry
    EXPECT_EQ(f.txtRefresh->text(), "1000");
    EXPECT_EQ(f.optGrid[0]->text(), "Microsoft Flex Grid Control 6.0          (\"old\" control)");
    EXPECT_EQ(f.lblInfo[6]->text(),
              "Program can filter offline databases before displaying list of server's databases.\r\n(For each "
              "database in the list, program checks if connection is possible before adding database to the "
              "list.)\r\n\r\nWhen this option is OFF, program displays all databases, regardless if they are offline "
              "or not.");
    QTest::keyClicks(f.txtRefresh, "x5");
    EXPECT_EQ(f.txtRefresh->text(), "10005");
    f.chkFilterOfflineDbs->setChecked(false);
    f.cmdApply->click();
    EXPECT_EQ(GetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51\\Servers", "FilterOfflineDbs", -1), 0);
    EXPECT_FALSE(gblnFilterOfflineDbs);
    f.show();
    SaveShot(&f, "frmOptionsDebug");
    f.chkFilterOfflineDbs->setChecked(true);
    f.cmdCancel->click();  // Apply's value stays
    EXPECT_EQ(GetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51\\Servers", "FilterOfflineDbs", -1), 0);
  }
  frmOptionsDebug f;
  f.chkFilterOfflineDbs->setChecked(true);
  f.txtRefresh->setText("1");
  f.cmdOK->click();
  EXPECT_TRUE(gblnFilterOfflineDbs);
  EXPECT_EQ(glngGridRefreshNumber, 1000);
}

TEST_F(DevFormsTest, StoredProcedureTestWindow) {
  const ExecSpConnection defaults = GetExecSpConnection();
  EXPECT_EQ(defaults.Server, "\\SQLEXPRESS");
  EXPECT_EQ(defaults.Database, "Northwind");
  EXPECT_EQ(defaults.Login, "sa");
  EXPECT_EQ(defaults.Password, "qexubaf");

  auto srv = StandinServer::create("EMP", "10.50.1600.1");
  srv->createDatabase("Staff");
  srv->setIntegratedSecurity(false);
  // A password the program's connection strings could not carry unquoted.
  const QString password = "qex;ubaf=}1";
  srv->addLogin("tester", password);
  QString stored;
  ASSERT_TRUE(ProtectString(password, false, stored));
  SetRegString(HKEY_CURRENT_USER, RegKeyExecSp(), "Server", "EMP");
  SetRegString(HKEY_CURRENT_USER, RegKeyExecSp(), "Database", "Staff");
  SetRegString(HKEY_CURRENT_USER, RegKeyExecSp(), "Login", "tester");
  SetRegString(HKEY_CURRENT_USER, RegKeyExecSp(), "Pwd", stored);
  srv->defineProcedure("empdetails", [](StandinServer&, QList<StandinProcArg>& args) {
    StandinResult r;
    if (args.value(0).value.toString() != "E1") return r;
    StandinResultSet set;
    for (const char* c : {"firstname", "title", "address"}) set.columns.append({c, "nvarchar", 30});
    set.rows.append({"Ann", QVariant(), "1 Main St"});
    r.sets.append(set);
    return r;
  });
  qint32 updated = 1;
  srv->defineProcedure("update_empdetails", [&](StandinServer&, QList<StandinProcArg>& args) {
    args[4].value = updated;
    return StandinResult();
  });

  frmExecSp f;
  EXPECT_EQ(f.windowTitle(), "Execute Stored Procedure");
  ASSERT_TRUE(f.Connected()) << (errors.isEmpty() ? "" : errors[0].pstrErrDesc.toStdString());
  f.txt_title->setText("old");
  f.txt_empid->setText("E1");
  f.cmd_get->click();
  EXPECT_EQ(f.txt_firstname->text(), "Ann");
  EXPECT_EQ(f.txt_title->text(), "");
  EXPECT_EQ(f.txt_address->text(), "1 Main St");
  f.txt_empid->setText("E404-long");
  f.cmd_get->click();  // not found: the boxes stay
  EXPECT_EQ(f.txt_firstname->text(), "Ann");
  ASSERT_EQ(srv->procedureCalls().size(), 2);
  EXPECT_EQ(srv->procedureCalls()[1].args[0].size, 6);
  EXPECT_EQ(srv->procedureCalls()[1].database, "Staff");

  f.cmd_update->click();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Updated Successfully");
  const StandinProcCall call = srv->procedureCalls().last();  // a copy: the list comes back by value
  ASSERT_EQ(call.args.size(), 5);
  const int sizes[] = {6, 30, 30, 100, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call.args[i].size, sizes[i]) << i;
  EXPECT_EQ(call.args[4].direction, 2);
  EXPECT_EQ(call.args[4].type, 3);
  updated = 0;
  f.cmd_update->click();
  EXPECT_EQ(boxes.size(), 1);
  f.show();
  SaveShot(&f, "frmExecSp");
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DevFormsTest, ServerRecordDumpsNeverShowPasswords) {
  ServerRecord r;
  r.strName = "SRC";
  r.SQLAuth = true;
  r.RegIndex = 2;
  r.LoginName = "app";
  r.Password = "secret";
  r.MRUDb = "Shop";
  r.Version = "10.50.1600.1";
  EXPECT_EQ(Debug_FormatServerRecord(r),
            "\r\nAddSchema: False\r\nSchemaCheckPerformed: False\r\nSQLAuth: True\r\nRegIndex: 2\r\nLoginName: "
            "app\r\nMRUDb: Shop\r\nName: SRC\r\nPassword: ***\r\nVersion: 10.50.1600.1");
  gt_Serv[0] = r;
  gt_Serv[1] = ServerRecord();
  Debug_ShowServerRecords();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].prompt.startsWith("Server 1\r\n\r\nAddSchema: False"));
  EXPECT_TRUE(boxes[0].prompt.endsWith("\r\n\r\nServer 2\r\n\r\nAddSchema: False\r\nSchemaCheckPerformed: "
                                       "False\r\nSQLAuth: False\r\nRegIndex: 0\r\nLoginName: \r\nMRUDb: \r\nName: "
                                       "\r\nPassword: ***\r\nVersion: "));
  EXPECT_FALSE(boxes[0].prompt.contains("secret"));

  gt_Serv[0] = ServerRecord();
  auto srv = CreateShopServer();
  auto s = srv->connect("Shop");
  const qint32 id = s->execute("SELECT id FROM sysobjects WHERE name = 'Regions'").sets[0].rows[0][0].toInt();
  boxes.clear();
  ServerRecord serv = gt_Serv[0];
  EXPECT_FALSE(Debug_DebugGetObjSchemaById(serv, 50, "Shop", "Regions", id));
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].prompt, "Server ver: 10.50.1600.1, NumVersion = 10\r\n\r\nObject Name: Regions\r\n\r\nObject Id: " +
                                 QString::number(id));
  EXPECT_EQ(boxes[1].prompt, "lstrSchema: sales");
}

TEST_F(DevFormsTest, TemplateAsksBeforeClosing) {
  const struct {
    bool changed;
    MsgBoxResult answer;
    bool closes;
    bool stillChanged;
  } cases[] = {{false, vbCancel, true, false},
               {true, vbNo, true, false},
               {true, vbCancel, false, true},
               {true, vbYes, false, false}};  // the skeleton never saves
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    boxes.clear();
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
      boxes.append(r);
      return c.answer;
    });
    frmZTemplate f;
    f.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.mblnActivated; }));
    if (c.changed) f.SetDataChangedFlag();
    f.cmdCancel->click();
    EXPECT_EQ(!f.isVisible(), c.closes);
    EXPECT_EQ(f.IsDataChanged(), c.stillChanged);
    EXPECT_EQ(boxes.size(), c.changed ? 1 : 0);
    if (c.changed) EXPECT_EQ(boxes[0].prompt, "Do you wish to save your changes?");
    if (f.isVisible()) SaveShot(&f, "frmZTemplate");
    f.mblnDataChanged = false;
  }
}

TEST_F(DevFormsTest, SpareAndValidationWindows) {
  const QString text = frmSpare::GetSampleSqlText();
  EXPECT_EQ(text.count("\r\n"), 23);
  EXPECT_TRUE(text.startsWith("USE Northwind\r\nGO\r\n-- First line of a multiple-line comment.\r\n"));
  EXPECT_TRUE(text.endsWith("SET UnitPrice = UnitPrice * .9a-- Try to build market share.\r\nGO\r\n"));
  EXPECT_TRUE(text.contains("\r\nSELECT EmployeeID,a/* FirstName, */bLastName\r\n"));
  frmSpare spare;
  spare.show();
  SaveShot(&spare, "frmSpare");
  frmCompareDataValidation validation;
  EXPECT_EQ(validation.windowTitle(), "Validate Fields Selection");
  EXPECT_EQ(validation.cmdCancel->toolTip(), "Cancel validations and close dialog (Esc)");
  validation.show();
  SaveShot(&validation, "frmCompareDataValidation");
}
