#include <gtest/gtest.h>

#include "core/CConCat.h"
#include "core/modArrays.h"

namespace {
TwoStr item(const QString& name, qint32 key = 0, qint32 id = 0) {
  TwoStr t;
  t.Str1 = name;
  t.Lng1 = id;
  t.Lng2 = key;
  return t;
}

QStringList names(const QList<TwoStr>& items) {
  QStringList out;
  for (const TwoStr& t : items) out << t.Str1;
  return out;
}
}  // namespace

TEST(Arrays, SortByLng2IsStableBothWays) {
  QList<TwoStr> items{item("a", 50), item("b", 10), item("c", 50), item("d", 30), item("e", 10), item("f", 50)};
  ShellSortArray_TwoStr_ByLongEl(items, false);
  EXPECT_EQ(names(items), QStringList({"b", "e", "d", "a", "c", "f"}));
  ShellSortArray_TwoStr_ByLongEl(items, true);
  EXPECT_EQ(names(items), QStringList({"a", "c", "f", "d", "b", "e"}));

  QList<TwoStr> none;
  ShellSortArray_TwoStr_ByLongEl(none, false);
  EXPECT_TRUE(none.isEmpty());
}

TEST(Arrays, SortsAndSearchesBeyond32767Entries) {
  const qint32 n = 100000;
  QList<TwoStr> items;
  items.reserve(n);
  for (qint32 i = 0; i < n; ++i) items << item(QString::number(i), (i * 7919) % 1000, i);
  ShellSortArray_TwoStr_ByLongEl(items, false);
  for (qint32 i = 1; i < n; ++i) {
    ASSERT_LE(items.at(i - 1).Lng2, items.at(i).Lng2) << i;
    if (items.at(i - 1).Lng2 == items.at(i).Lng2) {
      ASSERT_LT(items.at(i - 1).Lng1, items.at(i).Lng1) << i;
    }
  }
  EXPECT_EQ(GetElIndexInArr_TwoStr(items, n, items.at(n - 1).Str1), n - 1);

  QStringList texts;
  for (qint32 i = n; i > 0; --i) texts << QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
  QuickSortStringArray(texts, 0, n - 1);
  EXPECT_EQ(texts.first(), "000001");
  EXPECT_EQ(texts.last(), "100000");
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
}

TEST(Arrays, QuickSortComparesCharacterCodesWithinTheRange) {
  QStringList texts{"z", "a", "B", "A", "b", "y"};
  QuickSortStringArray(texts, 1, 4);
  EXPECT_EQ(texts, QStringList({"z", "A", "B", "a", "b", "y"}));
  QuickSortStringArray(texts, 3, 3);
  QuickSortStringArray(texts, -5, 99);
  EXPECT_EQ(texts, QStringList({"A", "B", "a", "b", "y", "z"}));
}

TEST(Arrays, SearchingAndDuplicates) {
  const QList<TwoStr> list{item("Orders"), item("Customers")};
  EXPECT_EQ(GetElIndexInArr_TwoStr(list, 2, "Customers"), 1);
  EXPECT_EQ(GetElIndexInArr_TwoStr(list, 2, "orders"), -1);
  EXPECT_EQ(GetElIndexInArr_TwoStr(list, 1, "Customers"), -1);
  EXPECT_EQ(GetElIndexInArr_TwoStr(list, 9, "Customers"), 1);

  EXPECT_FALSE(AreDuplicatesInArr_TwoStr({item("a"), item("b"), item("a")}, 3));
  EXPECT_TRUE(AreDuplicatesInArr_TwoStr({item("a"), item("a"), item("b")}, 3));
  EXPECT_FALSE(AreDuplicatesInArr_TwoStr({item("a"), item("A")}, 2));
  EXPECT_FALSE(AreDuplicatesInArr_TwoStr({item("a"), item("a")}, 1));

  QList<CompLine> lines(3);
  lines[1].Text = "CREATE TABLE x";
  lines[2].Text = "GO";
  qint32 index = 99;
  EXPECT_TRUE(ElementExistsInArray_CompLine(lines, "create table x", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(ElementExistsInArray_CompLine(lines, "", index));  // the unused element 0 is not searched
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(ElementExistsInArray_CompLine({}, "GO", index));
  EXPECT_FALSE(IsArrayDimensioned(QList<CompLine>()));
  EXPECT_TRUE(IsArrayDimensioned(lines));
}

TEST(Arrays, ConcatenateCopiesOrAppends) {
  const QList<TwoStr> source{item("s1"), item("s2"), item("s3")};
  QList<TwoStr> target;
  ConcatenateArrays_TwoStr(target, source, 0, 3);
  EXPECT_EQ(names(target), QStringList({"s1", "s2", "s3"}));

  target = {item("t1"), item("t2")};
  ConcatenateArrays_TwoStr(target, source, 2, 0);
  EXPECT_EQ(names(target), QStringList({"t1", "t2"}));
  ConcatenateArrays_TwoStr(target, source, 2, 2);
  EXPECT_EQ(names(target), QStringList({"t1", "t2", "s1", "s2"}));
  ConcatenateArrays_TwoStr(target, source, 1, 1);  // entries past the target count are replaced
  EXPECT_EQ(names(target), QStringList({"t1", "s1"}));
}

TEST(Arrays, BoundsAndJoining) {
  EXPECT_FALSE(IsArrayAllocated(QStringList()));
  EXPECT_FALSE(IsArrayAllocated(QList<TwoStr>()));
  EXPECT_TRUE(IsArrayAllocated(QStringList{""}));
  EXPECT_EQ(ConvertArrayToString({}), "");
  EXPECT_EQ(ConvertArrayToString({"a", "b", "c"}), "a, b, c");
  EXPECT_EQ(GetArrayElementSafe({"a", "b"}, 1), "b");
  EXPECT_EQ(GetArrayElementSafe({"a", "b"}, 2), "");
  EXPECT_EQ(GetArrayElementSafe({"a", "b"}, -1), "");
  EXPECT_EQ(GetArrayElementSafe({}, 0), "");
}

TEST(CConCatTest, GrowsInLargeStepsAndReturnsOnlyTheUsedText) {
  CConCat a;
  EXPECT_EQ(a.Text(), "");
  a.Append("0123456789");
  EXPECT_EQ(a.BufferLength(), 50000);
  EXPECT_EQ(a.Text(), "0123456789");
  a.Append("ab");
  EXPECT_EQ(a.BufferLength(), 50000);
  EXPECT_EQ(a.Text(), "0123456789ab");
  a.CutLastChar();
  EXPECT_EQ(a.Text(), "0123456789a");

  CConCat b;
  b.Append(QString(60000, u'x'));
  EXPECT_EQ(b.BufferLength(), 60000);
  b.Append("y");
  EXPECT_EQ(b.BufferLength(), 110000);
  EXPECT_EQ(b.Text(), QString(60000, u'x') + "y");

  CConCat c;
  c.setText("start");
  EXPECT_EQ(c.BufferLength(), 5);
  c.Append("");
  EXPECT_EQ(c.BufferLength(), 50005);
  c.Append("!");
  EXPECT_EQ(c.Text(), "start!");
  CConCat empty;
  empty.CutLastChar();
  EXPECT_EQ(empty.Text(), "");
}
