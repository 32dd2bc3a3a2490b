#pragma once
// "Attach Database": a database file, with its log file or alone, attached
// to the Source server under a name.
#include "tools/AttachDb.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmAttachDb : public QDialog {
  Q_OBJECT
 public:
  explicit frmAttachDb(QWidget* parent = nullptr);

  // The attach always goes to the Source server; True when a database was attached.
  static bool ShowUp(qint32& plngSide, QWidget* parent = nullptr);

  void cmdFileSelect_Click(int index);
  void chkAttachSingleFile_Click();
  void cmdOK_Click();

  QLineEdit* txtPath[3] = {};  // 0 data file, 1 log file, 2 database name
  QPushButton* cmdFileSelect[2] = {};
  QCheckBox* chkAttachSingleFile = nullptr;
  QLabel* lblInfo = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  bool mblnResult = false;
  bool Activated() const { return mblnActivated; }

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  bool ValidateInputs(const AttachDbRequest& r);
  void Refuse(const QString& text, AttachInput which);

  qint32 mlngSide = 0;
  bool mblnActivated = false;
  bool mblnBusy = false;
};
