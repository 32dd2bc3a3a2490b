#pragma once
// The add-server dialog: checks the input, tests the connection and appends
// the server to the registered list.
#include <QDialog>

class FlatEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

class frmAddServer : public QDialog {
  Q_OBJECT
 public:
  explicit frmAddServer(QWidget* parent = nullptr);

  // Shows the dialog modally; pblnServerAdded tells whether a server was added.
  void ShowUp(bool& pblnServerAdded);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Load();
  void optGen_Click(int index);
  void cmdOK_Click();
  void cmdOK_Checks();
  void cmdHelp_Click();
  void FocusBox(FlatEdit* box);

  bool mblnServerAdded = false;
  bool mblnBusy = false;

  QLabel* lblGen[5];
  FlatEdit* txtServer;
  FlatEdit* txtDatabase;
  QRadioButton* optGen[2];
  QFrame* fraLogin;
  FlatEdit* txtLogin;
  FlatEdit* txtPassword;
  QWidget* picBottom;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;
};
