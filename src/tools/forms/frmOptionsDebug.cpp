#include "tools/forms/frmOptionsDebug.h"

#include "core/forms/modForms.h"
#include "core/forms/modTextBox.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "tools/forms/ToolsFormParts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kPara = QStringLiteral("\r\n\r\n");
}

frmOptionsDebug::frmOptionsDebug(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOptionsDebug"));
  setWindowTitle(QStringLiteral("Options - Debugging"));
  for (int i = 0; i < 11; ++i) lblInfo[i] = NamedLabel(this, QStringLiteral("lblInfo_%1").arg(i), QString(), true);
  auto group = [this](const char* caption) {
    auto* g = new QGroupBox(QString::fromLatin1(caption), this);
    g->setObjectName(QStringLiteral("grpGridControl"));
    return g;
  };

  QGroupBox* refresh = group("Refresh Rate");
  txtRefresh = new QLineEdit(refresh);
  txtRefresh->setObjectName(QStringLiteral("txtRefresh"));
  InstallNumericKeyFilter(*txtRefresh);
  SelectTextOnFocus(*txtRefresh);
  lblInfo[5]->setText(QStringLiteral("You can specify how often the display of the grid will be refreshed."));
  auto* r = new QVBoxLayout(refresh);
  r->addWidget(lblInfo[5]);
  r->addWidget(txtRefresh);
  r->addWidget(lblInfo[4]);

  QGroupBox* grid = group("Grid Control");
  optGrid[0] = new QRadioButton(
      QStringLiteral("Microsoft Flex Grid Control 6.0") + QString(10, u' ') + QStringLiteral("(\"old\" control)"), grid);
  optGrid[1] = new QRadioButton(
      QStringLiteral("VideoSoft VSFlexGrid 7.0 Light") + QString(9, u' ') + QStringLiteral("(\"new\" control)"), grid);
  lblInfo[1]->setText(QStringLiteral("Please select the grid control to be used by the program."));
  auto* g = new QVBoxLayout(grid);
  g->addWidget(lblInfo[1]);
  for (QRadioButton* o : optGrid) g->addWidget(o);
  g->addWidget(lblInfo[3]);

  QGroupBox* owners = group("Connection Method");
  chkShowOwners = new QCheckBox(QStringLiteral("Show Ownership of database objects"), owners);
  chkShowOwners->setObjectName(QStringLiteral("chkShowOwners"));
  lblInfo[0]->setText(QStringLiteral("The program can show Ownership property of objects."));
  lblInfo[2]->setText(lblInfo[0]->text());
  lblInfo[2]->hide();
  auto* o = new QVBoxLayout(owners);
  o->addWidget(lblInfo[0]);
  o->addWidget(chkShowOwners);

  QGroupBox* offline = group("Filter Offline Databases");
  chkFilterOfflineDbs = new QCheckBox(QStringLiteral("Filter offline databases"), offline);
  chkFilterOfflineDbs->setObjectName(QStringLiteral("chkFilterOfflineDbs"));
  auto* f = new QVBoxLayout(offline);
  f->addWidget(chkFilterOfflineDbs);
  f->addWidget(lblInfo[6]);

  QGroupBox* text = group("Text Control Settings");
  auto* t = new QGridLayout(text);
  const char* captions[4] = {"Current page width:", "New page width:", "Current page height:", "New page height:"};
  for (int i = 0; i < 4; ++i) {
    txtGen[i] = new QLineEdit(text);
    txtGen[i]->setObjectName(QStringLiteral("txtGen_%1").arg(i));
    lblInfo[7 + i]->setText(QString::fromLatin1(captions[i]));
    t->addWidget(lblInfo[7 + i], i, 0);
    t->addWidget(txtGen[i], i, 1);
  }

  cmdApply = MakeDialogButton(this, QStringLiteral("cmdApply"), QStringLiteral("Apply"),
                              QStringLiteral("Save the changes and keep Options window open"));
  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"),
                           QStringLiteral("Save the changes and close Options window"));
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"),
                               QStringLiteral("Cancel the changes and close Options window"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {cmdApply, cmdOK, cmdCancel}) buttons->addWidget(b);

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  left->addWidget(refresh);
  left->addWidget(grid);
  right->addWidget(owners);
  right->addWidget(offline);
  right->addWidget(text);
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  auto* main = new QVBoxLayout(this);
  main->addLayout(columns);
  main->addLayout(buttons);
  resize(900, 780);

  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  CenterForm(*this);
  txtRefresh->setText(QString::number(glngGridRefreshNumber));
  LoadCaptions();
  chkFilterOfflineDbs->setChecked(GetFilterOfflineDbs());
}

void frmOptionsDebug::LoadCaptions() {
  lblInfo[3]->setText(
      QStringLiteral("There are some performance issues related to the grid control currently used by the program.") +
      kPara +
      QStringLiteral("The new control - VideoSoft VSFlexGrid - was added to compare its performance to the control "
                     "used till now (MS Flex Grid).") +
      kPara +
      QStringLiteral("The grid control is used by the window displying the differences found by the obj. comparison "
                     "process, on 'Data Differences' window (invoked by clicking 'Compare Data' button on the main "
                     "window) and 'View Data' window (invoked by clicking 'View Data' button on the main window)."));
  lblInfo[4]->setText(
      QStringLiteral("Refreshing contents of the gird control displaying the results of comparison process may slow "
                     "down loading the data into the grid.  When lots of data is being loaded into the grid "
                     "(thousands and thousands of records), the slowing down might be significant.") +
      kPara +
      QStringLiteral("To speed up loading data, you can specify refresh number to 0 - the data will load fast, but "
                     "the grid will not display any data till all of it is loaded.") +
      kPara +
      QStringLiteral("If you want to have data displayed immediately after loading, set refresh number to 1 - the "
                     "data will load slow, but each loaded record will be displayed in the grid immediately.") +
      kPara +
      QStringLiteral("Setting refresh number to 1000 might be an optimal solution - the display would be refreshed "
                     "after every 1,000 loaded records."));
  lblInfo[6]->setText(
      QStringLiteral("Program can filter offline databases before displaying list of server's databases.\r\n"
                     "(For each database in the list, program checks if connection is possible before adding "
                     "database to the list.)") +
      kPara +
      QStringLiteral("When this option is OFF, program displays all databases, regardless if they are offline or "
                     "not."));
}

void frmOptionsDebug::SaveData() {
  const qint32 value = chkFilterOfflineDbs->checkState() != Qt::Unchecked ? 1 : 0;
  SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), QStringLiteral("FilterOfflineDbs"), value);
  gblnFilterOfflineDbs = value == 1;
}

void frmOptionsDebug::cmdApply_Click() {
  if (ValidateData()) SaveData();
}

void frmOptionsDebug::cmdOK_Click() {
  if (!ValidateData()) return;
  SaveData();
  accept();
}
