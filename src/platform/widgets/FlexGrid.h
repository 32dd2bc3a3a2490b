#pragma once
// The data grid standing in for the VSFlexGrid control (VSFlexGrid1, vsfGrid).
//
// Row 0 is the header row (shown as the column headers), data rows follow from
// 1; columns are numbered from 0. Column widths are twips. Colours are Windows
// colour values; -1 leaves a cell to the grid's row colours. While redraw is
// off, cell changes are kept and shown at the next refresh() or setRedraw(true).
#include <QAbstractTableModel>
#include <QTableView>
#include <QVector>

struct FlexCell {
  QString text;
  qint32 back = -1;
  qint32 fore = -1;
};

class FlexGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  int gridRows() const { return m_cells.size(); }
  int gridCols() const { return m_cols; }
  void setGridRows(int n);
  void setGridCols(int n);
  FlexCell* cell(int row, int col);
  const FlexCell* cell(int row, int col) const;
  void cellsChanged(int r1, int c1, int r2, int c2);
  void moveColumn(int from, int to);
  void setAlternate(qint32 color);
  qint32 alternate() const { return m_alternate; }
  void setLive(bool live);
  bool live() const { return m_live; }
  void flush();

 private:
  QVector<QVector<FlexCell>> m_cells{QVector<FlexCell>()};
  int m_cols = 0;
  qint32 m_alternate = -1;
  bool m_live = true;
  bool m_pending = false;
};

class FlexGrid : public QTableView {
  Q_OBJECT
 public:
  explicit FlexGrid(QWidget* parent = nullptr);

  int rows() const;
  void setRows(int n);  // the header row included; at least 1
  int cols() const;
  void setCols(int n);

  QString textMatrix(int row, int col) const;
  void setTextMatrix(int row, int col, const QString& text);

  qint32 colWidth(int col) const;
  void setColWidth(int col, qint32 twips);
  // Moves column col (its header, cells and width) to position pos.
  void setColPosition(int col, int pos);

  // The block of cells from (r1, c1) to (r2, c2), both corners included.
  void setCellBackColor(int r1, int c1, int r2, int c2, qint32 color);
  qint32 cellBackColor(int row, int col) const;
  void setCellForeColor(int r1, int c1, int r2, int c2, qint32 color);
  qint32 cellForeColor(int row, int col) const;
  // Data rows 2, 4, 6... take this colour unless a cell has its own.
  void setBackColorAlternate(qint32 color);
  qint32 backColorAlternate() const;

  bool redraw() const;
  void setRedraw(bool on);
  void refresh();

  // The first data row in view (grid numbering, so at least 1).
  int topRow() const;
  void setTopRow(int row);

  QString tag() const { return m_tag; }
  void setTag(const QString& tag) { m_tag = tag; }

 private:
  void setBlockColor(int r1, int c1, int r2, int c2, qint32 color, qint32 FlexCell::*which);
  void applyWidths();

  FlexGridModel* m_model;
  QVector<qint32> m_widths;  // twips, -1 the default width
  QString m_tag;
};
