// INFORMATION_SCHEMA.VIEW_TABLE_USAGE and VIEW_COLUMN_USAGE: the columns and
// types of their pages "VIEW_TABLE_USAGE (Transact-SQL)" and
// "VIEW_COLUMN_USAGE (Transact-SQL)", a row for each table of the database a
// view uses and each column used in its definition, and what the pages leave
// unsaid refused when read (50000).
#include "OneDatabaseTest.h"

namespace {

class InformationSchemaViewUsage : public OneDatabaseTest {
protected:
  void openViews(const char* version) {
    Open(QStringLiteral("ISV"), QString::fromLatin1(version));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.A (Id int NOT NULL, Name varchar(10) NULL, Extra int NULL)\n"
        "GO\n"
        "CREATE TABLE dbo.B (Id int NOT NULL, AId int NULL, Q int NULL)\n"
        "GO\n"
        "CREATE VIEW dbo.VA AS SELECT Id, Name FROM dbo.A WHERE Extra > 0\n"
        "GO\n"
        "CREATE VIEW dbo.VB AS SELECT a.Name, b.Q FROM dbo.A a JOIN dbo.B b ON b.AId = a.Id\n"
        "GO\n"
        "CREATE VIEW dbo.VC AS SELECT COUNT(*) AS N FROM dbo.B\n"
        "GO\n"
        "CREATE VIEW dbo.VS AS SELECT * FROM dbo.A\n"
        "GO\n"));
  }
};

// Both pages' columns ("sysname" and nvarchar(128) reach the client alike), from SQL Server 2005 on.
TEST_F(InformationSchemaViewUsage, ColumnsAreThoseOfTheirPages) {
  const QString n = QStringLiteral("nvarchar(128)");
  const QString table = QStringLiteral("VIEW_CATALOG %1, VIEW_SCHEMA %1, VIEW_NAME %1, TABLE_CATALOG %1, "
                                       "TABLE_SCHEMA %1, TABLE_NAME %1")
                            .arg(n);
  for (const char* version : {"9.00.5000.00", "15.0.2000.5"}) {
    openViews(version);
    EXPECT_EQ(viewColumns(QStringLiteral("VIEW_TABLE_USAGE")), table)
        << version;
    EXPECT_EQ(viewColumns(QStringLiteral("VIEW_COLUMN_USAGE")),
              table + QStringLiteral(", COLUMN_NAME %1").arg(n))
        << version;
  }
}

// "VIEW_TABLE_USAGE (Transact-SQL)": one row for each table used in a view,
// a count over it too. "VIEW_COLUMN_USAGE (Transact-SQL)": one row for each
// column used in a view's definition, in its WHERE or ON as well as its
// select list, `*` the columns it stood for as the view was made.
TEST_F(InformationSchemaViewUsage, TablesAndColumnsTheViewsUse) {
  openViews("10.50.1600.1");
  expectAnswers({
      {"SELECT VIEW_CATALOG, VIEW_SCHEMA, VIEW_NAME, TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME "
       "FROM INFORMATION_SCHEMA.VIEW_TABLE_USAGE ORDER BY VIEW_NAME, TABLE_NAME",
       "Db|dbo|VA|Db|dbo|A;Db|dbo|VB|Db|dbo|A;Db|dbo|VB|Db|dbo|B;Db|dbo|VC|Db|dbo|B;Db|dbo|VS|Db|dbo|A"},
      {"SELECT VIEW_NAME, TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.VIEW_COLUMN_USAGE "
       "ORDER BY VIEW_NAME, TABLE_NAME, COLUMN_NAME",
       "VA|A|Extra;VA|A|Id;VA|A|Name;VB|A|Id;VB|A|Name;VB|B|AId;VB|B|Q;VS|A|Extra;VS|A|Id;VS|A|Name"},
      // A column added later is none of the view's; rows follow ALTER VIEW, another schema and DROP VIEW.
      {"ALTER TABLE dbo.A ADD More int NULL", ""},
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.VIEW_COLUMN_USAGE WHERE COLUMN_NAME = 'More'", "0"},
      {"ALTER VIEW dbo.VA AS SELECT Q FROM dbo.B", ""},
      {"CREATE SCHEMA sales", ""},
      {"CREATE VIEW sales.VN AS SELECT Name FROM dbo.A", ""},
      {"DROP VIEW dbo.VB", ""},
      {"SELECT VIEW_SCHEMA, VIEW_NAME, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.VIEW_COLUMN_USAGE "
       "WHERE VIEW_NAME IN ('VA', 'VB', 'VN') ORDER BY VIEW_NAME",
       "dbo|VA|dbo|B|Q;sales|VN|dbo|A|Name"},
  });
}

// Not settled by the pages, so a read of either view in a database holding
// such a view is refused: a view over another view or a user function
// (whether the tables they read are "used in" it), over a catalog view, or
// whose table or column was since renamed, dropped or changed; the views
// before SQL Server 2005, whose pages are not followed here.
TEST_F(InformationSchemaViewUsage, WhatThePagesLeaveUnsaidIsRefused) {
  const struct {
    const char* change;
    const char* why;
  } cases[] = {
      {"CREATE VIEW dbo.VV AS SELECT Id FROM dbo.VA", "view VV reads another view"},
      {"CREATE FUNCTION dbo.Up (@s varchar(10)) RETURNS varchar(10) AS BEGIN RETURN UPPER(@s) END\nGO\n"
       "CREATE VIEW dbo.VF AS SELECT dbo.Up(Name) AS N FROM dbo.A",
       "view VF names a user function"},
      {"CREATE VIEW dbo.VO AS SELECT name FROM sys.objects", "view VO reads a catalog view or another database's table"},
      {"EXEC sp_rename 'dbo.B', 'B2'", "view VB reads a table since renamed or dropped"},
      {"ALTER TABLE dbo.A DROP COLUMN Extra", "view VA reads a column since renamed, dropped or changed"},
      {"ALTER TABLE dbo.A ALTER COLUMN Name varchar(20) NULL", "view VA reads a column since renamed, dropped or changed"},
  };
  for (const auto& c : cases) {
    openViews("15.0.2000.5");
    server->runScript(QStringLiteral("Db"), QString::fromLatin1(c.change));
    for (const char* view : {"VIEW_TABLE_USAGE", "VIEW_COLUMN_USAGE"}) {
      const QString sql = QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.%1").arg(QLatin1String(view));
      EXPECT_EQ(failure(sql), QStringLiteral("50000 SQL Server stand-in cannot run this statement (a read of "
                                             "INFORMATION_SCHEMA.%1 where %2 (what SQL Server lists for it is not "
                                             "settled here)): %3")
                                  .arg(QLatin1String(view), QLatin1String(c.why), sql))
          << c.change;
    }
  }
  Open(QStringLiteral("ISV"), QStringLiteral("8.00.2039"));
  for (const char* view : {"VIEW_TABLE_USAGE", "VIEW_COLUMN_USAGE"}) {
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.%1").arg(QLatin1String(view));
    EXPECT_EQ(failure(sql), QStringLiteral("50000 SQL Server stand-in cannot run this statement "
                                           "(INFORMATION_SCHEMA.%1): %2")
                                .arg(QLatin1String(view), sql));
  }
}

}  // namespace
