// A database's object list as a numbered text with row counts.
#include "DefsTestSupport.h"

#include "sqlserver/CatalogServices.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/modNew.h"

namespace {

class RecordingOwner : public ListTextOwner {
 public:
  bool Cancelled() override { return cancelAfter >= 0 && shown.size() >= cancelAfter; }
  void ShowName(const QString& pstrName) override { shown << pstrName; }
  QStringList shown;
  qsizetype cancelAfter = -1;
};

AdoRecordsetPtr UserTables(const ServerRecord& s) {
  AdoRecordsetPtr rs;
  GetAdoRS(s, 1,
           QStringLiteral("select name, refdate, id from sysobjects where OBJECTPROPERTY(id, N'IsUserTable') = 1 "
                          "and name IN ('Customers', 'Orders', 'Regions') order by name"),
           rs, QStringLiteral("Shop"));
  return rs;
}

TEST(DefsListText, NumberPaddingEndsInTheFourthColumn) {
  for (qint32 n : {1, 9, 10, 99, 100, 999, 1000, 9999})
    EXPECT_EQ((GetNumberPadding(n) + QString::number(n)).size(), 4) << n;
  EXPECT_EQ(GetNumberPadding(12345), "");
}

TEST_F(DefsTest, TablesWithTheirRowCounts) {
  ServerRecord s = Server();
  RecordingOwner owner;
  const QString text = RecordsetToString(&owner, UserTables(s), 50, s, QStringLiteral("Shop"), true);
  // The two Orders tables are counted each in its own schema, and named so.
  EXPECT_EQ(text, DefsLines({"   1  Customers (3 records)", "   2  dbo.Orders (4 records)", "   3  sales.Orders (2 records)",
                             "   4  Regions (2 records)", ""}));
  EXPECT_EQ(owner.shown, QStringList({QStringLiteral("Customers"), QStringLiteral("Orders"), QStringLiteral("Orders"),
                                      QStringLiteral("Regions")}));
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DefsTest, OtherTypesAreNamesOnly) {
  ServerRecord s = Server();
  AdoRecordsetPtr rs;
  GetAdoRS(s, 1,
           QStringLiteral("select name, refdate, id from sysobjects where OBJECTPROPERTY(id, N'IsView') = 1 order by name"),
           rs, QStringLiteral("Shop"));
  EXPECT_EQ(RecordsetToString(nullptr, rs, 30, s, QStringLiteral("Shop"), false),
            DefsLines({"vCustomerOrders", "vRegions", ""}));
  EXPECT_TRUE(RecordsetToString(nullptr, nullptr, 30, s, QStringLiteral("Shop"), true).isEmpty());
}

TEST_F(DefsTest, CountsAreFormattedAndSingular) {
  ServerRecord s = Server();
  const TableRecordCounter previous = SetTableRecordCounter([](ServerRecord&, QString& table, const QString&) {
    return table.contains(QStringLiteral("Customers")) ? 1 : 1234;
  });
  EXPECT_EQ(RecordsetToString(nullptr, UserTables(s), 50, s, QStringLiteral("Shop"), false),
            DefsLines({"Customers (1 record)", "dbo.Orders (1,234 records)", "sales.Orders (1,234 records)",
                       "Regions (1,234 records)", ""}));
  SetTableRecordCounter(previous);
}

TEST_F(DefsTest, CancelStopsTheTextAndAFailedCountIsSaidOnItsLine) {
  ServerRecord s = Server();
  RecordingOwner owner;
  owner.cancelAfter = 2;
  EXPECT_EQ(RecordsetToString(&owner, UserTables(s), 30, s, QStringLiteral("Shop"), true),
            DefsLines({"   1  Customers", "   2  dbo.Orders", ""}));

  int calls = 0;
  const TableRecordCounter previous = SetTableRecordCounter([&](ServerRecord&, QString&, const QString&) {
    return ++calls == 2 ? -1 : 5;
  });
  EXPECT_EQ(RecordsetToString(nullptr, UserTables(s), 50, s, QStringLiteral("Shop"), true),
            DefsLines({"   1  Customers (5 records)", "   2  dbo.Orders (records not counted)",
                       "   3  sales.Orders (5 records)", "   4  Regions (5 records)", ""}));
  SetTableRecordCounter(previous);
}

}  // namespace
