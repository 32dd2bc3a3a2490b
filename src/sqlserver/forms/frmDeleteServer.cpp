#include "sqlserver/forms/frmDeleteServer.h"

#include "core/forms/DialogButtons.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/forms/mdlMisc_Servers.h"
#include "sqlserver/frmDeleteServer_List.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace {

bool StillRegistered(const QString& name) {
  for (const ServerRecord& s : gServers) {
    if (s.strName == name) return true;
  }
  return false;
}

}  // namespace

frmDeleteServer::frmDeleteServer(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDeleteServer"));
  setWindowTitle(QStringLiteral("Remove Server"));
  setFont(QFont(QStringLiteral("Segoe UI"), 9));

  lblGen = new QLabel(QStringLiteral("Select Server to be removed from the list."), this);
  lblGen->setObjectName(QStringLiteral("lblGen"));
  lstServers = new QListWidget(this);
  lstServers->setObjectName(QStringLiteral("lstServers"));
  lstServers->setToolTip(QStringLiteral("List of SQL servers"));
  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  cmdRemove = MakeDialogButton(picBottom, QStringLiteral("cmdRemove"), QStringLiteral("&Remove"),
                               QStringLiteral("Remove selected server from the list"));
  cmdExit = MakeDialogButton(picBottom, QStringLiteral("cmdExit"), QStringLiteral("E&xit"),
                             QStringLiteral("Close dialog (Esc)"));

  LayOutButtonBar(picBottom, {}, {cmdRemove, cmdExit});
  auto* v = new QVBoxLayout(this);
  v->addWidget(lblGen);
  v->addWidget(lstServers, 1);
  v->addWidget(picBottom);
  resize(340, 280);

  connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

void frmDeleteServer::ShowUp(bool& pblnServerDeleted, QString& pstrServerName) {
  pblnServerDeleted = false;
  pstrServerName.clear();
  mblnServerRemoved = false;
  mstrServerName.clear();
  try {
    Form_Load();
    exec();
    pblnServerDeleted = mblnServerRemoved;
    if (mblnServerRemoved) pstrServerName = mstrServerName;
  } catch (const std::exception& err) {
    LogError(0, QString::fromLocal8Bit(err.what()), QStringLiteral("frmDeleteServer"), QStringLiteral("ShowUp"),
             QStringLiteral("pblnServerDeleted = ") + (pblnServerDeleted ? QStringLiteral("True") : QStringLiteral("False")));
  }
  mblnServerRemoved = false;
  mstrServerName.clear();
}

void frmDeleteServer::Form_Load() {
  lstServers->clear();
  LoadServersToList(*lstServers);
  lstServers->setCurrentRow(-1, QItemSelectionModel::Clear);
}

void frmDeleteServer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  // Enter picks no button here.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

void frmDeleteServer::cmdRemove_Click() {
  if (mblnBusy) return;
  mblnBusy = true;
  QString name;
  for (int i = 0; i < lstServers->count() && name.isNull(); ++i) {
    if (lstServers->item(i)->isSelected()) name = lstServers->item(i)->text();
  }
  if (name.isNull()) {
    MsgBox(QStringLiteral("Please select the server to be removed from the list."), vbInformation | vbOKOnly);
    lstServers->setFocus();
  } else {
    const QString crlf = QStringLiteral("\r\n");
    if (MsgBox(QStringLiteral("Are you sure that you want to remove") + crlf + crlf + name + crlf + crlf +
                   QStringLiteral("from the list of servers?"),
               vbYesNo | vbQuestion, QStringLiteral("Confirm Removing Server")) == vbYes) {
      RemoveServer(name);
    }
  }
  mblnBusy = false;
}

void frmDeleteServer::RemoveServer(const QString& name) {
  const ServerRemoval result = ServerRemoveFromList(name);
  ReadServersData();
  // A refused write has been reported; whatever the list now holds decides.
  if (result != ServerRemoval::Removed && StillRegistered(name)) {
    RefreshCurrentServers(QString());
    lstServers->clear();
    LoadServersToList(*lstServers);
    return;
  }
  RefreshCurrentServers(name);
  mblnServerRemoved = true;
  mstrServerName = name;
  accept();
}
