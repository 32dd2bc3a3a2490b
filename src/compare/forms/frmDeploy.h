#pragma once
// The deployment wizard: backup options, the synchronisation script of one
// object pair, then saving and/or copying it. It never runs the script; its
// one server call checks that a table backup's name is free.
#include "platform/ado/AdoConnection.h"

#include <QDialog>
#include <QFrame>
#include <QString>

#include <functional>

class FlatEdit;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class SyntaxEditPane;

// The arguments of ShowUp, in the order the callers pass them.
struct DeployShowUpArgs {
  qint32 penmObjectType = 0;
  QString pstrServerName1;  // source
  QString pstrServerName2;  // target
  QString pstrDbName1;
  QString pstrDbName2;
  QString pstrObjectName1;
  QString pstrObjectName2;
  qint32 plngObjId1 = 0;  // 0 when the caller has none
  qint32 plngObjId2 = 0;
};

// Opens a fresh wizard modally and releases it; the result is the hidden
// "recompare" option, so always False in practice. The entry the main
// window's deploy command and the report's Deploy button call.
bool ShowDeployWizard(const DeployShowUpArgs& args, QWidget* parent = nullptr);

// The folder picker of step 3 (default: BrowseForFolder); tests answer it.
using DeployFolderPicker = std::function<QString(QWidget* owner, const QString& title, const QString& initial)>;
DeployFolderPicker SetDeployFolderPicker(DeployFolderPicker picker);  // returns the previous one

// A line control: end points in twips, drawn as a one-pixel line.
class WizardLine : public QFrame {
  Q_OBJECT
 public:
  explicit WizardLine(QWidget* parent = nullptr);
  void setPoints(int x1, int y1, int x2, int y2);
  void setX1(int v) { setPoints(v, Y1, X2, Y2); }
  void setX2(int v) { setPoints(X1, Y1, v, Y2); }
  void setY1(int v) { setPoints(X1, v, X2, Y2); }
  void setY2(int v) { setPoints(X1, Y1, X2, v); }
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Smallest outer size of the wizard, in pixels.
inline constexpr int kDeployMinWidthPx = 420;
inline constexpr int kDeployMinHeightPx = 240;

class frmDeploy : public QDialog {
  Q_OBJECT
 public:
  explicit frmDeploy(QWidget* parent = nullptr);

  // Stores the inputs, loads and shows the window modally; returns mblnRecompare.
  bool ShowUp(const DeployShowUpArgs& args);

  qint32 currentStep() const { return menmStep; }
  // The outer size the layout works from, in twips: the client area plus
  // the frame of a sizable window.
  int outerWidthTwips() const;
  int outerHeightTwips() const;

 public slots:
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void BuildControls();
  void Form_Load();
  void Form_Activate();
  bool Form_KeyDown(int key);
  void Form_Resize();
  void PaintWizard();
  void LayoutStatusBox();

  void cmdBackNext_Click(int Index);
  void cmdCancel_Click();
  void cmdSelectFolder_Click();
  void chkBackupTable_Click();
  void chkRecompare_Click();
  void chkSaveScript_Click();
  void wndSyntaxEdit_MouseUp(Qt::MouseButton button, const QPoint& globalPos);
  void mnuPopUpCopyScript_Click();

  void ShowStep(qint32 penmStepNum);
  void ShowStepFrame(qint32 penmStepNum);
  void SetStepCaptions();
  void AlignStepLabels();
  void PositionFrames();
  void FillHeaderLabels();
  bool ValidateCurrentStep(qint32 penmStepNum);
  bool ValidateBackupTable(const AdoConnectionPtr& cn);
  bool ValidateBackupObject();
  bool CheckBackupNameForm(const QString& name);
  bool ValidateSaveScript();
  bool ProcessStep(qint32 penmStepNum);
  bool FinishWizard();
  bool CopyToFile();
  void PrefillDefaultBackupTableName(const QString& pstrObjectName);
  void PrefillDefaultScriptName(const QString& pstrServer1, const QString& pstrDb1, const QString& pstrServer2,
                                const QString& pstrDb2, const QString& pstrObjectName);
  void PrefillDefaultScriptLocation();
  void ConfigureSyntaxEdit();
  void EnableBackupControls(bool pblnEnable);
  void EnableSaveScriptControls(bool pblnEnable);
  void ShowStatus(const QString& pstrText);

  DeployShowUpArgs m_args;
  qint32 mlngObjectType = 0;
  QString mstrTypeName;
  QString mstrTypeNameLower;
  qint32 menmStep = 1;
  bool mblnActivated = false;
  bool mblnBusy = false;
  bool mblnBackup = false;
  bool mblnRecompare = false;
  bool mblnSaveScript = false;
  QString mstrBackupName;
  bool mblnBackupStructure = false;
  bool mblnBackupData = false;
  QString mstrScriptName;
  QString mstrScriptFolder;
  QString mstrDefaultScriptFolder;
  bool mblnUnhooked = false;

  // Header
  QWidget* picTopLeft;
  QWidget* picTopRight;
  QLabel* lblSource;
  QLabel* lblTarget;
  QLabel* lblServerSource;
  QLabel* lblDatabaseSource;
  QLabel* lblTableSource;
  QLabel* lblServerTarget;
  QLabel* lblDatabaseTarget;
  QLabel* lblTableTarget;
  QLabel* picRound;
  QLabel* picTrangleJpg;
  QLabel* picLightBlueRight;
  WizardLine* lineHorizTop;
  WizardLine* lineHorizBottom;
  WizardLine* lineSep1;
  WizardLine* lineSep2;
  // Step bar
  QLabel* lblStep[4];     // 1..3
  QLabel* lblStepDim[4];  // 1..3
  // Step frames
  QFrame* fraStep[4];  // 1..3
  QCheckBox* chkBackupTable;
  QLabel* lblBackupTable;
  FlatEdit* txtBackupTableName;
  QRadioButton* optBcpTable[2];
  QCheckBox* chkRecompare;
  SyntaxEditPane* wndSyntaxEdit;
  QMenu* mnuPopUp;
  QAction* mnuPopUpCopyScript;
  QFrame* fraFinalStep;
  QLabel* lblSummary;
  QCheckBox* chkSaveScript;
  QLabel* lblName;
  FlatEdit* txtScriptName;
  QLabel* lblFolder;
  FlatEdit* txtScriptFolder;
  QPushButton* cmdSelectFolder;
  QCheckBox* chkCopyScript;
  // Bottom
  QWidget* Status;
  QLabel* lblStatus;
  QPushButton* cmdBackNext[2];
  QPushButton* cmdCancel;
};

// Installs and removes the minimum outer size of 420 x 240 pixels.
void HookFormSize(QWidget& pForm);
void UnhookFormSize(QWidget& pForm);
