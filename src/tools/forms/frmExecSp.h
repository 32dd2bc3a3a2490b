#pragma once
// "Execute Stored Procedure", a developer's test window: reads and writes one
// employee of its own test database through two stored procedures.
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoRecordset.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class frmExecSp : public QDialog {
  Q_OBJECT
 public:
  explicit frmExecSp(QWidget* parent = nullptr);
  ~frmExecSp() override;
  static void ShowUp(QWidget* parent = nullptr);

  void cmd_get_Click();
  void cmd_update_Click();
  bool Connected() const { return m_cn && m_cn->State() == adStateOpen; }

  QLineEdit *txt_empid, *txt_firstname, *txt_title, *txt_address;
  QPushButton *cmd_get, *cmd_update, *cmdOK, *cmdCancel;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  void Fail(const QString& procedure, const std::exception& e);

  AdoConnectionPtr m_cn;
  AdoRecordsetPtr m_rs;
  QString m_empId;
  bool mblnBusy = false;
  bool mblnActivated = false;
};
