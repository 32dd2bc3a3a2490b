#include <gtest/gtest.h>

#include "platform/widgets/CodeJockCombo.h"

#include <QSignalSpy>

TEST(CodeJockCombo, FillKeepsItemDataAndSelectsNothing) {
  CodeJockCombo combo;
  QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);
  combo.setItems({"Tables", "Procedures", "Functions"}, {50, 10, -2147483647 - 1});
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(combo.itemData32(1), 10);
  EXPECT_EQ(combo.itemData32(2), -2147483647 - 1);
  EXPECT_EQ(combo.newIndex(), 2);

  combo.setCurrentIndex(1);
  EXPECT_EQ(combo.currentText(), "Procedures");
  EXPECT_EQ(changes.count(), 1);
  combo.setItemData32(1, 77);
  EXPECT_EQ(combo.itemData32(1), 77);

  combo.addItem("Views");
  EXPECT_EQ(combo.newIndex(), 3);
  combo.clear();
  EXPECT_EQ(combo.newIndex(), -1);
  combo.setItems({"x"});
  EXPECT_EQ(combo.itemData32(0), 0);
}
