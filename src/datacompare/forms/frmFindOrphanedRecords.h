#pragma once
// "Find Orphaned Records": up to three key columns per table, stored with the
// tables' data-comparison settings, then the record comparison in its
// orphaned-records mode lists the rows whose key the other table lacks.
#include "core/TableLineRecord.h"
#include "datacompare/modCompareData.h"

#include <QDialog>
#include <QList>
#include <QString>

class CodeJockCombo;
class QLabel;
class QPushButton;

class frmFindOrphanedRecords : public QDialog {
  Q_OBJECT
 public:
  explicit frmFindOrphanedRecords(QWidget* parent = nullptr);

  static void ShowUp(const QString& pstrServerName1, const QString& pstrServerName2, const QString& pstrDbName1,
                     const QString& pstrDbName2, const QString& pstrTableName1, const QString& pstrTableName2,
                     qint32 plngObjId1, qint32 plngObjId2, QWidget* parent = nullptr);

  void cmbPK_Click(int index);
  void cmdFinish_Click();

  // Source lists 0, 2, 4 and Target lists 1, 3, 5: primary, secondary, tertiary.
  CodeJockCombo* cmbPK[6];
  QLabel* lblPK[6];
  QLabel *lblServerSource, *lblDatabaseSource, *lblTableSource;
  QLabel *lblServerTarget, *lblDatabaseTarget, *lblTableTarget;
  QPushButton* cmdFinish;
  QPushButton* cmdCancel;
  QLabel* lblStatus;

 public slots:
  void reject() override;  // refused while busy

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Form_Load();
  void Form_Activate();
  void SqlServer_LoadFieldsToControls(bool pblnSource);
  void ScreenLoadSortingDataOptions(bool pblnSource);
  bool ValidatePKCompData();
  QString KeyText(int index) const;
  void SetNoField(int index);

  // The window's connections: they name both tables, read their columns and
  // run the search.
  DataCompareConnectionsScope m_scope;
  QString mstrServer[2], mstrDb[2], mstrTable[2];
  QString mstrKey[2];  // the tables' settings keys (schema and name)
  qint32 mlngObjId[2] = {0, 0};
  QList<TableLineRecord> marrColumns[2];
  QString mstrSortKeys[2][3];
  QString mstrKeys[2][3];
  qint32 mlngCompMethod = 1;
  bool mblnBusy = false;
  bool mblnActivated = false;
};
