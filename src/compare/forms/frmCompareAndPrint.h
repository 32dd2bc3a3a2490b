#pragma once
// "Print All Tables": selects every source table that has a namesake in the
// target list, lets the main window compare (and so print) the pair, and
// waits a second before the next one. Cancel stops it between steps.
#include <QDateTime>
#include <QDialog>
#include <QString>

class PVListBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// What the run drives in the main window: its two object lists (0 source,
// 1 target) and its comparison of the selected pair.
class CompareAndPrintHost {
 public:
  virtual ~CompareAndPrintHost() = default;
  virtual PVListBox& pvlSqlObj(int index) = 0;
  virtual void CompareSelProcs(bool pblnCompSelections, const QString& pstrSelTextSource,
                               const QString& pstrSelTextTarget) = 0;
};

// The arguments of ShowUp after the main window, in the order the caller passes them.
struct CompareAndPrintShowUpArgs {
  QString pstrServerName1;
  QString pstrServerName2;
  QString pstrDbName1;
  QString pstrDbName2;
  qint32 plngSourceCount = 0;  // the run goes over this many source rows
  qint32 plngTargetCount = 0;
  qint32 penmObjectType = 0;
};

// Opens a fresh dialog modally and releases it when it has closed.
bool ShowCompareAndPrint(CompareAndPrintHost& host, const CompareAndPrintShowUpArgs& args, QWidget* parent = nullptr);

class frmCompareAndPrint : public QDialog {
  Q_OBJECT
 public:
  explicit frmCompareAndPrint(QWidget* parent = nullptr);
  ~frmCompareAndPrint() override;

  // Stores the values, shows the dialog modally; False once it has closed.
  bool ShowUp(CompareAndPrintHost& host, const CompareAndPrintShowUpArgs& args);

  bool isRunning() const;

 public slots:
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Form_Load();
  void Form_Activate();
  void Form_Unload();
  void CompareAndPrint();
  void UpdateTime();
  void tmrStatus_Timer();
  void tmrFormActivate_Timer();
  void cmdCancel_Click();

  CompareAndPrintHost* m_host = nullptr;
  CompareAndPrintShowUpArgs m_args;
  QDateTime m_start;
  bool mblnActivated = false;
  qint32 m_step = 0;

  QLabel* lblCurProcName;
  QLabel* lblTime;
  QFrame* Shape1;
  QFrame* dot[15];
  QWidget* picBottom;
  QPushButton* cmdCancel;
  QTimer* tmrStatus;
  QTimer* tmrFormActivate;
};
