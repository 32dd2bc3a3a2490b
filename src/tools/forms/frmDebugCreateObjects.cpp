#include "tools/forms/frmDebugCreateObjects.h"

#include "core/ScreenPointer.h"
#include "core/forms/modTextBox.h"
#include "core/mdlLog.h"
#include "core/mdlMain_Names.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/FlatEdit.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "sqlserver/forms/modNew_Pane.h"
#include "sqlserver/modSql.h"
#include "tools/forms/ToolsFormParts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

frmDebugCreateObjects::frmDebugCreateObjects(const CreateObjectsArgs& a, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDebugCreateObjects"));
  m_src.serv.AddSchema = a.AddSchema;
  m_src.serv.SchemaCheckPerformed = a.SchemaCheckPerformed;
  m_src.serv.SQLAuth = a.SQLAuth;
  m_src.serv.NumVersion = a.NumVersion;
  m_src.serv.RegIndex = a.RegIndex;
  m_src.serv.LoginName = a.LoginName;
  m_src.serv.MRUDb = a.MRUDb;
  m_src.serv.strName = a.strName;
  m_src.serv.Password = a.Password;
  m_src.serv.Version = a.Version;
  m_src.objectType = a.ObjectType;
  m_src.dbName = a.DbName;
  m_src.objectName = a.ObjectName;
  m_src.objectId = a.ObjectId;

  for (int i : {0, 1}) {
    sedText[i] = new SyntaxEditPane(this);
    sedText[i]->setObjectName(QStringLiteral("sedText_%1").arg(i));
  }
  sedText[1]->hide();
  pvlSqlObj = new PVListBox(this);
  pvlSqlObj->setObjectName(QStringLiteral("pvlSqlObj_0"));
  pvlSqlObj->setColumnCount(3);
  pvlSqlObj->hide();
  for (int i = 0; i < 6; ++i) lblGen[i] = NamedLabel(this, QStringLiteral("lblGen_%1").arg(i));
  fedObjectsCount = new FlatEdit(this);
  fedObjectsCount->setObjectName(QStringLiteral("fedObjectsCount"));
  fedObjectsCount->setMaxLength(5);
  InstallNumericKeyFilter(*fedObjectsCount);
  SelectTextOnFocus(*fedObjectsCount);
  fedSeparator = new FlatEdit(QStringLiteral("_"), this);
  fedSeparator->setObjectName(QStringLiteral("fedSeparator"));
  fedFormat = new FlatEdit(QStringLiteral("0000"), this);
  fedFormat->setObjectName(QStringLiteral("fedFormat"));
  btnTest = MakeDialogButton(this, QStringLiteral("btnTest"), QStringLiteral("&Test"));
  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));

  setWindowTitle(QStringLiteral("Create Objects"));
  lblGen[0]->setText(QStringLiteral("Object Id: ") + QString::number(a.ObjectId));
  lblGen[1]->setText(QStringLiteral("Number of objects"));
  lblGen[2]->setText(GetObjectDisplayName(a.strName, a.DbName, a.ObjectName, true));
  lblGen[3]->setText(QStringLiteral("Separator"));
  lblGen[4]->setText(QStringLiteral("Format"));

  auto* fields = new QGridLayout;
  fields->addWidget(lblGen[1], 0, 0);
  fields->addWidget(fedObjectsCount, 0, 1);
  fields->addWidget(lblGen[3], 0, 2);
  fields->addWidget(fedSeparator, 0, 3);
  fields->addWidget(lblGen[4], 0, 4);
  fields->addWidget(fedFormat, 0, 5);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblGen[5], 1);
  buttons->addWidget(btnTest);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(lblGen[2]);
  main->addWidget(lblGen[0]);
  main->addWidget(sedText[0], 1);
  main->addLayout(fields);
  main->addLayout(buttons);
  resize(640, 480);

  connect(btnTest, &QPushButton::clicked, this, [this] { btnTest_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { CreateObjects(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmDebugCreateObjects::ShowUp(const CreateObjectsArgs& args, QWidget* parent) {
  frmDebugCreateObjects form(args, parent ? parent : QApplication::activeWindow());
  form.exec();
}

void frmDebugCreateObjects::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated) QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmDebugCreateObjects::Form_Activate() {
  if (mblnActivated) return;
  try {
    UpdateProcedureTextBox(m_src.serv, *pvlSqlObj, m_src.objectType, m_src.dbName, m_src.objectName, m_src.objectId,
                           0, true, *sedText[0]);
    // A trial build: a script that cannot be built says so now.
    const QString number = CopyNumberText(1, fedFormat->text().trimmed());
    QString dropText;
    SQL_BuildCreateStatement(m_src.serv, m_src.serv.strName, m_src.dbName, m_src.objectName, m_src.objectType,
                             m_src.objectId, QStringLiteral(","), m_src.objectName + fedSeparator->text() + number,
                             fedSeparator->text() + number, false, dropText, false, false);
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("frmDebugCreateObjects"),
             QStringLiteral("Form_Activate"));
  }
  SetScreenPointer(vbDefault);
  mblnActivated = true;
}

bool frmDebugCreateObjects::ValidateObjectsCount(qint32& plngCount) {
  QString message;
  if (!::ValidateObjectsCount(fedObjectsCount->text(), plngCount, message)) {
    MsgBox(message, vbInformation);
    fedObjectsCount->setFocus();
    return false;
  }
  fedObjectsCount->setText(FormatCount(plngCount));
  return true;
}

bool frmDebugCreateObjects::Step(qint32 n, qint32 count) {
  lblGen[5]->setText(QStringLiteral("Processing ") + QString::number(n) + QStringLiteral(" of ") + FormatCount(count) +
                     QStringLiteral(" ..."));
  QApplication::processEvents();
  return m_closeAfterRun < 0;
}

void frmDebugCreateObjects::CreateObjects() {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  qint32 count = 0;
  if (ValidateObjectsCount(count)) {
    const ObjectCopiesResult r =
        CreateObjectCopies(m_src, count, fedSeparator->text(), fedFormat->text().trimmed(), *this);
    if (r.completed && m_closeAfterRun < 0) {
      QString text = QStringLiteral("Done!");
      if (!r.skipped.isEmpty())
        text += QStringLiteral("\r\n\r\nThese copies were not created: an object of the name exists already.\r\n") +
                r.skipped.join(QStringLiteral("\r\n"));
      MsgBox(text);
    }
  }
  mblnBusy = false;
  if (m_closeAfterRun >= 0) done(m_closeAfterRun);
}

void frmDebugCreateObjects::btnTest_Click() { TestObjectCopiesSetup(m_src.serv, m_src.dbName); }

void frmDebugCreateObjects::keyPressEvent(QKeyEvent* e) {
  if (!EnterRunsEscCloses(*this, e, [this] { CreateObjects(); })) QDialog::keyPressEvent(e);
}

void frmDebugCreateObjects::done(int r) {
  // Closing during a run stops it before the next copy; the window closes after.
  if (mblnBusy) {
    m_closeAfterRun = r;
    return;
  }
  HideBeforeClosing(*this);
  QDialog::done(r);
}
