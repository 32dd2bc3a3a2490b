#pragma once
// What the two compare-all dialogs share: the type check boxes, the progress
// display a driver fills through CompareAllProgress, the busy indicator, the
// status timer and the Cancel rules.
#include "compare/CompareAllProgress.h"
#include "compare/forms/SyntaxEditDiffPane.h"

#include <QDateTime>
#include <QDialog>
#include <QVector>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class ProgressBar;
class SyntaxEditPane;

// The drivers the Compare buttons call (the comparison subsystem installs
// them; tests install stubs). Without one a run ends at once, unsuccessful.
CompareAllStructureDriver SetCompareAllStructureDriver(CompareAllStructureDriver driver);  // returns the previous one
CompareAllDataDriver SetCompareAllDataDriver(CompareAllDataDriver driver);

class CompareAllDialog : public QDialog, public CompareAllProgress {
  Q_OBJECT
 public:
  ~CompareAllDialog() override;

  int chkObjTypeValue(int index) const override;
  void setChkObjTypeValue(int index, int value) override;
  void beginProgress() override;
  void setTypeCaption(int k, const QString& caption) override;
  QString typeCaption(int k) const override;
  void setCurrentObject(const QString& text) override;
  void setProgress(qint32 value, qint32 max) override;
  void setElapsedTime(const QString& hhmmss) override;
  void setDefinitionText(int side, const QString& text) override;
  DiffPane& definitionPane(int side) override;
  bool pollCancel() override;
  void unload() override;

  bool isActivated() const { return mblnActivated; }

 protected:
  CompareAllDialog(const QString& formName, const QString& cancelToolTip, QWidget* parent);

  // Steps every load shares: placement (off every screen in JSON-output
  // mode), frames, scratch panes and busy-indicator colour.
  void LoadCommon(bool configurePanes, bool paintIndicator);
  virtual void FirstActivation() = 0;
  virtual void cmdCompare_Click() = 0;
  // Whether the Cancel button / the Esc key on the dialog do nothing now.
  virtual bool IgnoreCancelButton() const { return false; }
  virtual bool IgnoreEscKey() const { return false; }
  // What the status timer does in JSON-output mode.
  virtual bool AnimateInJsonMode() const = 0;
  virtual bool ElapsedInJsonMode() const = 0;

  // The installed drivers; without one the run unloads the dialog and fails.
  bool CallStructureDriver(QString& encObjTypes, const CompareAllRunArgs& args);
  bool CallDataDriver(const CompareAllRunArgs& args);

  // Any of chkObjType(0..lastIndex) ticked.
  bool AnyTypeTicked(int lastIndex) const;
  // Hourglass, Compare disabled, start time now.
  void BeginRun();
  void EndRun();

  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

  QString m_dbName1;
  QString m_dbName2;
  bool mblnActivated = false;
  bool mblnBusy = false;
  bool m_result = false;
  QDateTime m_start;

  QFrame* fraContainer[2];
  QCheckBox* chkObjType[8];
  QLabel* lblInfo;
  QLabel* lblComparing[7];
  QLabel* lblTime;
  QLabel* lblCurProcName;
  QFrame* dot[15];
  QFrame* Shape1;
  ProgressBar* prbProgress;
  SyntaxEditPane* sedText[2];
  QWidget* picBottom;
  QPushButton* cmdCompare;
  QPushButton* cmdCancel;
  QTimer* tmrStatus;
  QTimer* tmrFormActivate;

 private:
  void tmrStatus_Timer();
  void tmrFormActivate_Timer();
  void Cancel(bool escKey);
  void RunFirstActivation();

  int m_dotCounter = 0;
  std::unique_ptr<SyntaxEditDiffPane> m_panes[2];
};
