// The search for words of a definition that name nothing in the database,
// on a fixed object list.
#include <gtest/gtest.h>

#include "core/mdlLog.h"
#include "tools/modNonExistObjects.h"

namespace {

QList<TwoStr> Objects(const QStringList& names) {
  QList<TwoStr> out;
  for (const QString& n : names) out << TwoStr{n, QString(), 0, 0, QString()};
  return out;
}

// Tables Orders, Customers and "Order Details", their columns, one procedure.
const QList<TwoStr> kShop = Objects({"GetOrders", "Orders", "Customers", "Order Details", "Id", "CustomerId", "Name",
                                     "Amount"});

QStringList Find(const QString& text, qint32 type = 10, const QList<TwoStr>& objects = kShop) {
  qint32 count = -1;
  QStringList names{"stale"};
  const bool found = FindRefToNonExistentObjects(type, text, "S", "D", "obj", 7, objects, qint32(objects.size()), count,
                                                 names);
  EXPECT_EQ(found, !names.isEmpty());
  EXPECT_EQ(count, names.size());
  return names;
}

}  // namespace

TEST(NonExistObjectsTest, ReportsWhatNoRuleExplains) {
  struct Case {
    const char* name;
    QString text;
    qint32 type;
    QStringList expected;
  };
  const Case cases[] = {
      {"no AS: nothing", "CREATE PROCEDURE p Ghost Phantom", 10, {}},
      {"header never reported, As opens the body", "Create Procedure Missing @p Ghost As select Phantom", 10,
       {"phantom"}},
      {"lower-case as", "create view v as select x from orders", 30, {"x"}},
      {"reported each time, in text order", "create view v as select Ghost, Spook from Ghost join Ghost on 1 = 1", 30,
       {"ghost", "spook", "ghost", "ghost"}},
      {"the last word of a FROM piece is an alias", "create view v as select Ghost from Orders join Spook on Phantom",
       30, {"ghost", "spook"}},
      {"qualified, bracketed and bare names", "create view v as select * from dbo.orders, [Orders], ORDERS", 30, {}},
      {"bracketed qualified names", "create view v as select o.[CustomerId] from [dbo].[Orders] o", 30, {}},
      {"bracketed name with a blank",
       "create view v as select * from [Order Details] join [dbo].[order details] on 1 = 1", 30, {}},
      {"bracketed name does not swallow what follows", "create view v as select [Orders] Ghost from Orders", 30,
       {"ghost"}},
      {"missing bracketed and qualified names", "create view v as select * from [Ghost] join dbo.Phantom on 1=1", 30,
       {"[ghost]", "dbo.phantom"}},
      {"variables, @@ functions and parameters",
       "CREATE PROCEDURE p @CustId int AS DECLARE @x int SET @x = @@ROWCOUNT SELECT @CustId", 10, {}},
      {"@@ functions in an object without parameters", "create view v as select @@version", 30, {}},
      {"alias at a line end", "create view v as\nselect o.Id\nfrom Orders o\nwhere o.Id = 1", 30, {}},
      {"aliases of the first FROM",
       "create view v as select o.Id, c.Name from Orders o, Customers c where o.CustomerId = c.Id", 30, {}},
      {"numbers, star and operators", "create view v as select 10, 1.5, -2, 3e4, * from orders where a=b and 1 <> 2",
       30, {}},
      {"a quoted string without blanks is dropped", "create view v as select 'abc' from orders", 30, {}},
      {"a string with a blank is cut", "create view v as select 'abc def' from orders", 30, {"'abc", "def'"}},
      {"double-quoted name looked up whole", "create view v as select * from \"Order Details\", \"Ghost Table\"", 30,
       {"Ghost Table"}},
      {"comments removed first",
       "create procedure p as\r\n-- Ghost\r\nselect /* Phantom\r\nSpectre */ * from orders", 10, {}},
      {"only the listed rules", "create procedure p as select getdate(), isnull(1, 2) into #tmp exec sp_who", 10,
       {"getdate", "isnull", "#tmp", "sp_who"}},
      {"keywords, data types and special words", "CREATE PROCEDURE p AS SET NOCOUNT ON ; DECLARE @t TABLE (a int)", 10,
       {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(c.text, c.type), c.expected);
  }
}

TEST(NonExistObjectsTest, EmptyTextsAndEmptyLists) {
  EXPECT_EQ(Find(""), QStringList());
  EXPECT_EQ(Find("   "), QStringList());
  EXPECT_EQ(Find("-- only a comment"), QStringList());
  // Nothing to look names up in: every name of the body is reported.
  EXPECT_EQ(Find("create view v as select Id from Orders", 30, {}), QStringList({"id", "orders"}));
  // A count below the list's size limits the lookup.
  qint32 count = 0;
  QStringList names;
  EXPECT_TRUE(FindRefToNonExistentObjects(30, "create view v as select Id from Orders", "", "", "v", 0, kShop, 2, count,
                                          names));
  EXPECT_EQ(names, QStringList({"id"}));
}

TEST(NonExistObjectsTest, AliasesComeFromTheFirstFromClause) {
  struct Case {
    QString text;
    QStringList aliases;  // without the placeholder
  };
  const Case cases[] = {
      {"select * from orders o, customers c where o.id = c.id", {"o", "c"}},
      {"SELECT * FROM Orders AS O\r\nWHERE 1 = 1", {"o"}},
      {"select * from orders o\r\n", {"o"}},
      {"select * from orders", {}},
      {"select * from orders where x in (select y from items i)", {}},
      {"update t set a = 1", {}},
      {"select 1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QStringList aliases{"stale"};
    qint32 count = -1;
    GetAliases(c.text, aliases, count);
    ASSERT_FALSE(aliases.isEmpty());
    EXPECT_EQ(aliases.mid(1), c.aliases);
    EXPECT_EQ(count, c.aliases.size());
  }
  QString clause = "stale";
  GetSqlFromStatement("Select A From T Where B = 1", clause);
  EXPECT_EQ(clause, "from t ");
  GetSqlFromStatement("from t select a", clause);
  EXPECT_EQ(clause, "");
}

TEST(NonExistObjectsTest, ParametersOnlyOfProceduresAndFunctions) {
  QStringList tokens;
  qint32 tokenCount = 0;
  const QString text = "create procedure p @A int @b int as declare @c int";
  ASSERT_TRUE(GetTokens(text, tokens, tokenCount));
  for (qint32 type : {10, 20, 30, 40}) {
    SCOPED_TRACE(type);
    QStringList vars{"stale"};
    qint32 count = -1;
    GetVariables(text, tokens, tokenCount, type, vars, count);
    const QStringList expected = type <= 20 ? QStringList{"@a", "@b"} : QStringList{};
    EXPECT_EQ(vars, expected);
    EXPECT_EQ(count, expected.size());
  }
  EXPECT_TRUE(IsItVariable("Param", {"param"}, 1));
  EXPECT_FALSE(IsItVariable("param", {"param"}, 0));
}

TEST(NonExistObjectsTest, Predicates) {
  for (const char* s : {"10", "1.5", "-2", "+3", ".5", "5.", "1e5", "2.5E-3"}) EXPECT_TRUE(IsItNumber(s)) << s;
  for (const char* s : {"", "-", "1.2.3", "e5", "1e", "0x1F", "12ab", "1,000"}) EXPECT_FALSE(IsItNumber(s)) << s;
  for (const char* s : {"=", "<>", ">", "<", "-", "+"}) EXPECT_TRUE(IsItMathOperand(s)) << s;
  for (const char* s : {"!=", ">=", "*", "/"}) EXPECT_FALSE(IsItMathOperand(s)) << s;
  for (const char* s : {"select", "SeLeCt", " from ", "nolock", "yy", "CURRENT_TIMESTAMP"})
    EXPECT_TRUE(IsItSqlKeyword(s)) << s;
  for (const char* s : {"", "  ", "getdate", "isnull", "nvarchar"}) EXPECT_FALSE(IsItSqlKeyword(s)) << s;
  for (const char* s : {"DBO", "nocount", ";", "--"}) EXPECT_TRUE(IsItSpecialWord(s)) << s;
  for (const char* s : {"Int", "datetime2", "sql_variant", "hierarchyid", "table"}) EXPECT_TRUE(IsItSqlDataType(s)) << s;
  for (const char* s : {"nvarchar", "smallint", "uniqueidentifier"}) EXPECT_FALSE(IsItSqlDataType(s)) << s;
  for (const char* s : {"'abc'", "''", "'"}) EXPECT_TRUE(IsItQuotedString(s)) << s;
  for (const char* s : {"'abc", "abc'", "\"abc\""}) EXPECT_FALSE(IsItQuotedString(s)) << s;
  const QStringList aliases{"", "o"};
  for (const char* s : {"*", "a=b", "=", "o"}) EXPECT_TRUE(IsItSpecialCase(s, aliases, 1)) << s;
  for (const char* s : {"O", "oo", "**"}) EXPECT_FALSE(IsItSpecialCase(s, aliases, 1)) << s;
  for (const char* s : {"dbo.orders", "o.customerid", "[orders]", "[dbo].[Orders]", "x.[order details]"})
    EXPECT_TRUE(CheckTokenInContext("", s, kShop, qint32(kShop.size()))) << s;
  for (const char* s : {"orders", "dbo.", "orders.x", "[ghost]", "[orders", "[]"})
    EXPECT_FALSE(CheckTokenInContext("", s, kShop, qint32(kShop.size()))) << s;
}
