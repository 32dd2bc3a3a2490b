#pragma once
// Lists of a window as the catalog loaders see them: a combo as a ChoiceList
// (fills raise no change handler), a list box as an ObjectList.
#include "sqlserver/ChoiceList.h"
#include "sqlserver/ObjectList.h"

class CodeJockCombo;
class PVListBox;

class BlockedComboList : public ChoiceList {
 public:
  explicit BlockedComboList(CodeJockCombo& combo) : m_combo(combo) {}
  void SetRows(const QStringList& texts, const QList<qint32>& data, qint32 selected) override;
  qint32 SelectedData() const override;
  void SelectData(qint32 data) override;

 private:
  CodeJockCombo& m_combo;
};

// Rows name, reference date in upper case and id; appended rows carry the
// database and "." before the name; the first row selected.
void FillObjectRows(PVListBox& pList, const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                    const QString& pstrDbName);

// A list box of hits that shows no definition.
class PVListObjectRows : public ObjectList {
 public:
  explicit PVListObjectRows(PVListBox& list) : m_list(list) {}
  void LoadListView(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                    const QString& pstrDbName) override {
    FillObjectRows(m_list, parrItems, plngCount, pblnAppend, pstrDbName);
  }
  void ShowDefinition(ServerRecord&, qint32, const QString&, qint32, qint32, bool) override {}

 private:
  PVListBox& m_list;
};
