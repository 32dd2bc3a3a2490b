#pragma once
// "Find Object": objects of one type whose names hold a text, in the side's
// database or in every database of its server; one hit is handed back to the
// main window.
#include <QDateTime>
#include <QDialog>
#include <QString>

class CodeJockCombo;
class PVListBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmSearchForObject_Gen : public QDialog {
  Q_OBJECT
 public:
  explicit frmSearchForObject_Gen(QWidget* parent = nullptr);

  // True once a search has run or a hit was confirmed; the caller acts only
  // when the id is 1 or more. Database out: the hit's database when it is
  // not pstrDbName, else empty.
  static bool ShowUp(qint32 penmObjectType, qint32 penmServerIndex, const QString& pstrDbName, QString& pstrObjectName,
                     qint32& plngObjectId, qint32& penmFoundType, QString& pstrFoundDb, QWidget* parent = nullptr);

  void Form_Load(qint32 penmObjectType, qint32 penmServerIndex, const QString& pstrDbName);
  void cmbTypeNew_Click();
  void cmdFind_Click();
  void cmdStop_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  QLabel* lblServer1 = nullptr;
  QLabel* lblDb1 = nullptr;
  CodeJockCombo* cmbTypeNew = nullptr;
  QLabel* lblGen = nullptr;  // index 0: the instruction
  QLineEdit* txtFind = nullptr;
  QCheckBox* chkSearchAllDbs = nullptr;
  QPushButton* cmdFind = nullptr;
  QPushButton* cmdStop = nullptr;
  PVListBox* pvlSqlObj = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblFound = nullptr;
  QLabel* lblTime = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  qint32 menmUserSelObjectType = 0;
  bool mblnSuccess = false;
  bool mblnSearching = false;
  bool mblnStopRequested = false;
  bool Activated() const { return mblnActivated; }

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void SearchAllDbs(const QString& pstrNameFilter);
  void UpdateTypeTexts();
  void FinishMessage(qint32 plngCount);

  qint32 menmServerIndex = 0;
  QString mstrDbName;
  QString mstrFoundDb;
  QString mstrTypeWord;
  QString mstrPrompt;
  QString mstrChosenName;
  qint32 mlngChosenId = -1;
  bool mblnAllDbs = false;
  bool mblnBusy = false;
  bool mblnActivated = false;
  QDateTime m_start;
};
