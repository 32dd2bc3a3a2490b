#include <gtest/gtest.h>

#include "platform/widgets/ReportControl.h"

#include <QHeaderView>
#include <QFile>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

ReportRecord Entity(bool checked, const QString& name) {
  ReportRecord r(3);
  r[0].hasCheckbox = true;
  r[0].checked = checked;
  r[1].value = name;
  r[2].value = 42;
  return r;
}

}  // namespace

TEST(ReportControl, ColumnsCarryCaptionWidthAlignmentAndVisibility) {
  ReportControl grid;
  grid.addColumn(0, "Id", 45, true);
  grid.addColumn(1, "Name", 300, true);
  grid.setColumnAlignment(0, 1);
  grid.setColumnVisible(0, false);
  ASSERT_EQ(grid.columnCount(), 2);
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(grid.columnWidth(1), 300);
  EXPECT_TRUE(grid.isColumnHidden(0));
  EXPECT_EQ(grid.column(0).alignment, 1);
  grid.clearColumns();
  EXPECT_EQ(grid.columnCount(), 0);
}

TEST(ReportControl, RecordsShowOnlyAfterPopulate) {
  ReportControl grid;
  grid.addColumn(0, "", 20, false);
  grid.addColumn(1, "Name", 200, true);
  grid.addColumn(2, "Code", 60, true);
  QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
  grid.addRecord(Entity(true, "dbo"));
  grid.addRecord(Entity(false, "sales"));
  EXPECT_EQ(grid.rowCount(), 0);
  grid.populate();
  EXPECT_EQ(resets.count(), 1);
  ASSERT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.rowRecord(1), 1);
  EXPECT_EQ(grid.itemValue(1, 1).toString(), "sales");
  EXPECT_EQ(grid.itemValue(0, 2).toInt(), 42);
  EXPECT_TRUE(grid.hasItemCheckbox(0, 0));
  EXPECT_FALSE(grid.hasItemCheckbox(0, 1));
  EXPECT_TRUE(grid.isItemChecked(0, 0));
  EXPECT_FALSE(grid.isItemChecked(1, 0));
  EXPECT_FALSE(grid.itemValue(5, 1).isValid());

  grid.setItemChecked(1, 0, true);
  EXPECT_TRUE(grid.isItemChecked(1, 0));
  EXPECT_TRUE(grid.record(1)[0].checked);

  grid.clearRecords();
  EXPECT_EQ(grid.rowCount(), 0);
  EXPECT_EQ(grid.recordCount(), 0);
}

TEST(ReportControl, SelectedRowAndUserTick) {
  ReportControl grid;
  grid.addColumn(0, "", 20, false);
  grid.addColumn(1, "Name", 200, true);
  grid.addRecord(Entity(false, "a"));
  grid.addRecord(Entity(false, "b"));
  grid.populate();
  EXPECT_EQ(grid.selectedRow(), -1);
  grid.setSelectedRow(1);
  EXPECT_EQ(grid.selectedRow(), 1);

  QSignalSpy ticks(&grid, &ReportControl::itemCheck);
  grid.model()->setData(grid.model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  ASSERT_EQ(ticks.count(), 1);
  EXPECT_EQ(ticks.at(0).at(0).toInt(), 0);
  EXPECT_TRUE(grid.isItemChecked(0, 0));
}

TEST(ReportControlPrint, PagesFollowTheRowsAndAPdfIsWritten) {
  ReportControl grid;
  grid.addColumn(0, "Column Name", 120, true);
  grid.addColumn(1, "Count", 40, true);
  grid.setColumnAlignment(1, 1);
  grid.setPrintTitle("Data Analyzer");
  QTemporaryDir dir;
  struct Case {
    int rows;
    bool many;
  };
  for (const Case& c : {Case{0, false}, Case{3, false}, Case{400, true}}) {
    SCOPED_TRACE(c.rows);
    grid.clearRecords();
    for (int i = 0; i < c.rows; ++i) grid.addRecord({ReportItem{QString("col%1").arg(i)}, ReportItem{i, false, false, 0xC0FFFF}});
    grid.populate();
    QPdfWriter pdf(dir.path() + "/pages.pdf");
    const int pages = grid.paintPages(pdf);
    if (c.many) EXPECT_GT(pages, 1);
    else EXPECT_EQ(pages, 1);  // the title and header row even without rows
  }
  const QString path = dir.path() + "/print.pdf";
  EXPECT_TRUE(grid.printToPdf(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}
