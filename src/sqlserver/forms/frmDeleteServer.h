#pragma once
// The remove-server dialog: confirms and takes one server off the list.
#include <QDialog>
#include <QString>

class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

class frmDeleteServer : public QDialog {
  Q_OBJECT
 public:
  explicit frmDeleteServer(QWidget* parent = nullptr);

  // Shows the dialog modally. pblnServerDeleted: a server was removed;
  // pstrServerName: its name, empty when none.
  void ShowUp(bool& pblnServerDeleted, QString& pstrServerName);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Load();
  void cmdRemove_Click();
  void RemoveServer(const QString& name);

  bool mblnServerRemoved = false;
  QString mstrServerName;
  bool mblnBusy = false;

  QLabel* lblGen;
  QListWidget* lstServers;
  QWidget* picBottom;
  QPushButton* cmdRemove;
  QPushButton* cmdExit;
};
