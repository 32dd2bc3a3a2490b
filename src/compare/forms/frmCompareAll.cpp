#include "compare/forms/frmCompareAll.h"

#include "automation/modMCP.h"
#include "core/mdlMain.h"

#include <QCheckBox>
#include <QPushButton>
#include <QLabel>
#include <QTimer>

frmCompareAll::frmCompareAll(QWidget* parent)
    : CompareAllDialog(QStringLiteral("frmCompareAll"), QStringLiteral("Unload window (Esc)"), parent) {
  lblTotAvailMem = new QLabel(QStringLiteral("Tot. Avail. Mem."), this);
  lblTotAvailMem->setObjectName(QStringLiteral("lblTotAvailMem"));
  lblTotAvailMem->hide();
}

bool frmCompareAll::ShowUp(qint32 /*plngUnused*/, const QString& pstrDbName1, const QString& pstrDbName2,
                           QString& pstrEncObjTypes) {
  m_dbName1 = pstrDbName1;
  m_dbName2 = pstrDbName2;
  Form_Load();
  exec();
  pstrEncObjTypes = mstrEncObjTypes;
  return m_result;
}

bool frmCompareAll::RunSavedProc(qint32 /*plngUnused*/, const QString& pstrDbName1, const QString& pstrDbName2,
                                 const QString& pstrEncObjTypes, qint32 plngValue1, qint32 plngValue2) {
  mblnPlayingSavedProc = true;
  m_dbName1 = pstrDbName1;
  m_dbName2 = pstrDbName2;
  mstrEncObjTypes = pstrEncObjTypes;
  m_value1 = plngValue1;
  m_value2 = plngValue2;
  Form_Load();
  exec();
  return m_result;
}

void frmCompareAll::Form_Load() {
  const bool json = IsJsonOutputMode();
  LoadCommon(!json, !json);
  chkObjType[6]->setVisible(gblnAnalyzeConstraints);
  chkObjType[7]->setVisible(false);
  lblTotAvailMem->hide();
  if (!mblnPlayingSavedProc) TickLastChoice();
  if (json) tmrFormActivate->start();
}

void frmCompareAll::TickLastChoice() {
  QString types = GetCompareAllTypes();
  if (!ValidateEncObjTypes(types)) types = QStringLiteral("1,1,1,1,1,1,1,0");  // first run: every type
  SetEncObjTypesToForm(*this, types);
  // A hidden box must not carry a tick the user cannot see.
  if (!gblnAnalyzeConstraints) chkObjType[6]->setChecked(false);
  chkObjType[7]->setChecked(false);
}

void frmCompareAll::FirstActivation() {
  if (!mblnPlayingSavedProc) return;
  SetEncObjTypesToForm(*this, mstrEncObjTypes);
  mstrEncObjTypes.clear();  // from here on: what the run records
  cmdCompare->click();
}

void frmCompareAll::cmdCompare_Click() {
  if (!AnyTypeTicked(7)) {
    ReportMessage(QStringLiteral("Please select at least one object type to be compared."));
    return;
  }
  if (!mblnPlayingSavedProc) SaveCompareAllTypes(GetEncObjTypesFromForm(*this));
  BeginRun();
  CompareAllRunArgs args;
  args.sourceDb = m_dbName1;
  args.targetDb = m_dbName2;
  QString encObjTypes;
  m_result = CallStructureDriver(encObjTypes, args);
  mstrEncObjTypes = encObjTypes;
  EndRun();
}

bool frmCompareAll::IgnoreCancelButton() const { return IsJsonOutputMode(); }
bool frmCompareAll::IgnoreEscKey() const { return IsJsonOutputMode(); }
