#pragma once
// The About box: title, version and build, the product's web address (opens
// in the browser), the maker's address and notices, and OK.
#include <QDialog>

class QLabel;
class QPushButton;

// The maker's details shown in the box.
inline constexpr const char* kProductWebAddress = "https://www.quorvex.example/";
inline constexpr const char* kFeedbackAddress = "feedback@quorvex.example";

class frmAbout_NEW : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout_NEW(QWidget* parent = nullptr);

  // "Version 6.0 Build 206" from the program's version, numbers unpadded.
  static QString VersionText();
  static QString BuildText();

  void lblWebAddress_Click();
  void cmdProgramInfo_Click(int index);

  QLabel* lblTitle = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblBuild = nullptr;
  QLabel* lblWebAddress = nullptr;
  QLabel* lblAddress = nullptr;
  QLabel* lblCopyright = nullptr;
  QLabel* lblDisclaimer = nullptr;
  QLabel* lblDeveloped = nullptr;
  QLabel* picProgLogo = nullptr;
  QLabel* picCompanyLogo = nullptr;
  QWidget* picCont = nullptr;
  QWidget* picBottom = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdOtherPrograms = nullptr;
  QPushButton* cmdProgramInfo = nullptr;  // element 0 of the button array
  QPushButton* cmdCredits = nullptr;      // element 1

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Form_Load();
};
