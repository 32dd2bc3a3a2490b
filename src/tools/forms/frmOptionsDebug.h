#pragma once
// "Options - Debugging", a developer's options window; of its settings only
// the offline-database filter is stored.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmOptionsDebug : public QDialog {
  Q_OBJECT
 public:
  explicit frmOptionsDebug(QWidget* parent = nullptr);

  void cmdApply_Click();
  void cmdOK_Click();

  QLineEdit* txtRefresh = nullptr;
  QRadioButton* optGrid[2] = {};
  QCheckBox* chkShowOwners = nullptr;
  QCheckBox* chkFilterOfflineDbs = nullptr;
  QLineEdit* txtGen[4] = {};
  QLabel* lblInfo[11] = {};
  QPushButton *cmdApply, *cmdOK, *cmdCancel;

 private:
  void LoadCaptions();
  bool ValidateData() { return true; }
  void SaveData();
};
