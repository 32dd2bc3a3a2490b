#pragma once
// "Analyzing Database": lists the objects of one side's database by type as
// soon as it is on screen, shows its progress, leaves the report in
// gstrReportText and closes itself. While it runs, Cancel and Esc ask it to
// stop instead of closing it.
#include "tools/DbInfoReport.h"

#include <QDateTime>
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

class frmGetDbInfo : public QDialog, public DbInfoProgress {
  Q_OBJECT
 public:
  explicit frmGetDbInfo(QWidget* parent = nullptr);

  // Lists the database of side penmServerIndex (0 Source, 1 Target). The
  // report is in gstrReportText afterwards, which a cancelled run leaves as it was.
  static void ShowUp(qint32 penmServerIndex, const QString& pstrDbName, QWidget* parent = nullptr);

  qint32 menmServerIndex = 0;
  QString mstrDbName;
  bool mblnCancel = false;

  QLabel* lblComparing[7] = {};
  QLabel* lblTime = nullptr;
  QFrame* Shape1 = nullptr;
  QFrame* dot[15] = {};
  QTimer* tmrStatus = nullptr;
  QPushButton* cmdCancel = nullptr;

  // DbInfoProgress
  bool Cancelled() override;
  void ShowName(const QString& pstrName) override;
  void StepStarted(qint32 step, const QString& caption) override;
  void StepFinished(qint32 step) override;

  // While the list runs, a close asked for in code is a cancel request.
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void GetDbInfo();
  void cmdCancel_Click();
  void tmrStatus_Timer();
  void ShowElapsed();

  QDateTime m_start;
  bool mblnActivated = false;
  qint32 m_dotIndex = 0;
};
