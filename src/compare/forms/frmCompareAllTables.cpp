#include "compare/forms/frmCompareAllTables.h"

#include "automation/modCmdLine.h"
#include "automation/modMCP.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The check box of an object type code; -1 for a code without one.
int CheckBoxIndexOfType(qint32 code) {
  switch (code) {
    case 50: return 0;
    case 10: return 1;
    case 20: return 2;
    case 30: return 3;
    case 40: return 4;
    case 60: return 5;
    case 80: return 6;
    case 90: return 7;
    default: return -1;
  }
}

}  // namespace

frmCompareAllTables::frmCompareAllTables(QWidget* parent)
    : CompareAllDialog(QStringLiteral("frmCompareAllTables"), QStringLiteral("Unload form (Esc)"), parent) {}

void frmCompareAllTables::SetVarsForSelectiveComparison(qint32 plngSelCountSource, qint32 plngSelCountTarget,
                                                        const QStringList& parrSource, const QStringList& parrTarget) {
  mblnSelective = true;
  mlngSelCountSource = plngSelCountSource;
  mlngSelCountTarget = plngSelCountTarget;
  marrSource = parrSource;
  marrTarget = parrTarget;
}

bool frmCompareAllTables::ShowUp(const CompareAllTablesShowUpArgs& args) {
  m_dbName1 = args.pstrDbName1;
  m_dbName2 = args.pstrDbName2;
  menmObjectType = args.penmObjectType;
  mblnDetails = args.pblnDetails;
  mblnStructure = args.pblnStructure;
  Form_Load();
  exec();
  return m_result;
}

void frmCompareAllTables::Form_Load() {
  LoadCommon(true, true);
  const int index = CheckBoxIndexOfType(menmObjectType);
  if (index < 0) {
    MsgBox(QStringLiteral("Wrong index value in Form_Load frmCompareAllTables, menmObjectType = ") +
               QString::number(menmObjectType),
           vbOKOnly);
    return;
  }
  chkObjType[index]->setChecked(true);
  if (mblnSelective) setWindowTitle(QStringLiteral("Compare Selected Objects"));
  if (IsCommandLineMode()) tmrFormActivate->start();
}

void frmCompareAllTables::FirstActivation() { cmdCompare->click(); }

void frmCompareAllTables::cmdCompare_Click() {
  if (!AnyTypeTicked(gblnAnalyzeConstraints ? 6 : 5)) {
    ReportMessage(QStringLiteral("Please select at least one object type to be compared."));
    return;
  }
  BeginRun();
  CompareAllRunArgs args;
  args.sourceDb = m_dbName1;
  args.targetDb = m_dbName2;
  args.selective = mblnSelective;
  args.selCountSource = mlngSelCountSource;
  args.selCountTarget = mlngSelCountTarget;
  args.selSource = marrSource;
  args.selTarget = marrTarget;
  args.details = mblnDetails;
  if (mblnStructure) {
    QString encObjTypes;  // not wanted here
    m_result = CallStructureDriver(encObjTypes, args);
  } else {
    m_result = CallDataDriver(args);
  }
  EndRun();
}

bool frmCompareAllTables::IgnoreEscKey() const { return IsJsonOutputMode(); }
