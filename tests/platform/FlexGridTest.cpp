#include <gtest/gtest.h>

#include "platform/widgets/FlexGrid.h"
#include "platform/widgets/WinUnits.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

QColor Background(const FlexGrid& g, int gridRow, int col) {
  return g.model()->index(gridRow - 1, col).data(Qt::BackgroundRole).value<QColor>();
}

}  // namespace

TEST(FlexGrid, HeaderRowAndCellsByGridNumbering) {
  FlexGrid g;
  g.setCols(3);
  g.setRows(3);
  g.setTextMatrix(0, 0, "Row");
  g.setTextMatrix(0, 1, "Name");
  g.setTextMatrix(2, 1, "Bob");
  EXPECT_EQ(g.model()->rowCount(), 2);  // the header row is not a data row
  EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(g.textMatrix(2, 1), "Bob");
  EXPECT_EQ(g.model()->index(1, 1).data().toString(), "Bob");
  EXPECT_EQ(g.textMatrix(3, 0), "");
  g.setRows(0);  // the header row always stays
  EXPECT_EQ(g.rows(), 1);
  EXPECT_EQ(g.textMatrix(0, 1), "Name");
}

TEST(FlexGrid, CellBackColoursOverRowColours) {
  FlexGrid g;
  g.setCols(3);
  g.setRows(6);
  g.setBackColorAlternate(0xFDE8C4);
  g.setCellBackColor(3, 0, 4, 2, 0xC0C0FF);
  g.setCellForeColor(3, 1, 3, 1, 255);
  struct Case { int row; int col; qint32 cell; QColor shown; };
  const Case cases[] = {
      {1, 0, -1, QColor()},                         // odd data row: the grid's own background
      {2, 1, -1, WinColorToQColor(0xFDE8C4)},       // even data row: alternate colour
      {3, 2, 0xC0C0FF, WinColorToQColor(0xC0C0FF)},
      {4, 0, 0xC0C0FF, WinColorToQColor(0xC0C0FF)},  // own colour beats the alternate one
      {5, 1, -1, QColor()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.cellBackColor(c.row, c.col), c.cell) << c.row << "," << c.col;
    EXPECT_EQ(Background(g, c.row, c.col), c.shown) << c.row << "," << c.col;
  }
  EXPECT_EQ(g.cellForeColor(3, 1), 255);
  EXPECT_EQ(g.cellForeColor(3, 2), -1);
  g.setCellBackColor(5, 0, 99, 99, 0xC0FFC0);  // clipped to the grid
  EXPECT_EQ(g.cellBackColor(5, 2), 0xC0FFC0);
}

TEST(FlexGrid, RedrawOffHoldsChangesUntilRefresh) {
  FlexGrid g;
  g.setCols(2);
  g.setRows(3);
  QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
  g.setRedraw(false);
  g.setTextMatrix(1, 0, "1");
  g.setCellBackColor(1, 0, 1, 1, 0xFDE8C4);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(g.textMatrix(1, 0), "1");  // the value is there, only not shown yet
  g.refresh();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(g.redraw());
  g.setRedraw(true);
  g.setTextMatrix(2, 0, "2");
  EXPECT_EQ(changed.count(), 2);
}

TEST(FlexGrid, ColumnPositionMovesHeaderCellsAndWidth) {
  FlexGrid g;
  g.setCols(3);
  g.setRows(2);
  const char* names[] = {"Row", "b", "a"};
  for (int c = 0; c < 3; ++c) {
    g.setTextMatrix(0, c, names[c]);
    g.setTextMatrix(1, c, QString(names[c]).toUpper());
  }
  g.setColWidth(0, 540);
  g.setColWidth(1, 1440);
  g.setColWidth(2, 2100);
  g.setColPosition(2, 1);
  EXPECT_EQ(g.textMatrix(0, 1), "a");
  EXPECT_EQ(g.textMatrix(1, 1), "A");
  EXPECT_EQ(g.textMatrix(0, 2), "b");
  EXPECT_EQ(g.colWidth(1), 2100);
  EXPECT_EQ(g.columnWidth(1), 140);
  EXPECT_EQ(g.colWidth(2), 1440);
}

TEST(FlexGrid, TopRowScrollsToDataRow) {
  FlexGrid g;
  g.resize(300, 200);
  g.setCols(2);
  g.setRows(201);
  g.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(g.topRow(), 1);
  g.setTopRow(40);
  EXPECT_EQ(g.topRow(), 40);
  g.setTopRow(0);
  EXPECT_EQ(g.topRow(), 1);
}
