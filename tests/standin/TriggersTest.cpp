// AFTER triggers fire once per statement with inserted and deleted (CREATE
// TRIGGER, Transact-SQL); @@IDENTITY is the trigger's last value and
// SCOPE_IDENTITY() the statement's (SCOPE_IDENTITY, Transact-SQL).
#include <gtest/gtest.h>

#include "OneDatabaseTest.h"

namespace {

class Triggers : public OneDatabaseTest {
protected:
  void SetUp() override {
    Open(QStringLiteral("TRIG"), QStringLiteral("13.0.5026.0"));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.T (Id int NOT NULL CONSTRAINT PK_T PRIMARY KEY, Name varchar(20) NULL)\nGO\n"
        "CREATE TABLE dbo.Audit (Seq int IDENTITY(1,1) NOT NULL, What varchar(10) NOT NULL, Id int NULL,\n"
        " OldName varchar(20) NULL, NewName varchar(20) NULL)\nGO\n"
        "INSERT T VALUES (1, 'one')\nGO\nINSERT T VALUES (2, 'two')\nGO\n"));
  }
  QString answer(const QString& batch) { return OneDatabaseTest::answer(batch, true); }
  void define(const char* trigger) { EXPECT_EQ(answer(QString::fromUtf8(trigger)), QString()) << trigger; }
  QStringList audit() {
    return Rows(session->execute(QStringLiteral(
        "SELECT What, COALESCE(CAST(Id AS varchar(10)), '-'), COALESCE(OldName, '-'), COALESCE(NewName, '-') "
        "FROM Audit ORDER BY Seq")));
  }
};

TEST_F(Triggers, FireOncePerStatementWithInsertedAndDeleted) {
  define("CREATE TRIGGER trT_Insert ON dbo.T AFTER INSERT AS\n"
         "INSERT Audit (What, Id, NewName) SELECT 'insert', Id, Name FROM inserted");
  define("CREATE TRIGGER trT_Update ON dbo.T FOR UPDATE AS\n"
         "INSERT Audit (What, Id, OldName, NewName) SELECT 'update', d.Id, d.Name, i.Name\n"
         "FROM deleted d INNER JOIN inserted i ON i.Id = d.Id");
  define("CREATE TRIGGER trT_Delete ON dbo.T AFTER DELETE AS\n"
         "INSERT Audit (What, Id) SELECT 'delete', COUNT(*) FROM deleted");
  EXPECT_EQ(answer(QStringLiteral("INSERT T VALUES (3, 'three') SELECT @@ROWCOUNT")), QStringLiteral("1"));
  EXPECT_EQ(answer(QStringLiteral("UPDATE T SET Name = UPPER(Name) WHERE Id >= 2")), QString());
  EXPECT_EQ(answer(QStringLiteral("DELETE T WHERE Id = 99")), QString());  // no row: the trigger fires all the same
  EXPECT_EQ(answer(QStringLiteral("DELETE FROM dbo.T WHERE Id <> 2")), QString());
  EXPECT_EQ(audit(), (QStringList{"insert|3|-|three", "update|2|two|TWO", "update|3|three|THREE", "delete|0|-|-",
                                  "delete|2|-|-"}));
  // inserted and deleted are the trigger's alone.
  EXPECT_EQ(answer(QStringLiteral("SELECT * FROM inserted")), QStringLiteral("error 208"));
}

// The SCOPE_IDENTITY page's example: the trigger inserts into a table of its own identity.
TEST_F(Triggers, IdentityOfTheTriggerAndOfTheStatement) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "CREATE TABLE TZ (Z_id int IDENTITY(1,1) PRIMARY KEY, Z_name varchar(20) NOT NULL)\nGO\n"
      "INSERT TZ VALUES ('Lisa')\nGO\nINSERT TZ VALUES ('Mike')\nGO\nINSERT TZ VALUES ('Carla')\nGO\n"
      "CREATE TABLE TY (Y_id int IDENTITY(100,5) PRIMARY KEY, Y_name varchar(20) NULL)\nGO\n"
      "INSERT TY (Y_name) VALUES ('boathouse')\nGO\nINSERT TY (Y_name) VALUES ('rocks')\nGO\n"
      "INSERT TY (Y_name) VALUES ('elevator')\nGO\n"
      "CREATE TRIGGER Ztrig ON TZ FOR INSERT AS BEGIN INSERT TY VALUES ('') END\nGO\n"));
  EXPECT_EQ(answer(QStringLiteral("INSERT TZ VALUES ('Rosalie') SELECT SCOPE_IDENTITY() SELECT @@IDENTITY")),
            QStringLiteral("4;115"));
  // A trigger that makes no identity value leaves @@IDENTITY the statement's.
  define("CREATE TRIGGER Ytrig ON TY AFTER INSERT AS INSERT Audit (What) SELECT 'y'");
  define("DROP TRIGGER Ztrig");
  define("CREATE TRIGGER Ztrig2 ON TZ AFTER INSERT AS UPDATE T SET Name = Name WHERE 1 = 0");
  EXPECT_EQ(answer(QStringLiteral("INSERT TZ VALUES ('Sam') SELECT SCOPE_IDENTITY(), @@IDENTITY")), QStringLiteral("5|5"));
}

TEST_F(Triggers, ARollbackOrAnErrorInATriggerEndsTheBatch) {
  define("CREATE TRIGGER trT_NoFuture ON T FOR INSERT, UPDATE AS\n"
         "IF EXISTS (SELECT * FROM inserted WHERE Name = 'bad')\nBEGIN\n"
         "  RAISERROR ('No bad names.', 16, 1)\n  ROLLBACK TRANSACTION\nEND");
  EXPECT_EQ(answer(QStringLiteral("INSERT T VALUES (5, 'bad') INSERT Audit (What) VALUES ('after')")),
            QStringLiteral("error 50000 3609"));
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM T WHERE Id = 5 SELECT COUNT(*) FROM Audit SELECT @@TRANCOUNT")),
            QStringLiteral("0;0;0"));
  // Inside an open transaction the ROLLBACK takes all of it back.
  EXPECT_EQ(answer(QStringLiteral("BEGIN TRAN INSERT T VALUES (6, 'fine') UPDATE T SET Name = 'bad' WHERE Id = 1")),
            QStringLiteral("error 50000 3609"));
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM T WHERE Id = 6 OR Name = 'bad' SELECT @@TRANCOUNT")),
            QStringLiteral("0;0"));
  // A trigger sees @@TRANCOUNT 1; its failing statement takes the statement back and ends the batch.
  define("DROP TRIGGER trT_NoFuture");
  define("CREATE TRIGGER trT_Dup ON T AFTER INSERT AS\n"
         "INSERT Audit (What) SELECT CAST(@@TRANCOUNT AS varchar(10))\nINSERT T SELECT Id, Name FROM inserted");
  EXPECT_EQ(answer(QStringLiteral("INSERT T VALUES (7, 'seven') INSERT Audit (What) VALUES ('after')")),
            QStringLiteral("error 2627"));
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM T WHERE Id = 7 SELECT COUNT(*) FROM Audit")),
            QStringLiteral("0;0"));
  define("DROP TRIGGER trT_Dup");
  define("CREATE TRIGGER trT_Count ON T AFTER INSERT AS INSERT Audit (What) SELECT CAST(@@TRANCOUNT AS varchar(10))");
  EXPECT_EQ(answer(QStringLiteral("INSERT T VALUES (8, 'eight') SELECT What FROM Audit")), QStringLiteral("1"));
}

// A trigger's change to its own table does not fire it again (RECURSIVE_TRIGGERS is OFF by default).
TEST_F(Triggers, NoDirectRecursion) {
  define("CREATE TRIGGER trT_Touch ON T AFTER UPDATE AS\n"
         "UPDATE T SET Name = Name + '!' WHERE Id IN (SELECT Id FROM inserted)\n"
         "INSERT Audit (What) VALUES ('touched')");
  EXPECT_EQ(answer(QStringLiteral("UPDATE T SET Name = 'x' WHERE Id = 1 SELECT Name FROM T WHERE Id = 1")),
            QStringLiteral("x!"));
  EXPECT_EQ(audit(), QStringList{"touched|-|-|-"});
}

// "disallow results from triggers server configuration option": its default
// is 0, so a trigger's SELECT reaches the client, in the batch where the
// statement that fired it stands (524 only when the option is 1).
TEST_F(Triggers, ATriggersResultSetsComeWithTheStatement) {
  define("CREATE TRIGGER trT_Tell ON T AFTER INSERT, DELETE AS\n"
         "SELECT 'inserted', COUNT(*) FROM inserted SELECT 'deleted', COUNT(*) FROM deleted");
  EXPECT_EQ(answer(QStringLiteral("SELECT 1 INSERT T VALUES (3, 'three') SELECT 2")),
            QStringLiteral("1;inserted|1;deleted|0;2"));
  EXPECT_EQ(answer(QStringLiteral("DELETE T WHERE Id > 1")), QStringLiteral("inserted|0;deleted|2"));
}

// A trigger fires for its own table alone ("CREATE TRIGGER"): a session's #t
// ("CREATE TABLE", temporary tables) is written as any table beside it.
TEST_F(Triggers, TemporaryTablesBesideATrigger) {
  define("CREATE TRIGGER trT_Insert ON dbo.T AFTER INSERT AS INSERT Audit (What) SELECT 'insert'");
  expectAnswers({
      {"CREATE TABLE #t (a int NULL) INSERT #t VALUES (1) INSERT INTO #t SELECT 2 INSERT #t SELECT Id FROM T WHERE Id = 1\n"
       "UPDATE #t SET a = a * 10 WHERE a = 2 DELETE #t WHERE a = 1 SELECT a FROM #t ORDER BY a",
       "20"},
      {"INSERT T SELECT a + 100, 'from #t' FROM #t WHERE a = 20 SELECT COUNT(*) FROM Audit", "1"},
      {"BEGIN TRAN INSERT #t VALUES (3) INSERT T VALUES (9, 'nine') COMMIT SELECT COUNT(*) FROM #t", "2"},
  });
}

// "UPDATE", TOP: the rows are arbitrary, so only a TOP that takes every row
// the statement would change runs; its trigger fires as for any UPDATE
// (@@TRANCOUNT 1 inside, a ROLLBACK there ends the batch with 3609).
TEST_F(Triggers, UpdateTopOfEveryRowFiresTheTrigger) {
  define("CREATE TRIGGER trT_Update ON dbo.T AFTER UPDATE AS\n"
         "INSERT Audit (What, Id) SELECT CAST(@@TRANCOUNT AS varchar(10)), COUNT(*) FROM inserted\n"
         "IF EXISTS (SELECT * FROM inserted WHERE Name = 'bad') ROLLBACK");
  expectAnswers({
      {"UPDATE TOP (5) T SET Name = 'x' FROM T WHERE Id > 0 SELECT Name FROM T ORDER BY Id", "x;x"},
      {"UPDATE TOP (2) T SET Name = UPPER(Name) SELECT @@TRANCOUNT", "0"},
      {"UPDATE TOP (1) T SET Name = 'y' FROM T WHERE Id > 0", "error 50000"},
      {"UPDATE TOP (2) T SET Name = 'bad' SELECT 1", "error 3609"},
      {"SELECT Name FROM T ORDER BY Id SELECT What, Id FROM Audit ORDER BY Seq", "X;X;1|2;1|2"},
  });
}

TEST_F(Triggers, WhatIsRefusedPlainly) {
  define("CREATE TABLE V (a int NULL)");
  define("CREATE TRIGGER trV ON V INSTEAD OF INSERT AS RETURN");
  for (const char* batch : {"INSERT V VALUES (1)", "DECLARE @x TABLE (a int) INSERT V OUTPUT inserted.a INTO @x VALUES (1)",
                            "MERGE V USING (SELECT 1 AS a) AS s ON V.a = s.a WHEN NOT MATCHED THEN INSERT VALUES (s.a);"})
    EXPECT_EQ(answer(QString::fromUtf8(batch)), QStringLiteral("error 50000")) << batch;
  EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("2"));
}

}  // namespace
