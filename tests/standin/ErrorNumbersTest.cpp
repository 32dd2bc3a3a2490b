// The stand-in raises one of SQL Server's own error numbers only where SQL
// Server raises it: T-SQL that SQL Server runs but the stand-in's parser does
// not know is refused plainly (50000), never answered with 102 or 156.
#include "OneDatabaseTest.h"

namespace {

struct Case {
  const char* script;   // batches split at GO lines
  int number;           // -1: runs
  const char* message;  // checked when given
};

class ErrorNumbers : public OneDatabaseTest {
protected:
  // A fresh database with two tables for each case; the number the script fails with.
  void check(const Case* begin, const Case* end, const QString& version) {
    for (const Case* c = begin; c != end; ++c) {
      Open(QStringLiteral("ERRNUM"), version);
      server->runScript(QStringLiteral("Db"),
                        QStringLiteral("CREATE TABLE dbo.t (a int NOT NULL CONSTRAINT pk_t PRIMARY KEY, b varchar(10) "
                                       "NULL, g uniqueidentifier NULL)\nGO\n"
                                       "CREATE TABLE dbo.u (a int NOT NULL PRIMARY KEY)\nGO\n"
                                       "CREATE INDEX ix_t ON dbo.t (b)\nGO\n"));
      int number = -1;
      QString message;
      try {
        server->runScript(QStringLiteral("Db"), QString::fromUtf8(c->script));
      } catch (const StandinError& e) {
        number = e.number();
        message = e.message();
      }
      EXPECT_EQ(number, c->number) << c->script << "\n" << message.toStdString();
      if (c->message) EXPECT_EQ(message, QString::fromUtf8(c->message)) << c->script;
    }
  }
};

// Each form below is valid T-SQL on SQL Server 2022 (the page of its statement
// shows it); the stand-in does not follow it and refuses it plainly.
TEST_F(ErrorNumbers, ValidFormsTheStandinDoesNotKnowAreRefusedPlainly) {
  const Case cases[] = {
      // CAST and CONVERT: data_type is any type, double precision too.
      {"SELECT CONVERT(double precision, 1)", 50000, nullptr},
      // TOP: TOP (expression).
      {"SELECT TOP (1 + 1) a FROM dbo.t", 50000, nullptr},
      {"UPDATE dbo.t SET b = 'x' WHERE a IN (SELECT TOP (SELECT 1) a FROM dbo.u)", 50000, nullptr},
      // UPDATE: TOP (expression), a common table expression's rows over an outer join, a FROM with APPLY or a
      // join hint.
      {"UPDATE TOP (1 + 1) dbo.t SET b = 'x'", 50000, nullptr},
      {"WITH c AS (SELECT t.a, t.b FROM dbo.t LEFT JOIN dbo.u ON u.a = t.a) UPDATE c SET b = 'x'", 50000, nullptr},
      {"UPDATE x SET b = 'y' FROM dbo.t AS x CROSS APPLY (SELECT 1 AS q) z", 50000, nullptr},
      {"UPDATE x SET b = 'y' FROM dbo.t AS x INNER HASH JOIN dbo.u ON u.a = x.a", 50000, nullptr},
      // WITH common_table_expression: MERGE takes one as its target; WITH XMLNAMESPACES.
      {"WITH c AS (SELECT a FROM dbo.t) MERGE c USING dbo.u ON c.a = u.a WHEN MATCHED THEN DELETE;", 50000, nullptr},
      {"WITH XMLNAMESPACES ('uri' AS ns) SELECT 1", 50000, nullptr},
      // CREATE USER: FOR CERTIFICATE, WITH ... SID.
      {"CREATE USER v FOR CERTIFICATE c", 50000, nullptr},
      {"CREATE USER v WITH DEFAULT_SCHEMA = dbo, SID = 0x01", 50000, nullptr},
      // CREATE TABLE: an inline index, MASKED, GENERATED ALWAYS, AS FILETABLE, hierarchyid.
      {"CREATE TABLE dbo.x (a int, INDEX ix1 (a))", 50000, nullptr},
      {"CREATE TABLE dbo.x (a int INDEX ix1 NONCLUSTERED)", 50000, nullptr},
      {"CREATE TABLE dbo.x (a int MASKED WITH (FUNCTION = 'default()'))", 50000, nullptr},
      {"CREATE TABLE dbo.x (a datetime2 GENERATED ALWAYS AS ROW START NOT NULL)", 50000, nullptr},
      {"CREATE TABLE dbo.x AS FILETABLE", 50000, nullptr},
      {"CREATE TABLE dbo.x (a hierarchyid)", 50000, nullptr},
      // ALTER TABLE: ALTER COLUMN ... ADD ROWGUIDCOL, WITH (ONLINE = ON), PERIOD FOR.
      {"ALTER TABLE dbo.t ALTER COLUMN g ADD ROWGUIDCOL", 50000, nullptr},
      {"ALTER TABLE dbo.t ALTER COLUMN b varchar(10) NULL WITH (ONLINE = ON)", 50000, nullptr},
      {"ALTER TABLE dbo.t ADD PERIOD FOR SYSTEM_TIME (x, y)", 50000, nullptr},
      // CREATE INDEX: DROP_EXISTING = ON; CREATE COLUMNSTORE INDEX.
      {"CREATE INDEX ix_t ON dbo.t (b) WITH (DROP_EXISTING = ON)", 50000, nullptr},
      {"CREATE NONCLUSTERED COLUMNSTORE INDEX cs ON dbo.t (b)", 50000, nullptr},
      // CREATE TRIGGER: IF UPDATE (column), COLUMNS_UPDATED().
      {"CREATE TRIGGER tr ON dbo.t AFTER UPDATE AS IF UPDATE(b) PRINT 'x'\nGO\nUPDATE dbo.t SET b = 'y'", 50000,
       nullptr},
      {"CREATE TRIGGER tr ON dbo.t AFTER UPDATE AS IF (COLUMNS_UPDATED() & 2) = 2 PRINT 'x'\nGO\n"
       "UPDATE dbo.t SET b = 'y'",
       50000, nullptr},
      // Logical functions - GREATEST (from 16.0).
      {"SELECT GREATEST(1, 2), LEAST(1, 2)", 50000, nullptr},
      // Built-in functions the stand-in does not carry (the page of each function).
      {"SELECT ATN2(1, 1), COT(1)", 50000, nullptr},
      {"SELECT USER_ID(), PARSENAME('a.b', 1)", 50000, nullptr},
      {"SELECT APP_NAME(), HOST_NAME()", 50000, nullptr},
      {"SELECT APPLOCK_MODE('public', 'x', 'Transaction')", 50000, nullptr},
      {"SELECT IDENTITY(int, 1, 1) AS id, a INTO #x FROM dbo.t", 50000, nullptr},
      // Catalog views ("System catalog views"), compatibility views and their columns the stand-in lacks.
      {"SELECT * FROM sys.all_objects", 50000, nullptr},
      {"SELECT * FROM sys.dm_exec_sessions", 50000, nullptr},
      {"SELECT * FROM sysfiles", 50000, nullptr},
      {"SELECT is_sparse FROM sys.columns", 50000, nullptr},
      // ALTER DATABASE SCOPED CONFIGURATION; COMMIT TRANSACTION ... WITH (DELAYED_DURABILITY = ON).
      {"ALTER DATABASE SCOPED CONFIGURATION SET MAXDOP = 1", 50000, nullptr},
      {"BEGIN TRAN\nCOMMIT TRANSACTION WITH (DELAYED_DURABILITY = ON)", 50000, nullptr},
      // RAISERROR: a msg_id of sys.messages below 50000 raises SQL Server's own text.
      {"RAISERROR(15600, 16, 1)", 50000, nullptr},
  };
  check(std::begin(cases), std::end(cases), QStringLiteral("16.0.1000.6"));
}

// Invalid T-SQL: SQL Server's number ("Database engine events and errors
// (0 to 999)": 102, 105, 113, 156, 201; RAISERROR page: 2732, 18054; 2715).
// The token 102 and 156 name is checked in ErrorWordingTest.
TEST_F(ErrorNumbers, InvalidTsqlFailsWithSqlServersNumber) {
  const Case cases[] = {
      {"SELECT 'abc", 105, "Unclosed quotation mark after the character string 'abc'."},
      {"SELECT [abc", 105, "Unclosed quotation mark after the character string 'abc'."},
      {"/* open\nSELECT 1", 113, "Missing end comment mark '*/'."},
      {"SELECT CONVERT(int)", 102, nullptr},
      {"SELECT CAST(1)", 102, nullptr},
      {"SELECT TOP a FROM dbo.t", 102, nullptr},
      {"RAISERROR('x', 16)", 102, nullptr},
      {"TRUNCATE dbo.t", 102, nullptr},
      {"CREATE TABLE dbo.x (a int CONSTRAINT)", 102, nullptr},
      {"ALTER TABLE dbo.u ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES dbo.t (a) ON DELETE NOTHING", 102, nullptr},
      // At a reserved keyword SQL Server's parser says 156, never 102.
      {"WITH c AS (SELECT 1 AS a) DROP TABLE dbo.t", 156, "Incorrect syntax near the keyword 'DROP'."},
      {"ALTER DATABASE", 156, nullptr},
      {"SELECT * FROM dbo.nosuchtable", 208, "Invalid object name 'dbo.nosuchtable'."},
      {"SELECT nosuchcolumn FROM dbo.t", 207, "Invalid column name 'nosuchcolumn'."},
      {"SELECT nosuchfunction(1)", 195, "'nosuchfunction' is not a recognized built-in function name."},
      {"RAISERROR(12, 16, 1)", 2732,
       "Error number 12 is invalid. The number must be from 13000 through 2147483647 and it cannot be 50000."},
      {"RAISERROR(50001, 16, 1)", 18054, nullptr},
      {"CREATE TABLE dbo.x (a int, b dbo.Missing)", 2715,
       "Column, parameter, or variable #2: Cannot find data type dbo.Missing."},
  };
  check(std::begin(cases), std::end(cases), QStringLiteral("16.0.1000.6"));
}

// sp_attach_db called as a stored procedure without its database name.
TEST_F(ErrorNumbers, AProcedureCallMissingItsParameterNamesIt) {
  Open(QStringLiteral("ERRNUM"));
  QList<StandinProcArg> none;
  for (const char* procedure : {"sp_attach_db", "sp_attach_single_file_db"}) {
    try {
      server->callProcedure(QString::fromLatin1(procedure), none);
      ADD_FAILURE() << procedure;
    } catch (const StandinError& e) {
      EXPECT_EQ(e.number(), 201);
      EXPECT_EQ(e.message(), QStringLiteral("Procedure or function '%1' expects parameter '@dbname', which was not "
                                            "supplied.")
                                 .arg(QLatin1String(procedure)));
    }
  }
}

}  // namespace
