// The rewrite of T-SQL statements into SQLite, rule by rule.
#include <gtest/gtest.h>

#include "ShopServers.h"
#include "standin/StandinRewrite.h"

namespace {

struct FakeHost : RewriteHost {
  QStringList seen;
  QString qualifyTable(const QStringList& parts) override {
    seen << parts.join(u'.');
    return QStringLiteral("\"s\".\"") + parts.last() + u'"';
  }
  // One text column: [w], nvarchar under Latin1_General_CS_AI.
  bool textColumn(const QString& name, QString* collation, bool* unicode) override {
    if (name.compare(QLatin1String("w"), Qt::CaseInsensitive) != 0) return false;
    *collation = QStringLiteral("SQLCSAI");
    *unicode = true;
    return true;
  }
};

QString rewrite(const QString& sql, FakeHost* host = nullptr, int* params = nullptr) {
  FakeHost local;
  FakeHost& h = host ? *host : local;
  const Tokens sig = Significant(Tokenize(sql));
  return RewriteStatement(sig, 0, sig.size(), h, params);
}

TEST(Rewrite, RulesOneByOne) {
  struct Case {
    const char* tsql;
    const char* sqlite;
  };
  const Case cases[] = {
      {"SELECT TOP 5 a FROM t ORDER BY a",
       R"(SELECT a FROM "s"."t" ORDER BY a , sqltiecut ( 0 , rank ( ) OVER ( ORDER BY a ) , )"
       R"(count ( * ) OVER ( ORDER BY a ) , )"
       R"(min ( sqlrowbytes ( a ) ) OVER ( ORDER BY a GROUPS BETWEEN CURRENT ROW AND CURRENT ROW ) , )"
       R"(max ( sqlrowbytes ( a ) ) OVER ( ORDER BY a GROUPS BETWEEN CURRENT ROW AND CURRENT ROW ) , 0 , 5 ) LIMIT 5)"},
      {"SELECT DISTINCT TOP (2) a FROM t",
       R"(SELECT DISTINCT a FROM "s"."t" GROUP BY 1 ORDER BY sqltiecut ( 1 , rank ( ) OVER ( ) , )"
       R"(count ( * ) OVER ( ) , min ( sqlrowbytes ( a ) ) OVER ( ) , max ( sqlrowbytes ( a ) ) OVER ( ) , 0 , 2 ) )"
       R"(LIMIT 2)"},
      {"SELECT * FROM (SELECT TOP 1 a FROM t) x",
       R"(SELECT "x" . "a" FROM ( SELECT a FROM "s"."t" ORDER BY sqltiecut ( 1 , rank ( ) OVER ( ) , )"
       R"(count ( * ) OVER ( ) , min ( sqlrowbytes ( a ) ) OVER ( ) , max ( sqlrowbytes ( a ) ) OVER ( ) , 0 , 1 ) )"
       R"(LIMIT 1 ) x)"},
      {"SELECT DISTINCT TOP (2) a FROM t ORDER BY a", R"(SELECT DISTINCT a FROM "s"."t" ORDER BY a LIMIT 2)"},
      {"SELECT 1 WHERE EXISTS (SELECT TOP 1 a FROM t)", R"(SELECT 1 WHERE EXISTS ( SELECT a FROM "s"."t" LIMIT 1 ))"},
      {"SELECT x = 1 + 2, [y z] FROM [t]", R"(SELECT sqlinteger ( 1 , 2 , '+' , 'int' ) AS x , "y z" FROM "s"."t")"},
      {"SELECT 1 WHERE '10' = 10", R"(SELECT 1 WHERE sqlnum ( '10' , 'int' , 'varchar' ) = 10)"},
      {"SELECT CAST('1.5' AS int)", R"(SELECT CAST ( sqlcast ( '1.5' , 'int' , 'varchar' ) AS INTEGER ))"},
      {"SELECT N'a' + 'b''c'", R"(SELECT 'a' || 'b''c')"},
      {"DELETE [t] WHERE [k] = 'O''Brien'", R"(DELETE FROM "s"."t" WHERE "k" = 'O''Brien')"},
      {"SELECT ISNULL(a, 0), CONVERT(varchar(10), d, 120) FROM t WITH (NOLOCK)",
       R"(SELECT IFNULL ( a , 0 ) , CAST ( d AS TEXT ) FROM "s"."t")"},
      {"SELECT CAST(a AS int), SUBSTRING(b, 1, 2) FROM t", R"(SELECT CAST ( a AS INTEGER ) , sqlsubstring ( b , 1 , 2 ) FROM "s"."t")"},
      {"SELECT a FROM t1 x, [t2] AS y INNER JOIN t3 ON 1 = 1", R"(SELECT a FROM "s"."t1" x , "s"."t2" AS y INNER JOIN "s"."t3" ON 1 = 1)"},
      {"SELECT 0x0A0B", "SELECT X'0A0B'"},
      {"UPDATE [db].[dbo].[t] SET [a] = ? WHERE [b] = ?", R"(UPDATE "s"."t" SET "a" = ? WHERE "b" = ?)"},
      {"INSERT INTO t (a, b) SELECT a, b FROM u", R"(INSERT INTO "s"."t" ( a , b ) SELECT a , b FROM "s"."u")"},
      // LIKE carries its collation (the operand's column, else a COLLATE, else the database's) and escape to like().
      {"SELECT a FROM t WHERE a LIKE 'x%' AND b = 1", R"(SELECT a FROM "s"."t" WHERE a LIKE 'x%' ESCAPE 'SQLXCI:A' AND b = 1)"},
      {"SELECT a FROM t WHERE [w] NOT LIKE ? + 'x' ESCAPE '!'",
       R"(SELECT a FROM "s"."t" WHERE "w" NOT LIKE ? || 'x' ESCAPE 'SQLCSAI:N:!')"},
      {"SELECT a FROM t WHERE LOWER(w) LIKE N'x' COLLATE Latin1_General_BIN2 ESCAPE e",
       R"(SELECT a FROM "s"."t" WHERE LOWER ( w ) LIKE 'x' COLLATE SQLBIN ESCAPE ( 'SQLBIN:N:' || ( e ) ))"},
      {"SELECT CASE WHEN (a LIKE '[0-9]%') THEN 1 END FROM t",
       R"(SELECT CASE WHEN ( a LIKE '[0-9]%' ESCAPE 'SQLXCI:A' ) THEN 1 END FROM "s"."t")"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite(QString::fromUtf8(c.tsql)), QString::fromUtf8(c.sqlite)) << c.tsql;
}

TEST(Rewrite, NamesGoToTheHostAsWritten) {
  FakeHost host;
  int params = 0;
  rewrite(QStringLiteral("SELECT * FROM [a]]b].dbo.[c] JOIN x..y ON 1 = 1 WHERE k IN (SELECT k FROM z) AND v = ?"), &host,
          &params);
  EXPECT_EQ(host.seen, (QStringList{"a]b.dbo.c", "x..y", "z"}));
  EXPECT_EQ(params, 1);
}

TEST(Rewrite, WhatItCannotRunFailsWithTheStatement) {
  const char* cases[] = {"SELECT @@VERSION", "SELECT * FROM t WHERE a = @x", "SELECT TOP 12.5 PERCENT a FROM t",
                         "SELECT * FROM dbo.fn(1)"};
  for (const char* sql : cases) {
    try {
      rewrite(QString::fromUtf8(sql));
      ADD_FAILURE() << sql;
    } catch (const StandinError& e) {
      EXPECT_EQ(e.number(), StandinError::kUnsupported) << sql;
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(sql).section(u' ', 0, 1))) << e.message().toStdString();
    }
  }
}

}  // namespace
