#include "tools/forms/frmSearchForObject_Gen.h"

#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modStrings.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/PVListBox.h"
#include "sqlserver/forms/ListAdapters.h"
#include "sqlserver/modObjectTypes.h"
#include "sqlserver/modObjects.h"
#include "sqlserver/modSql_Catalog.h"
#include "sqlserver/modSqlConnection.h"
#include "tools/FindObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

const QString kModule = QStringLiteral("frmSearchForObject_Gen");

QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

QLabel* Value(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

frmSearchForObject_Gen::frmSearchForObject_Gen(QWidget* parent) : QDialog(parent) {
  setObjectName(kModule);
  setWindowTitle(QStringLiteral("Find Object"));
  lblServer1 = Value(this, "lblServer1");
  lblDb1 = Value(this, "lblDb1");
  cmbTypeNew = new CodeJockCombo(this);
  cmbTypeNew->setObjectName(QStringLiteral("cmbTypeNew"));
  cmbTypeNew->setToolTip(QStringLiteral("Select object type (F6)"));
  lblGen = Value(this, "lblGen_0");
  lblGen->setWordWrap(true);
  txtFind = new QLineEdit(this);
  txtFind->setObjectName(QStringLiteral("txtFind"));
  chkSearchAllDbs = new QCheckBox(QStringLiteral("Search across all databases"), this);
  chkSearchAllDbs->setObjectName(QStringLiteral("chkSearchAllDbs"));
  cmdFind = MakeDialogButton(this, QStringLiteral("cmdFind"), QStringLiteral("&Search"),
                             QStringLiteral("Find Object (Enter)"));
  cmdStop = MakeDialogButton(this, QStringLiteral("cmdStop"), QStringLiteral("S&top"), QStringLiteral("Abort search"));
  pvlSqlObj = new PVListBox(this);
  pvlSqlObj->setObjectName(QStringLiteral("pvlSqlObj"));
  pvlSqlObj->setColumnCount(3);
  pvlSqlObj->setCheckBoxes(false);
  pvlSqlObj->setColumnWidth(0, 300);
  lblStatus = Value(this, "lblStatus");
  lblFound = Value(this, "lblFound");
  lblTime = Value(this, "lblTime");
  cmdOK =
      MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"), QStringLiteral("Display selected object"));
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                               QStringLiteral("Close this window (Esc)"));

  auto* info = new QGridLayout;
  info->addWidget(new QLabel(QStringLiteral("Server"), this), 0, 0);
  info->addWidget(lblServer1, 0, 1);
  info->addWidget(new QLabel(QStringLiteral("Database"), this), 1, 0);
  info->addWidget(lblDb1, 1, 1);
  info->addWidget(new QLabel(QStringLiteral("Object type"), this), 2, 0);
  info->addWidget(cmbTypeNew, 2, 1);
  info->setColumnStretch(1, 1);
  auto* find = new QHBoxLayout;
  find->addWidget(txtFind, 1);
  find->addWidget(cmdFind);
  find->addWidget(cmdStop);  // in the Search button's place while a search runs
  auto* status = new QHBoxLayout;
  status->addWidget(lblStatus, 1);
  status->addWidget(lblFound);
  status->addWidget(lblTime);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(info);
  main->addWidget(lblGen);
  main->addLayout(find);
  main->addWidget(chkSearchAllDbs);
  main->addWidget(pvlSqlObj, 1);
  main->addLayout(status);
  main->addLayout(buttons);
  resize(560, 460);

  connect(cmbTypeNew, &QComboBox::currentIndexChanged, this, [this] { cmbTypeNew_Click(); });
  connect(cmdFind, &QPushButton::clicked, this, [this] { cmdFind_Click(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

bool frmSearchForObject_Gen::ShowUp(qint32 penmObjectType, qint32 penmServerIndex, const QString& pstrDbName,
                                   QString& pstrObjectName, qint32& plngObjectId, qint32& penmFoundType,
                                   QString& pstrFoundDb, QWidget* parent) {
  pstrObjectName.clear();
  plngObjectId = -1;
  pstrFoundDb.clear();
  frmSearchForObject_Gen form(parent ? parent : QApplication::activeWindow());
  form.Form_Load(penmObjectType, penmServerIndex, pstrDbName);
  form.exec();
  if (form.mblnSuccess) {
    pstrObjectName = form.mstrChosenName;
    plngObjectId = form.mlngChosenId;
    penmFoundType = form.menmUserSelObjectType;
    if (!form.mstrFoundDb.isEmpty()) pstrFoundDb = form.mstrFoundDb;
  }
  return form.mblnSuccess;
}

void frmSearchForObject_Gen::Form_Load(qint32 penmObjectType, qint32 penmServerIndex, const QString& pstrDbName) {
  menmServerIndex = penmServerIndex == 1 ? 1 : 0;
  mstrDbName = pstrDbName;
  menmUserSelObjectType = penmObjectType;
  try {
    UpdateTypeTexts();
    lblServer1->setText(gt_Serv[menmServerIndex].strName);
    lblDb1->setText(pstrDbName);
    BlockedComboList types(*cmbTypeNew);
    LoadObjectTypesCombo_CodeJock(types);
    bool guard = false;
    SelectObjectType(types, penmObjectType, guard, false);
    txtFind->setToolTip(QStringLiteral("Enter the name of the object to be found"));
    cmdStop->hide();
    cmdStop->setEnabled(false);
    mstrFoundDb.clear();
    mblnAllDbs = mblnSearching = mblnStopRequested = false;
    lblFound->clear();
    lblTime->clear();
    lblStatus->clear();
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), kModule, QStringLiteral("Form_Load"), QStringLiteral("lstrCaption = Find ") + mstrTypeWord);
  }
}

void frmSearchForObject_Gen::UpdateTypeTexts() {
  mstrTypeWord = GetObjectTypeName(menmUserSelObjectType, true);
  mstrPrompt = FindPrompt(mstrTypeWord);
  lblGen->setText(mstrPrompt + QStringLiteral(" and click button 'Search' (or press Enter)."));
}

void frmSearchForObject_Gen::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated)
    QTimer::singleShot(0, this, [this] {
      mblnActivated = true;
      lblStatus->clear();
      SetScreenPointer(vbDefault);
      txtFind->setFocus();
    });
}

void frmSearchForObject_Gen::cmbTypeNew_Click() {
  if (!mblnActivated || mblnBusy) return;
  const int row = cmbTypeNew->currentIndex();
  if (row < 0) return;
  menmUserSelObjectType = cmbTypeNew->itemData32(row);
  UpdateTypeTexts();
}

void frmSearchForObject_Gen::FinishMessage(qint32 plngCount) {
  MsgBox(FindFinishedMessage(plngCount, mstrTypeWord), vbInformation, QStringLiteral("Search Finished"));
}

void frmSearchForObject_Gen::cmdFind_Click() {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  QString find;
  try {
    mblnAllDbs = false;
    pvlSqlObj->clearRows();
    lblFound->clear();
    QApplication::processEvents();
    find = txtFind->text().trimmed();
    if (find.isEmpty()) {
      MsgBox(mstrPrompt + u'.', vbExclamation);
      txtFind->setFocus();
      mblnBusy = false;
      return;
    }
    const QString filter = FindNameFilter(find);
    if (chkSearchAllDbs->isChecked()) {
      SearchAllDbs(filter);
    } else {
      PVListObjectRows hits(*pvlSqlObj);
      qint32 count = 0;
      LoadObjects(gt_Serv[menmServerIndex], hits, menmUserSelObjectType, mstrDbName, false, filter, menmServerIndex,
                  true, false, count);
      FinishMessage(count);
    }
    mblnSuccess = true;
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), kModule, QStringLiteral("cmdFind_Click"), QStringLiteral("lstrFind = ") + find);
  }
  mblnBusy = false;
}

void frmSearchForObject_Gen::SearchAllDbs(const QString& pstrNameFilter) {
  pvlSqlObj->clearRows();
  ServerRecord serv = gt_Serv[menmServerIndex];
  mblnSearching = true;
  m_start = QDateTime::currentDateTime();
  AdoConnectionPtr cn;
  try {
    lblStatus->setText(QStringLiteral("Connecting to ") +
                       (menmServerIndex == 1 ? QStringLiteral("Target") : QStringLiteral("Source")) +
                       QStringLiteral(" database..."));
    if (!ADO_Connection_Open(cn, serv, mstrDbName, 2)) {
      SetScreenPointer(vbDefault);
      lblStatus->setText(QStringLiteral("Cannot establish connection."));
      MsgBox(QStringLiteral("Cannot establish connection."), vbExclamation);
      cmdOK->setEnabled(false);
    } else {
      mblnAllDbs = true;
      cmdFind->hide();
      cmdFind->setEnabled(false);
      cmdStop->show();
      cmdStop->setEnabled(true);
      lblStatus->setText(QStringLiteral("Getting list of databases..."));
      QStringList databases;
      qint32 n = 0;
      if (GetAllDatabasesIntoArray(serv, menmServerIndex, databases, n)) {
        PVListObjectRows hits(*pvlSqlObj);
        qint32 total = 0;
        bool stopped = false;
        for (qint32 i = 1; i <= n && i <= databases.size(); ++i) {
          // The Stop button is heard between databases.
          QApplication::processEvents();
          lblTime->setText(QTime(0, 0).addSecs(qint32(m_start.secsTo(QDateTime::currentDateTime())))
                               .toString(QStringLiteral("hh:mm:ss")));
          if (mblnStopRequested) {
            stopped = true;
            break;
          }
          const QString& db = databases[i - 1];
          lblStatus->setText(QStringLiteral("Searching ") + db + QStringLiteral("... (") + QString::number(i) +
                             QStringLiteral(" of ") + QString::number(n) + u')');
          qint32 count = 0;
          LoadObjects(gt_Serv[menmServerIndex], hits, menmUserSelObjectType, db, false, pstrNameFilter,
                      menmServerIndex, true, true, count);
          total += count;
          lblFound->setText(FoundLabelText(total, mstrTypeWord));
        }
        if (stopped) {
          MsgBox(QStringLiteral("Search aborted"), vbExclamation);
        } else {
          FinishMessage(total);
          mblnSuccess = true;
        }
      }
    }
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), kModule, QStringLiteral("SearchAllDbs"), QStringLiteral("lstrFind = ") + txtFind->text());
    cmdOK->setEnabled(false);
    lblStatus->setText(QStringLiteral("Error"));
  }
  mblnSearching = false;
  mblnStopRequested = false;
  lblStatus->clear();
  lblTime->clear();
  cmdStop->hide();
  cmdStop->setEnabled(false);
  cmdFind->show();
  cmdFind->setEnabled(true);
  CloseConnection(cn);
  SetScreenPointer(vbDefault);
}

void frmSearchForObject_Gen::cmdStop_Click() {
  mblnStopRequested = true;
  lblStatus->setText(QStringLiteral("Aborting..."));
}

void frmSearchForObject_Gen::cmdOK_Click() {
  if (!mblnActivated || mblnBusy || !cmdOK->isEnabled()) return;
  mblnBusy = true;
  try {
    if (pvlSqlObj->listCount() == 0) {
      mblnBusy = false;
      reject();
      return;
    }
    const int row = pvlSqlObj->currentRow();
    const QString listed = row < 0 ? QString() : pvlSqlObj->subItem(row, 0);
    QString rest;
    const QString name = GetLastWord(listed, rest, QStringLiteral("."));
    if (name.isEmpty()) {
      MsgBox(QStringLiteral("Please select the ") + mstrTypeWord.toLower() + QStringLiteral(" you want to view."),
             vbInformation, QStringLiteral("Cannot View"));
      mblnBusy = false;
      return;
    }
    if (mblnAllDbs) {
      const QString db = GetFirstWord(listed, rest, QStringLiteral("."));
      if (db.compare(mstrDbName, Qt::CaseInsensitive) != 0) mstrFoundDb = db;
    }
    mstrChosenName = name;
    mlngChosenId = pvlSqlObj->subItem(row, 2).toInt();
    mblnSuccess = true;
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), kModule, QStringLiteral("cmdOK_Click"));
  }
  mblnBusy = false;
  accept();
}

void frmSearchForObject_Gen::cmdCancel_Click() {
  if (mblnSearching) {
    cmdStop_Click();
    return;
  }
  reject();
}

void frmSearchForObject_Gen::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      cmdFind_Click();
      return;
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_F6:
      cmbTypeNew->setFocus();
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

void frmSearchForObject_Gen::closeEvent(QCloseEvent* e) {
  if (mblnSearching) {
    // A running search is stopped first; the window stays.
    e->ignore();
    cmdStop_Click();
    return;
  }
  QDialog::closeEvent(e);
}
