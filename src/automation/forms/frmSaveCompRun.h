#pragma once
// Lists the saved comparisons: pick one to run, delete one with its object
// lists, or see one's properties on a right click.
#include <QDialog>
#include <QString>

class QLabel;
class QListView;
class QPushButton;

class frmSaveCompRun : public QDialog {
  Q_OBJECT
 public:
  explicit frmSaveCompRun(QWidget* parent = nullptr);

  // The name chosen with Run, or an empty text when closed without one.
  QString ShowUp();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void RefreshProcessList();
  bool CheckProcessSelected(bool pblnDeleting);
  void cmdOK_Click();
  void cmdDelete_Click();
  void ShowProperties();

  QString m_chosen;
  bool mblnBusy = false;

  QLabel* lblGen[2];
  QListView* lstComps;
  QPushButton* cmdOK;
  QPushButton* cmdDelete;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;
};
