// The catalog queries of the structure readers, run on the fixture databases;
// each test states what SQL Server returns for the same objects.
#include <gtest/gtest.h>

#include "CatalogQueries.h"
#include "ShopServers.h"

namespace {

class CatalogQueries : public ::testing::Test {
protected:
  static void SetUpTestSuite() { shop = new ShopServers(MakeShopServers()); }
  static void TearDownTestSuite() {
    delete shop;
    shop = nullptr;
    StandinServer::removeAll();
  }

  static StandinResult source(const QString& sql, const QString& db = QStringLiteral("ShopSource")) {
    return shop->source->connect(db)->execute(sql);
  }
  static StandinResult target(const QString& sql) { return shop->target->connect(QStringLiteral("ShopTarget"))->execute(sql); }
  static int id(const QString& name) {
    return source("SELECT object_id('" + name + "')").sets[0].rows[0][0].toInt();
  }

  static ShopServers* shop;
};

ShopServers* CatalogQueries::shop = nullptr;

TEST_F(CatalogQueries, ServerVersionIsTheProductVersion) {
  const StandinResult r = source(q::ServerVersion(), QStringLiteral("Master"));
  EXPECT_EQ(r.sets[0].columns[0].name, QStringLiteral("ServerVer"));
  EXPECT_EQ(Rows(r), QStringList{"9.00.3042.00"});
}

TEST_F(CatalogQueries, DefinitionTextComesBackExactlyAsWritten) {
  const QStringList text = FirstColumn(source(q::Procedure(QStringLiteral("GetCustomerOrders"))));
  ASSERT_EQ(text.size(), 1);
  EXPECT_EQ(text[0], QStringLiteral("CREATE PROCEDURE dbo.GetCustomerOrders\n  @CustomerId int\nAS\nBEGIN\n"
                                    "  SET NOCOUNT ON\n  SELECT OrderId, OrderDate, Amount\n  FROM dbo.Orders\n"
                                    "  WHERE CustomerId = @CustomerId\n  ORDER BY OrderDate\nEND\n"));
  // A leading comment of the batch belongs to the text, as on SQL Server.
  EXPECT_TRUE(FirstColumn(source(q::Procedure(QStringLiteral("Nothing")))).isEmpty());
}

TEST_F(CatalogQueries, LongDefinitionIsStoredIn4000CharacterPieces) {
  auto srv = StandinServer::create(QStringLiteral("LONG"));
  srv->createDatabase(QStringLiteral("D"));
  QString body = QStringLiteral("-- header comment\nCREATE PROCEDURE dbo.LongOne AS\n");
  while (body.size() < 9000) body += QStringLiteral("  SELECT 'a fairly long line of text in the procedure body'\n");
  srv->runScript(QStringLiteral("D"), body + QStringLiteral("GO\n"));
  const QStringList pieces = FirstColumn(srv->connect(QStringLiteral("D"))->execute(q::Procedure(QStringLiteral("LongOne"))));
  ASSERT_EQ(pieces.size(), 3);
  EXPECT_EQ(pieces[0].size(), 4000);
  EXPECT_EQ(pieces[1].size(), 4000);
  EXPECT_EQ(pieces.join(QString()), body);
}

TEST_F(CatalogQueries, IndexesOfAnIndexedView) {
  EXPECT_EQ(Rows(source(q::ViewIndexes(QStringLiteral("vRegions")))),
            (QStringList{"IX_vRegions|1|RegionCode", "IX_vRegions_Name|2|RegionName"}));
  EXPECT_TRUE(Rows(source(q::ViewIndexes(QStringLiteral("vCustomerOrders")))).isEmpty());
}

TEST_F(CatalogQueries, ColumnsOfATableByNameAndById) {
  const int orders = id(QStringLiteral("dbo.Orders"));
  const int amountDefault = id(QStringLiteral("DF_Orders_Amount"));
  const int statusDefault = id(QStringLiteral("DF_Orders_Status"));
  const QString t = QString::number(orders);
  // column|autoval|isnullable|length|prec|scale|datatype|seed|incr|isID|cdefault|table_id|col_id
  const QStringList expected = {
      "OrderId|NULL|0|4|10|0|int|100|5|Y|0|" + t + "|1",
      "CustomerId|NULL|0|4|10|0|int|100|5||0|" + t + "|2",
      "OrderDate|NULL|0|8|23|3|datetime|100|5||0|" + t + "|3",
      "Amount|NULL|0|9|18|2|decimal|100|5||" + QString::number(amountDefault) + "|" + t + "|4",
      "Status|NULL|0|1|1|NULL|char|100|5||" + QString::number(statusDefault) + "|" + t + "|5",
      "Comment|NULL|1|-1|-1|NULL|varchar|100|5||0|" + t + "|6",
  };
  const StandinResult byName = source(q::TableColumns(QStringLiteral("Orders"), 0));
  // A bare name matches dbo.Orders and sales.Orders alike: SQL Server returns
  // both tables' columns, interleaved by column order.
  QStringList dboRows;
  for (const QString& row : Rows(byName))
    if (row.section(u'|', 11, 11) == t) dboRows << row;
  EXPECT_EQ(dboRows, expected);
  EXPECT_EQ(Rows(byName).size(), 9);
  EXPECT_EQ(Rows(source(q::TableColumns(QStringLiteral("Orders"), orders))), expected);
  const QStringList names = {"column", "autoval", "isnullable", "length", "prec", "scale", "datatype", "identityseed",
                             "identityincrement", "isID", "cdefault", "table_id", "col_id"};
  for (int i = 0; i < names.size(); ++i) EXPECT_EQ(byName.sets[0].columns[i].name, names[i]);
}

TEST_F(CatalogQueries, CharacterColumnsReportBytesAndCharacters) {
  const QStringList rows = Rows(source(q::TableColumns(QStringLiteral("Customers"), 0)));
  ASSERT_EQ(rows.size(), 5);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("CustomerId|NULL|0|4|10|0|int|1|1|Y|")));
  EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Name|NULL|0|100|50|NULL|nvarchar|1|1||0|")));
  // An ntext column's prec is not read (its value is the engine's own).
  EXPECT_TRUE(rows[3].startsWith(QStringLiteral("Notes|NULL|1|16|NULL|NULL|ntext|1|1||0|")));
  // sales.Regions: ident_seed('Regions') looks in dbo, finds nothing and gives NULL.
  EXPECT_TRUE(Rows(source(q::TableColumns(QStringLiteral("Regions"), 0)))[0].startsWith(
      QStringLiteral("RegionCode|NULL|0|3|3|NULL|char|NULL|NULL||0|")));
}

TEST_F(CatalogQueries, DefaultTextIsUtf16AndItsConstraintHasAName) {
  const int orders = id(QStringLiteral("dbo.Orders"));
  const QByteArray bytes = source(q::DefaultValue(orders, 4)).sets[0].rows[0][0].toByteArray();
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
            QStringLiteral("((0))"));
  EXPECT_TRUE(Rows(source(q::DefaultValue(orders, 3))).isEmpty());
  EXPECT_EQ(FirstColumn(source(q::DefaultConstraintName(orders, id(QStringLiteral("DF_Orders_Amount"))))),
            QStringList{"DF_Orders_Amount"});
}

TEST_F(CatalogQueries, IndexLinesOfATable) {
  // column|index|indid|keyno|IsPKConstraint; a bare name reaches both Orders tables.
  EXPECT_EQ(Rows(source(q::Indexes(QStringLiteral("Orders"), false))),
            (QStringList{"OrderId|PK_Orders|1|1|1", "SalesOrderId|PK_SalesOrders|1|1|1", "OrderDate|IX_Orders_Date|2|1|0",
                         "CustomerId|IX_Orders_Date|2|2|0"}));
  EXPECT_EQ(Rows(source(q::Indexes(QStringLiteral("Orders"), true))),
            (QStringList{"OrderId|PK_Orders|1|1|1", "SalesOrderId|PK_SalesOrders|1|1|1"}));
  EXPECT_EQ(Rows(source(q::Indexes(QStringLiteral("Customers"), false))),
            (QStringList{"CustomerId|PK_Customers|1|1|1", "Name|UX_Customers_Name|2|1|0"}));
  // A non-clustered primary key has index number 2.
  EXPECT_EQ(Rows(source(q::Indexes(QStringLiteral("Regions"), false))), QStringList{"RegionCode|PK_Regions|2|1|1"});
  // The query joins through the table's child objects: a heap with only a
  // default has none of its rows.
  EXPECT_TRUE(Rows(source(q::Indexes(QStringLiteral("AuditLog"), false))).isEmpty());
}

TEST_F(CatalogQueries, DefaultConstraintsOfATable) {
  EXPECT_EQ(Rows(source(q::TableConstraints(QStringLiteral("Orders")))),
            (QStringList{"DF_Orders_Amount|((0))|Amount", "DF_Orders_Status|('N')|Status"}));
  EXPECT_EQ(Rows(source(q::TableConstraints(QStringLiteral("Customers")))),
            QStringList{"DF_Customers_Created|(getdate())|Created"});
  EXPECT_EQ(FirstColumn(source(QStringLiteral("SELECT text FROM syscomments WHERE id = object_id('CK_Orders_Amount')"))),
            QStringList{"([Amount]>=(0))"});
  // An unnamed default gets a generated name.
  const QStringList log = Rows(source(q::TableConstraints(QStringLiteral("AuditLog"))));
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("DF__AuditLog__Flag__")));
  EXPECT_TRUE(log[0].endsWith(QStringLiteral("|((0))|Flag")));
}

TEST_F(CatalogQueries, ForeignKeys) {
  EXPECT_EQ(Rows(source(q::ForeignKey(QStringLiteral("FK_Orders_Customers")))),
            QStringList{"FK_Orders_Customers|CustomerId|Customers|CustomerId|Orders"});
  EXPECT_TRUE(Rows(source(q::ForeignKey(QStringLiteral("FK_None")))).isEmpty());
  EXPECT_EQ(Rows(source(q::TableForeignKeys(QStringLiteral("Orders")))),
            (QStringList{"FK_Orders_Customers|CustomerId|Customers|CustomerId",
                         "FK_SalesOrders_Regions|RegionCode|Regions|RegionCode"}));
  EXPECT_TRUE(Rows(source(q::TableForeignKeys(QStringLiteral("Customers")))).isEmpty());
}

TEST_F(CatalogQueries, ClusteredPrimaryKeysOnly) {
  const StandinResult all = source(q::PrimaryKeys(QString()));
  QStringList names;
  for (const QString& row : Rows(all)) names << row.section(u'|', 0, 0) + u'|' + row.section(u'|', 3);
  EXPECT_EQ(names, (QStringList{"PK_Customers|CustomerId|1|Customers", "PK_Orders|OrderId|1|Orders",
                                "PK_SalesOrders|SalesOrderId|1|Orders"}));
  const StandinResult one = source(q::PrimaryKeys(QStringLiteral("PK_Orders")));
  ASSERT_EQ(one.sets[0].rows.size(), 1);
  EXPECT_EQ(one.sets[0].rows[0][2].toInt(), id(QStringLiteral("dbo.Orders")));
  EXPECT_EQ(one.sets[0].columns[1].typeName, QStringLiteral("datetime"));
  EXPECT_TRUE(Rows(source(q::PrimaryKeys(QStringLiteral("PK_Regions")))).isEmpty());
}

TEST_F(CatalogQueries, ObjectListsByType) {
  struct Case {
    int type;
    QStringList names;
  };
  const Case cases[] = {
      {10, {"GetCustomerOrders"}},
      {20, {"CustomerOrders", "OrderTotal", "RegionCodes"}},
      {30, {"vCustomerOrders", "vRegions"}},
      {40, {"trOrders_Insert", "trRegions_Update"}},
      {50, {"AuditLog", "Customers", "Orders", "Orders", "Regions"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstColumn(source(q::ObjectList(c.type, true))), c.names) << c.type;
    EXPECT_EQ(FirstColumn(source(q::ObjectList(c.type, false))), c.names) << c.type;
  }
  const StandinResult tables = source(q::ObjectList(50, true));
  EXPECT_EQ(tables.sets[0].rows[1][2].toInt(), id(QStringLiteral("dbo.Customers")));
  EXPECT_EQ(Cell(tables.sets[0].rows[1][1]), QStringLiteral("2024-01-02 03:04:06"));
  EXPECT_EQ(FirstColumn(source(q::ObjectList(50, true, QStringLiteral("LIKE 'C%'")))), QStringList{"Customers"});
}

TEST_F(CatalogQueries, SchemaFilterJoinsByNameOnly) {
  // The INFORMATION_SCHEMA join matches names only, so dbo.Orders passes a
  // filter on sales because sales.Orders exists: SQL Server gives the same.
  EXPECT_EQ(FirstColumn(source(q::ObjectList(50, true, QString(), QStringLiteral("sales")))),
            (QStringList{"Orders", "Orders", "Regions"}));
  EXPECT_EQ(FirstColumn(source(q::ObjectList(50, true, QString(), QStringLiteral("dbo")))),
            (QStringList{"AuditLog", "Customers", "Orders", "Orders"}));
  EXPECT_EQ(FirstColumn(source(q::ObjectList(20, true, QString(), QStringLiteral("sales")))), QStringList{"RegionCodes"});
  EXPECT_EQ(FirstColumn(source(q::ObjectList(30, true, QString(), QStringLiteral("dbo,sales")))),
            (QStringList{"vCustomerOrders", "vRegions"}));
}

TEST_F(CatalogQueries, RelationshipsAndConstraints) {
  EXPECT_EQ(FirstColumn(source(q::Relationships())), (QStringList{"FK_Orders_Customers", "FK_SalesOrders_Regions"}));
  EXPECT_EQ(FirstColumn(target(q::Relationships())), QStringList{"FK_Orders_Customers"});
}

TEST_F(CatalogQueries, Permissions) {
  const StandinResult r = source(q::Permissions(true));
  QStringList rows;
  for (const QVariantList& row : r.sets[0].rows) {
    QStringList cells;
    for (int i = 1; i < 9; ++i) cells << Cell(row[i]);
    rows << cells.join(u'|');
  }
  // type_desc|schema|name|minor_id|minor_name|state_desc|permission_name|object type (char(2), padded)
  EXPECT_EQ(rows, (QStringList{"SQL_STORED_PROCEDURE|dbo|GetCustomerOrders|0||GRANT|EXECUTE|P ",
                               "USER_TABLE|dbo|Customers|0||GRANT|SELECT|U ",
                               "USER_TABLE|dbo|Orders|3|OrderDate|GRANT|SELECT|U ",
                               "USER_TABLE|dbo|Orders|0||DENY|DELETE|U "}));
  EXPECT_EQ(r.sets[0].rows[0][0].toInt(), id(QStringLiteral("dbo.GetCustomerOrders")));
  // The user's CONNECT (major_id 0) has no object: the INNER JOIN drops it either way.
  EXPECT_EQ(source(q::Permissions(false)).sets[0].rows.size(), 4);
  EXPECT_EQ(Rows(target(q::Permissions(true))).size(), 1);
}

TEST_F(CatalogQueries, ColumnsOfTablesAndViews) {
  const QStringList rows = Rows(source(q::Columns()));
  EXPECT_TRUE(rows.contains(QStringLiteral("OrderDate|Orders|3")));
  EXPECT_TRUE(rows.contains(QStringLiteral("Total|Orders|3")));
  EXPECT_TRUE(rows.contains(QStringLiteral("Name|vCustomerOrders|1")));
  EXPECT_TRUE(rows.contains(QStringLiteral("RegionName|vRegions|2")));
  EXPECT_EQ(rows.size(), 24);  // 19 table columns, 5 view columns
}

TEST_F(CatalogQueries, DatabasesOfTheServer) {
  EXPECT_EQ(FirstColumn(source(q::Databases(), QStringLiteral("master"))),
            (QStringList{"master", "model", "msdb", "ShopSource", "tempdb"}));
}

TEST_F(CatalogQueries, OwnersFollowTheUserWithTheSchemasId) {
  // Source: the schema sales belongs to the user sales (same id); target: no such user.
  EXPECT_EQ(Rows(source(q::Owner(QStringLiteral("Regions"), QStringLiteral("U")))), QStringList{"Regions|sales"});
  EXPECT_EQ(Rows(source(q::Owner(QStringLiteral("Customers"), QStringLiteral("U")))), QStringList{"Customers|dbo"});
  EXPECT_TRUE(Rows(target(q::Owner(QStringLiteral("Regions"), QStringLiteral("U")))).isEmpty());
  EXPECT_TRUE(Rows(source(q::Owner(QStringLiteral("Customers"), QStringLiteral("P")))).isEmpty());
  // System tables belong to sys.
  EXPECT_EQ(FirstColumn(source(q::AllOwners(true))), (QStringList{"dbo", "sales", "sys"}));
  EXPECT_EQ(FirstColumn(target(q::AllOwners(true))), (QStringList{"dbo", "sys"}));
  QStringList unordered = FirstColumn(source(q::AllOwners(false)));
  unordered.sort();
  EXPECT_EQ(unordered, (QStringList{"dbo", "sales", "sys"}));
}

TEST_F(CatalogQueries, SchemasAndTheSchemaOfAnObject) {
  EXPECT_EQ(FirstColumn(source(q::Schemas())), (QStringList{"dbo", "sales"}));
  EXPECT_EQ(FirstColumn(source(q::SchemaOfObject(20, QStringLiteral("RegionCodes")))), QStringList{"sales"});
  EXPECT_EQ(FirstColumn(source(q::SchemaOfObject(10, QStringLiteral("GetCustomerOrders")))), QStringList{"dbo"});
  EXPECT_EQ(FirstColumn(source(q::SchemaOfObject(30, QStringLiteral("vRegions")))), QStringList{"sales"});
  EXPECT_EQ(FirstColumn(source(q::SchemaOfObject(50, QStringLiteral("Customers")))), QStringList{"dbo"});
  QStringList both = FirstColumn(source(q::SchemaOfObject(50, QStringLiteral("Orders"))));
  both.sort();
  EXPECT_EQ(both, (QStringList{"dbo", "sales"}));
  EXPECT_EQ(FirstColumn(source(q::SchemaById(id(QStringLiteral("sales.Orders")), true))), QStringList{"sales"});
  EXPECT_EQ(FirstColumn(source(q::SchemaById(id(QStringLiteral("dbo.Orders")), true))), QStringList{"dbo"});
  EXPECT_EQ(FirstColumn(source(q::SchemaById(id(QStringLiteral("sales.Orders")), false))), QStringList{"sales"});
  EXPECT_EQ(FirstColumn(target(q::SchemaById(999, true))), QStringList{});
}

}  // namespace
