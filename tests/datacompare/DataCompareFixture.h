#pragma once
// The data comparison tests' start: two simulated servers filled by their
// scripts as source and target, the settings a run reads, an empty results
// model, and the data comparison's windows put back afterwards.
#include "standin_ado/StandinRegistration.h"
#include "standin_ado/StandinTestBase.h"

#include "automation/modCompResults.h"
#include "automation/modMCP.h"
#include "core/mdlMain.h"
#include "datacompare/DiffGrid.h"
#include "datacompare/modCompareAll_Data.h"
#include "datacompare/modCompareData.h"
#include "datacompare/modDataCompareGlobals.h"
#include "datacompare/modDataUpdate.h"
#include "datacompare/modIgnoreColumns.h"
#include "standin/StandinServer.h"
#include "support/TestEnv.h"

#include <QStringList>

// One table of the same name on both sides, ordered by the first two keys
// (the keys not given are "No Field"), from S1.A to S2.B; the grid is filled.
inline DataCompareArgs SameTableCompareArgs(const QString& table, qint32 method, const QStringList& keys = {}) {
  DataCompareArgs a;
  a.pstrTableFullPath1 = "S1.A." + table;
  a.pstrTableFullPath2 = "S2.B." + table;
  a.pstrDbName1 = "A";
  a.pstrDbName2 = "B";
  a.pstrPureTableName1 = a.pstrPureTableName2 = table;
  a.penmCompMethod = method;
  QString* k1[3] = {&a.pstrPrimaryCompKey_Source, &a.pstrSecondaryCompKey_Source, &a.pstrTertiaryCompKey_Source};
  QString* k2[3] = {&a.pstrPrimaryCompKey_Target, &a.pstrSecondaryCompKey_Target, &a.pstrTertiaryCompKey_Target};
  for (int i = 0; i < 3; ++i) *k1[i] = *k2[i] = i < keys.size() ? keys[i] : QStringLiteral("No Field");
  a.pstrSortString_Source = a.pstrSortString_Target = BuildOrderByClause(keys.value(0), keys.value(1), QString());
  a.pblnTrackDifferences = true;
  return a;
}

// A data compare-all of the named tables of A against B (all tables when not selective).
inline CompareAllRunArgs SelectedTablesArgs(const QStringList& selection, bool selective = true) {
  CompareAllRunArgs args;
  args.sourceDb = QStringLiteral("A");
  args.targetDb = QStringLiteral("B");
  args.selective = selective;
  args.selSource = args.selTarget = selection;
  args.selCountSource = args.selCountTarget = qint32(selection.size());
  return args;
}

// A query's rows on one stand-in database as "a|b|c" lines, each value as the grid shows it.
inline QStringList StandinRowsText(const QString& server, const QString& db, const QString& sql) {
  const StandinResult r = StandinServer::find(server)->connect(db)->execute(sql);
  QStringList out;
  for (const QVariantList& row : r.sets.value(0).rows) {
    QStringList cells;
    for (const QVariant& v : row) cells << DataValueText(v);
    out << cells.join(u'|');
  }
  return out;
}

// The update from S1 to S2 of the pair of tables a comparison's grid header
// names: rows are copied, updated and deleted.
inline DataUpdateArgs HeaderUpdateArgs(const DiffGridHeader& header) {
  DataUpdateArgs u;
  u.pstrServerName1 = "S1";
  u.pstrServerName2 = "S2";
  u.pstrDbName1 = header.strDbName1;
  u.pstrDbName2 = header.strDbName2;
  u.pstrTableName1 = header.strTableName1;
  u.pstrTableName2 = header.strTableName2;
  u.pblnCopyRecords = u.pblnUpdateRecords = u.pblnDeleteRecords = true;
  return u;
}

// An update run without a window to report to.
class NoUpdateProgress : public DataUpdateProgress {
 public:
  void DisplayProgress(const QString&, qint64, qint64) override {}
  bool DisplayElapsedTime() override { return true; }
};

class DataCompareFixture : public StandinTestBase {
 protected:
  // windows: what the comparison runs with (the previous ones come back at the end).
  void StartOnServers(const char* sourceScript, const char* targetScript, const DataCompareWindows& windows) {
    ResetTestHome();
    ResetRunnerSettings();
    StartRecordingOnStandin();
    CreateSourceAndTargetServers(sourceScript, targetScript, false);
    UseSourceAndTargetServers();
    glngMaxRowsInDiffTable = 500;
    gblnDataCaseSensitive = true;
    InitializeRecordsets();
    gstrIniIgnoredColsData = TestHome() + QStringLiteral("/qvx_ignored_cols_data.ini");
    InstallIgnoredColumnsReader();
    gblnStopCompare = false;
    gstrJsonOut.clear();
    BeginCompResults("S1", "A", "S2", "B");
    SetComparisonType("data");
    m_previousWindows = SetDataCompareWindows(windows);
  }
  void TearDown() override {
    SetDataCompareWindows(m_previousWindows);
    gstrJsonOut.clear();
    for (ServerRecord& s : gt_Serv) s = ServerRecord();
    StandinServer::removeAll();
    StopRecordingOnStandin();
  }

  static DataCompareArgs Args(const QString& table, qint32 method, const QStringList& keys = {}) {
    return SameTableCompareArgs(table, method, keys);
  }

 private:
  DataCompareWindows m_previousWindows;
};
