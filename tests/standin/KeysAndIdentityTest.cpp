// Unique keys, identity values, row versions and transactions as SQL Server
// keeps them: each case is a statement and SQL Server's answer.
#include <gtest/gtest.h>

#include "OneDatabaseTest.h"

namespace {

struct Case {
  const char* sql;
  const char* answer;  // "number message" of the error, or the rows of a SELECT ("a|b", one per line); "" otherwise
};

class KeysAndIdentity : public OneDatabaseTest {
protected:
  void SetUp() override { Open(QStringLiteral("KEYS")); }

  // The error of `sql`, else the rows it returned, one "a|b" text a line.
  QString answer(const QString& sql) {
    try {
      const StandinResult r = session->execute(sql);
      return r.sets.isEmpty() ? QString() : Rows(r, int(r.sets.size()) - 1).join(u'\n');
    } catch (const StandinError& e) {
      return QStringLiteral("%1 %2").arg(e.number()).arg(e.message());
    }
  }

  void expectAnswers(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(answer(QString::fromUtf8(c.sql)), QString::fromUtf8(c.answer)) << c.sql;
  }
};

// A UNIQUE constraint or unique index holds NULL as one value: the second NULL
// (or the second NULL in the same place of a key of several columns) is a duplicate.
TEST_F(KeysAndIdentity, AUniqueKeyTakesOneNull) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "CREATE TABLE UqC (A int NULL CONSTRAINT UQ_A UNIQUE)\nGO\n"
      "CREATE TABLE UqI (B int NULL)\nGO\nCREATE UNIQUE INDEX IX_B ON UqI (B)\nGO\n"
      "CREATE TABLE UqM (C int NULL, D varchar(10) NULL, CONSTRAINT UQ_CD UNIQUE (C, D))\nGO\n"
      "CREATE TABLE UqT (E varchar(10) NULL, V varbinary(10) NULL)\nGO\n"
      "ALTER TABLE UqT ADD CONSTRAINT UQ_E UNIQUE (E)\nGO\nCREATE UNIQUE INDEX IX_V ON UqT (V)\nGO\n"));
  const QString uqA = "2627 Violation of UNIQUE KEY constraint 'UQ_A'. Cannot insert duplicate key in object 'dbo.UqC'.";
  const QString ixB = "2601 Cannot insert duplicate key row in object 'dbo.UqI' with unique index 'IX_B'.";
  const QString uqCD = "2627 Violation of UNIQUE KEY constraint 'UQ_CD'. Cannot insert duplicate key in object 'dbo.UqM'.";
  const QString uqE = "2627 Violation of UNIQUE KEY constraint 'UQ_E'. Cannot insert duplicate key in object 'dbo.UqT'.";
  const QString ixV = "2601 Cannot insert duplicate key row in object 'dbo.UqT' with unique index 'IX_V'.";
  const std::string a = uqA.toStdString(), b = ixB.toStdString(), cd = uqCD.toStdString(), e = uqE.toStdString(),
                    v = ixV.toStdString();
  expectAnswers({
      {"INSERT UqC VALUES (NULL)", ""},
      {"INSERT UqC VALUES (NULL)", a.c_str()},
      {"INSERT UqC VALUES (1)", ""},
      {"UPDATE UqC SET A = NULL WHERE A = 1", a.c_str()},
      {"SELECT COUNT(*), COUNT(A) FROM UqC", "2|1"},
      {"INSERT UqI VALUES (NULL)", ""},
      {"INSERT UqI SELECT NULL", b.c_str()},
      {"INSERT UqI VALUES (2), (3)", ""},
      {"UPDATE UqI SET B = NULL WHERE B = 3", b.c_str()},
      {"INSERT UqM VALUES (1, NULL)", ""},
      {"INSERT UqM VALUES (NULL, 'x')", ""},
      {"INSERT UqM VALUES (NULL, NULL)", ""},
      {"INSERT UqM VALUES (1, NULL)", cd.c_str()},
      {"INSERT UqM VALUES (NULL, 'X ')", cd.c_str()},  // the column's collation: case and trailing blanks do not count
      {"INSERT UqM VALUES (NULL, NULL)", cd.c_str()},
      {"INSERT UqM VALUES (2, NULL)", ""},
      {"INSERT UqT (E, V) VALUES (NULL, NULL)", ""},
      {"INSERT UqT (E, V) VALUES (NULL, 0x01)", e.c_str()},
      {"INSERT UqT (E, V) VALUES ('a', NULL)", v.c_str()},
      {"INSERT UqT (E, V) VALUES ('a', 0x0100)", ""},
      {"INSERT UqT (E, V) VALUES ('b', 0x01)", v.c_str()},  // binary keys pad the shorter value with 0x00
      {"SELECT COUNT(*) FROM UqT", "2"},
  });
}

// BEGIN TRAN nests: each one counts @@TRANCOUNT up, an inner COMMIT only
// counts it down, ROLLBACK rolls everything back to 0. COMMIT or ROLLBACK
// without a transaction fails (3902, 3903) and the batch goes on.
TEST_F(KeysAndIdentity, TransactionsNestAsSqlServerCountsThem) {
  server->runScript(QStringLiteral("Db"), QStringLiteral("CREATE TABLE Tx (n int NOT NULL)\nGO\n"));
  const char* noCommit = "3902 The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.";
  const char* noRollback = "3903 The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.";
  expectAnswers({
      {"COMMIT", noCommit},
      {"COMMIT TRANSACTION", noCommit},
      {"ROLLBACK", noRollback},
      {"ROLLBACK TRAN", noRollback},
      {"BEGIN TRAN SELECT @@TRANCOUNT", "1"},
      {"BEGIN TRANSACTION SELECT @@TRANCOUNT", "2"},
      {"INSERT Tx VALUES (1) COMMIT SELECT @@TRANCOUNT", "1"},
      {"SELECT COUNT(*) FROM Tx", "1"},
      {"ROLLBACK SELECT @@TRANCOUNT", "0"},
      {"SELECT COUNT(*) FROM Tx", "0"},  // the inner COMMIT committed nothing
      {"BEGIN TRAN BEGIN TRAN INSERT Tx VALUES (2) COMMIT COMMIT SELECT @@TRANCOUNT", "0"},
      {"SELECT COUNT(*) FROM Tx", "1"},
      {"BEGIN TRAN BEGIN TRAN BEGIN TRAN ROLLBACK SELECT @@TRANCOUNT", "0"},
      {"COMMIT INSERT Tx VALUES (3)", noCommit},
      {"SELECT n FROM Tx ORDER BY n", "2\n3"},
  });
}

// @@ROWCOUNT: the rows the last statement changed or read, kept from batch to
// batch; an assignment sets 1, BEGIN TRAN, COMMIT, SET and USE set 0, as does
// a statement that failed.
TEST_F(KeysAndIdentity, RowCountIsTheLastStatements) {
  server->runScript(QStringLiteral("Db"), QStringLiteral("CREATE TABLE Tx (n int NOT NULL)\nGO\n"
                                                         "CREATE TABLE Seen (r int NULL)\nGO\n"));
  expectAnswers({
      {"INSERT Tx VALUES (10), (11), (12) SELECT @@ROWCOUNT", "3"},
      {"UPDATE Tx SET n = n + 100 WHERE n >= 11", ""},
      {"SELECT @@ROWCOUNT", "2"},
      {"SELECT @@ROWCOUNT", "1"},  // the SELECT before read one row
      {"DELETE FROM Tx WHERE n = 999 SELECT @@ROWCOUNT", "0"},
      {"SELECT n FROM Tx WHERE n > 100 SELECT @@ROWCOUNT", "2"},
      {"DECLARE @v int SET @v = 5 SELECT @@ROWCOUNT", "1"},
      {"DECLARE @v int SELECT @v = n FROM Tx SELECT @@ROWCOUNT", "3"},
      {"UPDATE Tx SET n = n BEGIN TRAN SELECT @@ROWCOUNT", "0"},
      {"UPDATE Tx SET n = n COMMIT SELECT @@ROWCOUNT", "0"},
      {"UPDATE Tx SET n = n; SET NOCOUNT ON SELECT @@ROWCOUNT", "0"},
      {"UPDATE Tx SET n = n WHERE n > 100 IF @@ROWCOUNT = 2 SELECT 'two'", "two"},
      {"UPDATE Tx SET n = n INSERT Tx VALUES (NULL) INSERT Seen VALUES (@@ROWCOUNT)",
       "515 Cannot insert the value NULL into column 'n', table 'Db.dbo.Tx'; column does not allow nulls. INSERT fails."},
      {"SELECT r FROM Seen", "0"},
  });
}

}  // namespace
