#pragma once
// A combo box as the catalog fillers see it (object types, owners, objects,
// databases). A window implements it over its combo: SetRows fills the combo
// in one go with its tag reading "OFF", so its change handler does nothing
// meanwhile; SelectData selects as the user would, so the handler runs.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class ChoiceList {
 public:
  virtual ~ChoiceList() = default;
  // Replaces every row. data holds one item data per text (empty: all 0);
  // selected is the row to select afterwards, -1 for none.
  virtual void SetRows(const QStringList& texts, const QList<qint32>& data, qint32 selected) = 0;
  // Item data of the selected row; -1 when no row is selected.
  virtual qint32 SelectedData() const = 0;
  // Selects the row whose item data is the value; no row matches: nothing selected.
  virtual void SelectData(qint32 data) = 0;
};
