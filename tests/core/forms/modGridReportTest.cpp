#include "core/CoreFixture.h"

#include "core/forms/modGridReport.h"
#include "platform/widgets/ReportControl.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

struct GridReportTest : CoreFixture {
  QWidget form;
  ReportControl grid{&form};
  QLabel count{&form};
  QPushButton* buttons[3];
  void SetUp() override {
    CoreFixture::SetUp();
    for (int i = 0; i < 3; ++i) {
      buttons[i] = new QPushButton(&form);
      buttons[i]->setObjectName(QStringLiteral("cmdGen_%1").arg(i));
      buttons[i]->setEnabled(true);
    }
    ScreenInitializeEntities_GridRep(grid, 8, false, true, false);
  }
  static QList<EntityRecord> Entities() {
    return {{1, "dbo", "", 20261213, 203405, 1}, {5, "  sales ", "x", 2026, 1234, 0}};
  }
};

}  // namespace

TEST_F(GridReportTest, EntityColumnsFollowTheFlags) {
  struct Col { const char* caption; int width; bool hidden; int alignment; };
  const Col cols[] = {{"Id", 45, false, 1}, {"Code", 60, true, 0}, {"Name", 300, false, 0},
                      {"Created By", 120, true, 1}, {"Creation Date", 120, true, 1},
                      {"Creation Time", 120, true, 1}};
  ASSERT_EQ(grid.columnCount(), 6);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(grid.column(c).caption, cols[c].caption);
    EXPECT_EQ(grid.column(c).width, cols[c].width) << c;
    EXPECT_EQ(grid.isColumnHidden(c), cols[c].hidden) << c;
    EXPECT_EQ(grid.column(c).alignment, cols[c].alignment) << c;
  }
  EXPECT_EQ(grid.font().family(), "Tahoma");
  ScreenInitialize_GridRep(grid, 0, {}, {}, {}, {}, {}, 8, false, {}, 0, 0, 0);
  EXPECT_EQ(grid.columnCount(), 0);
}

TEST_F(GridReportTest, ChoiceCaptionsFollowModeAndKind) {
  const QList<GridRepChoice> choices = {{1, "one", "uno"}, {2, "two", "dos"}};
  for (const int mode : {1, 2}) {
    ScreenInitialize_GridRep(grid, 3, {"Plain", "Kind1", "Kind2"}, {50, 50, 50}, {true, true, true}, {0, 0, 0},
                             {0, 1, 2}, 8, true, choices, 2, 0, mode);
    EXPECT_TRUE(grid.column(0).choices.isEmpty());
    EXPECT_TRUE(grid.column(1).restrictToList);
    EXPECT_FALSE(grid.column(2).restrictToList);
    ASSERT_EQ(grid.column(1).choices.size(), 2);
    EXPECT_EQ(grid.column(1).choices[1].caption, mode == 1 ? "two" : "dos");
    EXPECT_EQ(grid.column(2).choices[1].caption, mode == 1 ? "dos" : "two");
    EXPECT_EQ(grid.column(2).choices[1].data, 2);
  }
}

TEST_F(GridReportTest, WriteEntitiesWithStoredChecks) {
  ScreenWriteAllEntities_GridRep(&form, grid, count, Entities(), 2, 0, true, false, true, true, "Schemas");
  ASSERT_EQ(grid.rowCount(), 2);
  EXPECT_TRUE(grid.isItemChecked(0, 0));
  EXPECT_FALSE(grid.isItemChecked(1, 0));
  EXPECT_EQ(GetRepControlCellText_GridRep(grid, 1, 2), "sales");
  EXPECT_EQ(GetRepControlCellText_GridRep(grid, 1, 1), "x");
  EXPECT_EQ(GetRepControlCellText_GridRep(grid, 0, 5), "20:34");
  EXPECT_EQ(GetRepControlCellText_GridRep(grid, 1, 4), "");  // not an 8-digit date
  EXPECT_EQ(count.text(), "Number of schemas: 2");
  EXPECT_TRUE(buttons[1]->isEnabled());
  EXPECT_TRUE(buttons[2]->isEnabled());
  EXPECT_EQ(GetCheckedItemsCount_GridRep(grid, 0), 1);

  // Without stored checks every box is ticked; without boxes the code shows.
  ScreenWriteAllEntities_GridRep(&form, grid, count, Entities(), 2, 0, false, false, true, false);
  EXPECT_EQ(GetCheckedItemsCount_GridRep(grid, 0), 2);
  ScreenWriteAllEntities_GridRep(&form, grid, count, Entities(), 2, 0, false, true, false, false);
  ASSERT_EQ(grid.rowCount(), 4);  // kept records come first
  EXPECT_EQ(GetRepControlCellText_GridRep(grid, 3, 0), "5");
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(GridReportTest, EmptyListDisablesButtons) {
  ScreenWriteAllEntities_GridRep(&form, grid, count, {}, 0, 0, true, false, true, false);
  EXPECT_EQ(grid.rowCount(), 0);
  EXPECT_FALSE(buttons[1]->isEnabled());
  EXPECT_FALSE(buttons[2]->isEnabled());
  EXPECT_TRUE(buttons[0]->isEnabled());
  EXPECT_EQ(count.text(), "Number of entries: 0");
  EXPECT_EQ(GetRepControlCellText_GridRep(grid, 0, 0), "");
  EXPECT_EQ(GetRepControlCellText_GridRep(grid, 5, 9), "");
}

TEST_F(GridReportTest, SelectionAndCheckAll) {
  ScreenWriteAllEntities_GridRep(&form, grid, count, Entities(), 2, 0, false, false, true, true);
  EXPECT_EQ(GetRowRecordIndex_GridRep(grid), -1);
  grid.setSelectedRow(1);
  EXPECT_EQ(GetRowRecordIndex_GridRep(grid), 1);
  SetAllItemsChecked_GridRep(grid, 0, true);
  EXPECT_EQ(GetCheckedItemsCount_GridRep(grid, 0), 2);
  SetAllItemsChecked_GridRep(grid, 0, false);
  EXPECT_EQ(GetCheckedItemsCount_GridRep(grid, 0), 0);
}
