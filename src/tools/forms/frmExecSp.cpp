#include "tools/forms/frmExecSp.h"

#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoCommand.h"
#include "platform/ado/AdoError.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/modSqlConnection.h"
#include "tools/ExecSpSettings.h"
#include "tools/forms/ToolsFormParts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

QLineEdit* Box(QWidget* parent, const char* name) {
  auto* t = new QLineEdit(parent);
  t->setObjectName(QString::fromLatin1(name));
  return t;
}

}  // namespace

frmExecSp::frmExecSp(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExecSp"));
  setWindowTitle(QStringLiteral("Execute Stored Procedure"));
  txt_empid = Box(this, "txt_empid");
  txt_firstname = Box(this, "txt_firstname");
  txt_title = Box(this, "txt_title");
  txt_address = Box(this, "txt_address");
  cmd_get = MakeDialogButton(this, QStringLiteral("cmd_get"), QStringLiteral("Get"));
  cmd_update = MakeDialogButton(this, QStringLiteral("cmd_update"), QStringLiteral("Update"));
  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));

  auto* grid = new QGridLayout;
  grid->addWidget(NamedLabel(this, QStringLiteral("lblEmpId"), QStringLiteral("Employee Id")), 0, 0);
  grid->addWidget(txt_empid, 0, 1);
  grid->addWidget(cmd_get, 0, 2);
  grid->addWidget(NamedLabel(this, QStringLiteral("lblFirstName"), QStringLiteral("First name")), 1, 0);
  grid->addWidget(txt_firstname, 1, 1);
  grid->addWidget(NamedLabel(this, QStringLiteral("lblTitle"), QStringLiteral("Title")), 2, 0);
  grid->addWidget(txt_title, 2, 1);
  grid->addWidget(NamedLabel(this, QStringLiteral("lblAddress"), QStringLiteral("Address")), 3, 0);
  grid->addWidget(txt_address, 3, 1);
  grid->addWidget(cmd_update, 3, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addLayout(buttons);

  connect(cmd_get, &QPushButton::clicked, this, [this] { cmd_get_Click(); });
  connect(cmd_update, &QPushButton::clicked, this, [this] { cmd_update_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] {
    if (mblnActivated && !mblnBusy) {
      mblnBusy = true;
      mblnBusy = false;
    }
  });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Every value reaches the driver as it is, whatever it holds.
  const ExecSpConnection settings = GetExecSpConnection();
  try {
    m_cn = NewServerConnection(BuildServerConnection(ExecSpServerRecord(settings), settings.Database, true));
    m_cn->Open();
  } catch (const AdoError& e) {
    Fail(QStringLiteral("Form_Load"), e);
  }
}

frmExecSp::~frmExecSp() {
  CloseRecordset(m_rs);
  CloseConnection(m_cn);
}

void frmExecSp::ShowUp(QWidget* parent) {
  frmExecSp form(parent ? parent : QApplication::activeWindow());
  form.exec();
}

void frmExecSp::Fail(const QString& procedure, const std::exception& e) {
  const auto* ado = dynamic_cast<const AdoError*>(&e);
  LogError(ado ? ado->number : 0, ado ? ado->description : QString::fromLocal8Bit(e.what()),
           QStringLiteral("frmExecSp"), procedure);
}

void frmExecSp::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated) QTimer::singleShot(0, this, [this] { mblnActivated = true; });
}

void frmExecSp::cmd_get_Click() {
  if (!Connected()) return;
  try {
    m_empId = txt_empid->text();
    auto cmd = std::make_shared<AdoCommand>();
    cmd->SetActiveConnection(m_cn);
    cmd->SetCommandType(adCmdStoredProc);
    cmd->SetCommandTimeout(glngTimeout);
    cmd->SetCommandText(QStringLiteral("empdetails"));
    cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("empid"), adVarChar, adParamInput, 6, m_empId));
    CloseRecordset(m_rs);
    m_rs = cmd->Execute();
    if (m_rs && m_rs->State() != adStateClosed && !m_rs->IsEOF()) {
      // A Null field shows as an empty box.
      txt_firstname->setText(m_rs->Fields(0).Value().toString());
      txt_title->setText(m_rs->Fields(1).Value().toString());
      txt_address->setText(m_rs->Fields(2).Value().toString());
    }
    cmd->SetActiveConnection(nullptr);
  } catch (const std::exception& e) {
    Fail(QStringLiteral("cmd_get_Click"), e);
  }
}

void frmExecSp::cmd_update_Click() {
  if (!Connected()) return;
  try {
    auto cmd = std::make_shared<AdoCommand>();
    cmd->SetActiveConnection(m_cn);
    cmd->SetCommandType(adCmdStoredProc);
    cmd->SetCommandTimeout(glngTimeout);
    cmd->SetCommandText(QStringLiteral("update_empdetails"));
    const struct {
      const char* name;
      qint32 size;
      QLineEdit* box;
    } inputs[] = {{"empid", 6, txt_empid}, {"firstname", 30, txt_firstname}, {"title", 30, txt_title},
                  {"address", 100, txt_address}};
    for (const auto& in : inputs)
      cmd->Parameters().Append(
          cmd->CreateParameter(QString::fromLatin1(in.name), adVarChar, adParamInput, in.size, in.box->text()));
    cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("result"), adInteger, adParamOutput, 0));
    cmd->Execute(nullptr, adExecuteNoRecords);
    const QVariant result = cmd->Parameters().Item(QStringLiteral("result"))->Value();
    if (!result.isNull() && result.toInt() == 1) MsgBox(QStringLiteral("Updated Successfully"));
    cmd->SetActiveConnection(nullptr);
  } catch (const std::exception& e) {
    Fail(QStringLiteral("cmd_update_Click"), e);
  }
}

void frmExecSp::keyPressEvent(QKeyEvent* e) {
  if (!EnterRunsEscCloses(*this, e, [this] { cmdOK->click(); })) QDialog::keyPressEvent(e);
}

void frmExecSp::done(int r) {
  HideBeforeClosing(*this);
  QDialog::done(r);
}
