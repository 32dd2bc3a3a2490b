#pragma once
// "Export": writes the differences grid (mode 1), the data viewer's grid
// (mode 2) or the analyzer's results (mode 3) to an HTML or CSV file, with a
// progress bar, a stop, and an offer to open the file afterwards. The opener
// hands over what is exported: a grid with its page heading, or a report
// with its window caption.
#include "datacompare/modExport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class ProgressBar;
class QLabel;
class QPushButton;
class QRadioButton;

class frmExport : public QDialog {
  Q_OBJECT
 public:
  explicit frmExport(QWidget* parent = nullptr);

  qint32 mlngMode = 0;
  void SetGridSource(const ExportGrid* pGrid, const GridHtmlHeading& pHeading);
  void SetReportSource(const ExportReport* pReport, const QString& pstrCaption);

  // Mode 1: the differences window's export, interactive or driven by a
  // replayed saved comparison (saved path and type given). True when a file
  // was written to its end.
  static bool ShowUp(const ExportGrid& pGrid, const GridHtmlHeading& pHeading, QString& pstrFullExportFilePath,
                     qint32& penmExportType, const QString& pstrSavedFullExportFilePath, qint32 penmSavedExportType,
                     bool pblnPlayingSavedComp, bool& pblnCSVWrapInQuot, QWidget* parent = nullptr);

  void cmdOK_Click();
  void cmdCancel_Click();

  QLabel* lblGen[2];
  QRadioButton* optGen[2];
  ProgressBar* ProgressBar_;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  bool Result() const { return mblnResult; }
  qint32 ChosenType() const { return mlngChosenType; }
  QString ChosenFile() const { return mstrChosenFile; }
  bool WrapInQuotes() const { return mblnWrapInQuot; }
  bool Running() const { return mblnRunning; }

 public slots:
  // While the work runs this only asks it to stop; the window closes after it.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class ExportDialogProgress;
  void Form_Activate();
  void ShowProgressControls(bool pblnShow);
  void InitExportProgress(qint32 plngTotal);
  bool ShowExportProgress(qint32 plngRow);
  bool ChooseFile(bool pblnHtml, QString& pstrFile);
  bool SettleWrap();
  bool RunWriter(bool pblnHtml, const QString& pstrFile);
  void Completed(bool pblnHtml, const QString& pstrFile);

  const ExportGrid* m_grid = nullptr;
  GridHtmlHeading m_heading;
  const ExportReport* m_report = nullptr;
  QString m_reportCaption;

  bool mblnActivated = false;
  bool mblnResult = false;
  qint32 mlngChosenType = 0;
  QString mstrChosenFile;
  QString mstrSavedFullExportFilePath;
  qint32 mlngSavedExportType = 0;
  qint32 mlngProgressTotal = 0;
  bool mblnPlayingSavedComp = false;
  bool mblnWrapInQuot = false;
  // Cancel, Esc and the close box only ask; the writer sees it before its next row.
  bool mblnStop = false;
  bool mblnRunning = false;
  QElapsedTimer m_lastPaint;
};
