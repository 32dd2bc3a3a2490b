#include <gtest/gtest.h>

#include "platform/widgets/PVListBox.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QVector<QStringList> Rows(int n) {
  QVector<QStringList> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i)
    rows.append({QStringLiteral("dbo.Object%1").arg(i), QStringLiteral("2024-01-01"), QString::number(i + 100)});
  return rows;
}

}  // namespace

TEST(PVListBox, TenThousandRowsArriveInOneReset) {
  PVListBox list;
  list.setColumnCount(3);
  QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(list.model(), &QAbstractItemModel::rowsInserted);
  list.setRows(Rows(10000));
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 0);
  EXPECT_EQ(list.listCount(), 10000);
  EXPECT_EQ(list.subItem(9999, 0), "dbo.Object9999");
  EXPECT_EQ(list.subItem(9999, 2), "10099");
  EXPECT_EQ(list.subItem(10000, 0), "");
  EXPECT_EQ(list.subItem(0, 7), "");

  list.appendRows(Rows(5));  // appending is one insertion, not a reset
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 1);
  EXPECT_EQ(list.listCount(), 10005);
}

TEST(PVListBox, CheckStatePerRowAndForAll) {
  PVListBox list;
  list.setColumnCount(2);
  list.setRows(Rows(4));
  EXPECT_FALSE(list.isChecked(0));
  list.setChecked(2, true);
  EXPECT_TRUE(list.isChecked(2));
  EXPECT_EQ(list.model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  list.setAllChecked(true);
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(list.isChecked(r));
  list.setChecked(1, false);
  EXPECT_FALSE(list.isChecked(1));
  EXPECT_FALSE(list.isChecked(-1));
  EXPECT_FALSE(list.isChecked(4));
  list.setRows(Rows(2));  // a new fill starts unchecked
  EXPECT_FALSE(list.isChecked(0));
}

TEST(PVListBox, UserTickReportsItemCheck) {
  PVListBox list;
  list.setRows(Rows(3));
  list.show();
  list.setSelected(1, true);
  QSignalSpy checks(&list, &PVListBox::itemCheck);
  QTest::keyClick(&list, Qt::Key_Space);
  ASSERT_EQ(checks.count(), 1);
  EXPECT_EQ(checks.at(0).at(0).toInt(), 1);
  EXPECT_TRUE(checks.at(0).at(1).toBool());
  EXPECT_TRUE(list.isChecked(1));
}

TEST(PVListBox, SelectionStateCurrentRowAndSignal) {
  PVListBox list;
  list.setColumnCount(3);
  list.setRows(Rows(5));
  EXPECT_EQ(list.currentRow(), -1);
  EXPECT_EQ(list.text(), "");

  QSignalSpy changes(&list, &PVListBox::selectChange);
  list.setSelected(3, true);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toInt(), 3);
  EXPECT_TRUE(list.isSelected(3));
  EXPECT_EQ(list.currentRow(), 3);
  EXPECT_EQ(list.text(), "dbo.Object3");

  list.setSelected(1, true);  // single selection: the old row lets go
  EXPECT_TRUE(list.isSelected(1));
  EXPECT_FALSE(list.isSelected(3));
  EXPECT_EQ(changes.count(), 2);

  list.setSelected(1, false);
  EXPECT_FALSE(list.isSelected(1));
  EXPECT_EQ(list.text(), "");

  list.setMultiSelect(true);
  list.setAllSelected(true);
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(list.isSelected(r));
  list.setAllSelected(false);
  for (int r = 0; r < 5; ++r) EXPECT_FALSE(list.isSelected(r));

  list.setTag("OFF");
  EXPECT_EQ(list.tag(), "OFF");
}
