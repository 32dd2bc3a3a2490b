#pragma once
// "Data Analyzer": per column of one table, the number of distinct values and
// the ten most (or least) frequent values with their counts; the results can
// be exported, printed and previewed.
#include "core/ServerRecord.h"
#include "core/TwoStr.h"

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class FlatEdit;
class ProgressBar;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class ReportControl;

class frmDataAnalyze : public QDialog {
  Q_OBJECT
 public:
  explicit frmDataAnalyze(QWidget* parent = nullptr);
  ~frmDataAnalyze() override;

  static void ShowUp(const QString& pstrExtTableName, const QString& pstrPureTableName, const QString& pstrDbName,
                     qint32 plngSide, qint32 plngObjId, QWidget* parent = nullptr);

  void LoadData();
  void cmdStart_Click();
  void cmdStop_Click();
  void cmdExit_Click();
  void cmdExport_Click();
  void cmdPrint_Click();
  void cmdPrintPreview_Click();
  void cmdPageSetup_Click();
  void btnIgnoreColumns_Click();

  QLabel* lblStats;
  QLabel* lblGen[10];
  QLabel* Label1;
  QLabel* Label2;
  QLabel* lblCur;
  QLabel* lblCurRec;
  QLabel* lblTime;
  QPushButton* btnIgnoreColumns;
  FlatEdit* fedRecsToAnalyze;
  QGroupBox* grpFrequency;
  QRadioButton* rdbFrequency[2];
  ProgressBar* prbColumns;
  ProgressBar* prbRows;
  ReportControl* rpcReport;
  QPushButton *cmdStart, *cmdStop, *cmdPrint, *cmdPrintPreview, *cmdPageSetup, *cmdExport, *cmdExit;

  bool Running() const { return mblnRunning; }

 public slots:
  // While the work runs this only asks it to stop; the window closes after it.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class AnalyzerRowProgress;
  void Form_Activate();
  void SetUpColumnsLabels();
  void ScreenInitializeDataAnalysis_GridRep();
  bool LoadColumnDataToGrid(const QString& pstrColumn, const QString& pstrType, const QList<TwoStr>& parrValues,
                            bool pblnPartial = false);
  // After a stop: says which figures are partial and what was not analyzed.
  void ShowStoppedNote(qint32 plngAnalyzed, qint32 plngColumns, const QString& pstrPartialColumn,
                       qint64 plngPartialRows, qint64 plngRecords);
  // The window's caption for exports and prints, marked after a stop.
  QString ResultsCaption() const;
  bool RepControl_NoData(const QString& pstrText);
  bool StopAsked() const { return mblnStopRequested || mblnCloseRequested; }
  void ShowElapsedTime();
  void FocusExitOrStop();
  // Runs a guarded handler: ignored while another guarded one runs.
  template <typename F>
  void Guarded(F&& body);

  ServerRecord m_Serv;
  qint32 mlngSide = 0;
  QString mstrExtTableName, mstrPureTableName, mstrDbName, mstrDisplayName;
  qint32 mlngObjId = 0;
  qint64 mlngRecordCount = 0;  // 64-bit: a table may pass 2^31 rows
  QDateTime mdtStart;
  bool mblnRunning = false;
  bool mblnStopRequested = false;
  bool mblnCloseRequested = false;
  bool mblnHandlerBusy = false;
  bool mblnActivated = false;
  bool mblnPartial = false;  // the last run was stopped
};
