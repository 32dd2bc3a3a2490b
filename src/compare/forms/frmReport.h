#pragma once
// The report window: shows gstrReportText, copies, exports and prints it,
// saves the comparison for replay and saves the results as JSON.
#include "automation/modSavedProcess.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QWidget;
class SyntaxEditPane;

// Captions that choose the window's mode; any other caption is plain mode.
inline constexpr const char* kReportCaptionComparison = "Comparison Report";
inline constexpr const char* kReportCaptionStatement = "SQL CREATE Statement";

struct ReportShowUpArgs {
  QString Caption = QString::fromLatin1(kReportCaptionComparison);
  QString ServerName1;
  QString ServerName2;
  QString DbName1;
  QString DbName2;
  QString TableName1;
  QString TableName2;
  qint32 CompType = 0;
  qint32 CompSubType = 0;
  qint32 CompSubSubType = 0;
  QString EncObjTypes;
  qint32 CompMethod = 0;
  bool blnPlayingSavedComp = false;
  QString ExportFilePath;
  qint32 SelCompCountSource = 0;
  qint32 SelCompCountTarget = 0;
  QStringList srcNames;  // copied only when the matching count is above 0
  QStringList tgtNames;
  bool blnPrint = false;
  qint32 ObjId1 = 0;
  qint32 ObjId2 = 0;
  // The whole JSON document of the run this report shows (BuildJsonDocument
  // as it ended); "" offers no Save as JSON.
  QString JsonDocument;
};

// The report of a comparison of two databases on the two current servers
// (comparison caption, no comparison method); the caller adds table names
// and a selection where it has them.
// The JSON document of a run that ended with these results ("" without).
QString ReportJsonDocument(const QString& pstrResultsJson);

ReportShowUpArgs ComparisonReportArgs(const QString& pstrDbName1, const QString& pstrDbName2, qint32 plngCompType,
                                      qint32 plngCompSubType, qint32 plngCompSubSubType, const QString& pstrEncObjTypes,
                                      bool pblnPlayingSavedComp, const QString& pstrExportFilePath, bool pblnPrint);

// Stores the definition under a name the user types (by default the
// save-comparison dialog; an empty opener brings it back); saved and
// savedName come back filled.
using SaveComparisonOpener =
    std::function<void(const SavedProcess& definition, bool& saved, QString& savedName, bool finalFlag)>;
SaveComparisonOpener SetSaveComparisonOpener(SaveComparisonOpener opener);  // returns the previous one

// Prints the editor (default: SyntaxEdit_Print); tests record instead.
using ReportPrinter = std::function<void(SyntaxEditPane& editor, const QString& title, bool preview)>;
ReportPrinter SetReportPrinter(ReportPrinter printer);  // returns the previous one

// A replay that opens no report window (JSON-output mode) still writes the
// report text (gstrReportText) to its saved export file, as the window would.
void WriteReplayExport(const QString& pstrExportFilePath);

class frmReport : public QDialog {
  Q_OBJECT
 public:
  explicit frmReport(QWidget* parent = nullptr);

  // The caption and mode; read when the window loads.
  QString mstrFormCaption() const { return m_formCaption; }
  void setFormCaption(const QString& caption) { m_formCaption = caption; }
  // Loads the window once: caption, recorded layout, text, buttons. The main
  // window's plain reports call it themselves and then exec().
  void LoadForm();

  void ShowUp(const ReportShowUpArgs& args);
  void ShowUp_Generic(const QString& pstrCaption);
  void EnableDeployButton(bool pblnEnable) { mblnEnableDeploy = pblnEnable; }
  // The chosen path, always ending in ".json"; empty when cancelled.
  QString PromptForJsonFile();
  // What Save Comparison would save: the comparison this report shows.
  SavedProcess Definition() const;

  SyntaxEditPane* editor() const { return edtSyntaxEdit; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Form_Load();
  void Form_Activate();
  void ConfigureSyntaxEdit();
  void SetToolTips();
  void SetVisibilityOfButtons();
  void RestoreDefaultPositions();
  void LayoutBottom();
  void ShowPopUp(const QPoint& globalPos);

  void cmdCopyClip_Click();
  void cmdCopyToFile_Click();
  void cmdPrint_Click();
  void PrintReport();
  void cmdSave_Click();
  void SaveJsonResults();

  bool isStatementMode() const;
  bool isComparisonMode() const;

  QString m_formCaption = QString::fromLatin1(kReportCaptionComparison);
  bool m_loaded = false;
  bool mblnFormLoaded = false;
  bool mblnBusy = false;
  bool m_layoutLock = false;
  qint32 mlngWindowState = 0;

  // Recorded at load, pixels.
  int m_editorWidth = 0, m_editorHeight = 0, mlngFormWidth = 0, m_formHeight = 0;
  int m_leftCopyClip = 0, m_leftCopyToFile = 0, m_leftPrint = 0, m_leftExit = 0, m_leftSave = 0;

  ReportShowUpArgs m_comp;  // the values a saved comparison is made of
  QString m_objId1, m_objId2;
  bool mblnPlayingSavedComp = false;
  QString mstrExportFilePath;
  bool mblnPrint = false;
  bool mblnCompSaved = false;
  QString mstrSavedCompName;
  bool mblnEnableDeploy = false;

  SyntaxEditPane* edtSyntaxEdit;
  QWidget* picBottom;
  QPushButton* cmdSaveJson;
  QPushButton* cmdSave;
  QPushButton* cmdCopyClip;
  QPushButton* cmdDeploy;
  QPushButton* cmdCopyToFile;
  QPushButton* cmdPrint;
  QPushButton* cmdExit;
  QMenu* mnuPopUp;
  QAction* mnuPopUpCopyToClipboard;
  QAction* mnuPopUpSelectAll;
};
