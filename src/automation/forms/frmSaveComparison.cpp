#include "automation/forms/frmSaveComparison.h"

#include "automation/forms/SavedCompForms.h"
#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/forms/HtmlHelp.h"
#include "core/mdlLog.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/profile/Profile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kExportNote = QStringLiteral(
    "If you want to include automatic exporting in your saved comparison process, please save the process first and "
    "then export data to the file. The program will add exporting info to the saved comparison process.");

void Inform(const QString& text) { MsgBox(text, vbOKOnly | vbInformation, QString::fromLatin1(kProgramTitle)); }

}  // namespace

frmSaveComparison::frmSaveComparison(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSaveComparison"));
  setWindowTitle(QStringLiteral("Save Comparison Process"));
  setFont(QFont(QStringLiteral("Segoe UI"), 9));

  for (int i = 0; i < 5; ++i) {
    lblGen[i] = new QLabel(this);
    lblGen[i]->setObjectName(QStringLiteral("lblGen_%1").arg(i));
    lblGen[i]->setWordWrap(true);
  }
  lblGen[2]->setText(QStringLiteral("Note:"));
  lblGen[3]->setText(QStringLiteral("Previously saved comparison processes:"));
  txtProcessName = new QLineEdit(this);
  txtProcessName->setObjectName(QStringLiteral("txtProcessName"));
  lstServers = MakeSavedCompList(this, "lstServers");
  PassListKeysToWindow(*lstServers, *this, false);
  optPrint = new QCheckBox(QStringLiteral("Automatically print the final report"), this);
  optPrint->setObjectName(QStringLiteral("optPrint"));
  chkAutoClose = new QCheckBox(QStringLiteral("Automatically close the program after replaying the comparison"), this);
  chkAutoClose->setObjectName(QStringLiteral("chkAutoClose"));
  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"),
                           QStringLiteral("Save comparison process and close dialog (Enter)"));
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                               QStringLiteral("Abort saving comparison process (Esc)"));
  cmdHelp = MakeDialogButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"),
                             QStringLiteral("Display help file (F1)"));

  auto* note = new QHBoxLayout;
  note->addWidget(lblGen[2], 0, Qt::AlignTop);
  note->addWidget(lblGen[4], 1);
  QHBoxLayout* buttons = MakeButtonRow({}, {cmdOK, cmdCancel, cmdHelp});
  auto* v = new QVBoxLayout(this);
  v->addWidget(lblGen[0]);
  v->addWidget(lblGen[1]);
  v->addWidget(txtProcessName);
  v->addWidget(optPrint);
  v->addWidget(chkAutoClose);
  v->addLayout(note);
  v->addWidget(lblGen[3]);
  v->addWidget(lstServers, 1);
  v->addLayout(buttons);
  resize(520, 440);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kSavedCompHelpTopic); });
}

void frmSaveComparison::ShowUp(const SavedProcess& pdef, bool& pblnSaved, QString& pstrName) {
  pblnSaved = false;
  pstrName.clear();
  m_def = pdef;
  if (m_def.SelCompCountSource <= 0) m_def.SourceObjects.clear();
  if (m_def.SelCompCountTarget <= 0) m_def.TargetObjects.clear();
  Form_Load();
  exec();
  pblnSaved = mblnSaved;
  pstrName = mstrProcessName;
}

void frmSaveComparison::Form_Load() {
  lblGen[0]->setText(QStringLiteral("Save (record) comparison process so it can be replayed later."));
  lblGen[1]->setText(QStringLiteral("Name of the comparison process:"));
  lblGen[4]->setText(kExportNote);
  m_savedNames = LoadSavedProcessNames();
  SetSavedCompNames(*lstServers, m_savedNames);
  PrefillComparisonName();
}

void frmSaveComparison::PrefillComparisonName() { txtProcessName->setText(ProposedComparisonName(m_def)); }

void frmSaveComparison::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (mblnActivated) return;
  QTimer::singleShot(0, this, [this] {
    if (mblnActivated) return;
    mblnActivated = true;
    txtProcessName->selectAll();
    txtProcessName->setFocus();
  });
}

// Enter saves from every control; Esc closes without saving.
void frmSaveComparison::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: cmdOK_Click(); return;
    case Qt::Key_F1: cmdHelp->click(); return;
    default: QDialog::keyPressEvent(e);
  }
}

void frmSaveComparison::cmdOK_Click() {
  if (mblnBusy) return;
  mblnBusy = true;
  mblnSaved = false;
  mstrProcessName = txtProcessName->text().trimmed();
  try {
    if (!ValidateProcessName()) {
      mblnBusy = false;
      return;
    }
    SavedProcess d = m_def;
    d.Print = optPrint->isChecked();
    d.AutoClose = chkAutoClose->isChecked();
    d.ExportFilePath.clear();
    d.ExportType = 0;
    mblnSaved = SaveComparisonProcess(mstrProcessName, d);
    if (mblnSaved)
      Inform(QStringLiteral("Comparison process saved successfully.") + kCrLf + kCrLf +
             QStringLiteral("If you want to include automatic exporting in your saved comparison process, please "
                            "export the results now. The program will add exporting info to saved comparison "
                            "process."));
    else
      Inform(QStringLiteral("Comparison process not saved."));
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("frmSaveComparison"), QStringLiteral("cmdOK_Click"),
             QStringLiteral("mstrProcessName = ") + mstrProcessName);
  }
  mblnBusy = false;
  accept();
}

bool frmSaveComparison::ValidateProcessName() {
  const auto refuse = [this](const QString& text) {
    Inform(text);
    txtProcessName->setFocus();
    return false;
  };
  if (mstrProcessName.isEmpty()) return refuse(QStringLiteral("Please enter a name for comparison process."));
  if (mstrProcessName.contains(QLatin1Char('[')) || mstrProcessName.contains(QLatin1Char(']')))
    return refuse(QStringLiteral("Invalid character(s) in comparison process' name.") + kCrLf + kCrLf +
                  QStringLiteral("Square brackets - [ ] - are not allowed."));
  if (!ProfileNameStorable(mstrProcessName))
    return refuse(QStringLiteral("Invalid character(s) in comparison process' name.") + kCrLf + kCrLf +
                  QStringLiteral("It holds a character that cannot be stored."));
  // The store finds a comparison by its name letter case aside: a name that
  // differs only in case would replace that comparison, so it asks as well.
  for (const QString& saved : m_savedNames) {
    if (saved.compare(mstrProcessName, Qt::CaseInsensitive) != 0) continue;
    const int answer = MsgBox(QStringLiteral("Comparison process with name ") + saved +
                                  QStringLiteral(" already exists.") + kCrLf + kCrLf +
                                  QStringLiteral("Do you want to overwrite it?"),
                              vbYesNo | vbQuestion, QStringLiteral("Overwrite Comparison Process"));
    if (answer != vbYes) {
      txtProcessName->setFocus();
      return false;
    }
  }
  return true;
}

void OpenSaveComparison(const SavedProcess& pdef, bool& pblnSaved, QString& pstrName) {
  frmSaveComparison form;
  form.ShowUp(pdef, pblnSaved, pstrName);
}
