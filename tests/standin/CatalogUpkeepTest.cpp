// How the stand-in keeps its catalog and connections: the catalog tables are
// written lazily after DDL, the catalog functions look up the model, and the
// SQLite connections of closed sessions are reused.
#include <gtest/gtest.h>

#include "ShopServers.h"

namespace {

class CatalogUpkeep : public ::testing::Test {
protected:
  void SetUp() override {
    srv = StandinServer::create(QStringLiteral("S"));
    srv->createDatabase(QStringLiteral("D"));
    srv->createDatabase(QStringLiteral("Other"));
  }
  void TearDown() override { StandinServer::removeAll(); }

  QStringList rows(const QString& sql) { return Rows(srv->connect(QStringLiteral("D"))->execute(sql)); }

  std::shared_ptr<StandinServer> srv;
};

int errorOf(StandinSession& s, const QString& sql) {
  try {
    s.execute(sql);
  } catch (const StandinError& e) {
    return e.number();
  }
  return 0;
}

TEST_F(CatalogUpkeep, ReadsSeeEveryDdlThatCameBefore) {
  // Many DDL statements with no read between them, then reads of every kind.
  srv->runScript(QStringLiteral("D"), QStringLiteral(
      "CREATE TABLE A (Id int NOT NULL PRIMARY KEY)\nGO\n"
      "CREATE TABLE B (Id int IDENTITY(5,2) NOT NULL, AId int NULL)\nGO\n"
      "CREATE PROCEDURE P AS SELECT 1\nGO\n"
      "ALTER TABLE B ADD Note nvarchar(10) NULL CONSTRAINT DF_Note DEFAULT 'x'\nGO\n"
      "CREATE TABLE Gone (x int)\nGO\n"
      "DROP TABLE Gone\nGO\n"
      "ALTER PROCEDURE P AS SELECT 2\nGO\n"));
  EXPECT_EQ(rows(QStringLiteral("SELECT name, xtype FROM sysobjects WHERE xtype IN ('U', 'P', 'D') ORDER BY name")),
            (QStringList{"A|U ", "B|U ", "DF_Note|D ", "P|P "}));
  EXPECT_EQ(rows(QStringLiteral("SELECT c.name FROM syscolumns c WHERE c.id = object_id('B') ORDER BY c.colid")),
            (QStringList{"Id", "AId", "Note"}));
  EXPECT_EQ(rows(QStringLiteral("SELECT text FROM syscomments WHERE id = object_id('P')")),
            QStringList{"ALTER PROCEDURE P AS SELECT 2\n"});
  EXPECT_EQ(rows(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES ORDER BY TABLE_NAME")),
            (QStringList{"A", "B"}));
  EXPECT_EQ(rows(QStringLiteral("SELECT object_id('Gone'), OBJECTPROPERTY(object_id('P'), 'IsProcedure'), "
                                "OBJECTPROPERTY(object_id('B'), 'TableHasIdentity'), ident_seed('B'), ident_incr('dbo.B')")),
            QStringList{"NULL|1|1|5|2"});

  // DDL and a read in one batch: the read sees the new table.
  auto s = srv->connect(QStringLiteral("D"));
  EXPECT_EQ(Rows(s->execute(QStringLiteral("CREATE TABLE C (z int) SELECT name FROM sysobjects WHERE name = 'C'"))),
            QStringList{"C"});
  // A dropped and created again table has a new id; the old id is no object.
  const QString oldId = rows(QStringLiteral("SELECT object_id('C')")).value(0);
  s->execute(QStringLiteral("DROP TABLE C"));
  s->execute(QStringLiteral("CREATE TABLE C (z int)"));
  EXPECT_NE(rows(QStringLiteral("SELECT object_id('C')")).value(0), oldId);
  EXPECT_EQ(rows(QStringLiteral("SELECT OBJECTPROPERTY(") + oldId + QStringLiteral(", 'IsUserTable')")),
            QStringList{"NULL"});
}

// sysindexes' row counts would follow the rows, which a catalog written as
// DDL leaves it cannot: they are refused, however the rows came.
TEST_F(CatalogUpkeep, RowCountsAreRefusedNotLeftAsTheLastDdlLeftThem) {
  auto s = srv->connect(QStringLiteral("D"));
  s->execute(QStringLiteral("CREATE TABLE T (a int)"));
  s->execute(QStringLiteral("INSERT INTO T VALUES (1)"));
  s->execute(QStringLiteral("SELECT a INTO V FROM T"));
  for (const char* read : {"SELECT rows FROM sysindexes WHERE id = object_id('T')",
                           "SELECT rowcnt FROM sysindexes WHERE id = object_id('V')"})
    EXPECT_EQ(BatchAnswer(*s, QString::fromUtf8(read), false), QStringLiteral("error 50000")) << read;
  EXPECT_EQ(Rows(s->execute(QStringLiteral("SELECT indid FROM sysindexes WHERE id = object_id('V')"))),
            QStringList{"0"});
}

TEST_F(CatalogUpkeep, ASessionStartsCleanWhateverTheOneBeforeItDid) {
  srv->runScript(QStringLiteral("D"), QStringLiteral("CREATE TABLE T (Id int IDENTITY(1,1) NOT NULL, v int NULL)\nGO\n"));
  {
    auto s = srv->connect(QStringLiteral("D"));
    s->execute(QStringLiteral("BEGIN TRAN"));
    s->execute(QStringLiteral("INSERT INTO T (v) VALUES (1)"));
  }  // closed without COMMIT: rolled back
  {
    auto s = srv->connect(QStringLiteral("D"));
    EXPECT_EQ(Rows(s->execute(QStringLiteral("SELECT COUNT(*) FROM T"))), QStringList{"0"});
    s->execute(QStringLiteral("SET IDENTITY_INSERT T ON"));
    s->execute(QStringLiteral("USE Other"));
  }
  auto s = srv->connect(QStringLiteral("D"));
  EXPECT_EQ(s->currentDatabase(), QStringLiteral("D"));
  EXPECT_EQ(s->execute(QStringLiteral("INSERT INTO T (v) VALUES (2)")).rowsAffected, 1);  // IDENTITY_INSERT is off
  // The rolled-back insert used identity value 1 up, as on SQL Server.
  EXPECT_EQ(Rows(s->execute(QStringLiteral("SELECT Id, v FROM T"))), QStringList{"2|2"});
  s.reset();

  // Tables made and dropped by others since a connection was last used.
  srv->runScript(QStringLiteral("D"), QStringLiteral("CREATE TABLE Fresh (f int)\nGO\nDROP TABLE T\nGO\n"));
  s = srv->connect(QStringLiteral("D"));
  EXPECT_EQ(Rows(s->execute(QStringLiteral("SELECT COUNT(*) FROM Fresh"))), QStringList{"0"});
  EXPECT_EQ(errorOf(*s, QStringLiteral("SELECT * FROM T")), StandinError::kInvalidObject);
  auto other = srv->connect(QStringLiteral("Other"));
  other->execute(QStringLiteral("CREATE TABLE InOther (o int)"));
  EXPECT_EQ(Rows(s->execute(QStringLiteral("SELECT COUNT(*) FROM Other.dbo.InOther"))), QStringList{"0"});
  // Another database's compatibility views answer under dbo too, as on SQL Server.
  EXPECT_EQ(Rows(s->execute(QStringLiteral("SELECT name FROM master.dbo.sysdatabases WHERE name = 'Other'"))),
            QStringList{"Other"});
  EXPECT_EQ(errorOf(*s, QStringLiteral("SELECT * FROM master.dbo.NoSuchTable")), StandinError::kInvalidObject);
}

}  // namespace
