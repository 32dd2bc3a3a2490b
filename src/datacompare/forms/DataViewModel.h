#pragma once
// The data viewer's grid: a view over the rows of the recordset the viewer
// opened, so the rows are held once (by the recordset) however many there
// are. Row numbering follows the grid's: row 0 is the header, data row n
// shows record n once the viewer has loaded it; column 0 is the record number.
#include "datacompare/ColumnSortOrder.h"
#include "datacompare/modExport.h"
#include "platform/ado/AdoRecordset.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

class DataViewModel : public QAbstractTableModel, public ExportGrid {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // "Row" and the column names; with the types the server stores them in
  // (an alias type's base) and their collations, each column sorts by its
  // type, a text column under its collation.
  void SetColumns(const QStringList& parrNames, const QStringList& parrSystemTypes = {},
                  const QStringList& parrCollations = {});
  // The data rows the grid has, set once before loading.
  void SetRecordCount(qint32 plngCount);
  void SetSource(const AdoRecordsetPtr& prs);
  // Records 1..n are shown from now on.
  void SetLoaded(qint32 plngCount);
  qint32 Loaded() const { return m_loaded; }
  void SetAlternate(qint32 plngColor) { m_alternate = plngColor; }
  qint32 Alternate() const { return m_alternate; }

  // Orders the loaded rows by one column's values as its type orders them
  // (NULLs first; column 0, the record number, gives back the order read);
  // rows not loaded stay last.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  qint32 Rows() const override { return m_records + 1; }
  qint32 Cols() const override { return qint32(m_captions.size()); }
  QString TextMatrix(qint32 plngRow, qint32 plngCol) const override;
  qint32 CellBackColor(qint32, qint32) const override { return 0xFFFFFF; }
  qint32 CellForeColor(qint32, qint32) const override { return 0; }
  bool CellIsNull(qint32 plngRow, qint32 plngCol) const override;

 private:
  // The loaded value of a data cell (an invalid one for a NULL); false when
  // there is none to read.
  bool ValueAt(qint32 plngRecord, qint32 plngCol, QVariant& pvarValue) const;
  // The record a grid row shows.
  qint32 RecordAt(qint32 plngRow) const;

  QStringList m_captions;
  QList<ColumnSortOrder> m_sortOrders;  // per data column
  qint32 m_records = 0;
  qint32 m_loaded = 0;
  qint32 m_alternate = -1;
  AdoRecordsetPtr m_reader;  // a clone: its own position, the same rows
  mutable qint32 m_readerRow = 0;
  QVector<qint32> m_order;  // records in grid order once sorted; empty: as read
};
