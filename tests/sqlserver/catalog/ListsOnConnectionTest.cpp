// A side's list read on the caller's open connection, as long runs read it:
// the entries LoadObjects gives, with the schemas of one query for the whole
// database, and no connection of its own.
#include "ListsTestSupport.h"

#include "sqlserver/modObjects.h"
#include "sqlserver/modSqlConnection.h"
#include "sqlserver/modSql_Catalog.h"
#include "sqlserver/modArrays_Recordset.h"

namespace {

QString Entry(const TwoStr& t) {
  return QStringLiteral("%1|%2|%3|%4|%5").arg(t.Str1, t.Str2).arg(t.Lng1).arg(t.Lng2).arg(t.Str3);
}

struct ListCase {
  const char* version;
  qint32 type;
};

class ListsOnConnection : public ListsTest, public testing::WithParamInterface<ListCase> {};

TEST_P(ListsOnConnection, SameEntriesAsTheSideList) {
  const ListCase& c = GetParam();
  ServerRecord s = Server(QString::fromLatin1(c.version));
  AdoConnectionPtr cn;
  ASSERT_TRUE(ADO_Connection_Open(cn, s, "Shop"));
  srv->resetCounters();
  QHash<qint32, QString> schemas;
  ASSERT_TRUE(GetObjectSchemas_FAST(cn, s, schemas));
  QList<TwoStr> entries;
  qint32 count = -1;
  ASSERT_TRUE(LoadObjects_ToArray(cn, s, c.type, "Shop", 0, schemas, entries, count));
  EXPECT_EQ(srv->connectionsOpened(), 0);
  EXPECT_EQ(srv->statementsRun(), 2);

  FakeObjectList list;
  qint32 listed = -1;
  LoadObjects(s, list, c.type, "Shop", false, "", 0, true, false, listed);
  ASSERT_EQ(count, listed);
  ASSERT_GT(count, 0);
  QStringList got, expected;
  QList<qint32> ids;
  for (qint32 i = 0; i < count; ++i) {
    got << Entry(entries[i]);
    expected << Entry(list.entries[i]);
    ids << entries[i].Lng1;
  }
  EXPECT_EQ(got, expected);

  // Every entry's schema, as the lookup by id gives it.
  QHash<qint32, QString> byId;
  ASSERT_TRUE(Db_GetObjSchemasById(s, "Shop", ids, byId));
  for (qint32 id : ids) EXPECT_EQ(schemas.value(id, "(none)"), byId.value(id)) << id;
  EXPECT_TRUE(errors.isEmpty());
  CloseConnection(cn);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ListsOnConnection,
    testing::Values(ListCase{"10.50.1600.1", 10}, ListCase{"10.50.1600.1", 20}, ListCase{"10.50.1600.1", 30},
                    ListCase{"10.50.1600.1", 40}, ListCase{"10.50.1600.1", 50}, ListCase{"10.50.1600.1", 60},
                    ListCase{"10.50.1600.1", 80}, ListCase{"8.00.2039", 50}, ListCase{"8.00.2039", 60}),
    [](const testing::TestParamInfo<ListCase>& info) {
      return "v" + QString::fromLatin1(info.param.version).section(u'.', 0, 0).toStdString() + "_type" +
             std::to_string(info.param.type);
    });

TEST_F(ListsTest, RepeatedNamesQualifiedFromKnownSchemas) {
  QList<TwoStr> items(5);
  const char* names[] = {"Orders", "Orders", "Regions", "orders", "Staff"};
  for (int i = 0; i < 5; ++i) {
    items[i].Str1 = QString::fromLatin1(names[i]);
    items[i].Lng1 = i + 1;
  }
  items[4].Schema = "hr";  // read with the list: outside dbo, so named with it
  AddSchemaToObjectNames(QHash<qint32, QString>{{1, "dbo"}, {2, "sales"}, {3, "dbo"}, {4, "hr"}}, items, 5);
  // In the order the names read: the qualified ones among the bare ones as the server ordered those.
  EXPECT_EQ(items[0].Str1, "dbo.Orders");
  EXPECT_EQ(items[1].Str1, "hr.Staff");
  EXPECT_EQ(items[1].Str3, "hr");
  EXPECT_EQ(items[2].Str1, "Regions");
  EXPECT_TRUE(items[2].Str3.isEmpty());
  EXPECT_EQ(items[3].Str1, "orders") << "as the side's list: equal names only";
  EXPECT_EQ(items[4].Str1, "sales.Orders");
  EXPECT_EQ(items[4].Str3, "sales");
  EXPECT_EQ(items[4].Lng1, 2);
}

// A NULL in a catalog column (a missing refdate) is no error: the entry keeps an
// empty text, nothing is reported, the run goes on.
TEST_F(ListsTest, ANullCatalogValueIsNoError) {
  ServerRecord s = Server("9.00.3042.00");
  AdoConnectionPtr cn;
  ASSERT_TRUE(ADO_Connection_Open(cn, s, "Shop"));
  AdoRecordsetPtr rs = cn->Execute(
      "SELECT name, CASE WHEN name = 'Orders' THEN NULL ELSE crdate END, id FROM sysobjects WHERE xtype = 'U' "
      "ORDER BY name");
  QList<TwoStr> items;
  qint32 count = -1;
  EXPECT_TRUE(ConvertRecordsetToTwoStrArray(rs, items, count, 50));
  ASSERT_GT(count, 1);
  qint32 orders = -1;
  for (qint32 i = 0; i < count; ++i)
    if (items[i].Str1 == "Orders") orders = i;
  ASSERT_GE(orders, 0);
  EXPECT_TRUE(items[orders].Str2.isEmpty());
  EXPECT_GT(items[orders].Lng1, 0);
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
