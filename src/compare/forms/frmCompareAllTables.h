#pragma once
// The compare-all dialog of the menus: opens with one object type ticked and
// starts at once, comparing the structure or the data of all (or the
// selected) objects of that type.
#include "compare/forms/CompareAllDialog.h"

#include <QStringList>

struct CompareAllTablesShowUpArgs {
  qint32 plngUnused = 1;
  QString pstrDbName1;
  QString pstrDbName2;
  qint32 penmObjectType = 0;
  bool pblnDetails = false;
  bool pblnStructure = true;  // false: compare the data of the tables
};

class frmCompareAllTables : public CompareAllDialog {
  Q_OBJECT
 public:
  explicit frmCompareAllTables(QWidget* parent = nullptr);

  // Called before ShowUp for a selective comparison (the names are copied).
  void SetVarsForSelectiveComparison(qint32 plngSelCountSource, qint32 plngSelCountTarget,
                                     const QStringList& parrSource, const QStringList& parrTarget);
  // The driver's result: true only when the run reached its end.
  bool ShowUp(const CompareAllTablesShowUpArgs& args);

 protected:
  void FirstActivation() override;
  void cmdCompare_Click() override;
  bool IgnoreEscKey() const override;
  bool AnimateInJsonMode() const override { return true; }
  bool ElapsedInJsonMode() const override { return false; }

 private:
  void Form_Load();

  qint32 menmObjectType = 0;
  bool mblnDetails = false;
  bool mblnStructure = true;
  bool mblnSelective = false;
  qint32 mlngSelCountSource = 0;
  qint32 mlngSelCountTarget = 0;
  QStringList marrSource;
  QStringList marrTarget;
};
