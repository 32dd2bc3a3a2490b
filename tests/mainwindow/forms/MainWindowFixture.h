#pragma once
// A fresh user per test, message boxes and not-yet-available commands
// recorded, and a main window opened as the program opens it.
#include "core/CoreFixture.h"

#include "compare/modCompareGlobals.h"
#include "automation/modCmdLine.h"
#include "automation/modMCP.h"
#include "mainwindow/forms/PendingCommands.h"
#include "mainwindow/forms/frmMain.h"

#include <QTest>
#include <memory>

struct MainWindowTest : CoreFixture {
  QStringList pending;

  void SetUp() override {
    CoreFixture::SetUp();
    gblnTerminating = false;
    gblnCancel = false;
    glngCmdRunSavedProc = 0;
    gstrJsonOut.clear();
    gblnShowOwners = false;
    gt_Serv[0] = ServerRecord{};
    gt_Serv[1] = ServerRecord{};
    SetPendingCommandObserver([this](const QString& call) { pending << call; });
  }
  void TearDown() override {
    SetPendingCommandObserver(nullptr);
    gblnTerminating = false;
    gblnCancel = false;
    gstrJsonOut.clear();
    CoreFixture::TearDown();
  }

  // Loaded, shown and through its first activation. sourceServer: the name the
  // source side starts with (empty: no server, so the start asks for one).
  std::unique_ptr<frmMain> Open(const QString& sourceServer = QStringLiteral("SRV1")) {
    auto w = std::make_unique<frmMain>(false);
    gt_Serv[0].strName = sourceServer;
    gt_Serv[1].strName = sourceServer;
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->FirstActivationDone(); }));
    pending.clear();
    boxes.clear();
    return w;
  }

  QStringList BoxTitles() const {
    QStringList out;
    for (const MsgBoxRequest& b : boxes) out << b.title;
    return out;
  }
};
