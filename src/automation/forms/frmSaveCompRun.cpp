#include "automation/forms/frmSaveCompRun.h"

#include "automation/forms/SavedCompForms.h"
#include "automation/modSavedProcess.h"
#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/forms/HtmlHelp.h"
#include "core/mdlLog.h"
#include "platform/msgbox/MsgBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

frmSaveCompRun::frmSaveCompRun(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSaveCompRun"));
  setWindowTitle(QStringLiteral("Run Saved Comparison Process"));
  setFont(QFont(QStringLiteral("Segoe UI"), 9));

  const QString captions[2] = {
      QStringLiteral("Please select comparison processes to be run and click 'Run'."),
      QStringLiteral("Please right-click selected process to see its Id and other properties.")};
  for (int i = 0; i < 2; ++i) {
    lblGen[i] = new QLabel(captions[i], this);
    lblGen[i]->setObjectName(QStringLiteral("lblGen_%1").arg(i));
    lblGen[i]->setWordWrap(true);
  }
  lstComps = MakeSavedCompList(this, "lstComps");
  PassListKeysToWindow(*lstComps, *this, true);
  lstComps->viewport()->installEventFilter(this);
  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&Run"),
                           QStringLiteral("Run selected comparison process (Enter)"));
  cmdDelete = MakeDialogButton(this, QStringLiteral("cmdDelete"), QStringLiteral("&Delete"),
                               QStringLiteral("Delete selected comparison process (Del)"));
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                               QStringLiteral("Abort running comparison process (Esc)"));
  cmdHelp = MakeDialogButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"),
                             QStringLiteral("Display help file (F1)"));

  QHBoxLayout* buttons = MakeButtonRow({cmdDelete}, {cmdOK, cmdCancel, cmdHelp});
  auto* v = new QVBoxLayout(this);
  v->addWidget(lblGen[0]);
  v->addWidget(lstComps, 1);
  v->addWidget(lblGen[1]);
  v->addLayout(buttons);
  resize(480, 400);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kSavedCompHelpTopic); });
  connect(lstComps, &QListView::doubleClicked, this, [this] { cmdOK_Click(); });
}

QString frmSaveCompRun::ShowUp() {
  m_chosen.clear();
  try {
    RefreshProcessList();
    exec();
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("frmSaveCompRun"), QStringLiteral("ShowUp"));
  }
  return m_chosen;
}

void frmSaveCompRun::RefreshProcessList() {
  const ScreenPointer noted = GetScreenPointer();
  SetScreenPointer(vbHourglass);
  SetSavedCompNames(*lstComps, LoadSavedProcessNames());
  SetScreenPointer(noted);
}

bool frmSaveCompRun::CheckProcessSelected(bool pblnDeleting) {
  if (!SelectedSavedCompName(*lstComps).isEmpty()) return true;
  MsgBox(QStringLiteral("Please select the comparison process to be ") +
             (pblnDeleting ? QStringLiteral("deleted") : QStringLiteral("run")) + QStringLiteral("."),
         vbOKOnly | vbInformation, QString::fromLatin1(kProgramTitle));
  return false;
}

void frmSaveCompRun::cmdOK_Click() {
  if (mblnBusy) return;
  mblnBusy = true;
  if (!CheckProcessSelected(false)) {
    mblnBusy = false;
    return;
  }
  m_chosen = SelectedSavedCompName(*lstComps);
  mblnBusy = false;
  accept();
}

void frmSaveCompRun::cmdDelete_Click() {
  if (mblnBusy) return;
  mblnBusy = true;
  if (CheckProcessSelected(true)) {
    const QString name = SelectedSavedCompName(*lstComps);
    const int answer = MsgBox(QStringLiteral("Are you sure you want to remove comparison process '") + name +
                                  QStringLiteral("'?"),
                              vbYesNo | vbQuestion, QStringLiteral("Confirm Process Deletion"));
    if (answer == vbYes) {
      SetScreenPointer(vbHourglass);
      // The section and both object-list files of its id.
      DeleteSavedProcess(name);
      RefreshProcessList();
    }
  }
  SetScreenPointer(vbDefault);
  mblnBusy = false;
}

void frmSaveCompRun::ShowProperties() {
  if (mblnBusy) return;
  const QString name = SelectedSavedCompName(*lstComps);
  if (!name.isEmpty()) ShowSavedProcessProperties(name);
}

// The window's keys come before its controls': Enter runs, Esc closes, Delete deletes.
void frmSaveCompRun::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: cmdOK_Click(); return;
    case Qt::Key_Delete: cmdDelete_Click(); return;
    case Qt::Key_F1: cmdHelp->click(); return;
    default: QDialog::keyPressEvent(e);
  }
}

bool frmSaveCompRun::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lstComps->viewport() && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
    ShowProperties();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}
