// The statements of the data comparison and the data tools: counts, ordered
// and keyed reads, the row updates, backups and imports.
#include <gtest/gtest.h>

#include "CatalogQueries.h"
#include "ShopServers.h"

namespace {

class DataStatements : public ::testing::Test {
protected:
  void SetUp() override {
    shop = MakeShopServers();
    src = shop.source->connect(QStringLiteral("ShopSource"));
    tgt = shop.target->connect(QStringLiteral("ShopTarget"));
  }
  void TearDown() override {
    src.reset();
    tgt.reset();
    StandinServer::removeAll();
  }

  ShopServers shop;
  std::unique_ptr<StandinSession> src;
  std::unique_ptr<StandinSession> tgt;
};

int errorOf(StandinSession& s, const QString& sql) {
  try {
    s.execute(sql);
  } catch (const StandinError& e) {
    return e.number();
  }
  return -1;
}

TEST_F(DataStatements, CountingRecordsAndTheRetryWithTheSchema) {
  EXPECT_EQ(Rows(src->execute(q::RecordCount(QStringLiteral("[Orders]")))), QStringList{"4"});
  const StandinResult count = src->execute(q::RecordCount(QStringLiteral("[Orders]")));
  EXPECT_EQ(count.sets[0].columns[0].name, QStringLiteral("RecsCount"));
  // COUNT_BIG is a bigint however few the rows; COUNT an int, as SQL Server types them.
  EXPECT_EQ(count.sets[0].columns[0].typeName, QStringLiteral("bigint"));
  EXPECT_EQ(count.sets[0].rows[0][0].typeId(), QMetaType::LongLong);
  const StandinResult both = src->execute(
      QStringLiteral("SELECT COUNT(*), n = COUNT_BIG([OrderId]), COUNT(*) + 1 AS more, COUNT_BIG(*) FROM [Orders]"));
  QStringList types;
  for (const StandinColumn& c : both.sets[0].columns) types << c.typeName;
  EXPECT_EQ(types, (QStringList{"int", "bigint", "int", "bigint"}));
  EXPECT_EQ(Rows(both), QStringList{"4|4|5|4"});
  // sales.Regions is not reachable by its bare name: invalid object name, then
  // the schema-qualified retry works.
  EXPECT_EQ(errorOf(*src, q::RecordCount(QStringLiteral("[Regions]"))), StandinError::kInvalidObject);
  EXPECT_EQ(Rows(src->execute(q::RecordCount(QStringLiteral("[sales].[Regions]")))), QStringList{"2"});
  EXPECT_EQ(Rows(tgt->execute(q::RecordCount(QStringLiteral("[dbo].[Orders]")))), QStringList{"3"});
}

TEST_F(DataStatements, OrderedReadsWithTheSameColumnList) {
  const QString select = QStringLiteral("SELECT [OrderId],[CustomerId],[OrderDate],[Amount],[Status] FROM ");
  const StandinResult s = src->execute(select + QStringLiteral("[Orders] ORDER BY [OrderId] "));
  EXPECT_EQ(Rows(s), (QStringList{"100|1|2024-02-01 00:00:00|12.50|N", "105|1|2024-02-03 00:00:00|99.99|S",
                                  "110|2|2024-02-04 00:00:00|7.00|N", "115|3|2024-02-05 00:00:00|250.00|S"}));
  EXPECT_EQ(s.sets[0].columns[2].typeName, QStringLiteral("datetime"));
  EXPECT_EQ(s.sets[0].columns[3].typeName, QStringLiteral("decimal"));
  EXPECT_EQ(s.sets[0].columns[3].precision, 18);
  EXPECT_EQ(s.sets[0].columns[3].scale, 2);
  EXPECT_EQ(s.sets[0].columns[4].size, 1);
  // The source's column list applied to the target table (two blanks after FROM).
  EXPECT_EQ(Rows(tgt->execute(select + QStringLiteral(" [Orders] ORDER BY [CustomerId], [OrderId] "))).size(), 3);
  // A column only the source has: the trial SELECT on the target fails.
  EXPECT_EQ(errorOf(*tgt, QStringLiteral("SELECT [OrderId],[Comment] FROM  [Orders]")), StandinError::kInvalidColumn);
}

TEST_F(DataStatements, TextComparesIgnoreCaseAndTrailingBlanks) {
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT [CustomerId] FROM [Customers] WHERE [Name] = 'ALPHA  '"))),
            QStringList{"1"});
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT [Name] FROM [Customers] ORDER BY [Name]"))),
            (QStringList{"Alpha", "Beta", "O'Brien"}));
  // char(n) comes back padded to its length.
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT [RegionCode] FROM [sales].[Regions] WHERE [RegionCode] = 'NOR'"))),
            QStringList{"NOR"});
}

TEST_F(DataStatements, DatesCompareAsPointsInTime) {
  const QString sql = QStringLiteral("SELECT [OrderId] FROM [Orders] WHERE [OrderDate] = ");
  EXPECT_EQ(Rows(src->execute(sql + QStringLiteral("'2024-02-03 00:00:00.000'"))), QStringList{"105"});
  EXPECT_EQ(Rows(src->execute(sql + QStringLiteral("'20240203'"))), QStringList{"105"});
  EXPECT_EQ(Rows(src->execute(sql + QStringLiteral("?"), {QDateTime(QDate(2024, 2, 3), QTime(0, 0))})), QStringList{"105"});
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT [CustomerId] FROM [Customers] WHERE [Created] > '2024-01-06T11:29' "
                                              "ORDER BY [Created] DESC"))),
            (QStringList{"3", "2"}));
}

TEST_F(DataStatements, KeyedReadsAndRowChanges) {
  // The row criteria of the data update: values as quoted text.
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT * FROM [Customers] WHERE [CustomerId] = '3'"))),
            QStringList{"3|O'Brien|Cork|NULL|2024-01-07 09:15:00"});
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT * FROM [Customers] WHERE [Name] = 'O''Brien' AND [CustomerId] = '3'"))).size(), 1);
  // A row only in the target is deleted through the nested EXEC wrapper; while
  // an order refers to it, the foreign key refuses.
  const QString removeCustomer = q::ExecWrapper(QStringLiteral("DELETE [Customers] WHERE [CustomerId] = '4'"),
                                                QStringLiteral("ShopTarget"));
  try {
    tgt->execute(removeCustomer);
    ADD_FAILURE() << "delete of a referenced row succeeded";
  } catch (const StandinError& e) {
    EXPECT_EQ(e.number(), StandinError::kForeignKeyConflict);
    EXPECT_EQ(e.message(), QStringLiteral("The DELETE statement conflicted with the REFERENCE constraint "
                                          "\"FK_Orders_Customers\". The conflict occurred in database \"ShopTarget\", "
                                          "table \"dbo.Orders\", column 'CustomerId'."));
  }
  tgt->execute(q::ExecWrapper(QStringLiteral("DELETE [Orders] WHERE [CustomerId] = '4'"), QStringLiteral("ShopTarget")));
  EXPECT_EQ(tgt->execute(removeCustomer).rowsAffected, 1);
  // A row only in the source is added with its identity value.
  tgt->execute(QStringLiteral("SET IDENTITY_INSERT [Customers] ON"));
  tgt->execute(QStringLiteral("INSERT INTO [Customers] ([CustomerId],[Name],[City],[Email],[Created]) VALUES (?,?,?,?,?)"),
               {3, QStringLiteral("O'Brien"), QStringLiteral("Cork"), QVariant(), QStringLiteral("2024-01-07 09:15:00")});
  // A differing row gets the source's values.
  const StandinResult upd = tgt->execute(QStringLiteral("UPDATE [Customers] SET [City] = ? WHERE [CustomerId] = ?"),
                                         {QVariant(), 2});
  EXPECT_EQ(upd.rowsAffected, 1);
  EXPECT_EQ(Rows(tgt->execute(QStringLiteral("SELECT [CustomerId],[City] FROM [Customers] ORDER BY [CustomerId]"))),
            (QStringList{"1|Oslo", "2|NULL", "3|Cork"}));
}

TEST_F(DataStatements, IdentityRules) {
  // Without IDENTITY_INSERT the identity column cannot be given...
  EXPECT_EQ(errorOf(*src, QStringLiteral("INSERT INTO [Orders] ([OrderId],[CustomerId],[OrderDate]) VALUES (1, 1, '2024-03-01')")),
            StandinError::kIdentityInsertOff);
  // ...and is numbered from the seed by the increment.
  src->execute(QStringLiteral("INSERT INTO [Orders] ([CustomerId],[OrderDate]) VALUES (2, '2024-03-01')"));
  src->execute(QStringLiteral("INSERT INTO [Orders] VALUES (2, '2024-03-02', 1, 'N', NULL)"));
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT TOP 2 OrderId, Amount FROM Orders ORDER BY OrderId DESC"))),
            (QStringList{"125|1.00", "120|0.00"}));
  // With it, the column list must name the identity column.
  src->execute(QStringLiteral("SET IDENTITY_INSERT [Orders] ON"));
  EXPECT_EQ(errorOf(*src, QStringLiteral("INSERT INTO [Orders] ([CustomerId],[OrderDate]) VALUES (2, '2024-03-01')")),
            StandinError::kIdentityValueMissing);
  EXPECT_EQ(errorOf(*src, QStringLiteral("INSERT INTO [Orders] VALUES (500, 2, '2024-03-02', 1, 'N', NULL)")),
            StandinError::kIdentityColumnList);
  src->execute(QStringLiteral("INSERT INTO [Orders] ([OrderId],[CustomerId],[OrderDate]) VALUES (500, 2, '2024-03-01')"));
  src->execute(QStringLiteral("SET IDENTITY_INSERT [Orders] OFF"));
  src->execute(QStringLiteral("INSERT INTO [Orders] ([CustomerId],[OrderDate]) VALUES (2, '2024-03-01')"));
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT MAX(OrderId) FROM Orders"))), QStringList{"505"});
  // A table without an identity column: the silent identity switch fails.
  EXPECT_EQ(errorOf(*src, QStringLiteral("SET IDENTITY_INSERT [sales].[Regions] ON")), StandinError::kNoIdentityColumn);
  // Duplicate keys and missing values fail as on SQL Server.
  EXPECT_EQ(errorOf(*src, QStringLiteral("INSERT INTO [sales].[Regions] ([RegionCode]) VALUES ('NOR')")),
            StandinError::kDuplicateKey);
  EXPECT_EQ(errorOf(*src, QStringLiteral("INSERT INTO [Customers] ([City]) VALUES ('x')")), StandinError::kNullNotAllowed);
}

// Which n rows a TOP n without ORDER BY reads SQL Server leaves undefined
// ("TOP (Transact-SQL)"): of a column whose values differ the read is
// refused; of one whose values are alike, any n rows read the same.
TEST_F(DataStatements, DataAnalyzerReadsTheFirstRows) {
  EXPECT_EQ(errorOf(*src, QStringLiteral("SELECT TOP 3 [Status] FROM [dbo].[Orders]")), StandinError::kUnsupported);
  src->execute(QStringLiteral("UPDATE [dbo].[Orders] SET [Status] = 'S'"));
  const StandinResult top = src->execute(QStringLiteral("SELECT TOP 3 [Status] FROM [dbo].[Orders]"));
  EXPECT_EQ(Rows(top), (QStringList{"S", "S", "S"}));
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT [Status] FROM [dbo].[Orders]"))).size(), 4);
  EXPECT_EQ(Rows(src->execute(QStringLiteral("SELECT [Total] FROM [sales].[Orders] ORDER BY [Total]"))),
            (QStringList{"NULL", "10.5000"}));
}

TEST_F(DataStatements, BackupCopiesIntoANewTable) {
  // Structure only, in the same database, through the nested EXEC wrapper.
  StandinResult r = src->execute(q::ExecWrapper(QStringLiteral("SELECT * INTO [Orders_bak] FROM [Orders] WHERE 1 = 2"),
                                                QStringLiteral("ShopSource")));
  EXPECT_EQ(r.rowsAffected, 0);
  EXPECT_EQ(Rows(src->execute(q::RecordCount(QStringLiteral("[Orders_bak]")))), QStringList{"0"});
  // The copy has the columns with their types, nullability and identity, and no constraints.
  EXPECT_EQ(Rows(src->execute(q::TableColumns(QStringLiteral("Orders_bak"), 0))).value(0).section(u'|', 0, 9),
            QStringLiteral("OrderId|NULL|0|4|10|0|int|100|5|Y"));
  EXPECT_EQ(Rows(src->execute(q::TableColumns(QStringLiteral("Orders_bak"), 0))).value(3).section(u'|', 0, 6),
            QStringLiteral("Amount|NULL|0|9|18|2|decimal"));
  EXPECT_TRUE(Rows(src->execute(q::TableConstraints(QStringLiteral("Orders_bak")))).isEmpty());
  // With rows; the table exists now, so a second copy of that name fails.
  r = src->execute(q::ExecWrapper(QStringLiteral("SELECT * INTO [Orders_20240301101500] FROM [Orders]"),
                                  QStringLiteral("ShopSource")));
  EXPECT_EQ(r.rowsAffected, 4);
  EXPECT_EQ(errorOf(*src, q::ExecWrapper(QStringLiteral("SELECT * INTO [Orders_bak] FROM [Orders]"), QStringLiteral("ShopSource"))),
            StandinError::kObjectExists);
  // Into another database of the same server, named in three parts with dbo.
  shop.source->createDatabase(QStringLiteral("Archive"));
  r = src->execute(q::ExecWrapper(
      QStringLiteral("SELECT * INTO [Archive].[dbo].[Customers_bak] FROM [ShopSource].[dbo].[Customers]"),
      QStringLiteral("ShopSource")));
  EXPECT_EQ(r.rowsAffected, 3);
  auto archive = shop.source->connect(QStringLiteral("Archive"));
  EXPECT_EQ(Rows(archive->execute(q::RecordCount(QStringLiteral("[Customers_bak]")))), QStringList{"3"});
  EXPECT_EQ(FirstColumn(archive->execute(q::ObjectList(50, true))), QStringList{"Customers_bak"});
  EXPECT_EQ(src->currentDatabase(), QStringLiteral("ShopSource"));
  // An expression's column takes the expression's type and nullability on
  // SQL Server ("SELECT - INTO Clause": `1` is int NOT NULL); not known here,
  // so refused, and no table is left behind.
  EXPECT_EQ(errorOf(*src, QStringLiteral("SELECT [OrderId], [OrderId] + 1 AS [Next] INTO [Orders_next] FROM [Orders]")),
            StandinError::kUnsupported);
  EXPECT_EQ(errorOf(*src, QStringLiteral("SELECT 1 FROM [Orders_next]")), 208);
}

TEST_F(DataStatements, ImportInsertsEveryValueAsText) {
  shop.target->runScript(QStringLiteral("ShopTarget"),
                         QStringLiteral("CREATE TABLE dbo.Offenders (OffenderNumber varchar(10) NOT NULL, OffLastName "
                                        "varchar(30) NULL, OffFirstName varchar(30) NULL, Origin varchar(10) NULL, "
                                        "SenderlastName varchar(30) NULL, SenderFirstName varchar(30) NULL)\nGO\n"));
  const QString insert =
      QStringLiteral("INSERT INTO [Offenders] ") + "([OffenderNumber] " + ",[OffLastName] " + ",[OffFirstName] " +
      ",[Origin] " + ",[SenderlastName] " + ",[SenderFirstName]) " + "VALUES (" + "'" + "0042" + "' , '" + "O''Hara" +
      "' , '" + "Kim" + "' , '" + "" + "' , '" + "Lee" + "' , '" + "Ann" + "')";
  EXPECT_EQ(tgt->execute(insert).rowsAffected, 1);
  EXPECT_EQ(Rows(tgt->execute(QStringLiteral("SELECT * FROM [Offenders]"))), QStringList{"0042|O'Hara|Kim||Lee|Ann"});
}

}  // namespace
