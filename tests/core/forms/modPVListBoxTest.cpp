#include "core/CoreFixture.h"

#include "core/forms/modGrid.h"
#include "core/forms/modPVListBox.h"
#include "platform/widgets/PVListBox.h"

namespace {

struct ListTest : CoreFixture {
  PVListBox list;
  void SetUp() override {
    CoreFixture::SetUp();
    list.setColumnCount(3);
    list.setRows({{"dbo.Orders", "", "12"}, {"dbo.Items", "", "7.0"}, {"Sales.Orders", "", "120"},
                  {"dbo.Orders", "", "13"}});
  }
};

}  // namespace

TEST_F(ListTest, CheckedAndUncheckedRowsInOrder) {
  QStringList names{"x"};
  qint32 count = -1;
  GetCheckedPVListBoxItems(list, names, count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(names.isEmpty());

  SetAllPVListBoxItemsChecked(list, true);
  CheckPVListBoxItemsFromArray(list, {"dbo.Orders", "Missing", "Sales.Orders"}, 3, false);
  EXPECT_EQ(CountCheckedPVListBoxItems(list), 2);  // only the first "dbo.Orders" row changes
  GetCheckedPVListBoxItems(list, names, count);
  EXPECT_EQ(names, (QStringList{"dbo.Items", "dbo.Orders"}));
  EXPECT_EQ(count, 2);
  GetUncheckedPVListBoxItems(list, names, count);
  EXPECT_EQ(names, (QStringList{"dbo.Orders", "Sales.Orders"}));
  EXPECT_EQ(count, 2);
}

TEST_F(ListTest, SelectByText) {
  struct Case { QString text; bool alsoCheck; bool clear; qint32 expected; bool previousStays; };
  const Case cases[] = {
      {"Sales.Orders", false, false, 2, false},
      {"dbo.Orders", true, false, 0, false},  // the first of two equal rows
      {"sales.orders", false, false, -1, true},
      {"Missing", false, true, -1, false},
      {"", false, false, -1, false},
  };
  for (const Case& c : cases) {
    SetAllPVListBoxItemsChecked(list, false);
    list.setSelected(1, true);
    EXPECT_EQ(SelectItemInPVListBoxByText(list, c.text, c.alsoCheck, c.clear), c.expected) << c.text.toStdString();
    EXPECT_EQ(list.isSelected(1), c.previousStays) << c.text.toStdString();
    if (c.expected >= 0) {
      EXPECT_TRUE(list.isSelected(c.expected));
      EXPECT_EQ(list.isChecked(c.expected), c.alsoCheck);
    }
  }
}

TEST_F(ListTest, SelectByIdComparesTheNumberWrittenBack) {
  struct Case { QString id; qint32 expected; };
  const Case cases[] = {{"12", 0}, {"7", 1}, {"120", 2}, {"012", -1}, {"0", -1}, {"-3", -1}, {"99", -1}};
  for (const Case& c : cases) {
    SetAllPVListBoxItemsSelected(list, false);
    EXPECT_EQ(SelectItemInPVListBoxById(list, c.id, 2), c.expected) << c.id.toStdString();
    if (c.expected >= 0) {
      EXPECT_TRUE(list.isSelected(c.expected));
    }
  }
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(GetScreenPointer(), vbDefault);

  EXPECT_EQ(SelectItemInPVListBoxById(list, "abc", 2), -1);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].pstrExtraDesc, "plngId = abc");
}

TEST_F(ListTest, SelectedItemWithId) {
  qint32 id = 99;
  EXPECT_EQ(GetSelectedItem(list, 2, id), "");
  EXPECT_EQ(id, 0);
  list.setSelected(1, true);
  EXPECT_EQ(GetSelectedItem(list, 2, id), "dbo.Items");
  EXPECT_EQ(id, 7);
  EXPECT_EQ(GetSelectedItem(list, 0, id), "dbo.Items");
  EXPECT_EQ(id, 0);
}
