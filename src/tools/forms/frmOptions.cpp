#include "tools/forms/frmOptions.h"

#include "core/ScreenPointer.h"
#include "core/forms/modTextBox.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"

#include "tools/forms/ToolsFormParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

namespace {

QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

void SetCheck(QCheckBox* box, bool on) { box->setChecked(on); }

}  // namespace

frmOptions::frmOptions(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Options"));
  mblnActivated = false;

  TreeViewIcons = new QTreeWidget(this);
  TreeViewIcons->setObjectName(QStringLiteral("TreeViewIcons"));
  TreeViewIcons->setHeaderHidden(true);
  TreeViewIcons->setFixedWidth(240);
  auto* pages = new QWidget(this);
  pages->setObjectName(QStringLiteral("picPages"));
  BuildPages(pages);

  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  cmdSave = new QPushButton(QStringLiteral("&OK"), picBottom);
  cmdSave->setObjectName(QStringLiteral("cmdSave"));
  cmdSave->setToolTip(QStringLiteral("Accept changes and close dialog (Enter)"));
  cmdCancel = new QPushButton(QStringLiteral("&Cancel"), picBottom);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setToolTip(QStringLiteral("Cancel changes and close dialog (Esc)"));
  for (QPushButton* b : {cmdSave, cmdCancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout(picBottom);
  buttons->addStretch(1);
  buttons->addWidget(cmdSave);
  buttons->addWidget(cmdCancel);

  auto* top = new QHBoxLayout;
  top->addWidget(TreeViewIcons);
  top->addWidget(pages, 1);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top, 1);
  main->addWidget(picBottom);
  resize(760, 440);

  try {
    BuildOptionsTree();
    LoadCaptions();
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmOptions"), QStringLiteral("Form_Load"));
  }
  LoadData();
  TreeViewIcons->setCurrentItem(NodeAt(2));
  LoadPage(105);
  mlngSelNodeIndex = 2;
  txtMaxRows->setMaxLength(8);
  txtCacheSize->setMaxLength(8);
  CleanDataChangedFlag();

  for (QLineEdit* t : {txtTimeout, txtMaxRows, txtCacheSize}) {
    InstallNumericKeyFilter(*t);
    SelectTextOnFocus(*t);
    connect(t, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
  }
  for (QCheckBox* c : findChildren<QCheckBox*>()) connect(c, &QCheckBox::clicked, this, [this] { ControlChanged(); });
  connect(cmbOdbcDriver, &QComboBox::activated, this, [this] { ControlChanged(); });
  for (QRadioButton* r : findChildren<QRadioButton*>())
    connect(r, &QRadioButton::clicked, this, [this] { ControlChanged(); });
  connect(TreeViewIcons, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeViewIcons_NodeClick(n); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmOptions::ShowUp(QWidget* parent) {
  bool saved = false;
  try {
    frmOptions form(parent ? parent : QApplication::activeWindow());
    form.mblnSaved = false;
    form.exec();
    saved = form.mblnSaved;
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmOptions"), QStringLiteral("ShowUp"));
  }
  return saved;
}

void frmOptions::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated)
    QTimer::singleShot(0, this, [this] {
      mblnActivated = true;
      SetScreenPointer(vbDefault);
    });
}

void frmOptions::LoadData() {
  QString constraints;
  try {
    const OptionsValues v = LoadOptionsValues();
    txtMaxRows->setText(QString::number(v.MaxRowsInDiffTable));
    SetCheck(chkAutoConnect, v.AutoConnect);
    SetCheck(chkDataComp, v.ShowDataCompOpt);
    SetCheck(chkPreserveDbSel, v.PreserveDbSel);
    optCurLoc[v.CursorServerSide ? 1 : 0]->setChecked(true);
    txtCacheSize->setText(QString::number(v.CacheSize));
    SetCheck(chkCaseSensitive, v.CaseSensitive);
    SetCheck(chkDataCaseSensitive, v.DataCaseSensitive);
    SetCheck(chkIgnoreWhitespaces, v.IgnoreWhitespace);
    SetCheck(chkIgnoreComments, v.IgnoreComments);
    SetCheck(chkIgnoreIndexes, v.IgnoreIndexes);
    SetCheck(chkIgnoreSysObjects, v.IgnoreSysObjects);
    SetCheck(chkIgnoreColSeq, v.IgnoreColSeq);
    SetCheck(chkAutoSelTargetObj, v.AutoSelTargetObj);
    constraints = v.AnalyzeConstraints ? QStringLiteral("1") : QStringLiteral("0");
    SetCheck(chkAnalyzeConstraints, v.AnalyzeConstraints);
    SetCheck(chkAutoSaveSchemas, v.AutoSaveSchemas);
    SetCheck(chkFilterOfflineDbs, v.FilterOfflineDbs);
    txtTimeout->setText(QString::number(v.Timeout));
    mlngProvider = v.Provider;
    // The driver in force, listed even when the manager does not know it.
    if (cmbOdbcDriver->findText(v.OdbcDriver, Qt::MatchFixedString) < 0) cmbOdbcDriver->addItem(v.OdbcDriver);
    cmbOdbcDriver->setCurrentIndex(cmbOdbcDriver->findText(v.OdbcDriver, Qt::MatchFixedString));
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmOptions"), QStringLiteral("LoadData"),
             QStringLiteral("llngAnalyzeConstraints = ") + constraints);
  }
}

void frmOptions::ControlChanged() {
  if (mblnActivated && !mblnBusy) SetDataChangedFlag();
}

bool frmOptions::ValidateData() {
  // Both repairs may show in one save, rows first.
  if (LeadingNumber(txtMaxRows->text()) < kMinMaxRows) {
    MsgBox(MaxRowsTooSmallMessage(), vbOKOnly | vbExclamation);
    txtMaxRows->setText(QString::number(kMinMaxRows));
  }
  if (LeadingNumber(txtCacheSize->text()) < kMinCacheSize) {
    MsgBox(CacheSizeTooSmallMessage(), vbOKOnly | vbExclamation);
    txtCacheSize->setText(QString::number(kMinCacheSize));
  }
  return true;
}

OptionsValues frmOptions::ControlValues() const {
  OptionsValues v;
  v.AutoConnect = chkAutoConnect->checkState() != Qt::Unchecked;
  v.MaxRowsInDiffTable = LeadingNumber(txtMaxRows->text());
  v.CaseSensitive = chkCaseSensitive->checkState() != Qt::Unchecked;
  v.DataCaseSensitive = chkDataCaseSensitive->checkState() != Qt::Unchecked;
  v.IgnoreWhitespace = chkIgnoreWhitespaces->checkState() != Qt::Unchecked;
  v.IgnoreComments = chkIgnoreComments->checkState() != Qt::Unchecked;
  v.IgnoreIndexes = chkIgnoreIndexes->checkState() != Qt::Unchecked;
  v.CursorServerSide = optCurLoc[1]->isChecked();
  v.CacheSize = LeadingNumber(txtCacheSize->text());
  v.IgnoreSysObjects = chkIgnoreSysObjects->checkState() != Qt::Unchecked;
  v.ShowDataCompOpt = chkDataComp->checkState() != Qt::Unchecked;
  v.PreserveDbSel = chkPreserveDbSel->checkState() != Qt::Unchecked;
  v.IgnoreColSeq = chkIgnoreColSeq->checkState() != Qt::Unchecked;
  v.AutoSelTargetObj = chkAutoSelTargetObj->checkState() != Qt::Unchecked;
  v.AnalyzeConstraints = chkAnalyzeConstraints->checkState() != Qt::Unchecked;
  v.AutoSaveSchemas = chkAutoSaveSchemas->checkState() != Qt::Unchecked;
  v.FilterOfflineDbs = chkFilterOfflineDbs->checkState() != Qt::Unchecked;
  v.Timeout = glngTimeout;
  v.Provider = mlngProvider;
  v.OdbcDriver = cmbOdbcDriver->currentText();
  return v;
}

bool frmOptions::SaveData() {
  QString timeout;
  try {
    if (!ValidateData()) return mblnSaved;
    timeout = txtTimeout->text().trimmed();
    OptionsValues v = ControlValues();
    // Every value is checked before the first one is written: a refused
    // time-out leaves all of them as they were.
    if (!ValidateTimeout(timeout, v.Timeout)) {
      MsgBox(TimeoutNotValidMessage(), vbOKOnly | vbExclamation, TimeoutNotValidTitle());
      if (QTreeWidgetItem* node = NodeAt(4)) {
        TreeViewIcons->setCurrentItem(node);
        LoadPage(150);
        mlngSelNodeIndex = 4;
      }
      txtTimeout->setFocus();
      return false;
    }
    QString error;
    if (!SaveOptionsValues(v, error)) {
      MsgBox(QStringLiteral("The settings could not be saved; none of them was changed.\r\n\r\n") + error,
             vbOKOnly | vbExclamation, TimeoutNotValidTitle());
      return false;
    }
    CleanDataChangedFlag();
    mblnSaved = true;
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmOptions"), QStringLiteral("SaveData"),
             QStringLiteral("lstrTimeout = ") + timeout);
    return false;
  }
  return mblnSaved;
}

void frmOptions::cmdSave_Click() {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  const bool saved = SaveData();
  mblnBusy = false;
  if (saved) accept();
}

qint32 frmOptions::AskSaveChanges() {
  // Only a closing request asks, so Enter must drop the edits rather than keep them.
  return MsgBox(QStringLiteral("Do you wish to save your changes?"), vbYesNoCancel | vbQuestion | vbDefaultButton2);
}

void frmOptions::CheckUnsavedChanges(bool& pblnKeepOpen) {
  pblnKeepOpen = false;
  if (!IsDataChanged()) return;
  switch (AskSaveChanges()) {
    case vbCancel:
      pblnKeepOpen = true;
      break;
    case vbYes:
      if (!SaveData()) {
        pblnKeepOpen = true;
        break;
      }
      CleanDataChangedFlag();
      break;
    default:
      CleanDataChangedFlag();
      break;
  }
}

void frmOptions::done(int r) {
  bool keepOpen = false;
  CheckUnsavedChanges(keepOpen);
  if (keepOpen) return;
  QApplication::processEvents();
  QDialog::done(r);
}

void frmOptions::keyPressEvent(QKeyEvent* e) {
  if (!EnterRunsEscCloses(*this, e, [this] { cmdSave_Click(); })) QDialog::keyPressEvent(e);
}
