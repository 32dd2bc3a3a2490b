#pragma once
// "Ignore Columns": the columns of one table of one side with tick boxes; OK
// stores the unticked ones as the table's ignored columns of the mode
// (1 data comparison, 2 structure comparison, 3 data analysis).
#include <QDialog>
#include <QString>

class PVListBox;
class QLabel;
class QPushButton;

class frmIgnoreColumnsAdd : public QDialog {
  Q_OBJECT
 public:
  explicit frmIgnoreColumnsAdd(QWidget* parent = nullptr);

  // Side 0 reads the columns through the source server record, 1 the target's.
  // The list is the table's own, by schema and name: pstrExtTableName
  // ("[schema].[name]") when the caller has it, else the catalog names the
  // table by its id (the listed name is never split), else by the name given.
  // pblnDataSaved is True when OK stored a list, plngIgnoredColsCount its length.
  static void ShowUp(qint32 penmMode, qint32 plngSourceTarget, const QString& pstrServerName, const QString& pstrDbName,
                     const QString& pstrTableName, qint32 plngTableId, bool& pblnDataSaved,
                     qint32& plngIgnoredColsCount, const QString& pstrExtTableName = QString());

  // The table part of the key the list is stored under (TableKeyName).
  QString TableKey() const { return mstrKey; }

  void Form_Load();
  void cmdOK_Click();
  void SelectAll(bool pblnState);

  QLabel* lblGen[4];
  QLabel* lblTableName;
  PVListBox* pvlSqlObj;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  qint32 menmMode = 0;
  qint32 mlngSide = 0;
  QString mstrServer, mstrDb, mstrTable;
  QString mstrExtTable;  // "[schema].[name]"; "" until named
  QString mstrKey;
  qint32 mlngTableId = 0;
  bool pblnDataSaved = false;
  qint32 plngIgnoredColsCount = 0;
  bool mblnActivated = false;
  bool mblnBusy = false;
};
