#include "tools/forms/frmZTemplate.h"

#include "core/ScreenPointer.h"
#include "platform/msgbox/MsgBox.h"
#include "tools/forms/ToolsFormParts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

frmZTemplate::frmZTemplate(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmZTemplate"));
  lblGen = NamedLabel(this, QStringLiteral("lblGen"), QStringLiteral("Sample text"));
  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  cmdOK = MakeDialogButton(picBottom, QStringLiteral("cmdOK"), QStringLiteral("&OK"),
                           QStringLiteral("Accept changes and close dialog (Enter)"));
  cmdSave = MakeDialogButton(picBottom, QStringLiteral("cmdSave"), QStringLiteral("&Save"),
                             QStringLiteral("Display help file (F1)"));
  cmdCancel = MakeDialogButton(picBottom, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                               QStringLiteral("Cancel changes and close dialog (Esc)"));
  auto* buttons = new QHBoxLayout(picBottom);
  buttons->addStretch(1);
  for (QPushButton* b : {cmdOK, cmdSave, cmdCancel}) buttons->addWidget(b);
  auto* main = new QVBoxLayout(this);
  main->addWidget(lblGen, 1);
  main->addWidget(picBottom);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  CleanDataChangedFlag();
}

void frmZTemplate::ShowUp(QWidget* parent) {
  frmZTemplate form(parent ? parent : QApplication::activeWindow());
  form.exec();
}

void frmZTemplate::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated)
    QTimer::singleShot(0, this, [this] {
      mblnActivated = true;
      SetScreenPointer(vbDefault);
    });
}

void frmZTemplate::cmdOK_Click() {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  mblnBusy = false;
}

void frmZTemplate::cmdSave_Click() {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  SaveData();
  mblnBusy = false;
}

bool frmZTemplate::SaveData() {
  if (ValidateData()) CleanDataChangedFlag();
  return false;
}

qint32 frmZTemplate::AskSaveChanges() {
  return MsgBox(QStringLiteral("Do you wish to save your changes?"), vbYesNoCancel | vbQuestion);
}

void frmZTemplate::CheckUnsavedChanges(bool& pblnKeepOpen) {
  pblnKeepOpen = false;
  if (!IsDataChanged()) return;
  switch (AskSaveChanges()) {
    case vbCancel:
      pblnKeepOpen = true;
      return;
    case vbYes:
      if (!SaveData()) {
        pblnKeepOpen = true;
        return;
      }
      break;
    default:
      break;
  }
  CleanDataChangedFlag();
}

void frmZTemplate::keyPressEvent(QKeyEvent* e) {
  if (!EnterRunsEscCloses(*this, e, [this] { cmdOK_Click(); })) QDialog::keyPressEvent(e);
}

void frmZTemplate::done(int r) {
  bool keepOpen = false;
  CheckUnsavedChanges(keepOpen);
  if (keepOpen) return;
  HideBeforeClosing(*this);
  QDialog::done(r);
}
