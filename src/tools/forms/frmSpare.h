#pragma once
// A spare design window: statistics labels, buttons and pictures, and a
// sample T-SQL text with comments of every kind built when it loads.
#include <QDialog>

class QLabel;
class QPushButton;

class frmSpare : public QDialog {
  Q_OBJECT
 public:
  explicit frmSpare(QWidget* parent = nullptr);
  static QString GetSampleSqlText();

  QLabel* lblCount[4] = {};
  QPushButton *cmdValidate, *cmdProgramInfo, *cmdCredits, *cmdOK;

 protected:
  // Only the close box closes it: Esc does nothing.
  void keyPressEvent(QKeyEvent* e) override;
};

// "Validate Fields Selection": a progress window whose loading does nothing.
class frmCompareDataValidation : public QDialog {
  Q_OBJECT
 public:
  explicit frmCompareDataValidation(QWidget* parent = nullptr);

  QLabel *lblServer1, *lblDb1, *lblTable1, *lblRecsCount1, *lblCurRec, *lblTime, *lblInfo, *lblDebug;
  QPushButton *cmdOK, *cmdCancel;
};
