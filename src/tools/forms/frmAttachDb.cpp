#include "tools/forms/frmAttachDb.h"

#include "core/forms/CFileDialog.h"
#include "core/forms/modTextBox.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"

#include "tools/forms/ToolsFormParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmAttachDb::frmAttachDb(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAttachDb"));
  setWindowTitle(QStringLiteral("Attach Database"));

  auto* heading = new QLabel(QStringLiteral("Specify database name and files to be attached to Source Server"), this);
  auto* grid = new QGridLayout;
  const char* labels[3] = {"Database File:", "Log File:", "Database Name:"};
  const int rows[3] = {1, 2, 0};
  for (int i : {2, 0, 1}) {
    txtPath[i] = new QLineEdit(this);
    txtPath[i]->setObjectName(QStringLiteral("txtPath_%1").arg(i));
    txtPath[i]->setMinimumWidth(380);
    SelectTextOnFocus(*txtPath[i]);
    grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), this), rows[i], 0);
    grid->addWidget(txtPath[i], rows[i], 1);
    if (i < 2) {
      cmdFileSelect[i] = new QPushButton(QStringLiteral("..."), this);
      cmdFileSelect[i]->setObjectName(QStringLiteral("cmdFileSelect_%1").arg(i));
      cmdFileSelect[i]->setAutoDefault(false);
      cmdFileSelect[i]->setFixedWidth(32);
      grid->addWidget(cmdFileSelect[i], rows[i], 2);
      connect(cmdFileSelect[i], &QPushButton::clicked, this, [this, i] { cmdFileSelect_Click(i); });
    }
  }
  chkAttachSingleFile = new QCheckBox(QStringLiteral("Attach single file"), this);
  chkAttachSingleFile->setObjectName(QStringLiteral("chkAttachSingleFile"));
  grid->addWidget(chkAttachSingleFile, 3, 1);
  lblInfo = new QLabel(QStringLiteral("When option \"Attach single file\" is used, the server builds a new log file "
                                      "and performs additional cleanup work to remove replication from the newly "
                                      "attached database."),
                       this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);

  cmdOK = new QPushButton(QStringLiteral("&Attach"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  for (QPushButton* b : {cmdOK, cmdCancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);

  auto* main = new QVBoxLayout(this);
  main->addWidget(heading);
  main->addLayout(grid);
  main->addWidget(lblInfo);
  main->addLayout(buttons);

  connect(chkAttachSingleFile, &QCheckBox::clicked, this, [this] { chkAttachSingleFile_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmAttachDb::ShowUp(qint32& plngSide, QWidget* parent) {
  frmAttachDb form(parent ? parent : QApplication::activeWindow());
  form.mlngSide = plngSide;
  form.exec();
  return form.mblnResult;
}

void frmAttachDb::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated) QTimer::singleShot(0, this, [this] { mblnActivated = true; });
}

void frmAttachDb::cmdFileSelect_Click(int index) {
  const bool data = index == 0;
  const QString ext = data ? QStringLiteral("mdf") : QStringLiteral("ldf");
  CFileDialog dlg;
  dlg.SethWndParent(this);
  dlg.SetDialogTitle(data ? QStringLiteral("Select Database File") : QStringLiteral("Select Log File"));
  dlg.SetFilter((data ? QStringLiteral("SQL Server Database files (*.") : QStringLiteral("SQL Server Log files (*.")) +
                ext + QStringLiteral(")|*.") + ext);
  dlg.SetDefaultExt(ext);
  dlg.SetInitialDir(gstrAppPath);
  if (dlg.Show(true)) txtPath[index]->setText(dlg.FileName());
}

void frmAttachDb::chkAttachSingleFile_Click() {
  const bool single = chkAttachSingleFile->isChecked();
  QLineEdit* log = txtPath[1];
  log->setStyleSheet(single ? QStringLiteral("background-color: #E0E0E0;") : QStringLiteral("background-color: #FFFFFF;"));
  log->setEnabled(!single);
  log->setReadOnly(single);
  if (single) log->clear();
  cmdFileSelect[1]->setEnabled(!single);
}

void frmAttachDb::Refuse(const QString& text, AttachInput which) {
  MsgBox(text, vbExclamation);
  const int box = which == AttachInput::DbName ? 2 : which == AttachInput::LogFile ? 1 : 0;
  txtPath[box]->setFocus();
}

bool frmAttachDb::ValidateInputs(const AttachDbRequest& r) {
  QString text;
  const AttachInput missing = MissingAttachInput(r, text);
  if (missing != AttachInput::None) {
    Refuse(text, missing);
    return false;
  }
  // Only a hint: the server reads the path on its own machine.
  const AttachInput unseen = UnseenAttachFile(r, text);
  if (unseen != AttachInput::None && MsgBox(text, vbYesNo | vbQuestion) != vbYes) {
    txtPath[unseen == AttachInput::LogFile ? 1 : 0]->setFocus();
    return false;
  }
  return true;
}

void frmAttachDb::cmdOK_Click() {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  AttachDbRequest r;
  r.DbName = txtPath[2]->text();
  r.DataFile = txtPath[0]->text();
  r.LogFile = txtPath[1]->text();
  r.SingleFile = chkAttachSingleFile->isChecked();
  r = TrimAttachRequest(r);
  if (ValidateInputs(r) && AttachDatabase(gt_Serv[0], r)) {
    MsgBox(QStringLiteral("Attached Successfully"));
    mblnResult = true;
  }
  mblnBusy = false;
  if (mblnResult) accept();
}

void frmAttachDb::keyPressEvent(QKeyEvent* e) {
  if (!EnterRunsEscCloses(*this, e, [this] { cmdOK_Click(); })) QDialog::keyPressEvent(e);
}

void frmAttachDb::done(int r) {
  HideBeforeClosing(*this);
  QDialog::done(r);
}
