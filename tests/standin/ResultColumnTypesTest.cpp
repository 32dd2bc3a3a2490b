// The type a client reads for an expression column, a view's expression
// column's nullability, a computed column's type name, and text met by a
// value whose type is not known here: SQL Server's documented answer, or the
// stand-in's plain refusal. The page is named above each table.
#include <gtest/gtest.h>

#include "OneDatabaseTest.h"

namespace {

class ResultColumnTypes : public OneDatabaseTest {
protected:
  void SetUp() override {
    Open(QStringLiteral("RESULTTYPES"));
    server->runScript(QStringLiteral("Db"), QStringLiteral(
        "CREATE TABLE dbo.T (Id int NOT NULL, S varchar(10) NULL, U nvarchar(6) NULL, C char(4) NULL,\n"
        "  M varchar(max) NULL, Q decimal(5,2) NULL, N numeric(5,2) NULL, R int NOT NULL, W varchar(5) NOT NULL)\nGO\n"
        "INSERT INTO dbo.T VALUES (1, 'abc', N'xy', 'cd', 'long', 1.50, 2.25, 7, 'w')\nGO\n"));
  }

  // The first column's type as a client reads it: name(length), name(p,s),
  // name; "" where no type is named; "number" of a refusal or error.
  QString typeOf(const QString& sql) {
    try {
      const StandinResult r = session->execute(sql);
      if (r.sets.isEmpty() || r.sets.last().columns.isEmpty()) return QStringLiteral("no result");
      const StandinColumn& c = r.sets.last().columns[0];
      if (c.typeName.isEmpty()) return QString();
      if (c.typeName == QLatin1String("decimal") || c.typeName == QLatin1String("numeric"))
        return QStringLiteral("%1(%2,%3)").arg(c.typeName).arg(c.precision).arg(c.scale);
      static const QStringList sized = {"char", "varchar", "nchar", "nvarchar", "binary", "varbinary"};
      if (sized.contains(c.typeName))
        return QStringLiteral("%1(%2)").arg(c.typeName, c.size < 0 ? QStringLiteral("max") : QString::number(c.size));
      return c.typeName;
    } catch (const StandinError& e) {
      return QString::number(e.number());
    }
  }

  struct Case {
    const char* statement;
    const char* answer;
  };
  // The result's column names, joined by |.
  void expectNames(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      const StandinResult r = session->execute(QString::fromUtf8(c.statement));
      QStringList names;
      for (const StandinColumn& col : r.sets.last().columns) names << col.name;
      EXPECT_EQ(names.join(u'|'), QString::fromUtf8(c.answer)) << c.statement;
    }
  }
  void expectTypes(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(typeOf(QString::fromUtf8(c.statement)), QString::fromUtf8(c.answer)) << c.statement;
  }
};

// "Precision, scale, and length (Transact-SQL)": two char or varchar
// expressions concatenated are as long as both, up to 8,000; nchar or
// nvarchar up to 4,000; "+ (String Concatenation)": of the type of higher
// precedence, a large value type not cut. "CAST and CONVERT": a character
// type without a length is 30 long, decimal alone decimal(18,0). "CASE" and
// "COALESCE": the result type of highest precedence (text as long as its
// longest result). "ISNULL", "NULLIF", "MIN": the first argument's type.
TEST_F(ResultColumnTypes, TextExpressionsHaveTheirDocumentedTypeAndLength) {
  expectTypes({
      {"SELECT 'abc' + S FROM dbo.T", "varchar(13)"},
      {"SELECT S + S + 'x' FROM dbo.T", "varchar(21)"},
      {"SELECT N'ab' + S FROM dbo.T", "nvarchar(12)"},
      {"SELECT U + C FROM dbo.T", "nvarchar(10)"},
      {"SELECT M + 'x' FROM dbo.T", "varchar(max)"},
      {"SELECT CAST(Id AS varchar) FROM dbo.T", "varchar(30)"},
      {"SELECT CONVERT(nvarchar, Id) FROM dbo.T", "nvarchar(30)"},
      {"SELECT CAST(Id AS char(3)) FROM dbo.T", "char(3)"},
      {"SELECT CAST(Id AS decimal) FROM dbo.T", "decimal(18,0)"},
      {"SELECT 0x0A0B0C", "varbinary(3)"},
      {"SELECT CASE WHEN Id = 1 THEN 'Y' ELSE '' END FROM dbo.T", "varchar(1)"},
      {"SELECT CASE WHEN Id = 1 THEN S ELSE U END FROM dbo.T", "nvarchar(10)"},
      {"SELECT COALESCE(S, '-') FROM dbo.T", "varchar(10)"},
      {"SELECT ISNULL(S, 'abcdefghijklmn') FROM dbo.T", "varchar(10)"},
      {"SELECT NULLIF(U, N'x') FROM dbo.T", "nvarchar(6)"},
      {"SELECT MAX(S) FROM dbo.T", "varchar(10)"},
      {"SELECT (SELECT MAX(U) FROM dbo.T)", "nvarchar(6)"},
      {"SELECT S FROM dbo.T UNION ALL SELECT 'abcdefghijklmnop'", "varchar(16)"},
      {"SELECT S FROM dbo.T UNION ALL SELECT U FROM dbo.T", "nvarchar(10)"},
      {"DECLARE @s varchar(50) = 'abc'\nSELECT @s", "varchar(50)"},
      {"DECLARE @s varchar(50) = 'abc'\nSELECT @s + 'de'", "varchar(52)"},
      // A derived table's or common table expression's column that is a CAST as a whole: the type named.
      {"SELECT x FROM (SELECT CAST(UPPER(S) AS varchar(7)) AS x FROM dbo.T) d", "varchar(7)"},
      {"WITH c AS (SELECT CAST(LEFT(U, 2) AS nchar(2)) COLLATE Latin1_General_CS_AS AS x FROM dbo.T) SELECT x FROM c",
       "nchar(2)"},
      {"SELECT x FROM (SELECT UPPER(CAST(S AS varchar(7))) AS x FROM dbo.T) d", ""},
  });
}

// The functions' "Return Types": GETDATE datetime, NEWID uniqueidentifier,
// LEN, DATALENGTH and CHARINDEX int (bigint of a max type), DB_NAME,
// OBJECT_NAME and SCHEMA_NAME nvarchar(128) (sysname), QUOTENAME
// nvarchar(258), CHAR char(1), COL_LENGTH smallint, OBJECT_DEFINITION
// nvarchar(max), SCOPE_IDENTITY, IDENT_CURRENT and @@IDENTITY numeric(38,0),
// SERVERPROPERTY sql_variant; "DATEADD": its date's type.
TEST_F(ResultColumnTypes, FunctionsHaveTheirDocumentedReturnTypes) {
  expectTypes({
      {"SELECT GETDATE()", "datetime"},
      {"SELECT DATEADD(day, 1, CAST('2024-01-02' AS date))", "date"},
      {"SELECT NEWID()", "uniqueidentifier"},
      {"SELECT LEN(S) FROM dbo.T", "int"},
      {"SELECT LEN(M) FROM dbo.T", "bigint"},
      {"SELECT DATALENGTH(M) FROM dbo.T", "bigint"},
      {"SELECT DATALENGTH(S) FROM dbo.T", "int"},
      {"SELECT LEN(UPPER(M)) FROM dbo.T", "bigint"},
      {"SELECT CHARINDEX('b', S) FROM dbo.T", "int"},
      {"SELECT DB_NAME()", "nvarchar(128)"},
      {"SELECT OBJECT_NAME(OBJECT_ID('dbo.T'))", "nvarchar(128)"},
      {"SELECT OBJECT_ID('dbo.T')", "int"},
      {"SELECT QUOTENAME('a')", "nvarchar(258)"},
      {"SELECT CHAR(65)", "char(1)"},
      {"SELECT COL_LENGTH('dbo.T', 'S')", "smallint"},
      {"SELECT OBJECT_DEFINITION(OBJECT_ID('dbo.T'))", "nvarchar(max)"},
      {"SELECT SCOPE_IDENTITY()", "numeric(38,0)"},
      {"SELECT @@IDENTITY", "numeric(38,0)"},
      {"SELECT IDENT_CURRENT('dbo.T')", "numeric(38,0)"},
      {"SELECT SERVERPROPERTY('ProductVersion')", "sql_variant"},
      {"SELECT @@ROWCOUNT", "int"},
      {"SELECT Id * 2 FROM dbo.T", "int"},
      {"SELECT Q * R FROM dbo.T", "decimal(16,2)"},
  });
}

// "ERROR_NUMBER", "ERROR_SEVERITY", "ERROR_STATE", "ERROR_LINE": int;
// "ERROR_MESSAGE" nvarchar(4000); "ERROR_PROCEDURE" nvarchar(128);
// "XACT_STATE" smallint: in a CATCH block and outside it, where they are NULL.
TEST_F(ResultColumnTypes, ErrorFunctionsHaveTheirDocumentedReturnTypes) {
  expectTypes({
      {"SELECT ERROR_NUMBER()", "int"},
      {"SELECT ERROR_MESSAGE()", "nvarchar(4000)"},
      {"SELECT ERROR_PROCEDURE()", "nvarchar(128)"},
      {"SELECT XACT_STATE()", "smallint"},
      {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT ERROR_MESSAGE() END CATCH", "nvarchar(4000)"},
      {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT ERROR_MESSAGE() + N'!' END CATCH", "nvarchar(4000)"},
      {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT ERROR_PROCEDURE() END CATCH", "nvarchar(128)"},
      {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT ERROR_SEVERITY() END CATCH", "int"},
      {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT ERROR_LINE() END CATCH", "int"},
      {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT XACT_STATE() END CATCH", "smallint"},
  });
}

// "SELECT Clause (Transact-SQL)": an expression has no column name but its
// alias; a bare NULL is an expression like any other. "Delimiting Result Set
// Column Names": an alias in brackets or quotes, spaces and all;
// "Deprecated Database Engine Features": 'string_alias' = expression.
TEST_F(ResultColumnTypes, AnExpressionIsNamedOnlyByItsAlias) {
  expectNames({
      {"SELECT NULL, Id FROM dbo.T", "|Id"},
      {"SELECT 'two words' = R + 1, N'n' = R, 'it''s' = R FROM dbo.T", "two words|n|it's"},
      {"SELECT R + 1 AS [x y], R - 1 AS 'r s', R * 2 AS \"p q\", SUM(R) AS 'sum' FROM dbo.T GROUP BY R", "x y|r s|p q|sum"},
      {"SELECT 'lbl' = COUNT(*) FROM dbo.T WHERE 'k' = 'k'", "lbl"},
      {"SELECT 'k', R + 1 FROM dbo.T WHERE 'k' = 'k'", "|"},
      {"SELECT (NULL), NULL AS [NULL], x = NULL", "|NULL|x"},
      {"SELECT DISTINCT NULL", ""},
      {"SELECT NULL UNION SELECT 1", ""},
      {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_PROCEDURE() END CATCH", "|"},
  });
}

// A column without an alias is named as the select list spells it, not as
// the table does: over columns ID and Name, `select id, name` gives "id" and
// "name" (SQL Server 2019's output on record in babelfish_extensions issue
// 2371); a * item's columns keep the table's spelling. SELECT INTO's table and
// a view take their columns' names from the result's.
TEST_F(ResultColumnTypes, AColumnIsNamedAsTheSelectListSpellsIt) {
  server->runScript(QStringLiteral("Db"), QStringLiteral(
      "SELECT id, s INTO dbo.Copied FROM dbo.T\nGO\n"
      "CREATE VIEW dbo.V AS SELECT ID, dbo.T.w FROM dbo.T\nGO\n"));
  expectNames({
      {"SELECT id, s, [u], T.c, dbo.T.Q, ID FROM dbo.T", "id|s|u|c|Q|ID"},
      {"SELECT TOP 1 r, *, r FROM dbo.T", "r|Id|S|U|C|M|Q|N|R|W|r"},
      {"SELECT DISTINCT w FROM dbo.T", "w"},
      {"SELECT x.ID FROM (SELECT id FROM dbo.T) x", "ID"},
      {"SELECT * FROM (SELECT id FROM dbo.T) x", "id"},
      {"WITH c AS (SELECT id FROM dbo.T) SELECT * FROM c", "id"},
      {"SELECT r FROM dbo.T UNION SELECT R FROM dbo.T", "r"},
      {"SELECT id AS ID, s S FROM dbo.T", "ID|S"},
      {"SELECT * FROM dbo.Copied", "id|s"},
      {"SELECT * FROM dbo.V", "ID|w"},
      {"SELECT NAME FROM sys.tables WHERE name = 'T'", "NAME"},
  });
}

// "sys.check_constraints", "sys.default_constraints", "sys.computed_columns",
// "sys.indexes", "sys.sql_modules": their definitions are nvarchar(max);
// "VIEWS", "ROUTINES" (INFORMATION_SCHEMA) give the first 4,000 characters.
TEST_F(ResultColumnTypes, CatalogDefinitionsHaveTheirDocumentedTypes) {
  expectTypes({
      {"SELECT definition FROM sys.check_constraints", "nvarchar(max)"},
      {"SELECT definition FROM sys.default_constraints", "nvarchar(max)"},
      {"SELECT definition FROM sys.computed_columns", "nvarchar(max)"},
      {"SELECT filter_definition FROM sys.indexes WHERE object_id = OBJECT_ID('dbo.T')", "nvarchar(max)"},
      {"SELECT definition FROM sys.sql_modules", "nvarchar(max)"},
      {"SELECT VIEW_DEFINITION FROM INFORMATION_SCHEMA.VIEWS", "nvarchar(4000)"},
  });
}

// "decimal and numeric (Transact-SQL)": a constant with a decimal point is
// numeric of the fewest digits (12.345 numeric(5,3)). "Data type
// precedence": an integer met by an exact number takes its type, which
// names the result ("Precision, scale, and length" its digits); CASE and a
// set operation are of their results' type. "ROUND": the same type as its
// argument. A decimal met by a numeric, and SUM, AVG, ABS, POWER, CEILING
// and FLOOR of a numeric (their pages name the decimal category's result
// decimal), name a type not settled: no type is named.
TEST_F(ResultColumnTypes, ConstantsWithAPointAreNumeric) {
  expectTypes({
      {"SELECT 1.5", "numeric(2,1)"},
      {"SELECT 12.345", "numeric(5,3)"},
      {"SELECT -0.5", "numeric(1,1)"},
      {"SELECT 1.5 * 2", "numeric(13,1)"},
      {"SELECT 1.5 * 2.25", "numeric(6,3)"},
      {"SELECT N * 2 FROM dbo.T", "numeric(16,2)"},
      {"SELECT N + 1.5 FROM dbo.T", "numeric(6,2)"},
      {"SELECT Q * 2 FROM dbo.T", "decimal(16,2)"},
      {"SELECT CAST(Id AS numeric) FROM dbo.T", "numeric(18,0)"},
      {"SELECT CAST(1.5 AS decimal(3,1))", "decimal(3,1)"},
      {"SELECT CASE WHEN Id = 1 THEN 1.5 ELSE 2 END FROM dbo.T", "numeric(11,1)"},
      {"SELECT 1.5 UNION ALL SELECT 2", "numeric(11,1)"},
      {"SELECT ROUND(1.55, 1)", "numeric(3,2)"},
      {"SELECT ROUND(N, 1) FROM dbo.T", "numeric(5,2)"},
      {"SELECT SUM(Q) FROM dbo.T", "decimal(38,2)"},
      {"SELECT Q * 1.5 FROM dbo.T", ""},
      {"SELECT Q * N FROM dbo.T", ""},
      {"SELECT Q FROM dbo.T UNION ALL SELECT 2.5", ""},
      {"SELECT SUM(N) FROM dbo.T", ""},
      {"SELECT ABS(-1.5)", ""},
  });
  // The values are still SQL Server's (a column beside an aggregate is
  // aggregated too: SQL Server takes no ungrouped Q there).
  EXPECT_EQ(answer(QStringLiteral("SELECT MAX(Q) * 1.5, SUM(N), 1.5 * 2 FROM dbo.T")), QStringLiteral("2.250|2.25|3.0"));
}

// Types their pages do not settle whole: UPPER, LEFT, SUBSTRING, REPLACE,
// REPLICATE, STUFF, CONCAT ("varchar or nvarchar", no length) and '' alone.
// The column names no type (the ADO glue refuses such a statement); its
// values are still SQL Server's.
TEST_F(ResultColumnTypes, ATypeNotSettledIsNamedByNone) {
  expectTypes({
      {"SELECT UPPER(S) FROM dbo.T", ""},
      {"SELECT LEFT(S, 2) FROM dbo.T", ""},
      {"SELECT REPLACE(S, 'a', 'b') FROM dbo.T", ""},
      {"SELECT STUFF('abc', 1, 1, 'x')", ""},
      {"SELECT ''", ""},
  });
  EXPECT_EQ(answer(QStringLiteral("SELECT UPPER(S), LEFT(S, 2) FROM dbo.T")), QStringLiteral("ABC|ab"));
}

// "LAG", "LEAD", "FIRST_VALUE", "LAST_VALUE (Transact-SQL)": of their
// value's type (LAG and LEAD with a default of another type name none);
// "COUNT" over a window int, "ROW_NUMBER" bigint (from SQL Server 2012).
TEST_F(ResultColumnTypes, WindowFunctionsHaveTheirValuesType) {
  Open(QStringLiteral("RESULTTYPES16"), QStringLiteral("16.0.1000.6"));
  server->runScript(QStringLiteral("Db"), QStringLiteral("CREATE TABLE dbo.T (Id int NOT NULL, S varchar(10) NULL, "
                                                         "Q decimal(5,2) NULL)\nGO\n"
                                                         "INSERT INTO dbo.T VALUES (1, 'abc', 1.50)\nGO\n"));
  expectTypes({
      {"SELECT LAG(S) OVER (ORDER BY Id) FROM dbo.T", "varchar(10)"},
      {"SELECT LEAD(Q, 1, 0.5) OVER (ORDER BY Id) FROM dbo.T", ""},
      {"SELECT LEAD(Q, 1, NULL) OVER (ORDER BY Id) FROM dbo.T", "decimal(5,2)"},
      {"SELECT FIRST_VALUE(Q) OVER (ORDER BY Id) FROM dbo.T", "decimal(5,2)"},
      {"SELECT LAST_VALUE(Id) OVER (ORDER BY Id) FROM dbo.T", "int"},
      {"SELECT COUNT(*) OVER () FROM dbo.T", "int"},
      {"SELECT ROW_NUMBER() OVER (ORDER BY Id) FROM dbo.T", "bigint"},
  });
  EXPECT_EQ(answer(QStringLiteral("SELECT LAG(S, 1, 'x') OVER (ORDER BY Id), COUNT(*) OVER () FROM dbo.T")),
            QStringLiteral("x|1"));
}

// "Computed Columns": the result of most expressions is nullable, even over
// NOT NULL columns; ISNULL(check_expression, constant) is not. "COALESCE
// (Transact-SQL)": ISNULL is NOT NULL where its replacement is, COALESCE
// nullable. A constant is NOT NULL. A NOT NULL column under COLLATE (whose
// nullability no page gives) is refused for a view.
TEST_F(ResultColumnTypes, AViewsExpressionColumnsHaveTheirNullability) {
  session->execute(QStringLiteral(
      "CREATE VIEW dbo.NV AS SELECT ISNULL(S, 'z') AS a, ISNULL(Q, 0) AS b, COALESCE(S, 'z') AS c, R + 1 AS d,\n"
      "  1 AS e, CAST(R AS varchar(10)) AS f, 'k' AS g, ISNULL(S, W) AS h, ISNULL(S, U) AS i,\n"
      "  S COLLATE Latin1_General_BIN AS j FROM dbo.T"));
  EXPECT_EQ(answer(QStringLiteral("SELECT c.name, c.is_nullable FROM sys.columns c WHERE c.object_id = "
                                  "OBJECT_ID('dbo.NV') ORDER BY c.column_id")),
            QStringLiteral("a|0;b|0;c|1;d|1;e|0;f|1;g|0;h|0;i|1;j|1"));
  EXPECT_EQ(failure(QStringLiteral("CREATE VIEW dbo.NW AS SELECT W COLLATE Latin1_General_BIN AS a FROM dbo.T"))
                .section(u' ', 0, 0),
            QStringLiteral("50000"));
}

// "Data type precedence": an integer is converted to the exact operand's
// type, which names the result; decimal met by numeric (of one rank there)
// names a result not settled: the computed column is refused.
TEST_F(ResultColumnTypes, AComputedColumnOfExactOperandsIsNamedByThem) {
  session->execute(QStringLiteral("CREATE TABLE dbo.K (Q decimal(5,2) NULL, N numeric(5,2) NULL, I int NULL, "
                                  "a AS Q * I, b AS N * I, c AS ISNULL(Q, 0))"));
  EXPECT_EQ(answer(QStringLiteral("SELECT c.name, TYPE_NAME(c.system_type_id), c.precision, c.scale, c.is_nullable "
                                  "FROM sys.columns c WHERE c.object_id = OBJECT_ID('dbo.K') AND c.is_computed = 1 "
                                  "ORDER BY c.column_id")),
            QStringLiteral("a|decimal|16|2|1;b|numeric|16|2|1;c|decimal|5|2|0"));
  // real ranks above the exact numbers and below float.
  session->execute(QStringLiteral("CREATE TABLE dbo.KR (R real NULL, F float NULL, I int NULL, a AS R * I, b AS R * F)"));
  EXPECT_EQ(answer(QStringLiteral("SELECT c.name, TYPE_NAME(c.system_type_id) FROM sys.columns c "
                                  "WHERE c.object_id = OBJECT_ID('dbo.KR') AND c.is_computed = 1 ORDER BY c.column_id")),
            QStringLiteral("a|real;b|float"));
  EXPECT_EQ(failure(QStringLiteral("CREATE TABLE dbo.K2 (Q decimal(5,2) NULL, N numeric(5,2) NULL, a AS Q * N)"))
                .section(u' ', 0, 0),
            QStringLiteral("50000"));
}

// "Data type precedence": text met by a value is converted to the value's
// type when that ranks higher. SERVERPROPERTY's sql_variant (and any call
// whose type is not known here) may rank either way: refused, never
// compared or joined by SQLite's rules.
TEST_F(ResultColumnTypes, TextMetByAValueOfNoKnownTypeIsRefused) {
  expectTypes({
      {"SELECT CASE WHEN SERVERPROPERTY('EngineEdition') = '3' THEN 1 ELSE 0 END", "50000"},
      {"SELECT 'v' + SERVERPROPERTY('ProductVersion')", "50000"},
      {"SELECT CASE WHEN CAST(SERVERPROPERTY('EngineEdition') AS int) = '3' THEN 1 ELSE 0 END", "int"},
  });
}

// The nullability a client reads of each column ("sp_describe_first_result_set
// (Transact-SQL)": is_nullable): a column keeps its own; "Computed Columns":
// most expressions are nullable even over NOT NULL columns, ISNULL(x,
// constant) is not; "COALESCE (Transact-SQL)": COALESCE is nullable; a
// constant is NOT NULL, NULL nullable. A NOT NULL column under an outer join
// or in a set operation, ISNULL over an expression, a derived table's
// expression column: not settled here, none reported ("?").
TEST_F(ResultColumnTypes, ResultColumnsHaveTheirDocumentedNullability) {
  const auto nullability = [&](const QString& sql) {
    try {
      const StandinResult r = session->execute(sql);
      QStringList out;
      for (const StandinColumn& c : r.sets.last().columns)
        out << (!c.nullable ? QStringLiteral("?") : *c.nullable ? QStringLiteral("null") : QStringLiteral("not"));
      return out.join(u',');
    } catch (const StandinError& e) {
      return QString::number(e.number());
    }
  };
  const Case cases[] = {
      {"SELECT Id, S, R FROM dbo.T", "not,null,not"},
      {"SELECT 1, 'a', 1.5, NULL", "not,not,not,null"},
      {"SELECT R + 1, ISNULL(S, 'z'), ISNULL(Q, 0), COALESCE(S, 'z'), UPPER(W) FROM dbo.T", "null,not,not,null,null"},
      {"SELECT (SELECT MAX(Id) FROM dbo.T), COUNT(*) FROM dbo.T", "null,null"},
      {"SELECT t.Id, u.S FROM dbo.T t LEFT JOIN dbo.T u ON u.Id = t.Id", "?,null"},
      {"SELECT Id FROM dbo.T UNION ALL SELECT R FROM dbo.T", "?"},
      {"SELECT ISNULL(S, W + 'x') FROM dbo.T", "?"},
      {"SELECT x FROM (SELECT R + 1 AS x FROM dbo.T) d", "?"},
      {"SELECT * FROM dbo.T", "not,null,null,null,null,null,null,not,not"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nullability(QString::fromUtf8(c.statement)), QString::fromUtf8(c.answer)) << c.statement;
}

}  // namespace
