#pragma once
// Check and selection state of the rows of a check list. The text of a row is
// the text of its column 0; searches compare whole texts, letter case included.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class PVListBox;

void SetAllPVListBoxItemsChecked(PVListBox& pList, bool pblnState);
void SetAllPVListBoxItemsSelected(PVListBox& pList, bool pblnState);
void CheckPVListBoxItemsFromArray(PVListBox& pList, const QStringList& parrNames, qint32 plngCount, bool pblnState);
qint32 CountCheckedPVListBoxItems(const PVListBox& pList);
void GetCheckedPVListBoxItems(const PVListBox& pList, QStringList& parrItems, qint32& plngCount);
void GetUncheckedPVListBoxItems(const PVListBox& pList, QStringList& parrItems, qint32& plngCount);
// Selects the first row with the text (and checks it with pblnAlsoCheck),
// bringing it into view; -1 when none. An empty text deselects every row; a
// missing one does so only with pblnClearWhenMissing.
qint32 SelectItemInPVListBoxByText(PVListBox& pList, const QString& pstrText, bool pblnAlsoCheck,
                                   bool pblnClearWhenMissing);
// Selects the first row whose cell in plngColumn, read as a number, writes
// back as the id text ("012" matches nothing); an id below 1 searches nothing.
qint32 SelectItemInPVListBoxById(PVListBox& pList, const QString& plngId, qint32 plngColumn);
