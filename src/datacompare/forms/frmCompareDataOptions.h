#pragma once
// "Data Comparison Options": method, sort order, start records, key columns
// and ignored columns of one source and one target table, opened on the
// stored choices of both tables; OK checks them, stores them again and hands
// them back.
#include "core/TableLineRecord.h"
#include "datacompare/modCompareData.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class CodeJockCombo;
class FlatEdit;
class PVListBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmCompareDataOptions : public QDialog {
  Q_OBJECT
 public:
  explicit frmCompareDataOptions(QWidget* parent = nullptr);

  // Shows the dialog modally (a fresh one each call); the result is
  // args.pblnAccepted. Cancel leaves every output as cleared on entry.
  static bool ShowUp(DataCompareOptionsArgs& args);

  void Form_Load();
  void Form_Activate();
  void cmdOK_Click();
  void cmbGen_Click(int Index);
  void cmbPK_Click(int Index);
  void optGen_Click(int Index);
  void pvlSqlObj_ItemCheck(int Index, int plngRow, bool pblnChecked);
  void cmdSelectAll_Click(int Index);
  void cmdDeselectAll_Click(int Index);
  void tbcContainer_SelectedChanged(int plngPage);

  QTabWidget* tbcContainer;
  QLabel* lblSourceTable;
  QLabel* lblTargetTable;
  QRadioButton* optGen[2];
  QGroupBox* fraGen[2];
  CodeJockCombo* cmbPK[6];
  QLabel* lblPK[6];
  CodeJockCombo* cmbGen[6];
  QLabel* lblSortKey[6];
  FlatEdit* txtOffset[2];
  PVListBox* pvlSqlObj[2];
  QPushButton* cmdSelectAll[2];
  QPushButton* cmdDeselectAll[2];
  QFrame* Line1[3];
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* BuildMethodPage();
  QWidget* BuildSortPage();
  QWidget* BuildOffsetPage();
  QWidget* BuildIgnorePage();

  void ShowDisplayNames();
  void SelectStoredSettings(bool pblnSource);
  void EnableKeyColumnControls(qint32 penmMethod);
  void LoadColumnLists();
  void SetUpPages();
  void ShowPageLine(int plngPage);
  void SaveTableCompSettings(bool pblnSource);
  qint32 SelectedMethod() const;

  // Field lists and the checks of OK (frmCompareDataOptions_Fields.cpp).
  void SqlServer_LoadFieldsToControls(bool pblnSource, const QList<TableLineRecord>& parrColumns, qint32 plngLastIndex);
  bool SelectedSortFieldsAreUnique(int plngSide, QString& pstrDuplicate) const;
  bool SelectedPKFieldsAreUnique(int plngSide, QString& pstrDuplicate) const;
  bool FieldsSelectionIsValid();
  bool ValidatePKCompData();
  bool ValidateColumnSelection(qint32 plngChecked1, qint32 plngChecked2, qint32 plngUnchecked1, qint32 plngUnchecked2,
                               const QStringList& parrUnchecked1, const QStringList& parrUnchecked2);
  bool KeyColumnsNotIgnored(const QStringList& parrUnchecked1, const QStringList& parrUnchecked2);
  // The sort columns (pblnKeys false) or the key columns of both sides
  // against the unticked names; False after the message of the first hit.
  bool RoleColumnsNotIgnored(const QStringList& parrUnchecked1, const QStringList& parrUnchecked2, bool pblnKeys);
  bool CheckIgnoredRoleColumn(const QStringList& parrUnchecked, const QString& pstrColumn, const QString& pstrRole,
                              bool pblnSource);
  void ShowIgnorePage();

  QString mstrServer[2], mstrDb[2], mstrTable[2], mstrDisplayName[2];
  QString mstrKey[2];  // the table part of the settings' and ignored columns' keys
  qint32 mlngObjId[2] = {0, 0};
  QList<TableLineRecord> marrColumns[2];
  qint32 mlngLastIndex[2] = {-1, -1};
  QString mstrSortKeys[6];
  bool mblnDefaultOrder = true;
  qint64 mlngOffset[2] = {0, 0};
  qint32 menmCompMethod = 0;
  QString mstrKeys[6];  // source primary, secondary, tertiary, then the target's
  bool mblnActivated = false;
  bool mblnBusy = false;
  bool mblnAccepted = false;
  bool mblnColumnsChanged = false;
};
