#include "core/CoreFixture.h"

#include "core/forms/JsonOutputMode.h"
#include "core/forms/modCodeJock.h"
#include "core/forms/modCombo.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/ProgressBar.h"
#include "platform/widgets/WinUnits.h"

namespace {

struct ComboTest : CoreFixture {
  CodeJockCombo combo;
  void SetUp() override {
    CoreFixture::SetUp();
    gblnTerminating = false;
    const QList<TwoStr> items = {{"Tables", "", 50, 0, ""}, {"Views", "", 30, 0, ""}, {"ABC", "", 7, 0, ""}};
    ComboCodeJock_PopulateFromArray(combo, items, 3);
  }
  void TearDown() override {
    gblnTerminating = false;
    SetJsonOutputModeTest(nullptr);
    CoreFixture::TearDown();
  }
};

}  // namespace

TEST_F(ComboTest, PopulateFromArrayKeepsNamesAndIds) {
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(1), "Views");
  EXPECT_EQ(combo.itemData32(1), 30);
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_TRUE(errors.isEmpty());

  // A count beyond the array lists what there is and reports the overrun.
  EXPECT_TRUE(ComboCodeJock_PopulateFromArray(combo, {{"Only", "", 1, 0, ""}}, 2));
  EXPECT_EQ(combo.count(), 1);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].pstrExtraDesc, "plngCount = 2");
}

TEST_F(ComboTest, SelectByItemData) {
  qint32 index = 99;
  SelectItemInCombo_CodeJock(combo, 30, index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(combo.currentIndex(), 1);

  SelectItemInCombo_CodeJock(combo, 12345, index);  // unknown id: selection stays
  EXPECT_EQ(index, -1);
  EXPECT_EQ(combo.currentIndex(), 1);

  SelectItemInCombo_CodeJock(combo, 0, index);  // no id: nothing selected
  EXPECT_EQ(index, -1);
  EXPECT_EQ(combo.currentIndex(), -1);

  gblnTerminating = true;
  SelectItemInCombo_CodeJock(combo, 50, index);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(ComboTest, SelectByTextIsExact) {
  struct Case { QString text; qint32 expected; };
  const Case cases[] = {{"Views", 1}, {"abc", -1}, {"ABC", 2}, {"", -1}, {"View", -1}};
  for (const Case& c : cases) {
    combo.setCurrentIndex(0);
    EXPECT_EQ(SelectItemInComboByString_CodeJock(combo, c.text), c.expected) << c.text.toStdString();
    EXPECT_EQ(combo.currentIndex(), c.expected);
    combo.setCurrentIndex(0);
    EXPECT_EQ(SelectItemInComboByText(combo, c.text), c.expected);
    qint32 index = 99;
    EXPECT_EQ(ComboCodeJock_SelectByString(combo, c.text, index), c.expected >= 0);
    EXPECT_EQ(index, c.expected);
  }
  combo.setCurrentIndex(0);
  gblnTerminating = true;
  EXPECT_EQ(SelectItemInComboByString_CodeJock(combo, "Views"), -1);
  EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_F(ComboTest, SelectedTextAndIdAndCopies) {
  QString text = "x";
  qint32 id = 5;
  ComboCodeJock_GetSelTextAndId(combo, text, id);
  EXPECT_EQ(text, "");
  EXPECT_EQ(id, 0);
  combo.setCurrentIndex(2);
  ComboCodeJock_GetSelTextAndId(combo, text, id);
  EXPECT_EQ(text, "ABC");
  EXPECT_EQ(id, 7);

  CodeJockCombo copy;
  EXPECT_TRUE(ComboCodeJock_PopulateFromCombo(combo, copy, true));
  EXPECT_EQ(copy.count(), 3);
  EXPECT_EQ(copy.currentIndex(), 2);
  EXPECT_TRUE(ComboCodeJock_PopulateFromCombo(combo, copy, false));
  EXPECT_EQ(copy.currentIndex(), -1);

  EXPECT_TRUE(ComboCodeJock_PopulateFromStringArray(copy, {"a", "b", "c"}, 2));
  EXPECT_EQ(copy.count(), 2);
}

TEST_F(ComboTest, ProgressBarConfigureSkipsJsonRuns) {
  ProgressBar bar;
  bar.setRange(5, 10);
  SetJsonOutputModeTest([] { return true; });
  ProgressBarConfigure(bar, 0xFFFFFF);
  EXPECT_EQ(bar.minimum(), 5);

  SetJsonOutputModeTest(nullptr);
  ProgressBarConfigure(bar, 0);
  EXPECT_EQ(bar.minimum(), 0);
  EXPECT_EQ(bar.maximum(), 100);
  EXPECT_EQ(bar.value(), 0);
  EXPECT_EQ(bar.backColor(), kWinButtonFace);
  EXPECT_EQ(bar.barColor(), 0xFDE8C4);
  ProgressBarConfigure(bar, 0xFFFFFF);
  EXPECT_EQ(bar.backColor(), 0xFFFFFF);
}
