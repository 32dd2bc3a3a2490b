#pragma once
// "Backup Table": copies one table of a side's server, with its rows or as an
// empty structure, into a new table of the same or another database.
#include "platform/ado/AdoConnection.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class CodeJockCombo;
class FlatEdit;
class QCheckBox;
class QLabel;
class QPushButton;

class frmBackupTable : public QDialog {
  Q_OBJECT
 public:
  explicit frmBackupTable(QWidget* parent = nullptr);

  // False without opening the window when the database or the table is empty.
  // plngObjId (when 1 or more) names the listed table; the list's text may be
  // qualified or hold dots of the name itself.
  static bool ShowUp(qint32 plngSide, const QString& pstrDbName, const QString& pstrTableName, bool& pblnResult,
                     qint32 plngObjId = 0);

  void Form_Load();
  void Form_Activate();
  void cmbDbsSource_Click();
  void cmbTables_Click();
  void cmbDbsTarget_Click();
  void cmdFinish_Click();
  bool ValidateBackupTable(const QString& pstrCopySchema);
  void PrefillDefaultBackupTableName(const QString& pstrTable);

  CodeJockCombo* cmbDbsSource;
  CodeJockCombo* cmbTables;
  CodeJockCombo* cmbDbsTarget;
  FlatEdit* txtBackupTableName;
  QCheckBox* chkStructureOnly;
  QLabel *lblServerSource, *lblDatabaseSource, *lblTableSource;
  QLabel *lblServerTarget, *lblDatabaseTarget, *lblTableTarget;
  QPushButton* cmdFinish;
  QPushButton* cmdCancel;
  QLabel* lblStatus;

  bool mblnBackedUp = false;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void done(int r) override;

 private:
  bool LoadTables(const AdoConnectionPtr& cn);
  void ShowStatus(const QString& text);
  void UpdateFinishTip();
  void Warn(const QString& text);

  qint32 mlngSide = 0;
  QString mstrServer, mstrDb, mstrTable, mstrTargetDb;
  // The table's id in the source database, 0 while only its name is known;
  // once the list is read mstrTable is the catalog's own name of it.
  qint32 mlngObjId = 0;
  // The catalog's own name of each row of cmbTables (a row may read schema.name).
  QStringList m_ownNames;
  bool mblnStructureOnly = false;
  bool mblnBusy = false;
  bool mblnActivated = false;
};

// The main window's Backup Source/Target Table: the side's selected database and object.
void TableBackup(qint32 pesiServerIndex, const QString& pstrDbName, const QString& pstrTableName,
                 qint32 plngObjId = 0);
