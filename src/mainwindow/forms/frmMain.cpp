#include "mainwindow/forms/frmMain.h"

#include "automation/modCmdLine.h"
#include "automation/modMCP.h"
#include "automation/modResultCollector.h"
#include "automation/modSavedProcess.h"
#include "core/ScreenPointer.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "sqlserver/modOptions.h"

#include <QCloseEvent>
#include <QEvent>
#include <QTimer>

namespace {
frmMain* g_instance = nullptr;
}

frmMain* MainForm() { return g_instance; }

frmMain::frmMain(bool commandLineMode, QWidget* parent)
    : QMainWindow(parent), m_commandLineMode(commandLineMode) {
  setObjectName(QStringLiteral("frmMain"));
  g_instance = this;
  Form_Load();
}

frmMain::~frmMain() {
  if (g_instance == this) g_instance = nullptr;
}

void frmMain::Form_Load() {
  setWindowTitle(QStringLiteral("Quorvex"));
  resize(1024, 700);
  InitCurrentServers();
  m_helpFile = gstrAppPath + QStringLiteral("qvx.chm");
  if (m_commandLineMode) {
    // A hidden window is never activated: the timer stands in for it.
    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    tmrStart->setSingleShot(true);
    tmrStart->setInterval(500);
    connect(tmrStart, &QTimer::timeout, this, [this] { Form_Activate(); });
    tmrStart->start();
  }
}

bool frmMain::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && !m_commandLineMode) Form_Activate();
  return QMainWindow::event(e);
}

void frmMain::Form_Activate() {
  if (m_activated) return;
  m_activated = true;
  SetScreenPointer(vbHourglass);
  SetScreenPointer(vbDefault);
  if (m_commandLineMode && glngCmdRunSavedProc >= 1) EndCommandLineRun();
}

// The replay of saved comparisons is not in this build yet; a command-line
// run still has to end with a result rather than wait for a window nobody sees.
void frmMain::EndCommandLineRun() {
  const QString name = GetSavedProcessNameById(glngCmdRunSavedProc);
  if (name.isEmpty()) {
    AddError(QStringLiteral("COMP_NOT_FOUND"),
             QStringLiteral("Saved comparison %1 not found.").arg(glngCmdRunSavedProc), QString());
  } else {
    AddError(QStringLiteral("ENGINE_ERROR"),
             QStringLiteral("Replaying saved comparisons is not available in this build."), QString());
  }
  if (!gstrJsonOut.isEmpty()) WriteJsonFile(gstrJsonOut, QString());
  UnloadAllForms();
  ExitWithStatus();
}

void frmMain::closeEvent(QCloseEvent* e) {
  gblnTerminating = true;
  if (gblnDebugMode) WriteDebugLog(QStringLiteral("Terminating program"));
  QMainWindow::closeEvent(e);
}
