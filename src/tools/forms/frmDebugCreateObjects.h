#pragma once
// "Create Objects", a developer's tool: numbered copies of the Source side's
// selected object in its own database.
#include "tools/ObjectCopies.h"

#include <QDialog>

class FlatEdit;
class PVListBox;
class QLabel;
class QPushButton;
class SyntaxEditPane;

// What the window receives, in the order the original operation took it.
struct CreateObjectsArgs {
  bool AddSchema = false;
  bool SchemaCheckPerformed = false;
  bool SQLAuth = false;
  qint32 NumVersion = 0;
  qint32 RegIndex = 0;
  QString LoginName;
  QString MRUDb;
  QString strName;
  QString Password;
  QString Version;
  qint32 ObjectType = 0;
  QString DbName;
  QString ObjectName;
  qint32 ObjectId = 0;
};

class frmDebugCreateObjects : public QDialog, public ObjectCopiesProgress {
  Q_OBJECT
 public:
  explicit frmDebugCreateObjects(const CreateObjectsArgs& args, QWidget* parent = nullptr);
  static void ShowUp(const CreateObjectsArgs& args, QWidget* parent = nullptr);

  void CreateObjects();
  void btnTest_Click();
  bool ValidateObjectsCount(qint32& plngCount);
  bool Step(qint32 n, qint32 count) override;
  bool Activated() const { return mblnActivated; }

  SyntaxEditPane* sedText[2] = {};
  PVListBox* pvlSqlObj = nullptr;
  FlatEdit* fedObjectsCount = nullptr;
  FlatEdit* fedSeparator = nullptr;
  FlatEdit* fedFormat = nullptr;
  QLabel* lblGen[6] = {};
  QPushButton* btnTest = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  void Form_Activate();

  ObjectCopiesSource m_src;
  bool mblnActivated = false;
  bool mblnBusy = false;
  qint32 m_closeAfterRun = -1;  // a close asked for during a run: its result code
};
