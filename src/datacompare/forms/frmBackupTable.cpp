#include "datacompare/forms/frmBackupTable.h"

#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/forms/modCodeJock.h"
#include "core/forms/modThemes_Paint.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "datacompare/forms/DataFormHelpers.h"
#include "datacompare/modBackupTable.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/FlatEdit.h"
#include "sqlserver/forms/ListAdapters.h"
#include "sqlserver/modSqlConnection.h"
#include "sqlserver/modObjects.h"
#include "sqlserver/modSql_Catalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

}  // namespace

frmBackupTable::frmBackupTable(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBackupTable"));
  setWindowTitle(QStringLiteral("Backup Table"));
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* fraSource = new QGroupBox(QStringLiteral("Table to be backed up"), this);
  fraSource->setObjectName(QStringLiteral("fraSource"));
  auto* gs = new QGridLayout(fraSource);
  cmbDbsSource = new CodeJockCombo(fraSource);
  cmbDbsSource->setObjectName(QStringLiteral("cmbDbsSource"));
  cmbDbsSource->setToolTip(QStringLiteral("Select database"));
  cmbTables = new CodeJockCombo(fraSource);
  cmbTables->setObjectName(QStringLiteral("cmbTables"));
  cmbTables->setToolTip(QStringLiteral("Select table to be backed up"));
  gs->addWidget(new QLabel(QStringLiteral("Database"), fraSource), 0, 0);
  gs->addWidget(cmbDbsSource, 0, 1);
  gs->addWidget(new QLabel(QStringLiteral("Table"), fraSource), 1, 0);
  gs->addWidget(cmbTables, 1, 1);

  auto* fraTarget = new QGroupBox(QStringLiteral("Backup table"), this);
  fraTarget->setObjectName(QStringLiteral("fraTarget"));
  auto* gt = new QGridLayout(fraTarget);
  cmbDbsTarget = new CodeJockCombo(fraTarget);
  cmbDbsTarget->setObjectName(QStringLiteral("cmbDbsTarget"));
  cmbDbsTarget->setToolTip(QStringLiteral("Select destination database"));
  txtBackupTableName = new FlatEdit(fraTarget);
  txtBackupTableName->setObjectName(QStringLiteral("txtBackupTableName"));
  txtBackupTableName->setToolTip(QStringLiteral("Name of the backup table to be created"));
  chkStructureOnly = new QCheckBox(QStringLiteral("Backup only the structure (the new table will contain no data)"),
                                   fraTarget);
  chkStructureOnly->setObjectName(QStringLiteral("chkStructureOnly"));
  gt->addWidget(new QLabel(QStringLiteral("Database"), fraTarget), 0, 0);
  gt->addWidget(cmbDbsTarget, 0, 1);
  gt->addWidget(new QLabel(QStringLiteral("New table name"), fraTarget), 1, 0);
  gt->addWidget(txtBackupTableName, 1, 1);
  gt->addWidget(chkStructureOnly, 2, 0, 1, 2);
  // Both frames' boxes start at one left edge, past the longer caption.
  const int captionWidth = fontMetrics().horizontalAdvance(QStringLiteral("New table name")) + 16;
  for (QGridLayout* g : {gs, gt}) {
    g->setColumnMinimumWidth(0, captionWidth);
    g->setColumnStretch(1, 1);
  }

  lblServerSource = new QLabel(this);
  lblDatabaseSource = new QLabel(this);
  lblTableSource = new QLabel(this);
  lblServerTarget = new QLabel(this);
  lblDatabaseTarget = new QLabel(this);
  lblTableTarget = new QLabel(this);
  QWidget* header = MakeWizardHeader(this, QStringLiteral("Table to backup"), QStringLiteral("New table"),
                                     {lblServerSource, lblDatabaseSource, lblTableSource},
                                     {lblServerTarget, lblDatabaseTarget, lblTableTarget});

  cmdFinish = MakeDialogButton(this, QStringLiteral("cmdFinish"), QStringLiteral("&Backup"));
  cmdCancel =
      MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), QStringLiteral("Abort (Esc)"));
  lblStatus = new QLabel(QStringLiteral("Status"), this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));

  QHBoxLayout* buttons = MakeStatusButtonRow(lblStatus, {cmdFinish, cmdCancel});
  auto* main = new QVBoxLayout(this);
  main->addWidget(fraSource);
  main->addWidget(fraTarget);
  main->addWidget(header);
  main->addLayout(buttons);

  connect(cmbDbsSource, &QComboBox::activated, this, [this] { cmbDbsSource_Click(); });
  connect(cmbTables, &QComboBox::activated, this, [this] { cmbTables_Click(); });
  connect(cmbDbsTarget, &QComboBox::activated, this, [this] { cmbDbsTarget_Click(); });
  connect(txtBackupTableName, &QLineEdit::textChanged, this, [this](const QString& t) { lblTableTarget->setText(t); });
  connect(chkStructureOnly, &QCheckBox::toggled, this, [this](bool on) { mblnStructureOnly = on; });
  connect(cmdFinish, &QPushButton::clicked, this, [this] { cmdFinish_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  txtBackupTableName->installEventFilter(this);
}

bool frmBackupTable::ShowUp(qint32 plngSide, const QString& pstrDbName, const QString& pstrTableName,
                            bool& pblnResult, qint32 plngObjId) {
  pblnResult = false;
  if (pstrDbName.isEmpty() || pstrTableName.isEmpty()) {
    MsgBox(QStringLiteral("Cannot continue - database and/or table not defined."), vbExclamation);
    return false;
  }
  frmBackupTable frm(QApplication::activeWindow());
  frm.mlngSide = plngSide;
  frm.mstrServer = gt_Serv[plngSide == 1 ? 1 : 0].strName;
  frm.mstrDb = frm.mstrTargetDb = pstrDbName;
  frm.mstrTable = pstrTableName;
  frm.mlngObjId = plngObjId;
  frm.Form_Load();
  frm.exec();
  pblnResult = frm.mblnBackedUp;
  return pblnResult;
}

void frmBackupTable::Form_Load() {
  ShowStatus(QString());
  lblServerSource->setText(mstrServer);
  lblDatabaseSource->setText(mstrDb);
  lblTableSource->setText(mstrTable);
  lblServerTarget->setText(mstrServer);
  lblDatabaseTarget->setText(mstrDb);
  lblTableTarget->setText(mstrTable);
  PrefillDefaultBackupTableName(mstrTable);
  UpdateFinishTip();
  PaintForm(this);
  chkStructureOnly->setChecked(false);
}

void frmBackupTable::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated) QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmBackupTable::Form_Activate() {
  if (mblnActivated) return;
  mblnActivated = true;
  mblnBusy = true;
  const ServerRecord& serv = gt_Serv[mlngSide == 1 ? 1 : 0];
  ShowStatus(QStringLiteral("Connecting to Target database..."));
  AdoConnectionPtr cn;
  if (!OpenConnectionOrSay(cn, serv, mstrDb, *lblStatus)) {
    cmdFinish->setEnabled(false);
  } else {
    ShowStatus(QStringLiteral("Getting list of databases..."));
    BlockedComboList dbs(*cmbDbsSource);
    PopulateCombo_Databases(serv, dbs, mlngSide);
    SelectComboText(*cmbDbsSource, mstrDb);
    ComboCodeJock_PopulateFromCombo(*cmbDbsSource, *cmbDbsTarget, true);
    ShowStatus(QStringLiteral("Getting list of tables..."));
    LoadTables(cn);
    const int byId = mlngObjId > 0 ? cmbTables->findData(mlngObjId) : -1;
    if (byId >= 0) {
      QSignalBlocker block(cmbTables);
      cmbTables->setCurrentIndex(byId);
    } else {
      SelectComboText(*cmbTables, mstrTable);
      // A bare name of namesakes, which the list reads schema.name: the one in
      // dbo, as the catalog names a bare table name, else the first.
      const int ownRow = m_ownNames.indexOf(mstrTable);
      if (cmbTables->currentIndex() < 0 && ownRow >= 0) {
        const int dboRow =
            cmbTables->findText(QStringLiteral("dbo.") + mstrTable, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        QSignalBlocker block(cmbTables);
        cmbTables->setCurrentIndex(dboRow >= 0 ? dboRow : ownRow);
      }
    }
    // From here on the table is the list's row: its own name, not the text
    // the main window listed it by.
    if (cmbTables->currentIndex() >= 0) cmbTables_Click();
    SetScreenPointer(vbDefault);
    ShowStatus(QString());
  }
  mblnBusy = false;
  CloseConnection(cn);
}

void frmBackupTable::cmbDbsSource_Click() {
  if (mblnBusy || !mblnActivated) return;
  mblnBusy = true;
  SetScreenPointer(vbHourglass);
  mstrDb = cmbDbsSource->currentText();
  lblDatabaseSource->setText(mstrDb);
  ShowStatus(QStringLiteral("Connecting to server..."));
  AdoConnectionPtr cn;
  if (OpenConnectionOrSay(cn, gt_Serv[mlngSide == 1 ? 1 : 0], mstrDb, *lblStatus)) {
    ShowStatus(QStringLiteral("Getting list of tables..."));
    if (LoadTables(cn)) {
      SelectComboText(*cmbTables, mstrTable);
      if (cmbTables->currentIndex() < 0 && cmbTables->count() > 0) {
        QSignalBlocker block(cmbTables);
        cmbTables->setCurrentIndex(0);
      }
      // The copy reads the table the list shows (ids differ between databases).
      if (cmbTables->currentIndex() >= 0 && cmbTables->currentText() != mstrTable) cmbTables_Click();
      else mlngObjId = cmbTables->currentIndex() >= 0 ? cmbTables->itemData32(cmbTables->currentIndex()) : 0;
    } else {
      cmdFinish->setEnabled(false);
    }
  }
  CloseConnection(cn);
  SetScreenPointer(vbDefault);
  ShowStatus(QString());
  mblnBusy = false;
}

// The tables of the source database, named as the main window lists them:
// names in several schemas, and tables outside dbo, read schema.name.
bool frmBackupTable::LoadTables(const AdoConnectionPtr& cn) {
  m_ownNames.clear();
  QList<TwoStr> tables;
  qint32 count = 0;
  const bool read = GetAllObjectsIntoArray(50, cn, mstrDb, mlngSide, tables, count);
  if (read) AddSchemaToObjectNames(gt_Serv[mlngSide == 1 ? 1 : 0], 50, mstrDb, tables, count);
  QStringList texts;
  QList<qint32> ids;
  for (qint32 i = 0; i < count; ++i) {
    texts << tables[i].Str1;
    ids << tables[i].Lng1;
    // Qualifying put "schema." before the name (and reordered the rows).
    m_ownNames << (tables[i].Str3.isEmpty() ? tables[i].Str1 : tables[i].Str1.mid(tables[i].Str3.size() + 1));
  }
  BlockedComboList list(*cmbTables);
  list.SetRows(read ? texts : QStringList(), read ? ids : QList<qint32>(), -1);
  return read;
}

void frmBackupTable::cmbTables_Click() {
  const int row = cmbTables->currentIndex();
  // The copy and its proposed name take the table's own name, not the row's text.
  mstrTable = row >= 0 ? m_ownNames.value(row, cmbTables->currentText()) : cmbTables->currentText();
  mlngObjId = row >= 0 ? cmbTables->itemData32(row) : 0;
  lblTableSource->setText(cmbTables->currentText());
  PrefillDefaultBackupTableName(mstrTable);
  UpdateFinishTip();
}

void frmBackupTable::cmbDbsTarget_Click() {
  mstrTargetDb = cmbDbsTarget->currentText();
  lblDatabaseTarget->setText(mstrTargetDb);
}

void frmBackupTable::PrefillDefaultBackupTableName(const QString& pstrTable) {
  const QString name = DefaultBackupTableName(pstrTable);
  txtBackupTableName->setText(name);
  lblTableTarget->setText(name);
}

bool frmBackupTable::ValidateBackupTable(const QString& pstrCopySchema) {
  const QString name = txtBackupTableName->text().trimmed();
  const BackupNameCheck check =
      CheckBackupTableName(gt_Serv[mlngSide == 1 ? 1 : 0], mstrTargetDb, name, pstrCopySchema);
  if (check == BackupNameCheck::Ok) return true;
  SetScreenPointer(vbDefault);
  Warn(BackupNameMessage(check, name));
  SetFocus_FlatEdit(*txtBackupTableName);
  return false;
}

void frmBackupTable::cmdFinish_Click() {
  const ServerRecord& serv = gt_Serv[mlngSide == 1 ? 1 : 0];
  RunFinishOnConnection(
      *this, mblnActivated, mblnBusy, *cmdFinish, serv, mstrDb, *lblStatus, [&](AdoConnectionPtr& cn) {
        // The list's id tells apart tables of one name in several schemas; a
        // name is taken only in the schema the copy goes in.
        const TableBackupPlace place = LocateTableBackup(cn, serv, mstrDb, mstrTable, mlngObjId, mstrTargetDb);
        if (!ValidateBackupTable(place.strCopySchema)) return false;
        mblnBackedUp = RunTableBackup(cn, mstrDb, place, txtBackupTableName->text().trimmed(), mblnStructureOnly,
                                      mstrTargetDb);
        if (mblnBackedUp) MsgBox(QStringLiteral("The table was backed up successfully."), vbInformation);
        return true;
      });
}

void frmBackupTable::keyPressEvent(QKeyEvent* e) {
  if (!EnterRunsEscCloses(*this, e, *cmdFinish, [this] { cmdFinish_Click(); })) QDialog::keyPressEvent(e);
}

bool frmBackupTable::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtBackupTableName && e->type() == QEvent::FocusIn)
    QTimer::singleShot(0, txtBackupTableName, [this] { SelectText_FlatEdit(*txtBackupTableName); });
  return QDialog::eventFilter(watched, e);
}

void frmBackupTable::done(int r) {
  QApplication::processEvents();
  QDialog::done(r);
}

void frmBackupTable::ShowStatus(const QString& text) { lblStatus->setText(text); }

void frmBackupTable::UpdateFinishTip() {
  cmdFinish->setToolTip(mstrTable.isEmpty() ? QStringLiteral("Backup selected table")
                                            : QStringLiteral("Backup table ") + mstrTable);
}

void frmBackupTable::Warn(const QString& text) { MsgBox(text, vbExclamation); }

void TableBackup(qint32 pesiServerIndex, const QString& pstrDbName, const QString& pstrTableName,
                 qint32 plngObjId) {
  bool result = false;
  frmBackupTable::ShowUp(pesiServerIndex, pstrDbName, pstrTableName, result, plngObjId);
}
