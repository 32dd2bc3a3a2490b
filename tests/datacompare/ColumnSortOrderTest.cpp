// A column's values ordered as its type orders them, not as their texts.
#include "datacompare/ColumnSortOrder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>

namespace {

struct OrderCase {
  const char* type;
  QVariant lower;
  QVariant higher;
};

TEST(ColumnSortOrder, EachTypeSortsByItsValue) {
  const OrderCase cases[] = {
      {"decimal", "10.00", "100.00"},
      {"decimal", "9.50", "10.00"},          // as texts 10.00 would come first
      {"numeric", "-12.5", "-3.25"},
      {"numeric", "-0.01", "0.00"},
      {"money", "2.5000", "10.0000"},
      {"smallmoney", "101.2500", "1000.0000"},
      {"bigint", qlonglong(9), qlonglong(10)},
      {"int", "9", "10"},                    // a driver that hands integers over as text
      {"bit", false, true},
      {"float", 9.5, 10.25},
      {"real", "9.5", "10.25"},
      {"datetime", QDateTime(QDate(2024, 1, 2), QTime(0, 0)), QDateTime(QDate(2024, 1, 10), QTime(0, 0))},
      {"datetime2", "2024-01-02 00:00:00.0000000", "2024-01-10 00:00:00.0000000"},
      // By the instant: 10:00 at +02:00 is 08:00 UTC.
      {"datetimeoffset", "2024-01-01 10:00:00.0000000 +02:00", "2024-01-01 09:00:00.0000000 +00:00"},
      {"datetimeoffset", "2024-01-01 09:00:00.1000000 +00:00", "2024-01-01 09:00:00.2000000 +00:00"},
      // SQL Server's order starts at the last six bytes.
      {"uniqueidentifier", "{FFFFFFFF-FFFF-FFFF-FFFF-000000000001}", "{00000000-0000-0000-0000-000000000002}"},
      {"uniqueidentifier", "{00000000-0000-0000-0001-000000000000}", "{00000000-0000-0000-0100-000000000000}"},
      {"varbinary", QByteArray("\x01\xFF", 2), QByteArray("\x02", 1)},
      {"binary", QByteArray("\x7F", 1), QByteArray("\x80", 1)},
      {"nvarchar", "abc", "ABD"},
      {"nvarchar", "\u00C9clair", "Zulu"},  // accents after their letter, not after every letter
      {"Decimal", "2", "11"},                // any letter case of the type's name
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.lower.toString().toStdString() + " < " +
                 c.higher.toString().toStdString());
    const ColumnSortKind kind = ColumnSortKindOf(QString::fromLatin1(c.type));
    EXPECT_LT(CompareColumnValues(c.lower, c.higher, kind), 0);
    EXPECT_GT(CompareColumnValues(c.higher, c.lower, kind), 0);
    EXPECT_EQ(CompareColumnValues(c.lower, c.lower, kind), 0);
  }
}

// Text as SQL Server orders it under the column's collation (ORDER BY ... COLLATE).
TEST(ColumnSortOrder, TextSortsUnderItsCollation) {
  const struct {
    const char* collation;
    const char* lower;
    const char* higher;  // "" where the two are equal
  } cases[] = {
      {"SQL_Latin1_General_CP1_CI_AS", "\u00C9clair", "Zulu"},
      {"SQL_Latin1_General_CP1_CI_AS", "apple", "Banana"},
      {"SQL_Latin1_General_CP1_CI_AS", "ABC", ""},  // letter case does not count: equal to abc
      {"SQL_Latin1_General_CP1_CI_AS", "e", "\u00E9"},  // accents count
      {"Latin1_General_CI_AI", "\u00E9clair", ""},  // equal to eclair
      {"Latin1_General_CS_AS", "abc", "ABC"},  // lower case first
      {"Latin1_General_CS_AS", "ABC", "abd"},
      {"Latin1_General_BIN2", "Zulu", "apple"},  // code points
      {"Latin1_General_BIN2", "Zulu", "\u00C9clair"},
      {"Latin1_General_100_BIN", "B", "a"},
      {"Finnish_Swedish_CI_AS", "Zorro", "\u00C4rla"},  // \u00C4 after Z in Swedish
      {"German_PhoneBook_CI_AS", "\u00C4rger", "Zorn"},
      {"", "\u00C9clair", "Zulu"},  // a collation not known: as Latin1_General_CI_AS
      {"", "abc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.collation) + ": " + c.lower + " < " + c.higher);
    const ColumnSortOrder order(QStringLiteral("nvarchar"), QString::fromUtf8(c.collation));
    const QString lower = QString::fromUtf8(c.lower);
    const QString higher = QString::fromUtf8(c.higher);
    if (higher.isEmpty()) {
      const QString same = QString::fromUtf8(c.collation).contains("_AI") ? QStringLiteral("eclair") : lower.toLower();
      EXPECT_EQ(order.Compare(lower, same), 0);
      continue;
    }
    EXPECT_LT(order.Compare(lower, higher), 0);
    EXPECT_GT(order.Compare(higher, lower), 0);
    EXPECT_EQ(order.Compare(lower, lower), 0);
  }
  // Blanks that end a text do not count; NULLs first.
  const ColumnSortOrder ci(QStringLiteral("varchar"), QStringLiteral("SQL_Latin1_General_CP1_CI_AS"));
  EXPECT_EQ(ci.Compare(QStringLiteral("a  "), QStringLiteral("a")), 0);
  EXPECT_LT(ci.Compare(QVariant(), QStringLiteral("a")), 0);
  // A column of another type keeps its type's order.
  EXPECT_LT(ColumnSortOrder(QStringLiteral("int"), QString()).Compare(9, 10), 0);
}

TEST(ColumnSortOrder, EqualValuesInOtherFormsAndNullsFirst) {
  const ColumnSortKind exact = ColumnSortKindOf("decimal");
  EXPECT_EQ(CompareColumnValues("1.50", "1.5000", exact), 0);
  EXPECT_EQ(CompareColumnValues("-0.00", "0", exact), 0);
  const ColumnSortKind instant = ColumnSortKindOf("datetimeoffset");
  EXPECT_EQ(CompareColumnValues("2024-01-01 10:00:00.0000000 +01:00", "2024-01-01 09:00:00.0000000 +00:00", instant),
            0);
  for (const char* type : {"decimal", "nvarchar", "datetimeoffset", "uniqueidentifier", "varbinary", "sql_variant"}) {
    const ColumnSortKind kind = ColumnSortKindOf(QString::fromLatin1(type));
    EXPECT_LT(CompareColumnValues(QVariant(), "1", kind), 0) << type;
    EXPECT_EQ(CompareColumnValues(QVariant(), QVariant(), kind), 0) << type;
  }
}

}  // namespace
