#pragma once
// "Data in Table": every row of one table of a side in a read-only grid,
// loaded with progress, stoppable, exportable to HTML or CSV.
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"
#include "datacompare/forms/DataViewModel.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class ProgressBar;
class QLabel;
class QPushButton;
class QTableView;

class frmDataView : public QDialog {
  Q_OBJECT
 public:
  explicit frmDataView(QWidget* parent = nullptr);
  ~frmDataView() override;

  // Counts the rows first: an empty or unreadable table gets a message and
  // no window.
  static void ShowUp(const QString& pstrExtTableName, const QString& pstrPureTableName, const QString& pstrDbName,
                     qint32 plngIndex, qint32 plngObjId, QWidget* parent = nullptr);

  void LoadData();
  void ShowHideControls(qint32 plngMode);
  void cmdStop_Click();
  void cmdExit_Click();
  void cmdExport_Click();

  QLabel* lblTableName;
  QLabel* lblStats;
  QLabel* lblCur;
  QLabel* lblCurRec;
  QLabel* lblTimeCaption;
  QLabel* lblTime;
  ProgressBar* ProgressBar_;
  QTableView* VSFlexGrid1;
  QPushButton* cmdExport;
  QPushButton* cmdStop;
  QPushButton* cmdExit;

  const DataViewModel& Model() const { return m_model; }
  bool Loading() const { return mblnLoading; }
  qint32 CurrentRecord() const { return mlngCurRec; }

 public slots:
  // While the work runs this only asks it to stop; the window closes after it.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Form_Activate();
  void ShowElapsedTime();
  void FocusExitOrStop();
  void EndLoading();
  // Once rows are in: each column widened to the values in view, up to a third of the grid.
  void FitColumnsToRows();

  DataViewModel m_model;
  ServerRecord m_Serv;
  AdoConnectionPtr m_cn;
  QString mstrExtTableName, mstrPureTableName, mstrDbName;
  qint32 mlngObjId = 0;
  qint64 mlngRecordCount = 0;  // 64-bit: a table may pass 2^31 rows
  qint32 mlngCurRec = 0;
  QDateTime mdtStart;
  bool mblnActivated = false;
  bool mblnLoading = false;
  bool mblnExitRequested = false;
  bool mblnStopRequested = false;
  bool m_columnsFitted = false;
};
