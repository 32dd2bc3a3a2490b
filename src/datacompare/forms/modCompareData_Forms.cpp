#include "datacompare/forms/modCompareData_Forms.h"

#include "automation/modMCP.h"
#include "automation/modSavedProcess.h"
#include "compare/forms/CompareAllDialog.h"
#include "compare/forms/modCompareAll_Menu.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "datacompare/forms/frmCompareDataOptions.h"
#include "datacompare/mdlMisc_Data.h"
#include "datacompare/modCompareData.h"
#include "datacompare/modCompareAll_Data.h"
#include "sqlserver/CatalogServices.h"

#include <exception>

namespace {

// The driver's options hand-over, through the options dialog.
bool ShowDataCompareOptions(DataCompareOptionsArgs& o) {
  CompareDataOptionsShowUpArgs a;
  a.strServerName1 = o.strServerName1;
  a.strServerName2 = o.strServerName2;
  a.strDbName1 = o.strDbName1;
  a.strDbName2 = o.strDbName2;
  a.strTableName1 = o.strTableName1;
  a.strTableName2 = o.strTableName2;
  a.lngTableId1 = o.lngTableId1;
  a.lngTableId2 = o.lngTableId2;
  if (!frmCompareDataOptions::ShowUp(a)) return false;
  for (int i = 0; i < 3; ++i) {
    o.arrSort1[i] = a.arrSort1[i];
    o.arrSort2[i] = a.arrSort2[i];
    o.arrKeys1[i] = a.arrKeys1[i];
    o.arrKeys2[i] = a.arrKeys2[i];
  }
  o.pblnDefaultOrders = a.pblnDefaultOrders;
  o.lngOffsetStartRec1 = a.lngOffsetStartRec1;
  o.lngOffsetStartRec2 = a.lngOffsetStartRec2;
  o.penmCompMethod = a.penmCompMethod;
  return true;
}

}  // namespace

void InstallDataComparison() {
  SetCompareAllDataDriver(CompareAll_Data);
  DataCompareWindows windows = SetDataCompareWindows({});
  windows.showOptions = ShowDataCompareOptions;
  SetDataCompareWindows(std::move(windows));
  SetTableRecordCounter([](ServerRecord& p_Serv, QString& pstrExtTableName, const QString& pstrDbName) {
    return GetNumberOfRecordsInTable(p_Serv, pstrExtTableName, pstrDbName);
  });
}

void DataCompareSelective(qint32 plngIndex, const QString& pstrDbName1, const QString& pstrDbName2,
                          bool pblnSelective, bool pblnDetails, bool pblnPlayingSavedComp,
                          const QString& pstrExportFilePath, qint32 plngSelCountSource, qint32 plngSelCountTarget,
                          const QStringList& parrSourceObjects, const QStringList& parrTargetObjects, bool pblnPrint) {
  static constexpr qint32 kTypes[6] = {50, 10, 20, 30, 40, 60};
  try {
    if (pstrDbName1.isEmpty() || pstrDbName2.isEmpty()) {
      ReportMessage(QStringLiteral("Cannot compare - the list of databases is empty."));
      return;
    }
    gstrReportText.clear();
    if (plngIndex < 0 || plngIndex > 5) {
      ReportMessage(QStringLiteral("Wrong index value in Sub DataCompareSelective, Index = ") +
                    QString::number(plngIndex));
      return;
    }
    const qint32 type = kTypes[plngIndex];
    const CompareAllEntryWindows& windows = CompareAllEntry();
    CompareAllSelection picked;
    if (!GatherCompareAllSelection(type, pstrDbName1, pstrDbName2, pblnSelective, pblnPlayingSavedComp,
                                   plngSelCountSource, plngSelCountTarget, parrSourceObjects, parrTargetObjects,
                                   picked))
      return;
    CompareAllTablesShowUpArgs run;
    run.plngUnused = 1;
    run.pstrDbName1 = pstrDbName1;
    run.pstrDbName2 = pstrDbName2;
    run.penmObjectType = type;
    run.pblnDetails = pblnDetails;
    run.pblnStructure = false;
    const bool finished = windows.runComparison(run, picked.handOver, picked.countSource, picked.countTarget,
                                                  picked.source, picked.target);
    if (IsJsonOutputMode() || !finished) return;
    if (!gstrReportText.isEmpty()) {
      ReportShowUpArgs report;
      report.Caption = QString::fromLatin1(kReportCaptionComparison);
      report.ServerName1 = gt_Serv[0].strName;
      report.ServerName2 = gt_Serv[1].strName;
      report.DbName1 = pstrDbName1;
      report.DbName2 = pstrDbName2;
      report.CompType = 0;
      report.CompSubType = 50;
      report.CompSubSubType = 0;
      report.EncObjTypes = GetEncObjTypesForObjType(type);
      report.CompMethod = -1;
      report.blnPlayingSavedComp = pblnPlayingSavedComp;
      report.ExportFilePath = pstrExportFilePath;
      report.SelCompCountSource = picked.countSource;
      report.SelCompCountTarget = picked.countTarget;
      report.srcNames = picked.source;
      report.tgtNames = picked.target;
      report.blnPrint = pblnPrint;
      windows.showReport(report);
    }
    gstrReportText.clear();
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("modCompareData"),
             QStringLiteral("DataCompareSelective"));
  }
}
