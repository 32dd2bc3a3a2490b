#include "core/CoreFixture.h"

#include "core/forms/JsonOutputMode.h"
#include "core/forms/mdlMisc_Grid.h"
#include "core/forms/modDebug.h"
#include "core/forms/modFlexGrid.h"
#include "core/forms/modForms.h"
#include "core/forms/modGrid.h"
#include "core/forms/modTextBox.h"
#include "platform/widgets/FlexGrid.h"
#include "platform/widgets/PVListBox.h"

#include <QCoreApplication>
#include <QLocale>
#include <QWidget>

namespace {

struct GridTest : CoreFixture {
  FlexGrid grid;
  void TearDown() override {
    SetJsonOutputModeTest(nullptr);
    glngGridRefreshNumber = 0;
    CoreFixture::TearDown();
  }
  static QList<TableLineRecord> Columns(const QStringList& names) {
    QList<TableLineRecord> cols;
    for (const QString& n : names) {
      TableLineRecord r;
      r.strName = n;
      r.TypeText = "int";
      cols << r;
    }
    return cols;
  }
};

}  // namespace

TEST_F(GridTest, HeaderRowFromColumnRecords) {
  FillGridHeaderRow(grid, {}, -1);
  EXPECT_EQ(grid.cols(), 0);
  FillGridHeaderRow(grid, Columns({"Id", "Name"}), 1);
  ASSERT_EQ(grid.cols(), 3);
  EXPECT_EQ(grid.textMatrix(0, 0), "Row");
  EXPECT_EQ(grid.textMatrix(0, 2), "Name");
  EXPECT_EQ(grid.colWidth(1), 1440);
  EXPECT_EQ(FindGridColumnByHeader(grid, "Name"), 2);
  EXPECT_EQ(FindGridColumnByHeader(grid, "name"), -1);
}

TEST_F(GridTest, SortColumnsByHeader) {
  const QStringList headers = {"delta", "alpha", "echo", "charlie"};
  grid.setCols(4);
  grid.setRows(2);
  for (int c = 0; c < 4; ++c) {
    grid.setTextMatrix(0, c, headers[c]);
    grid.setTextMatrix(1, c, headers[c].toUpper());
    grid.setColWidth(c, 1000 + c);
  }
  SortGridColumnsByName(grid);
  const QStringList expected = {"alpha", "charlie", "delta", "echo"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(grid.textMatrix(0, c), expected[c]);
    EXPECT_EQ(grid.textMatrix(1, c), expected[c].toUpper());  // cells move with their header
    EXPECT_EQ(grid.colWidth(c), 1000 + headers.indexOf(expected[c]));
  }
}

TEST_F(GridTest, RefreshEveryNRecordsScrollsAndLeavesRedrawOff) {
  grid.resize(300, 200);
  grid.setCols(2);
  SetGridProperty7(grid, 201);
  SetGridProperty7(grid, -1);
  EXPECT_EQ(grid.rows(), 201);
  grid.show();
  QCoreApplication::processEvents();
  glngGridRefreshNumber = 1;

  RefreshGridEveryNRecords(grid, 20, 40);  // not a multiple of the step
  EXPECT_EQ(grid.topRow(), 1);
  EXPECT_TRUE(grid.redraw());

  RefreshGridEveryNRecords(grid, 80, 40);
  EXPECT_EQ(grid.topRow(), 40);
  EXPECT_FALSE(grid.redraw());

  glngGridRefreshNumber = 5;  // other settings repaint without scrolling
  RefreshGridEveryNRecords(grid, 120, 40);
  EXPECT_EQ(grid.topRow(), 40);
  RefreshGridEveryNRecords(grid, 120, 0);
}

TEST_F(GridTest, RedrawIsLeftAloneInJsonRuns) {
  SetJsonOutputModeTest([] { return true; });
  SetGridRedraw(grid, false);
  EXPECT_TRUE(grid.redraw());
  SetJsonOutputModeTest(nullptr);
  SetGridRedraw(grid, false);
  EXPECT_FALSE(grid.redraw());
}

TEST_F(GridTest, RecordLimitMessageUsesThousandsSeparator) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ShowRecordLimitMessage(5000);
  QLocale::setDefault(before);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Only first 5,000 records can be displayed.");
  EXPECT_EQ(boxes[0].icon(), vbInformation);
  EXPECT_EQ(boxes[0].title, "Quorvex");
}

TEST_F(GridTest, ColumnListFilledAndTaggedOff) {
  PVListBox list;
  LoadColumnsToGrid(list, Columns({"Id", "Name", "Extra"}), 1, 150);
  EXPECT_EQ(list.tag(), "OFF");
  ASSERT_EQ(list.listCount(), 2);
  EXPECT_EQ(list.subItem(1, 0), "Name");
  EXPECT_EQ(list.subItem(1, 1), "int");
  EXPECT_EQ(list.columnWidth(0), 150);
}

TEST(NumericKeys, FilterKeyPressNumeric) {
  struct Case { qint16 key; bool integerOnly; qint16 expected; };
  const Case cases[] = {{8, true, 8}, {48, true, 48}, {57, true, 57}, {45, true, 0}, {45, false, 45},
                        {46, true, 0}, {46, false, 46}, {65, false, 0}, {65, true, 0}, {32, false, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(FilterKeyPressNumeric(c.key, c.integerOnly), c.expected) << c.key << " " << c.integerOnly;
}

TEST(Forms, GetFormNamedIgnoresCase) {
  QWidget report;
  report.setObjectName("frmReport");
  EXPECT_EQ(GetFormNamed("FRMREPORT"), &report);
  EXPECT_EQ(GetFormNamed("frmMissing"), nullptr);
}
