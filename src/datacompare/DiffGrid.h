#pragma once
// The differences grid as the record comparison fills it. The differences
// window shows a DiffGridModel through a view adapter; the export writers read
// it as an ExportGrid; the target update reads its rows by back colour and
// works on the typed values, never on the display texts.
//
// Row 0 is the header ("Row", then the compared columns); every further row is
// one table row: column 0 its row number, then its values.
#include "datacompare/modExport.h"

#include <QBitArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

struct DiffGridRow {
  qint64 lngRowNumber = 0;  // column 0
  QList<QVariant> values;   // as read; an invalid QVariant is NULL
  QStringList texts;        // as shown: NULL as "NULL" (DataValueText); the values tell it from the text
  qint32 lngBackColor = 0;  // a DiffRowColor value
  QBitArray redCells;       // per value: shown in red (differs within its pair)
};

// What LoadData tells the grid about the comparison it is prepared for.
struct DiffGridHeader {
  QString strDbName1, strDbName2;
  QString strTableName1, strTableName2;  // bare names
  // "[schema].[name]" as the comparison named the tables; "" when it did not get that far.
  QString strExtTableName1, strExtTableName2;
  qint32 lngTableId1 = 0, lngTableId2 = 0;
  QStringList arrColumns;  // the compared source columns, in SELECT order
};

class DataDiffGrid {
 public:
  virtual ~DataDiffGrid() = default;
  // A new comparison: only the header row is left.
  virtual void LoadData(const DiffGridHeader& header) = 0;
  // Rows including the header row.
  virtual qint32 Rows() const = 0;
  // Appends a block of rows in one go.
  virtual void AppendRows(QList<DiffGridRow> rows) = 0;
  // Column 0 of a row as a number (0 for the header or an empty cell).
  virtual qint64 RowNumberAt(qint32 row) const = 0;
  virtual void RemoveLastRow() = 0;
  // Repaints off while the comparison fills the grid.
  virtual void SetRedraw(bool on) { Q_UNUSED(on); }
  // The three counts below the grid (source rows, target rows, differences).
  virtual void SetStats(qint64 count1, qint64 count2, qint64 diffCount) = 0;
};

// The grid held in memory.
class DiffGridModel : public DataDiffGrid, public ExportGrid {
 public:
  void LoadData(const DiffGridHeader& header) override;
  qint32 Rows() const override { return qint32(m_rows.size()) + 1; }
  void AppendRows(QList<DiffGridRow> rows) override;
  qint64 RowNumberAt(qint32 row) const override;
  void RemoveLastRow() override;
  void SetStats(qint64 count1, qint64 count2, qint64 diffCount) override;

  // ExportGrid
  qint32 Cols() const override;
  QString TextMatrix(qint32 row, qint32 col) const override;
  qint32 CellBackColor(qint32 row, qint32 col) const override;
  qint32 CellForeColor(qint32 row, qint32 col) const override;
  bool CellIsNull(qint32 row, qint32 col) const override;
  // "Line" for the header; "Source" and "Target" for the two rows of a
  // differing pair, "Only in Source", "Only in Target".
  QString RowKind(qint32 row) const override;
  // "500 of 3,332 differences are in this file, ..." when the grid holds fewer
  // differences than the count below it (Stat 2).
  QString PartialNote() const override;

  // Rows of that back colour; for SourceOfPair the differing pairs.
  qint32 Shown(qint32 backColor) const;
  // Differences the grid holds: a pair is one, a row on one side only one.
  qint32 DifferencesShown() const;

  const DiffGridHeader& Header() const { return m_header; }
  // Data row r (1-based, as the grid numbers them).
  const DiffGridRow& Row(qint32 r) const { return m_rows.at(r - 1); }
  qint64 Stat(int index) const { return m_stats[index]; }  // 0 source, 1 target, 2 differences
  // Every change of the rows (a view adapter resets itself on it).
  quint64 Revision() const { return m_revision; }

 private:
  DiffGridHeader m_header;
  QList<DiffGridRow> m_rows;
  qint64 m_stats[3] = {0, 0, 0};
  quint64 m_revision = 0;
};

// A value as the grid and the comparison show it: NULL "NULL" (the grids
// show it in grey italics, the exports mark it apart), True/False,
// binary data as 0x and hexadecimal digits, dates as yyyy-MM-dd hh:mm:ss with
// milliseconds when there are any, everything else its plain text form.
QString DataValueText(const QVariant& value);

// One table row for the grid, texts made from the values.
DiffGridRow MakeDiffGridRow(qint64 rowNumber, const QList<QVariant>& values, qint32 backColor);

// A count as the windows show it: "#,##0".
QString FormatCount(qint64 count);
