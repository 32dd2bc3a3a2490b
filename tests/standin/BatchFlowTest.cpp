// A batch as SQL Server runs it: IF / ELSE with BEGIN ... END blocks, WHILE,
// variables, the errors of its statements (the batch goes on after most of
// them), and the statements install scripts send about whole databases.
#include <gtest/gtest.h>

#include "ShopServers.h"
#include "standin/StandinDatabase.h"

namespace {

struct Failure {
  int number = -1;
  QString message;
  std::vector<StandinError> following;
};

Failure failureOf(const std::function<void()>& f) {
  Failure out;
  try {
    f();
  } catch (const StandinError& e) {
    out.number = e.number();
    out.message = e.message();
    out.following = e.following();
  }
  return out;
}

class BatchFlow : public ::testing::Test {
protected:
  void SetUp() override {
    srv = StandinServer::create(QStringLiteral("S"), QStringLiteral("10.50.1600.1"));
    srv->createDatabase(QStringLiteral("D"));
    srv->runScript(QStringLiteral("D"),
                   QStringLiteral("CREATE TABLE T (n int NOT NULL CONSTRAINT PK_T PRIMARY KEY)\nGO\n"
                                  "CREATE TABLE Flags (name varchar(10) NOT NULL)\nGO\n"));
    s = srv->connect(QStringLiteral("D"));
  }
  void TearDown() override {
    s.reset();
    StandinServer::removeAll();
  }
  QStringList rows(const QString& sql) { return Rows(s->execute(sql)); }
  Failure run(const QString& sql) {
    return failureOf([&] { s->execute(sql); });
  }
  std::shared_ptr<StandinServer> srv;
  std::unique_ptr<StandinSession> s;
};

TEST_F(BatchFlow, IfRunsOneBranchWhateverTheFormOfItsCondition) {
  s->execute(QStringLiteral("INSERT T VALUES (5)"));
  struct Case {
    const char* condition;
    bool holds;
  };
  const Case cases[] = {
      {"EXISTS (SELECT * FROM T WHERE n = 5)", true},
      {"EXISTS (SELECT * FROM T WHERE n = 6)", false},
      {"NOT EXISTS (SELECT * FROM sysobjects WHERE name = 'Nowhere')", true},
      {"DB_NAME() = N'D'", true},
      {"DB_NAME() <> 'D'", false},
      {"OBJECT_ID(N'dbo.T') IS NOT NULL", true},
      {"OBJECT_ID('dbo.Nowhere', 'U') IS NOT NULL", false},
      // 10.50 has no ProductMajorVersion property: NULL, so the comparison is unknown.
      {"CAST(SERVERPROPERTY('ProductMajorVersion') AS int) < 12", false},
      {"CAST(SERVERPROPERTY('ProductMajorVersion') AS int) IS NULL", true},
      {"(SELECT COUNT(*) FROM T) = 1 AND 2 > 1", true},
      {"1 = 1 OR EXISTS (SELECT * FROM Nowhere2)", true},
      {"CASE WHEN DB_NAME() = 'D' THEN 1 ELSE 0 END = 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    s->execute(QStringLiteral("DELETE Flags"));
    const QString batch = QStringLiteral(
                              "IF %1\nBEGIN\n  INSERT Flags VALUES ('then1')\n  INSERT Flags VALUES ('then2')\nEND\n"
                              "ELSE\n  INSERT Flags VALUES ('else')\nINSERT Flags VALUES ('after')")
                              .arg(QString::fromUtf8(c.condition));
    if (QString::fromUtf8(c.condition).contains(QLatin1String("Nowhere2"))) {
      // The other operand names no table SQL Server would find: 208, the batch ends.
      EXPECT_EQ(run(batch).number, StandinError::kInvalidObject);
      continue;
    }
    EXPECT_EQ(run(batch).number, -1);
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM Flags ORDER BY name")),
              c.holds ? (QStringList{"after", "then1", "then2"}) : (QStringList{"after", "else"}));
  }
}

TEST_F(BatchFlow, ABlockThatDoesNotRunRefusesNothing) {
  // The drop block of an install script, on a server without that database.
  const QString batch = QStringLiteral(
      "IF EXISTS (SELECT name FROM master.dbo.sysdatabases WHERE name = N'Gone')\n"
      "BEGIN\n"
      "  ALTER DATABASE Gone SET SINGLE_USER WITH ROLLBACK IMMEDIATE\n"
      "  DROP DATABASE Gone\n"
      "  INSERT T VALUES (1)\n"
      "END\n"
      "INSERT T VALUES (2)");
  EXPECT_EQ(run(batch).number, -1);
  EXPECT_EQ(rows(QStringLiteral("SELECT n FROM T")), QStringList{"2"});
  // Nested blocks, ELSE IF chains and a block in a block that does not run.
  EXPECT_EQ(run(QStringLiteral(
                    "IF 1 = 0\n BEGIN\n  IF 1 = 1 BEGIN INSERT T VALUES (10) END\n  INSERT T VALUES (11)\n END\n"
                    "ELSE IF 2 = 2\n BEGIN\n  IF 1 = 0 INSERT T VALUES (12) ELSE BEGIN INSERT T SELECT CASE WHEN 2 > 1 "
                    "THEN 13 ELSE 0 END INSERT T VALUES (14) END\n END\nELSE INSERT T VALUES (15)"))
                .number,
            -1);
  EXPECT_EQ(rows(QStringLiteral("SELECT n FROM T ORDER BY n")), (QStringList{"2", "13", "14"}));
}

TEST_F(BatchFlow, BlocksOutOfPlaceFailAsSqlServerCompilesThem) {
  struct Case {
    const char* sql;
    int number;
    const char* message;
  };
  const Case cases[] = {
      {"INSERT T VALUES (1)\nEND", 156, "Incorrect syntax near the keyword 'END'."},
      {"IF 1 = 1 BEGIN INSERT T VALUES (1)", 102, "Incorrect syntax near ')'."},
      {"INSERT T VALUES (1) ELSE INSERT T VALUES (2)", 156, "Incorrect syntax near the keyword 'ELSE'."},
      {"INSERT T VALUES (1) BREAK", 135, "Cannot use a BREAK statement outside the scope of a WHILE statement."},
      {"INSERT T VALUES (1) SET @n = 1", 137, "Must declare the scalar variable \"@n\"."},
      {"DECLARE @n int DECLARE @N int", 134,
       "The variable name '@N' has already been declared. Variable names must be unique within a query batch or "
       "stored procedure."},
  };
  for (const Case& c : cases) {
    const Failure f = run(QString::fromUtf8(c.sql));
    EXPECT_EQ(f.number, c.number) << c.sql;
    EXPECT_EQ(f.message, QString::fromUtf8(c.message)) << c.sql;
  }
  // Compiled first: nothing of such a batch ran.
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{"0"});
}

TEST_F(BatchFlow, VariablesAreDeclaredSetAndRead) {
  const QString batch = QStringLiteral(
      "DECLARE @i int = 1, @name varchar(5), @total decimal(9,2) = 0\n"
      "DECLARE @msg nvarchar(100)\n"
      "SET @name = 'abcdefgh'\n"  // a longer value is cut to the variable's length
      "WHILE @i <= 12\n"
      "BEGIN\n"
      "  IF @i % 5 = 0 BEGIN SET @i += 1; CONTINUE END\n"
      "  IF @i > 10 BREAK\n"
      "  INSERT T VALUES (@i * 10)\n"
      "  SET @total = @total + @i / 4.0\n"
      "  SET @i = @i + 1\n"
      "END\n"
      "SELECT @msg = N'Rows: ' + CAST(COUNT(*) AS nvarchar(10)) FROM T WHERE n > 0\n"
      "INSERT Flags VALUES (@name)\n"
      "SELECT @i, @name, CASE WHEN @total = 10 THEN 'ten' END, @msg, @@ERROR, @@TRANCOUNT");
  const StandinResult r = s->execute(batch);
  ASSERT_EQ(r.sets.size(), 1);
  EXPECT_EQ(Rows(r), QStringList{"11|abcde|ten|Rows: 8|0|0"});
  EXPECT_EQ(rows(QStringLiteral("SELECT n FROM T ORDER BY n")),
            (QStringList{"10", "20", "30", "40", "60", "70", "80", "90"}));
  EXPECT_EQ(rows(QStringLiteral("SELECT name FROM Flags")), QStringList{"abcde"});
  // SELECT @v = ... of no rows leaves the value as it was; RAISERROR formats variables.
  const Failure f =
      run(QStringLiteral("DECLARE @who sysname = N'nobody', @n int = 7\n"
                         "SELECT @who = name FROM Flags WHERE name = 'zzz'\n"
                         "RAISERROR (N'%s has %d rows.', 16, 1, @who, @n)"));
  EXPECT_EQ(f.number, 50000);
  EXPECT_EQ(f.message, QStringLiteral("nobody has 7 rows."));
  // Variables of one batch are gone in the next.
  EXPECT_EQ(run(QStringLiteral("SELECT @i")).number, 137);
}

TEST_F(BatchFlow, AValueThatDoesNotConvertEndsTheBatch) {
  struct Case {
    const char* sql;
    int number;
    const char* message;
  };
  const Case cases[] = {
      {"DECLARE @n int SET @n = 'twelve' INSERT T VALUES (1)", 245,
       "Conversion failed when converting the varchar value 'twelve' to data type int."},
      {"DECLARE @n int = 1 SELECT @n = 1, n FROM T", 141,
       "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."},
  };
  for (const Case& c : cases) {
    const Failure f = run(QString::fromUtf8(c.sql));
    EXPECT_EQ(f.number, c.number) << c.sql;
    EXPECT_EQ(f.message, QString::fromUtf8(c.message)) << c.sql;
  }
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{"0"}) << "the INSERT after never ran";
  // A variable assigned from itself row by row is refused, not answered from one row.
  EXPECT_EQ(run(QStringLiteral("DECLARE @all varchar(100) = '' SELECT @all = @all + name FROM Flags")).number,
            StandinError::kUnsupported);
  // An initial value in DECLARE came with SQL Server 2008.
  auto old = StandinServer::create(QStringLiteral("Old"), QStringLiteral("9.00.3042.00"));
  old->createDatabase(QStringLiteral("D"));
  auto o = old->connect(QStringLiteral("D"));
  EXPECT_EQ(failureOf([&] { o->execute(QStringLiteral("DECLARE @n int = 1")); }).number, 139);
  EXPECT_EQ(failureOf([&] { o->execute(QStringLiteral("DECLARE @n int SET @n = 1 SELECT @n")); }).number, -1);
}

TEST_F(BatchFlow, AStatementsErrorRollsBackThatStatementAndTheBatchGoesOn) {
  s->execute(
      QStringLiteral("CREATE TABLE C (n int NOT NULL CONSTRAINT FK_C_T REFERENCES T (n), "
                     "code varchar(3) NULL)"));
  const Failure f =
      run(QStringLiteral("INSERT T VALUES (1)\n"
                         "INSERT T VALUES (1)\n"                                    // 2627
                         "INSERT C VALUES (9, 'a')\n"                               // 547
                         "INSERT C VALUES (NULL, 'b')\n"                            // 515
                         "INSERT C SELECT n, 'x' FROM T UNION ALL SELECT 8, 'y'\n"  // 547, both rows out
                         "INSERT C VALUES (1, 'ok')\n"
                         "IF @@ERROR = 0 INSERT Flags VALUES ('clean')"));
  EXPECT_EQ(f.number, StandinError::kDuplicateKey);
  std::vector<int> later;
  for (const StandinError& e : f.following) later.push_back(e.number());
  EXPECT_EQ(later, (std::vector<int>{547, 515, 547}));
  EXPECT_EQ(rows(QStringLiteral("SELECT n, code FROM C")), QStringList{"1|ok"});
  EXPECT_EQ(rows(QStringLiteral("SELECT name FROM Flags")), QStringList{"clean"});

  // XACT_ABORT ON: the first error ends the batch and rolls the transaction back.
  const Failure g =
      run(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\nINSERT T VALUES (2)\nINSERT T VALUES (1)\n"
                         "INSERT T VALUES (3)\nCOMMIT"));
  EXPECT_EQ(g.number, StandinError::kDuplicateKey);
  EXPECT_TRUE(g.following.empty());
  EXPECT_EQ(rows(QStringLiteral("SELECT n FROM T ORDER BY n")), QStringList{"1"});
  EXPECT_EQ(rows(QStringLiteral("SELECT @@TRANCOUNT")), QStringList{"0"});
  // OFF again: the transaction stays open around a failed statement.
  const Failure h =
      run(QStringLiteral("SET XACT_ABORT OFF\nBEGIN TRAN\nINSERT T VALUES (2)\nINSERT T VALUES (1)\n"
                         "INSERT T VALUES (3)\nCOMMIT"));
  EXPECT_EQ(h.number, StandinError::kDuplicateKey);
  EXPECT_EQ(rows(QStringLiteral("SELECT n FROM T ORDER BY n")), (QStringList{"1", "2", "3"}));
  // An error that ends the batch: what comes after never runs.
  EXPECT_EQ(run(QStringLiteral("INSERT T VALUES (4)\nSELECT * FROM Nowhere\nINSERT T VALUES (5)")).number,
            StandinError::kInvalidObject);
  EXPECT_EQ(rows(QStringLiteral("SELECT MAX(n) FROM T")), QStringList{"4"});
  // A batch run by EXEC: its statements' errors leave the outer batch going, one that ends it ends both.
  const Failure inner =
      run(QStringLiteral("EXEC ('INSERT T VALUES (6) INSERT T VALUES (6) INSERT T VALUES (7)')\n"
                         "INSERT T VALUES (8)"));
  EXPECT_EQ(inner.number, StandinError::kDuplicateKey);
  EXPECT_EQ(run(QStringLiteral("EXEC ('SELECT * FROM Nowhere INSERT T VALUES (9)')\nINSERT T VALUES (10)")).number,
            StandinError::kInvalidObject);
  EXPECT_EQ(rows(QStringLiteral("SELECT n FROM T WHERE n > 4 ORDER BY n")), (QStringList{"6", "7", "8"}));
}

TEST_F(BatchFlow, DatabasesAreDroppedAndAlteredAsFromMaster) {
  auto m = srv->connect(QStringLiteral("master"));
  struct Case {
    const char* sql;
    int number;
  };
  const Case cases[] = {
      {"CHECKPOINT", -1},
      {"CHECKPOINT 5", -1},
      {"ALTER DATABASE D SET RECOVERY SIMPLE", -1},
      // It would close the test's own session, which is in D: refused plainly.
      {"ALTER DATABASE [D] SET SINGLE_USER WITH ROLLBACK IMMEDIATE", StandinError::kUnsupported},
      {"ALTER DATABASE D SET ANSI_NULLS ON, QUOTED_IDENTIFIER ON", -1},
      {"ALTER DATABASE D SET COMPATIBILITY_LEVEL = 100", -1},  // the server's own
      {"ALTER DATABASE D SET COMPATIBILITY_LEVEL = 90", StandinError::kUnsupported},
      {"ALTER DATABASE D SET READ_ONLY", StandinError::kUnsupported},
      {"ALTER DATABASE Nowhere SET MULTI_USER", 5011},
      {"ALTER DATABASE CURRENT SET MULTI_USER", 156},  // from 2012 on
      {"DROP DATABASE Nowhere", 3701},
      {"DROP DATABASE master", 3708},
      {"DROP DATABASE D", 3702},                 // the test's own session is in it
      {"DROP DATABASE IF EXISTS Nowhere", 156},  // from 2016 on
  };
  for (const Case& c : cases)
    EXPECT_EQ(failureOf([&] { m->execute(QString::fromUtf8(c.sql)); }).number, c.number) << c.sql;
  s.reset();
  EXPECT_EQ(failureOf([&] { m->execute(QStringLiteral("ALTER DATABASE [D] SET SINGLE_USER WITH ROLLBACK IMMEDIATE")); })
                .number,
            -1);
  EXPECT_EQ(failureOf([&] { m->execute(QStringLiteral("DROP DATABASE D")); }).number, -1);
  EXPECT_EQ(srv->database(QStringLiteral("D")), nullptr);
  EXPECT_TRUE(Rows(m->execute(QStringLiteral("SELECT name FROM sys.databases WHERE name = 'D'"))).isEmpty());
  // Made again under the same name, it starts empty.
  m->execute(QStringLiteral("CREATE DATABASE D"));
  EXPECT_EQ(Rows(srv->connect(QStringLiteral("D"))
                     ->execute(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE xtype = 'U'"))),
            QStringList{"0"});
}

}  // namespace
