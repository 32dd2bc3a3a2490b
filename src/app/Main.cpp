#include "app/Main.h"

#include "core/ScreenPointer.h"
#include "core/forms/ScreenPointerQt.h"
#include "core/forms/frmErrorReport.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "mainwindow/forms/frmMain.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/QtMsgBox.h"

#include <QApplication>
#include <exception>

namespace {

// Main's one error handler: a failing step is logged and reported, and the
// start-up goes on with the next step.
template <class Fn>
void Step(int label, Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    SetScreenPointer(vbDefault);
    LogError(0, QString::fromLocal8Bit(e.what()) + QStringLiteral(". Line: ") + QString::number(label),
             QStringLiteral("mdlMain"), QStringLiteral("Main"), QString(), QString());
  }
}

// Switch name and value of a "/Name:value" or "-Name:value" argument.
bool SplitSwitch(const QString& arg, QString* name, QString* value) {
  if (!arg.startsWith(QLatin1Char('/')) && !arg.startsWith(QLatin1Char('-'))) return false;
  const qsizetype colon = arg.indexOf(QLatin1Char(':'));
  *name = (colon < 0 ? arg.mid(1) : arg.mid(1, colon - 1)).toUpper();
  *value = colon < 0 ? QString() : arg.mid(colon + 1).remove(QLatin1Char('"'));
  return true;
}

// Before a QApplication exists the command line is only glanced at: whether
// the run replays or lists saved comparisons (no window to show) and whether
// it wants a JSON result (no message box to show). The real reading comes
// later, in RunCommandLineSteps.
void GlanceAtCommandLine(int argc, char** argv, bool* commandLine, bool* jsonOut) {
  *commandLine = *jsonOut = false;
  for (int i = 1; i < argc; ++i) {
    QString name, value;
    if (!SplitSwitch(QString::fromLocal8Bit(argv[i]), &name, &value)) continue;
    if (name == QLatin1String("RUNSAVEDCOMP") || name == QLatin1String("LISTSAVEDCOMPS")) *commandLine = true;
    if (name == QLatin1String("JSONOUT") && !value.isEmpty()) *jsonOut = true;
  }
}

}  // namespace

void InstallStartupHandlers(bool jsonOutputMode) {
  InstallSuppressedMsgBoxLogSink();
  if (!jsonOutputMode) InstallQtMsgBoxHandler();
  InstallErrorReportPresenter();
  InstallScreenPointerHandler();
  // TODO(servers): SetPasswordUnprotector(...) over IsProtectedString /
  // UnprotectString (sqlserver/modPasswordCrypto.h) once it exists.
}

void RunStartupSteps() {
  Step(10, [] {
    gblnSkipMarkDiffErrors = true;
    glngTheme = 1;
  });
  Step(20, [] { SetScreenPointer(vbHourglass); });  // the main window's first activation resets it
  Step(30, [] {
    gstrVersion = QStringLiteral("%1.%2.%3")
                      .arg(kVersionMajor)
                      .arg(kVersionMinor)
                      .arg(kVersionRevision, 3, 10, QLatin1Char('0'));
  });
  Step(40, [] { gblnQualifyObjectNames = true; });
  Step(50, [] { CreateFileSystemObject(); });
  Step(60, [] { InitPaths(); });
  Step(70, [] { gblnDebugMode = CheckDebugMode(); });
  Step(80, [] { ClearCurrentServers(); });
  Step(90, [] { UpgradeSettings(); });
  Step(100, [] {
    LoadSettings();
    const QString problem = RegistryStoreProblem();
    if (!problem.isEmpty()) MsgBox(problem, vbOKOnly | vbExclamation);
  });
  Step(110, [] { SaveLocation(); });
  Step(120, [] { SetDataUpdateColors(); });
  Step(130, [] { gblnHideSimpleMenus = true; });
  // TODO(automation): InitResultCollector(0, QString()) here (step 14).
}

// Reading the command line, the bad-arguments end and the saved-comparisons
// list. Filled in with the command-line automation; until then every run is
// an interactive one.
CommandLineOutcome RunCommandLineSteps(const QStringList& arguments) {
  Q_UNUSED(arguments);
  return {};
}

int Main(int argc, char** argv) {
  bool commandLine = false, jsonOut = false;
  GlanceAtCommandLine(argc, argv, &commandLine, &jsonOut);
  // A command-line run needs no display; without one Qt would abort.
  if (commandLine && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Quorvex"));
  InstallStartupHandlers(jsonOut);

  RunStartupSteps();

  const CommandLineOutcome outcome = RunCommandLineSteps(QApplication::arguments().mid(1));
  if (!outcome.proceed) return outcome.exitCode;

  auto* main = new frmMain(outcome.commandLineMode);
  main->setAttribute(Qt::WA_DeleteOnClose);
  if (!outcome.commandLineMode) main->show();
  return app.exec();
}
