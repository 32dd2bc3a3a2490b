// INFORMATION_SCHEMA.TABLE_CONSTRAINTS, KEY_COLUMN_USAGE,
// REFERENTIAL_CONSTRAINTS, CHECK_CONSTRAINTS, CONSTRAINT_TABLE_USAGE and
// CONSTRAINT_COLUMN_USAGE: each column as its page
// "<NAME> (Transact-SQL)" gives it, the rows of the database's keys and
// checks, and what the pages leave unsaid refused when read (50000).
#include "OneDatabaseTest.h"

namespace {

struct Case {
  const char* batch;
  const char* answer;
};

class InformationSchemaConstraints : public OneDatabaseTest {
protected:
  void run(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(answer(QString::fromUtf8(c.batch)), QString::fromUtf8(c.answer)) << c.batch;
  }
  void openKeys(const char* version) {
    Open(QStringLiteral("ISC"), QString::fromLatin1(version));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.P (Id int NOT NULL CONSTRAINT PK_P PRIMARY KEY, A int NOT NULL, B int NOT NULL, "
        "CONSTRAINT UQ_P_BA UNIQUE (B, A))\n"
        "GO\n"
        "CREATE TABLE dbo.C (Id int NOT NULL, PId int NULL, X int NULL CONSTRAINT CK_C_X CHECK (X > 0), Y int NULL, "
        "CONSTRAINT PK_C PRIMARY KEY (Id), "
        "CONSTRAINT FK_C_P FOREIGN KEY (PId) REFERENCES dbo.P (Id) ON DELETE CASCADE, "
        "CONSTRAINT FK_C_YX FOREIGN KEY (Y, X) REFERENCES dbo.P (B, A))\n"
        "GO\n"));
  }
};

// The column lists and types of the four pages ("sysname" reaches the client as nvarchar(128)).
TEST_F(InformationSchemaConstraints, ColumnsAreThoseOfTheirPages) {
  for (const char* version : {"8.00.2039", "10.50.1600.1"}) {
    openKeys(version);
    const QString n = QStringLiteral("nvarchar(128)");
    const struct {
      const char* view;
      QString columns;
    } cases[] = {
        // "TABLE_CONSTRAINTS (Transact-SQL)"
        {"TABLE_CONSTRAINTS",
         QStringLiteral("CONSTRAINT_CATALOG %1, CONSTRAINT_SCHEMA %1, CONSTRAINT_NAME %1, TABLE_CATALOG %1, "
                        "TABLE_SCHEMA %1, TABLE_NAME %1, CONSTRAINT_TYPE varchar(11), IS_DEFERRABLE varchar(2), "
                        "INITIALLY_DEFERRED varchar(2)")
             .arg(n)},
        // "KEY_COLUMN_USAGE (Transact-SQL)"
        {"KEY_COLUMN_USAGE",
         QStringLiteral("CONSTRAINT_CATALOG %1, CONSTRAINT_SCHEMA %1, CONSTRAINT_NAME %1, TABLE_CATALOG %1, "
                        "TABLE_SCHEMA %1, TABLE_NAME %1, COLUMN_NAME %1, ORDINAL_POSITION int")
             .arg(n)},
        // "REFERENTIAL_CONSTRAINTS (Transact-SQL)"
        {"REFERENTIAL_CONSTRAINTS",
         QStringLiteral("CONSTRAINT_CATALOG %1, CONSTRAINT_SCHEMA %1, CONSTRAINT_NAME %1, UNIQUE_CONSTRAINT_CATALOG %1, "
                        "UNIQUE_CONSTRAINT_SCHEMA %1, UNIQUE_CONSTRAINT_NAME %1, MATCH_OPTION varchar(7), "
                        "UPDATE_RULE varchar(11), DELETE_RULE varchar(11)")
             .arg(n)},
        // "CHECK_CONSTRAINTS (Transact-SQL)"
        {"CHECK_CONSTRAINTS",
         QStringLiteral("CONSTRAINT_CATALOG %1, CONSTRAINT_SCHEMA %1, CONSTRAINT_NAME %1, CHECK_CLAUSE nvarchar(4000)")
             .arg(n)},
        // "CONSTRAINT_TABLE_USAGE (Transact-SQL)"
        {"CONSTRAINT_TABLE_USAGE",
         QStringLiteral("TABLE_CATALOG %1, TABLE_SCHEMA %1, TABLE_NAME %1, CONSTRAINT_CATALOG %1, CONSTRAINT_SCHEMA %1, "
                        "CONSTRAINT_NAME %1")
             .arg(n)},
        // "CONSTRAINT_COLUMN_USAGE (Transact-SQL)"
        {"CONSTRAINT_COLUMN_USAGE",
         QStringLiteral("TABLE_CATALOG %1, TABLE_SCHEMA %1, TABLE_NAME %1, COLUMN_NAME %1, CONSTRAINT_CATALOG %1, "
                        "CONSTRAINT_SCHEMA %1, CONSTRAINT_NAME %1")
             .arg(n)},
    };
    for (const auto& c : cases)
      EXPECT_EQ(viewColumns(QLatin1String(c.view)),
                c.columns)
          << version << ' ' << c.view;
  }
}

// "TABLE_CONSTRAINTS (Transact-SQL)": one row for each table constraint,
// CONSTRAINT_TYPE CHECK, UNIQUE, PRIMARY KEY or FOREIGN KEY, IS_DEFERRABLE
// and INITIALLY_DEFERRED "Always returns NO". "KEY_COLUMN_USAGE
// (Transact-SQL)": one row for each column constrained as a key, its ordinal
// position in the key. "REFERENTIAL_CONSTRAINTS (Transact-SQL)": one row for
// each FOREIGN KEY constraint, the UNIQUE constraint it references,
// MATCH_OPTION "Always returns SIMPLE", UPDATE_RULE and DELETE_RULE NO
// ACTION, CASCADE, SET NULL or SET DEFAULT. "CHECK_CONSTRAINTS
// (Transact-SQL)": CHECK_CLAUSE the definition as the catalog keeps it
// ("sys.check_constraints" prints it so from 2005 on). The stand-in's user
// owns everything: every constraint is listed.
TEST_F(InformationSchemaConstraints, KeysAndChecksOfTheDatabase) {
  openKeys("10.50.1600.1");
  run({
      {"SELECT CONSTRAINT_CATALOG, CONSTRAINT_SCHEMA, CONSTRAINT_NAME, TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, "
       "CONSTRAINT_TYPE, IS_DEFERRABLE, INITIALLY_DEFERRED FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS "
       "ORDER BY CONSTRAINT_NAME",
       "Db|dbo|CK_C_X|Db|dbo|C|CHECK|NO|NO;Db|dbo|FK_C_P|Db|dbo|C|FOREIGN KEY|NO|NO;"
       "Db|dbo|FK_C_YX|Db|dbo|C|FOREIGN KEY|NO|NO;Db|dbo|PK_C|Db|dbo|C|PRIMARY KEY|NO|NO;"
       "Db|dbo|PK_P|Db|dbo|P|PRIMARY KEY|NO|NO;Db|dbo|UQ_P_BA|Db|dbo|P|UNIQUE|NO|NO"},
      // An install script's test for a key.
      {"IF NOT EXISTS (SELECT * FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_TYPE = 'PRIMARY KEY' "
       "AND TABLE_NAME = 'P') SELECT 'add' ELSE SELECT 'there'",
       "there"},
      {"SELECT CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE "
       "ORDER BY CONSTRAINT_NAME, ORDINAL_POSITION",
       "FK_C_P|C|PId|1;FK_C_YX|C|Y|1;FK_C_YX|C|X|2;PK_C|C|Id|1;PK_P|P|Id|1;UQ_P_BA|P|B|1;UQ_P_BA|P|A|2"},
      {"SELECT CONSTRAINT_NAME, UNIQUE_CONSTRAINT_CATALOG, UNIQUE_CONSTRAINT_SCHEMA, UNIQUE_CONSTRAINT_NAME, "
       "MATCH_OPTION, UPDATE_RULE, DELETE_RULE FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS ORDER BY CONSTRAINT_NAME",
       "FK_C_P|Db|dbo|PK_P|SIMPLE|NO ACTION|CASCADE;FK_C_YX|Db|dbo|UQ_P_BA|SIMPLE|NO ACTION|NO ACTION"},
      // A migration script's pairing of each referencing column with the one it references.
      {"SELECT k.COLUMN_NAME, u.TABLE_NAME, u.COLUMN_NAME FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE k "
       "JOIN INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS r ON r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
       "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE u ON u.CONSTRAINT_NAME = r.UNIQUE_CONSTRAINT_NAME "
       "AND u.ORDINAL_POSITION = k.ORDINAL_POSITION WHERE k.TABLE_NAME = 'C' ORDER BY k.CONSTRAINT_NAME, k.ORDINAL_POSITION",
       "PId|P|Id;Y|P|B;X|P|A"},
      {"SELECT CONSTRAINT_CATALOG, CONSTRAINT_SCHEMA, CONSTRAINT_NAME, CHECK_CLAUSE FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS",
       "Db|dbo|CK_C_X|([X]>(0))"},
      // Rows follow the definitions: SET NULL and SET DEFAULT, another schema, a dropped constraint.
      {"CREATE SCHEMA sales", ""},
      {"CREATE TABLE sales.O (Id int NOT NULL PRIMARY KEY, PId int NULL DEFAULT 1, Q int NULL, "
       "CONSTRAINT FK_O_P FOREIGN KEY (PId) REFERENCES dbo.P (Id) ON UPDATE SET NULL ON DELETE SET DEFAULT)",
       ""},
      {"SELECT t.CONSTRAINT_SCHEMA, TABLE_SCHEMA, TABLE_NAME, UPDATE_RULE, DELETE_RULE, UNIQUE_CONSTRAINT_SCHEMA "
       "FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS t JOIN INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS r "
       "ON r.CONSTRAINT_SCHEMA = t.CONSTRAINT_SCHEMA AND r.CONSTRAINT_NAME = t.CONSTRAINT_NAME WHERE TABLE_NAME = 'O'",
       "sales|sales|O|SET NULL|SET DEFAULT|dbo"},
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE TABLE_SCHEMA = 'sales' "
       "AND CONSTRAINT_TYPE = 'PRIMARY KEY'",
       "1"},
      {"ALTER TABLE dbo.C DROP CONSTRAINT FK_C_YX, CK_C_X", ""},
      {"SELECT CONSTRAINT_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE TABLE_NAME = 'C' ORDER BY 1",
       "FK_C_P;PK_C"},
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE CONSTRAINT_NAME = 'FK_C_YX'", "0"},
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS", "0"},
      // A default is no table constraint of these views ("CONSTRAINT_TYPE": four kinds).
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_NAME LIKE 'DF%'", "0"},
  });
}

// SQL Server 2000 has the four views (8.0 on); a constraint's schema is its
// owner, CHECK_CLAUSE the definition as syscomments keeps it there.
TEST_F(InformationSchemaConstraints, SqlServer2000ListsTheSameRows) {
  openKeys("8.00.2039");
  run({
      {"SELECT CONSTRAINT_SCHEMA, CONSTRAINT_NAME, CONSTRAINT_TYPE FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS "
       "WHERE TABLE_NAME = 'P' ORDER BY CONSTRAINT_NAME",
       "dbo|PK_P|PRIMARY KEY;dbo|UQ_P_BA|UNIQUE"},
      {"SELECT UNIQUE_CONSTRAINT_NAME, DELETE_RULE FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS "
       "WHERE CONSTRAINT_NAME = 'FK_C_P'",
       "PK_P|CASCADE"},
      {"SELECT CHECK_CLAUSE FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS", "([X] > 0)"},
      {"SELECT text FROM syscomments WHERE id = OBJECT_ID('CK_C_X')", "([X] > 0)"},
  });
}

// The page calls the referenced key a "UNIQUE constraint": where a foreign
// key references a unique index that is no constraint, or columns that more
// than one unique index keys (which one SQL Server bound it to is not kept
// here), UNIQUE_CONSTRAINT_CATALOG, _SCHEMA and _NAME refuse; the row's
// other columns answer.
TEST_F(InformationSchemaConstraints, AReferencedKeyNotSettledRefuses) {
  Open(QStringLiteral("ISU"), QStringLiteral("10.50.1600.1"));
  run({
      {"CREATE TABLE dbo.P (Id int NOT NULL, Code int NOT NULL, CONSTRAINT PK_P PRIMARY KEY (Id), "
       "CONSTRAINT UQ_P_Id UNIQUE (Id))",
       ""},
      {"CREATE UNIQUE INDEX UX_P_Code ON dbo.P (Code)", ""},
      {"CREATE TABLE dbo.C (Id int NOT NULL PRIMARY KEY, Code int NULL CONSTRAINT FK_C_Code REFERENCES dbo.P (Code), "
       "PId int NULL CONSTRAINT FK_C_P REFERENCES dbo.P (Id))",
       ""},
      {"SELECT CONSTRAINT_NAME, MATCH_OPTION, UPDATE_RULE FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS "
       "ORDER BY CONSTRAINT_NAME",
       "FK_C_Code|SIMPLE|NO ACTION;FK_C_P|SIMPLE|NO ACTION"},
      {"SELECT UNIQUE_CONSTRAINT_NAME FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_NAME = 'FK_C_Code'",
       "error 50000"},
      {"SELECT UNIQUE_CONSTRAINT_SCHEMA FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_NAME = 'FK_C_P'",
       "error 50000"},
      {"SELECT * FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS", "error 50000"},
  });
}

// "CONSTRAINT_TABLE_USAGE (Transact-SQL)": a row for each table with a
// constraint defined on it; "CONSTRAINT_COLUMN_USAGE (Transact-SQL)": a row
// for each column with a constraint defined on it. Both refer to
// sys.check_constraints, sys.key_constraints and sys.foreign_keys: the
// constraints of TABLE_CONSTRAINTS, no DEFAULT. A foreign key is defined on
// its referencing columns, a column CHECK on its column; which columns a
// table CHECK is defined on the page leaves unsaid: a read of
// CONSTRAINT_COLUMN_USAGE in a database holding one is refused.
TEST_F(InformationSchemaConstraints, UsageOfTablesAndColumns) {
  Open(QStringLiteral("ISU"), QStringLiteral("10.50.1600.1"));
  run({
      {"CREATE TABLE dbo.P (Id int NOT NULL CONSTRAINT PK_P PRIMARY KEY, A int NULL DEFAULT 0)", ""},
      {"CREATE TABLE dbo.C (Id int NOT NULL, PId int NULL CONSTRAINT FK_C_P REFERENCES dbo.P (Id), "
       "X int NULL CONSTRAINT CK_C_X CHECK (X > 0), CONSTRAINT UQ_C UNIQUE (X, Id))",
       ""},
      {"SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_CATALOG, CONSTRAINT_SCHEMA, CONSTRAINT_NAME "
       "FROM INFORMATION_SCHEMA.CONSTRAINT_TABLE_USAGE ORDER BY CONSTRAINT_NAME",
       "Db|dbo|C|Db|dbo|CK_C_X;Db|dbo|C|Db|dbo|FK_C_P;Db|dbo|P|Db|dbo|PK_P;Db|dbo|C|Db|dbo|UQ_C"},
      {"SELECT TABLE_NAME, COLUMN_NAME, CONSTRAINT_NAME FROM INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE "
       "ORDER BY CONSTRAINT_NAME, COLUMN_NAME",
       "C|X|CK_C_X;C|PId|FK_C_P;P|Id|PK_P;C|Id|UQ_C;C|X|UQ_C"},
      {"SELECT c.COLUMN_NAME, k.CHECK_CLAUSE FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS k "
       "JOIN INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE c ON c.CONSTRAINT_NAME = k.CONSTRAINT_NAME",
       "X|([X]>(0))"},
      {"ALTER TABLE dbo.C ADD CONSTRAINT CK_C_Both CHECK (X > Id)", ""},
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE", "error 50000"},
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.CONSTRAINT_TABLE_USAGE WHERE CONSTRAINT_NAME = 'CK_C_Both'", "1"},
  });
}

}  // namespace
