#pragma once
// "Credits": the people who helped to make the program. Any click closes it.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmAbout_Credits : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout_Credits(QWidget* parent = nullptr);
  static void ShowUp(QWidget* parent = nullptr);

  QLabel* lblGen[2] = {};
  QPlainTextEdit* txtCredits = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdProgramInfo = nullptr;
  QWidget* picCont = nullptr;
  QWidget* picBottom = nullptr;
  bool mblnActivated = false;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void done(int r) override;
};
