#pragma once
// The modal dialog that shows an unexpected error and lets the user send a
// report to the maker's web form.
#include "core/ScreenPointer.h"
#include "core/mdlLog.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Where the report goes; the query keys follow the web form's names.
inline constexpr const char* kErrorReportEndpoint = "https://www.quorvex.example/error.php";

struct ErrorReportShowUpArgs {
  qint32 plngErrNum = 0;
  QString pstrErrDesc;
  QString pstrVersion;    // major "." minor
  qint32 plngBuildNum = 0;
  QString pstrModuleName;
  QString pstrProcName;
  QString pstrExtraDesc;
  QString pstrErl;
};

// Opens an address in the browser: -1 on success, otherwise a shell-style
// error code (tests install their own).
using UrlLauncher = std::function<qint32(const QString& address)>;
UrlLauncher SetErrorReportUrlLauncher(UrlLauncher launcher);  // returns the previous one

class frmErrorReport : public QDialog {
  Q_OBJECT
 public:
  explicit frmErrorReport(QWidget* parent = nullptr);

  // Stores the inputs, fills the dialog and shows it modally.
  void ShowUp(const ErrorReportShowUpArgs& args);

  // The address the Send button opens for the current inputs and boxes.
  QString ReportAddress() const;

 protected:
  void changeEvent(QEvent* e) override;
  void done(int r) override;

 private:
  void Form_Load();
  void FillIntroText();
  void FillErrorText();
  void cmdSend_Click();
  void SendReport();

  ErrorReportShowUpArgs m_args;
  bool mblnSending = false;
  bool mblnActivated = false;
  ScreenPointer mintOldMousePointer = vbDefault;

  QLabel* lblTitle;
  QLabel* lblIntro;
  QLabel* lblComments;
  QPlainTextEdit* txtErrDesc;
  QLabel* lblName;
  QPlainTextEdit* txtComments;
  QLabel* lblEmail;
  QLineEdit* txtEmail;
  QLabel* Label1;
  QWidget* picBottom;
  QPushButton* cmdSend;
  QPushButton* cmdCancel;
};

// ShowErrorReport's presenter: a fresh dialog per report.
void PresentErrorReport(const ErrorReportArgs& args);
void InstallErrorReportPresenter();
