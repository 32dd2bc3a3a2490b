// INFORMATION_SCHEMA.PARAMETERS: the columns and types of "PARAMETERS
// (Transact-SQL)", a row for each parameter of a procedure or function and
// one for a scalar function's return value, and what the page leaves unsaid
// refused when read (50000).
#include "OneDatabaseTest.h"

namespace {

class InformationSchemaParameters : public OneDatabaseTest {
protected:
  void openRoutines(const char* version) {
    Open(QStringLiteral("ISP"), QString::fromLatin1(version));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TYPE dbo.Code FROM varchar(12) NOT NULL\n"
        "GO\n"
        "CREATE PROCEDURE dbo.Book @Id int, @Code dbo.Code = 'x', @Note nvarchar(max) = NULL, @At datetime, "
        "@Price decimal(9,2), @Who sysname, @Doc xml, @Rate float, @Small smalldatetime, @Done bit OUTPUT AS SELECT 1\n"
        "GO\n"
        "CREATE FUNCTION dbo.Label (@Text varchar(10)) RETURNS nvarchar(20) AS BEGIN RETURN @Text END\n"
        "GO\n"));
  }
};

// "PARAMETERS (Transact-SQL)": its columns and their types (sysname reaches
// the client as nvarchar(128)), from SQL Server 2005 on.
TEST_F(InformationSchemaParameters, ColumnsAreThoseOfThePage) {
  const QString n = QStringLiteral("nvarchar(128)");
  const QString columns =
      QStringLiteral("SPECIFIC_CATALOG %1, SPECIFIC_SCHEMA %1, SPECIFIC_NAME %1, ORDINAL_POSITION int, "
                     "PARAMETER_MODE nvarchar(10), IS_RESULT nvarchar(10), AS_LOCATOR nvarchar(10), PARAMETER_NAME %1, "
                     "DATA_TYPE %1, CHARACTER_MAXIMUM_LENGTH int, CHARACTER_OCTET_LENGTH int, COLLATION_CATALOG %1, "
                     "COLLATION_SCHEMA %1, COLLATION_NAME %1, CHARACTER_SET_CATALOG %1, CHARACTER_SET_SCHEMA %1, "
                     "CHARACTER_SET_NAME %1, NUMERIC_PRECISION tinyint, NUMERIC_PRECISION_RADIX smallint, "
                     "NUMERIC_SCALE tinyint, DATETIME_PRECISION smallint, INTERVAL_TYPE nvarchar(30), "
                     "INTERVAL_PRECISION smallint, USER_DEFINED_TYPE_CATALOG %1, USER_DEFINED_TYPE_SCHEMA %1, "
                     "USER_DEFINED_TYPE_NAME %1, SCOPE_CATALOG %1, SCOPE_SCHEMA %1, SCOPE_NAME %1")
          .arg(n);
  for (const char* version : {"9.00.5000.00", "15.0.2000.5"}) {
    openRoutines(version);
    EXPECT_EQ(viewColumns(QStringLiteral("PARAMETERS")), columns)
        << version;
  }
}

// "PARAMETERS (Transact-SQL)": ORDINAL_POSITION from 1, 0 for a function's
// return value, whose IS_RESULT is YES and PARAMETER_NAME NULL; PARAMETER_MODE
// IN for an input parameter; AS_LOCATOR NO where none is declared a locator;
// DATA_TYPE the system type (an alias type's base, as "COLUMNS
// (Transact-SQL)" gives it); lengths -1 for xml and large-value types;
// COLLATION_CATALOG, COLLATION_SCHEMA and CHARACTER_SET_SCHEMA always NULL;
// the collation and character set of a character type (its character set's
// catalog master, as "COLUMNS (Transact-SQL)" says); precision, radix and
// scale of numbers; DATETIME_PRECISION of datetime and smalldatetime; the
// columns "Reserved for future use" NULL.
TEST_F(InformationSchemaParameters, RowsOfTheDatabasesRoutines) {
  openRoutines("10.50.1600.1");
  expectAnswers({
      {"SELECT SPECIFIC_CATALOG, SPECIFIC_SCHEMA, SPECIFIC_NAME, ORDINAL_POSITION, IS_RESULT, AS_LOCATOR, "
       "PARAMETER_NAME, DATA_TYPE FROM INFORMATION_SCHEMA.PARAMETERS ORDER BY SPECIFIC_NAME, ORDINAL_POSITION",
       "Db|dbo|Book|1|NO|NO|@Id|int;Db|dbo|Book|2|NO|NO|@Code|varchar;Db|dbo|Book|3|NO|NO|@Note|nvarchar;"
       "Db|dbo|Book|4|NO|NO|@At|datetime;Db|dbo|Book|5|NO|NO|@Price|decimal;Db|dbo|Book|6|NO|NO|@Who|nvarchar;"
       "Db|dbo|Book|7|NO|NO|@Doc|xml;Db|dbo|Book|8|NO|NO|@Rate|float;Db|dbo|Book|9|NO|NO|@Small|smalldatetime;"
       "Db|dbo|Book|10|NO|NO|@Done|bit;"
       "Db|dbo|Label|0|YES|NO|NULL|nvarchar;Db|dbo|Label|1|NO|NO|@Text|varchar"},
      {"SELECT PARAMETER_NAME, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, COLLATION_CATALOG, COLLATION_SCHEMA, "
       "COLLATION_NAME, CHARACTER_SET_CATALOG, CHARACTER_SET_SCHEMA, CHARACTER_SET_NAME "
       "FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME = 'Book' AND ORDINAL_POSITION IN (1, 2, 3, 6, 7) "
       "ORDER BY ORDINAL_POSITION",
       "@Id|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL;"
       "@Code|12|12|NULL|NULL|SQL_Latin1_General_CP1_CI_AS|master|NULL|iso_1;"
       "@Note|-1|-1|NULL|NULL|SQL_Latin1_General_CP1_CI_AS|master|NULL|UNICODE;"
       "@Who|128|256|NULL|NULL|SQL_Latin1_General_CP1_CI_AS|master|NULL|UNICODE;"
       "@Doc|-1|-1|NULL|NULL|NULL|NULL|NULL|NULL"},
      {"SELECT PARAMETER_NAME, NUMERIC_PRECISION, NUMERIC_PRECISION_RADIX, NUMERIC_SCALE, DATETIME_PRECISION "
       "FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME = 'Book' AND ORDINAL_POSITION IN (1, 4, 5, 8, 9, 10) "
       "ORDER BY ORDINAL_POSITION",
       "@Id|10|10|0|NULL;@At|NULL|NULL|NULL|3;@Price|9|10|2|NULL;@Rate|53|2|NULL|NULL;@Small|NULL|NULL|NULL|0;"
       "@Done|NULL|NULL|NULL|NULL"},
      {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS WHERE INTERVAL_TYPE IS NULL AND INTERVAL_PRECISION IS NULL "
       "AND USER_DEFINED_TYPE_CATALOG IS NULL AND USER_DEFINED_TYPE_SCHEMA IS NULL AND USER_DEFINED_TYPE_NAME IS NULL "
       "AND SCOPE_CATALOG IS NULL AND SCOPE_SCHEMA IS NULL AND SCOPE_NAME IS NULL",
       "12"},
      {"SELECT PARAMETER_NAME, PARAMETER_MODE FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME = 'Label' "
       "AND ORDINAL_POSITION = 1",
       "@Text|IN"},
      // An install script's test for a parameter, SELECT * and all.
      {"IF NOT EXISTS (SELECT * FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_SCHEMA = 'dbo' "
       "AND SPECIFIC_NAME = 'Book' AND PARAMETER_NAME = '@Done') SELECT 'add' ELSE SELECT 'there'",
       "there"},
      // Rows follow the definitions: ALTER, another schema, DROP.
      {"ALTER PROCEDURE dbo.Book @Id int, @Qty smallint AS SELECT 1", ""},
      {"CREATE SCHEMA sales", ""},
      {"CREATE PROCEDURE sales.Ship @To varchar(30) AS SELECT 1", ""},
      {"DROP FUNCTION dbo.Label", ""},
      {"SELECT SPECIFIC_SCHEMA, SPECIFIC_NAME, ORDINAL_POSITION, PARAMETER_NAME, PARAMETER_MODE, DATA_TYPE "
       "FROM INFORMATION_SCHEMA.PARAMETERS ORDER BY SPECIFIC_NAME, ORDINAL_POSITION",
       "dbo|Book|1|@Id|IN|int;dbo|Book|2|@Qty|IN|smallint;sales|Ship|1|@To|IN|varchar"},
  });
}

// What the page does not settle is refused, the rest of the view answered:
// whether an OUTPUT parameter (read and written in T-SQL) is OUT or INOUT,
// and the return value's mode; DATETIME_PRECISION of the date and time types
// past datetime and smalldatetime (the page names those two, its NULL for
// the others written before date, time and datetime2 came); whether a
// table-valued function has a row for its return value (sys.parameters has
// one for a scalar function only); parameters the stand-in does not read;
// and the view before SQL Server 2005, whose page is not followed here.
TEST_F(InformationSchemaParameters, WhatThePageLeavesUnsaidIsRefused) {
  const QString refused = QStringLiteral("50000 SQL Server stand-in cannot run this statement (%1): %2");
  auto value = [&](const char* what, const char* sql) {
    return refused.arg(QStringLiteral("a catalog value the stand-in does not follow (%1)").arg(QLatin1String(what)),
                       QLatin1String(sql));
  };
  const struct {
    const char* setup;
    const char* sql;
    QString error;
  } cases[] = {
      {"", "SELECT PARAMETER_MODE FROM INFORMATION_SCHEMA.PARAMETERS WHERE PARAMETER_NAME = '@Done'",
       value("INFORMATION_SCHEMA.PARAMETERS.PARAMETER_MODE of an OUTPUT parameter, OUT or INOUT",
             "SELECT PARAMETER_MODE FROM INFORMATION_SCHEMA.PARAMETERS WHERE PARAMETER_NAME = '@Done'")},
      {"", "SELECT PARAMETER_MODE FROM INFORMATION_SCHEMA.PARAMETERS WHERE ORDINAL_POSITION = 0",
       value("INFORMATION_SCHEMA.PARAMETERS.PARAMETER_MODE of a function's return value",
             "SELECT PARAMETER_MODE FROM INFORMATION_SCHEMA.PARAMETERS WHERE ORDINAL_POSITION = 0")},
      {"", "SELECT * FROM INFORMATION_SCHEMA.PARAMETERS",
       value("INFORMATION_SCHEMA.PARAMETERS.PARAMETER_MODE of an OUTPUT parameter, OUT or INOUT",
             "SELECT * FROM INFORMATION_SCHEMA.PARAMETERS")},
      {"CREATE PROCEDURE dbo.Stamp @On datetime2(3) AS SELECT 1",
       "SELECT DATETIME_PRECISION FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME = 'Stamp'",
       value("INFORMATION_SCHEMA.PARAMETERS.DATETIME_PRECISION of a date, time, datetime2 or datetimeoffset",
             "SELECT DATETIME_PRECISION FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME = 'Stamp'")},
      {"CREATE FUNCTION dbo.Rows (@N int) RETURNS TABLE AS RETURN SELECT @N AS N",
       "SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS",
       refused.arg(QStringLiteral("a read of INFORMATION_SCHEMA.PARAMETERS in a database with a table-valued function "
                                  "(whether it lists a row for its return value is not settled here)"),
                   QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS"))},
      {"CREATE PROCEDURE dbo.Walk @c CURSOR VARYING OUTPUT AS SELECT 1",
       "SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS",
       refused.arg(QStringLiteral("a read of INFORMATION_SCHEMA.PARAMETERS where the parameters of Walk are of a kind "
                                  "the stand-in does not list"),
                   QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS"))},
  };
  for (const auto& c : cases) {
    openRoutines("15.0.2000.5");
    if (*c.setup) ASSERT_EQ(failure(QString::fromLatin1(c.setup)), QString()) << c.setup;
    EXPECT_EQ(failure(QString::fromLatin1(c.sql)), c.error) << c.sql;
  }
  Open(QStringLiteral("ISP"), QStringLiteral("8.00.2039"));
  EXPECT_EQ(failure(QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS")),
            refused.arg(QStringLiteral("INFORMATION_SCHEMA.PARAMETERS"),
                        QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS")));
}

}  // namespace
