#pragma once
// The main window's lists as the catalog loaders see them: a combo as a
// ChoiceList, a side's object list with its definition pane as an
// OwnerFilterList. Every fill is one model change under the tag "OFF", so the
// window's own change handlers stay out of it.
#include "sqlserver/ChoiceList.h"
#include "sqlserver/modOwner_Filter.h"

#include <QStringList>
#include <QVector>
#include <functional>

class AdoRecordset;

class CodeJockCombo;
class PVListBox;
class SyntaxEditPane;

class ComboChoiceList : public ChoiceList {
 public:
  explicit ComboChoiceList(CodeJockCombo& combo) : m_combo(combo) {}
  void SetRows(const QStringList& texts, const QList<qint32>& data, qint32 selected) override;
  qint32 SelectedData() const override;
  void SelectData(qint32 data) override;

 private:
  CodeJockCombo& m_combo;
};

class PanelObjectList : public OwnerFilterList {
 public:
  PanelObjectList(PVListBox& list, SyntaxEditPane& pane) : m_list(list), m_pane(pane) {}
  void LoadListView(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                    const QString& pstrDbName) override;
  // plngRow is the object id to show (1 or more), else the selected row's.
  void ShowDefinition(ServerRecord& p_Serv, qint32 penmObjectType, const QString& pstrDbName, qint32 plngRow,
                      qint32 penmServerIndex, bool pblnRestorePointer) override;
  QList<qint32> RowIds() const override;
  void KeepRows(const QList<qint32>& parrRows) override;

 private:
  PVListBox& m_list;
  SyntaxEditPane& m_pane;
};

// A load of a server's database list: the names of a "SELECT name FROM
// sysdatabases" recordset walked from its first row, keep deciding for each.
struct DatabaseWalk {
  QVector<QStringList> names;  // one column each
  qint32 rows = 0;             // the recordset's row count, 0 when unknown
  qint32 counter = 0;          // rows walked
  bool finished = false;       // the walk reached the last row
  qint32 errors = 0;           // errors met in this load
};

// A row deleted under the walk (0x80040E23) ends it quietly the first time in
// a load that has rows: the names read so far stay and finished stays false.
// Every other error, and a second one of that kind, is thrown on.
void WalkDatabaseRows(AdoRecordset& rs, const std::function<bool(const QString&)>& keep, DatabaseWalk& walk);
