#pragma once
// Seams of the main window's script and print commands: the pane printer and
// the deployment wizard are reached through replaceable functions, so a test
// sees what would be printed or deployed without a printer or a modal wizard.
#include "compare/forms/frmDeploy.h"

#include <QString>
#include <functional>

class QWidget;
class SyntaxEditPane;

// Prints (or previews) a definition pane under a page title. Default: SyntaxEdit_Print.
using PanePrinter = std::function<void(SyntaxEditPane& pane, const QString& title, bool preview)>;
PanePrinter SetPanePrinter(PanePrinter printer);  // returns the previous one

// Opens the deployment wizard for a pair. Default: ShowDeployWizard.
using DeployWizardOpener = std::function<bool(const DeployShowUpArgs& args, QWidget* parent)>;
DeployWizardOpener SetDeployWizardOpener(DeployWizardOpener opener);  // returns the previous one
