#pragma once
// Narrowing a side's object list to the objects of one owner.
#include "core/ServerRecord.h"
#include "sqlserver/ObjectList.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The side's list as the owner filter needs it beside the loader's view.
class OwnerFilterList : public ObjectList {
 public:
  // The object id (column 2) of every row, in row order.
  virtual QList<qint32> RowIds() const = 0;
  // Keeps the rows at these positions (ascending), in one fill; the first
  // row selected when any remain.
  virtual void KeepRows(const QList<qint32>& parrRows) = 0;
};

// Reloads the side's list for the type and database, then, unless the owner
// is "All Owners", keeps only the rows whose object that owner owns (exact
// comparison) and shows the definition of the selected row. Owners are read
// by object id in one query, so namesakes of another owner go. Types without
// owners (constraints, permissions) keep no row.
void FilterByOwner(ServerRecord& p_Serv, OwnerFilterList& ppvlList, qint32 penmObjectType, const QString& pstrDbName,
                   const QString& pstrOwner, qint32 penmServerIndex, bool pblnRestorePointer);
