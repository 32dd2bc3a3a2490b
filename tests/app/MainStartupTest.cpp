#include "core/CoreFixture.h"

#include "app/Main.h"
#include "core/modSqlConnection.h"
#include "mainwindow/forms/frmMain.h"
#include "platform/paths/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

namespace {

struct StartupTest : CoreFixture {
  void SetUp() override {
    CoreFixture::SetUp();
    // Values start-up must set, spoilt beforehand.
    gstrVersion.clear();
    gblnSkipMarkDiffErrors = gblnQualifyObjectNames = gblnHideSimpleMenus = false;
    glngTheme = 0;
    gstrAppPath = gstrDataFolder = gstrLogFolder = gstrIniComps = QString();
    gt_Serv[0].strName = "left over";
    glngColorDiffTarget = 0;
    gblnTerminating = false;  // an earlier test may have closed its main window
    // With no server registered the main window asks for one: nobody answers here.
    modalWatch.setInterval(20);
    QObject::connect(&modalWatch, &QTimer::timeout, [] {
      if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
    });
    modalWatch.start();
  }
  QTimer modalWatch;
};

QString Sep() { return QDir::separator(); }

}  // namespace

TEST_F(StartupTest, StepsSetTheProcessValuesAndRecordVersionAndLocation) {
  SetRegString(HKEY_CURRENT_USER, "Software\\QVX51", "VerNum", "5.1");
  SetRegString(HKEY_CURRENT_USER, "Software\\QVX51", "Location", "C:\\Program Files\\Old\\");
  SetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51", "Provider", 2);
  RunStartupSteps();

  EXPECT_EQ(gstrVersion, "6.0.206");
  EXPECT_TRUE(gblnSkipMarkDiffErrors);
  EXPECT_EQ(glngTheme, 1);
  EXPECT_TRUE(gblnQualifyObjectNames);
  EXPECT_TRUE(gblnHideSimpleMenus);
  EXPECT_NE(gobjFSO, nullptr);
  EXPECT_EQ(GetScreenPointer(), vbHourglass);  // the main window's first activation resets it
  EXPECT_TRUE(gt_Serv[0].strName.isEmpty());
  EXPECT_EQ(glngColorDiffSource, 0xFFFF00);
  EXPECT_EQ(glngColorDiffTarget, 0x80FFFF);
  EXPECT_EQ(glngColorSourceOnly, 0xC0FFC0);
  EXPECT_EQ(glngColorTargetOnly, 0xC0E0FF);
  EXPECT_EQ(gstrProvider, "MSOLEDBSQL");
  EXPECT_EQ(glngTimeout, 30);

  const QString docs = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  EXPECT_EQ(gstrDataFolder, docs + Sep());
  EXPECT_TRUE(QDir(gstrDataFolder).exists());
  EXPECT_EQ(gstrTempFolder, gstrDataFolder);
  EXPECT_EQ(gstrLogFolder, gstrCommonDocsFolder);
  EXPECT_TRUE(gstrLogFolder.endsWith(Sep()));
  EXPECT_EQ(gstrIniComps, gstrDataFolder + "qvx_comps.ini");
  EXPECT_EQ(gstrIniTablesComps, gstrDataFolder + "qvx_tables_comps.ini");
  EXPECT_EQ(gstrIniIgnoredColsData, gstrDataFolder + "qvx_ignored_cols_data.ini");
  EXPECT_EQ(gstrIniIgnoredColsStruct, gstrDataFolder + "qvx_ignored_cols_struct.ini");
  EXPECT_EQ(gstrIniIgnoredColsDataAnalysis, gstrDataFolder + "qvx_ignored_cols_dataanalysis.ini");
  EXPECT_TRUE(gstrAppPath.endsWith(Sep()));

  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\QVX51", "VerNum", ""), "6.0");
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\QVX51", "Location", ""), gstrAppPath);
  EXPECT_FALSE(gblnDebugMode);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_FALSE(QFile::exists(LogFilePath()));  // nothing logged without the debug marker
}

TEST_F(StartupTest, DebugMarkerShowsItsMessageBeforeTheSettingsAreRead) {
  const QString logFolder = SpecialFolderPath(CSIDL_COMMON_DOCUMENTS);
  QDir().mkpath(logFolder);
  WriteText(logFolder + Sep() + "Debug.txt", "");
  RunStartupSteps();
  EXPECT_TRUE(gblnDebugMode);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].prompt.startsWith("The program runs in debug mode."));
  EXPECT_EQ(LogTexts().value(0), "Starting program");
}

TEST_F(StartupTest, UnreadableSettingsStoreIsSaidAndLeftAlone) {
  QDir().mkpath(QFileInfo(StorePath()).absolutePath());
  const QByteArray damaged = "QVXREG 1\n[Software\\QVX51]\nsz\tVerNum\n";
  WriteText(StorePath(), damaged);
  RunStartupSteps();
  EXPECT_EQ(ReadText(StorePath()).toUtf8(), damaged);  // neither VerNum nor Location written over it
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].prompt.startsWith("The settings store "));
  EXPECT_EQ(boxes[0].icon(), vbExclamation);
  EXPECT_EQ(glngTimeout, 30);  // defaults meanwhile
}

TEST_F(StartupTest, InteractiveArgumentsLetTheStartGoOn) {
  const CommandLineOutcome o = RunCommandLineSteps({"/Quiet"});
  EXPECT_TRUE(o.proceed);
  EXPECT_FALSE(o.commandLineMode);
}

TEST_F(StartupTest, MainWindowFirstActivationAndClosing) {
  RunStartupSteps();
  gblnTerminating = false;
  {
    frmMain w(false);
    EXPECT_EQ(MainForm(), &w);
    EXPECT_EQ(w.windowTitle(), "Quorvex");
    EXPECT_EQ(w.HelpFile(), gstrAppPath + "help/index.html");
    w.show();
    // The activation asks for a server (none is registered); the watch above
    // cancels that dialog, after which the window may not get focus back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.FirstActivationDone(); }));
    EXPECT_EQ(GetScreenPointer(), vbDefault);
    w.close();
    EXPECT_TRUE(gblnTerminating);
  }
  EXPECT_EQ(MainForm(), nullptr);
}

TEST_F(StartupTest, CommandLineMainWindowStaysHiddenAndActivatesByTimer) {
  RunStartupSteps();
  frmMain w(true);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.FirstActivationDone());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.FirstActivationDone(); }, 3000));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(GetScreenPointer(), vbDefault);
}
