#pragma once
// The main window's lists as the catalog loaders see them: a combo as a
// ChoiceList, a side's object list with its definition pane as an
// OwnerFilterList. Every fill is one model change under the tag "OFF", so the
// window's own change handlers stay out of it.
#include "sqlserver/ChoiceList.h"
#include "sqlserver/modOwner_Filter.h"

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
