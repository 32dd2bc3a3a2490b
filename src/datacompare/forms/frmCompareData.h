#pragma once
// "Data Differences" (or "Orphaned Records"): the rows the record comparison
// placed in the differences grid, with the tables, the method and keys, the
// ignored columns, the counts and a colour legend. The grid is a view of the
// shared grid model (CompareDataGrid), which the comparison filled before the
// window opens.
#include "datacompare/modCompareData.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

// The grid model as a table view sees it: data rows only (row 0 of the grid
// is the view's header), back colours and the red cells of a differing pair.
class DiffGridTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DiffGridTableModel(const DiffGridModel& grid, QObject* parent = nullptr)
      : QAbstractTableModel(parent), m_grid(grid) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  // The grid changed underneath: one reset.
  void Reload();

 private:
  const DiffGridModel& m_grid;
};

class frmCompareData : public QDialog {
  Q_OBJECT
 public:
  explicit frmCompareData(QWidget* parent = nullptr);
  ~frmCompareData() override;

  // Shows the filled grid modally (nothing in JSON-output mode) and releases
  // the window when it has closed.
  static void ShowUp(const CompareDataShowUpArgs& args, QWidget* parent = nullptr);

  // Tables, names and the empty layout for the grid's current comparison.
  void LoadData();
  void Show(const CompareDataShowUpArgs& args);
  // The controls filled for the comparison; false when that failed (logged).
  bool Prepare(const CompareDataShowUpArgs& args);
  // A replay's saved HTML or CSV export, written without showing the window.
  static void WriteSavedExport(const CompareDataShowUpArgs& args, QWidget* parent = nullptr);

  void cmdExport_Click();
  void cmdSave_Click();
  void cmdUpdate_Click();
  void mnuPopUpSortColumns_Click();

  QTableView* VSFlexGrid1;
  DiffGridTableModel* m_model;
  QLabel* lblTableName[2];
  QLabel* lblStats[8];
  QLabel* lblGen[12] = {};
  QLabel* lblColor[4];
  QLabel* lblColorDesc[5];
  QLabel* lblMaxRows;
  QLabel* lblDataIdentical;
  QWidget* picBottom;
  QPushButton* cmdExport;
  QPushButton* cmdUpdate;
  QPushButton* cmdSave;
  QPushButton* cmdExit;
  QMenu* mnuPopUp;
  QTimer* tmrFormActivate;

  bool mblnDataSaved = false;
  QString mstrProcessName;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void done(int r) override;

 private:
  void Form_Load();
  void Form_Activate();
  void DisplayComparisonMethod();
  void MaintainDisplay(bool pblnOrphanedRecsSearch);
  // Each count caption as wide as its words, the counts just past the widest,
  // as wide as the largest, and the legend past them: nothing cut, nothing
  // drawn over anything, in any font.
  void LayOutCounts();
  // What an export writes above the grid: caption, tables, counts, ignored columns.
  GridHtmlHeading ExportHeading() const;
  // Why Update Differences cannot work for this comparison; "" when it can.
  QString UpdateRefusal() const;
  // After Update Differences changed the target: the same comparison again,
  // its grid and counts shown; when that fails, the old grid stays and says so.
  void RefreshAfterUpdate();

  CompareDataShowUpArgs m_args;
  QString mstrServerName1, mstrServerName2, mstrDbName1, mstrDbName2;
  QString mstrTableName1, mstrTableName2;
  qint32 mlngTableId1 = 0, mlngTableId2 = 0;
  QString mstrLongName1, mstrLongName2, mstrShortName1, mstrShortName2;
  bool Unseen() const;
  bool m_filledUnseen = false;  // filled for an export nobody sees
  bool mblnActivated = false;
  bool mblnBusy = false;
  // Controls below the grid keep their distance from the bottom edge.
  QList<QPair<QWidget*, int>> m_bottomAnchored;
  int m_designH = 0;
  bool m_built = false;  // the controls exist (a font change may come before)
};
