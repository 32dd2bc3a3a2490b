// INFORMATION_SCHEMA.DOMAINS, COLUMN_DOMAIN_USAGE and DOMAIN_CONSTRAINTS: the
// columns and types of their pages "<NAME> (Transact-SQL)", a row for each
// alias type and each table column of one, and what the pages leave unsaid
// refused when read (50000).
#include "OneDatabaseTest.h"

namespace {

class InformationSchemaDomains : public OneDatabaseTest {
protected:
  void openTypes(const char* version) {
    Open(QStringLiteral("ISD"), QString::fromLatin1(version));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TYPE dbo.Code FROM varchar(12) NOT NULL\n"
        "GO\n"
        "CREATE SCHEMA sales\n"
        "GO\n"
        "CREATE TYPE sales.Amount FROM decimal(9, 2) NULL\n"
        "GO\n"
        "CREATE TYPE dbo.Stamp FROM datetime NULL\n"
        "GO\n"
        "CREATE TYPE dbo.Note FROM nvarchar(max) NULL\n"
        "GO\n"
        "CREATE TABLE dbo.Item (Id int NOT NULL, Code dbo.Code, Price sales.Amount, Made dbo.Stamp)\n"
        "GO\n"
        "CREATE TABLE sales.Line (Code dbo.Code, Qty int NULL)\n"
        "GO\n"));
  }
};

// The pages' columns (sysname reaches the client as nvarchar(128)), from SQL Server 2005 on.
TEST_F(InformationSchemaDomains, ColumnsAreThoseOfTheirPages) {
  const QString n = QStringLiteral("nvarchar(128)");
  const struct {
    const char* view;
    QString columns;
  } cases[] = {
      // "DOMAINS (Transact-SQL)"
      {"DOMAINS",
       QStringLiteral("DOMAIN_CATALOG %1, DOMAIN_SCHEMA %1, DOMAIN_NAME %1, DATA_TYPE %1, CHARACTER_MAXIMUM_LENGTH int, "
                      "CHARACTER_OCTET_LENGTH int, COLLATION_CATALOG varchar(6), COLLATION_SCHEMA varchar(3), "
                      "COLLATION_NAME %1, CHARACTER_SET_CATALOG varchar(6), CHARACTER_SET_SCHEMA varchar(3), "
                      "CHARACTER_SET_NAME %1, NUMERIC_PRECISION tinyint, NUMERIC_PRECISION_RADIX smallint, "
                      "NUMERIC_SCALE tinyint, DATETIME_PRECISION smallint, DOMAIN_DEFAULT nvarchar(4000)")
           .arg(n)},
      // "COLUMN_DOMAIN_USAGE (Transact-SQL)"
      {"COLUMN_DOMAIN_USAGE",
       QStringLiteral("DOMAIN_CATALOG %1, DOMAIN_SCHEMA %1, DOMAIN_NAME %1, TABLE_CATALOG %1, TABLE_SCHEMA %1, "
                      "TABLE_NAME %1, COLUMN_NAME %1")
           .arg(n)},
      // "DOMAIN_CONSTRAINTS (Transact-SQL)"
      {"DOMAIN_CONSTRAINTS",
       QStringLiteral("CONSTRAINT_CATALOG %1, CONSTRAINT_SCHEMA %1, CONSTRAINT_NAME %1, DOMAIN_CATALOG %1, "
                      "DOMAIN_SCHEMA %1, DOMAIN_NAME %1, IS_DEFERRABLE varchar(2), INITIALLY_DEFERRED varchar(2)")
           .arg(n)},
  };
  for (const char* version : {"9.00.5000.00", "15.0.2000.5"}) {
    openTypes(version);
    for (const auto& c : cases)
      EXPECT_EQ(viewColumns(QLatin1String(c.view)),
                c.columns)
          << version << ' ' << c.view;
  }
}

// "DOMAINS (Transact-SQL)": one row for each alias type, its system type,
// lengths (-1 for large-value types), collation and character set (catalog
// master) of a character type, precision, radix and scale of a number,
// DATETIME_PRECISION as COLUMNS gives it, COLLATION_CATALOG, COLLATION_SCHEMA
// and CHARACTER_SET_SCHEMA NULL, DOMAIN_DEFAULT NULL (no default is bound).
// "COLUMN_DOMAIN_USAGE (Transact-SQL)": one row for each column of an alias
// type. "DOMAIN_CONSTRAINTS (Transact-SQL)": a row for each alias type with
// a rule bound, none here (no statement makes a rule).
TEST_F(InformationSchemaDomains, AliasTypesAndTheColumnsOfThem) {
  openTypes("10.50.1600.1");
  expectAnswers({
      {"SELECT DOMAIN_CATALOG, DOMAIN_SCHEMA, DOMAIN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, "
       "COLLATION_CATALOG, COLLATION_SCHEMA, COLLATION_NAME, CHARACTER_SET_CATALOG, CHARACTER_SET_SCHEMA, "
       "CHARACTER_SET_NAME FROM INFORMATION_SCHEMA.DOMAINS ORDER BY DOMAIN_NAME",
       "Db|sales|Amount|decimal|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL;"
       "Db|dbo|Code|varchar|12|12|NULL|NULL|SQL_Latin1_General_CP1_CI_AS|master|NULL|iso_1;"
       "Db|dbo|Note|nvarchar|-1|-1|NULL|NULL|SQL_Latin1_General_CP1_CI_AS|master|NULL|UNICODE;"
       "Db|dbo|Stamp|datetime|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
      {"SELECT DOMAIN_NAME, NUMERIC_PRECISION, NUMERIC_PRECISION_RADIX, NUMERIC_SCALE, DATETIME_PRECISION, "
       "DOMAIN_DEFAULT FROM INFORMATION_SCHEMA.DOMAINS ORDER BY DOMAIN_NAME",
       "Amount|9|10|2|NULL|NULL;Code|NULL|NULL|NULL|NULL|NULL;Note|NULL|NULL|NULL|NULL|NULL;"
       "Stamp|NULL|NULL|NULL|3|NULL"},
      {"SELECT DOMAIN_CATALOG, DOMAIN_SCHEMA, DOMAIN_NAME, TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME "
       "FROM INFORMATION_SCHEMA.COLUMN_DOMAIN_USAGE ORDER BY TABLE_NAME, COLUMN_NAME",
       "Db|dbo|Code|Db|dbo|Item|Code;Db|dbo|Stamp|Db|dbo|Item|Made;Db|sales|Amount|Db|dbo|Item|Price;"
       "Db|dbo|Code|Db|sales|Line|Code"},
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.DOMAIN_CONSTRAINTS", "0"},
      // An install script's test for a type; rows follow the definitions.
      {"IF NOT EXISTS (SELECT * FROM INFORMATION_SCHEMA.DOMAINS WHERE DOMAIN_SCHEMA = 'dbo' AND DOMAIN_NAME = 'Code') "
       "SELECT 'add' ELSE SELECT 'there'",
       "there"},
      {"DROP TABLE sales.Line", ""},
      {"ALTER TABLE dbo.Item DROP COLUMN Made", ""},
      {"DROP TYPE dbo.Stamp", ""},
      {"SELECT DOMAIN_NAME FROM INFORMATION_SCHEMA.DOMAINS ORDER BY 1", "Amount;Code;Note"},
      {"SELECT TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMN_DOMAIN_USAGE ORDER BY 2", "Item|Code;Item|Price"},
  });
}

// Not settled by COLUMN_DOMAIN_USAGE's page, so a read of it in a database
// holding one is refused: a view's column of an alias type (whether a view
// is such a "table"), a column of sysname (no alias type, though COLUMNS
// names it as a domain), a table-valued function (whose columns are not
// derived here); the views before SQL Server 2005, whose pages are not
// followed here.
TEST_F(InformationSchemaDomains, WhatThePagesLeaveUnsaidIsRefused) {
  const QString sql = QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMN_DOMAIN_USAGE");
  const struct {
    const char* change;
    const char* why;
  } cases[] = {
      {"CREATE VIEW dbo.VI AS SELECT Code FROM dbo.Item", "view VI has a column of an alias type or sysname"},
      {"CREATE TABLE dbo.Named (Name sysname NOT NULL)", "table Named has a column of sysname"},
      {"CREATE FUNCTION dbo.Items () RETURNS TABLE AS RETURN SELECT Code FROM dbo.Item",
       "table-valued function Items is held"},
  };
  for (const auto& c : cases) {
    openTypes("15.0.2000.5");
    server->runScript(QStringLiteral("Db"), QString::fromLatin1(c.change));
    EXPECT_EQ(failure(sql), QStringLiteral("50000 SQL Server stand-in cannot run this statement (a read of "
                                           "INFORMATION_SCHEMA.COLUMN_DOMAIN_USAGE where %1 (whether SQL Server "
                                           "lists its columns is not settled here)): %2")
                                .arg(QLatin1String(c.why), sql))
        << c.change;
    EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.DOMAINS")), QStringLiteral("4"));
  }
  Open(QStringLiteral("ISD"), QStringLiteral("8.00.2039"));
  for (const char* view : {"DOMAINS", "COLUMN_DOMAIN_USAGE", "DOMAIN_CONSTRAINTS"}) {
    const QString read = QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.%1").arg(QLatin1String(view));
    EXPECT_EQ(failure(read), QStringLiteral("50000 SQL Server stand-in cannot run this statement "
                                            "(INFORMATION_SCHEMA.%1): %2")
                                 .arg(QLatin1String(view), read));
  }
}

}  // namespace
