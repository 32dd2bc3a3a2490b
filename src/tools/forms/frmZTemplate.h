#pragma once
// The skeleton of a modal dialog with OK, Save and Cancel and a data-changed
// mark that asks before closing; the Options dialog follows its pattern.
#include <QDialog>

class QLabel;
class QPushButton;

class frmZTemplate : public QDialog {
  Q_OBJECT
 public:
  explicit frmZTemplate(QWidget* parent = nullptr);
  static void ShowUp(QWidget* parent = nullptr);
  void SetDataChangedFlag() { mblnDataChanged = true; }
  void CleanDataChangedFlag() { mblnDataChanged = false; }
  bool IsDataChanged() const { return mblnDataChanged; }

  void cmdOK_Click();
  void cmdSave_Click();

  QLabel* lblGen = nullptr;
  QWidget* picBottom = nullptr;
  QPushButton *cmdOK, *cmdSave, *cmdCancel;
  bool mblnBusy = false;
  bool mblnActivated = false;
  bool mblnDataChanged = false;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  bool ValidateData() { return true; }
  // The skeleton stores nothing, so it never reports a save.
  bool SaveData();
  qint32 AskSaveChanges();
  void CheckUnsavedChanges(bool& pblnKeepOpen);
};
