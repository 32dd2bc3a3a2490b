#pragma once
// A side's object list as the list loaders fill it. The main window
// implements it over its list and definition pane.
#include "core/ServerRecord.h"
#include "core/TwoStr.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class ObjectList {
 public:
  virtual ~ObjectList() = default;
  // The first count entries as rows (name, reference date in upper case,
  // object id), after the rows already there when appending (each name then
  // prefixed with the database and "."); the first row selected.
  virtual void LoadListView(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                            const QString& pstrDbName) = 0;
  // Shows the definition of the object in row plngRow (below 1: the selected
  // row) in the side's pane.
  virtual void ShowDefinition(ServerRecord& p_Serv, qint32 penmObjectType, const QString& pstrDbName, qint32 plngRow,
                              qint32 penmServerIndex, bool pblnRestorePointer) = 0;
};

// The rows a side's list shows for the first count entries: name (after the
// database and "." when appending), reference date in upper case, object id.
QVector<QStringList> ObjectListRows(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                                    const QString& pstrDbName);

// A list without a window: it keeps the rows and shows no definition.
class ObjectRowsList : public ObjectList {
 public:
  QVector<QStringList> rows;
  void LoadListView(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                    const QString& pstrDbName) override;
  void ShowDefinition(ServerRecord&, qint32, const QString&, qint32, qint32, bool) override {}
};
