#pragma once
// "Comparing Tables...": the modal window one data comparison runs in. It
// counts both tables, runs the record comparison in its first activation and
// closes itself when the comparison has returned. In a JSON run it stands
// off-screen and starts from its timer.
#include "datacompare/DataCompareProgress.h"
#include "datacompare/mdlMisc_Data.h"

#include <QDateTime>
#include <QDialog>

class ProgressBar;
class QLabel;
class QPushButton;
class QTimer;

class frmCompareStatus : public QDialog, public DataCompareProgress {
  Q_OBJECT
 public:
  explicit frmCompareStatus(QWidget* parent = nullptr);
  ~frmCompareStatus() override;

  // Opens a fresh window for the comparison and hands its outcome back once
  // the window has closed (the data comparison's runProgress).
  static CompareStatusResult ShowUp(const CompareStatusArgs& args, DataDiffGrid* grid,
                                    DataCompareConnections* connections);

  // DataCompareProgress
  void ShowHideControls(qint32 phase) override;
  void ShowRecordsCount(int side, qint64 count) override;
  void UpdateDisplay(qint64 step, qint64 total) override;

  void UpdateTimeElapsed();
  bool isRunning() const { return mblnRunning; }

  QLabel* lblGen[18] = {};
  QLabel *lblServer1, *lblServer2, *lblDb1, *lblDb2, *lblTable1, *lblTable2;
  QLabel *lblRecsCount1, *lblRecsCount2, *lblCurRec, *lblTime, *lblStatus;
  ProgressBar* progressBar;
  QWidget* picBottom;
  QPushButton* cmdStop;
  QTimer* tmrFormActivate;

 public slots:
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Form_Load();
  void Form_Activate();
  void tmrFormActivate_Timer();
  void StartCompare();
  void cmdStop_Click();

  CompareStatusArgs m_args;
  DataDiffGrid* m_grid = nullptr;
  DataCompareConnections* m_connections = nullptr;
  CompareStatusResult m_result;
  QDateTime m_start;
  bool mblnActivated = false;
  bool mblnRunning = false;
};

// Installs the progress window, the differences window and the options
// dialog as the data comparison's windows (start-up).
void InstallDataCompareWindows();
