// INSERT, UPDATE and DELETE of a common table expression's rows change the
// rows of the one table under it ("WITH common_table_expression
// (Transact-SQL)", "DELETE (Transact-SQL)", "Modify data through a view" and
// the Updatable Views of "CREATE VIEW (Transact-SQL)"). A case runs after the ones before
// it; its answer is every result's rows, "number message" of an error, or
// "50000 (reason)" where the stand-in refuses.
#include "AnswerTableTest.h"

namespace {

class CteChanges : public AnswerTableTest {
protected:
  CteChanges() : AnswerTableTest(RowsWritten::EveryResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("CTES"), QStringLiteral("16.0.1000.6"));
    session->execute(QStringLiteral(
        "CREATE TABLE dbo.Owner (Id int PRIMARY KEY);"
        "CREATE TABLE dbo.Customers (Id int IDENTITY PRIMARY KEY, Email varchar(20), Name varchar(10), Flag int,"
        " OwnerId int REFERENCES dbo.Owner (Id));"
        "CREATE TABLE dbo.Log (What varchar(10), N int);"
        "INSERT dbo.Owner VALUES (1), (2);"
        "INSERT dbo.Customers (Email, Name, Flag, OwnerId) VALUES ('a@x', 'ann', 1, 1), ('b@x', 'bob', 0, 1),"
        " ('a@x', 'amy', 1, 2), ('c@x', 'cy', 1, NULL), ('a@x', 'al', 0, NULL), ('b@x', 'bo', 1, 2)"));
    session->execute(QStringLiteral(
        "CREATE TRIGGER dbo.Customers_Changed ON dbo.Customers AFTER UPDATE, DELETE AS "
        "INSERT dbo.Log SELECT 'deleted', COUNT(*) FROM deleted; "
        "INSERT dbo.Log SELECT 'inserted', COUNT(*) FROM inserted"));
  }
};

// The dedupe of install scripts: the table's rows the WHERE keeps of the
// common table expression's go, a window's values read in that WHERE;
// @@ROWCOUNT and the table's triggers as for its own DELETE.
TEST_F(CteChanges, DeleteRemovesTheTablesRowsItPicks) {
  expectAnswers({
      {"WITH d AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY Email ORDER BY Id) AS rn FROM dbo.Customers) "
       "DELETE FROM d WHERE rn > 1; SELECT @@ROWCOUNT",
       "3"},
      {"SELECT Id, Email FROM dbo.Customers ORDER BY Id", "1|a@x,2|b@x,4|c@x"},
      {"SELECT What, N FROM dbo.Log ORDER BY What", "deleted|3,inserted|0"},
      {"WITH Email AS (SELECT Id, Email FROM dbo.Customers WHERE Id = 4) DELETE Email WHERE Email = 'c@x'; "
       "SELECT Id FROM dbo.Customers ORDER BY Id",
       "1,2"},
      {"WITH d AS (SELECT Id, COUNT(*) OVER (PARTITION BY OwnerId) AS n FROM dbo.Customers WHERE Flag = 1) "
       "DELETE d WHERE n = 1; SELECT Id FROM dbo.Customers ORDER BY Id",
       "2"},
      {"WITH d (k) AS (SELECT c.Id FROM dbo.Customers AS c WHERE c.Flag = 0), e AS (SELECT 2 AS k) "
       "DELETE FROM d WHERE k IN (SELECT k FROM e); SELECT COUNT(*) FROM dbo.Customers",
       "0"},
  });
}

// SET names the common table expression's columns (its list, an alias, `*`)
// and sets the table's columns they are; every value and the WHERE read the
// common table expression's columns, before any change.
TEST_F(CteChanges, UpdateSetsTheTablesColumnsItNames) {
  expectAnswers({
      {"WITH d AS (SELECT Id, Name FROM dbo.Customers WHERE Flag = 1) UPDATE d SET Name = UPPER(Name); "
       "SELECT @@ROWCOUNT",
       "4"},
      {"SELECT Name FROM dbo.Customers ORDER BY Id", "ANN,bob,AMY,CY,al,BO"},
      {"WITH d (k, n) AS (SELECT c.Id, c.Name FROM dbo.Customers AS c) UPDATE d SET n = n + '!' WHERE k = 2; "
       "SELECT Name FROM dbo.Customers WHERE Id = 2",
       "bob!"},
      {"WITH d AS (SELECT *, ROW_NUMBER() OVER (ORDER BY Id DESC) AS rn FROM dbo.Customers) "
       "UPDATE d SET Flag = rn, Name = LOWER(Name) WHERE Email = 'a@x'; SELECT Id, Name, Flag FROM dbo.Customers "
       "WHERE Email = 'a@x' ORDER BY Id",
       "1|ann|6,3|amy|4,5|al|2"},
      {"WITH d AS (SELECT Id, Name AS Who FROM dbo.Customers) UPDATE d SET d.Who = 'zed' WHERE d.Id = 4; "
       "SELECT Name FROM dbo.Customers WHERE Id = 4",
       "zed"},
      {"WITH d (a, b, c, e, f) AS (SELECT * FROM dbo.Customers) UPDATE d SET c = 'cee' WHERE a = 4; "
       "SELECT Name FROM dbo.Customers WHERE Id = 4",
       "cee"},
      {"DROP TRIGGER dbo.Customers_Changed", ""},
      {"WITH d AS (SELECT * FROM dbo.Customers) UPDATE TOP (1) d SET Flag = 9 WHERE Id = 6; "
       "SELECT Flag FROM dbo.Customers WHERE Id = 6",
       "9"},
  });
  expectAnswer(QStringLiteral("WITH d AS (SELECT Id, Name FROM dbo.Customers WHERE Id = ?) UPDATE d SET Name = ?; "
                              "SELECT Name FROM dbo.Customers WHERE Id = 3"),
               "ME", "parameters in the common table expression and SET", {3, QStringLiteral("ME")});
}

// The table's own rules: its foreign keys, identity, lengths, conversions and triggers.
TEST_F(CteChanges, TheTablesRulesHold) {
  expectAnswers({
      {"WITH d AS (SELECT Id, OwnerId FROM dbo.Customers) UPDATE d SET OwnerId = 3 WHERE Id = 1",
       "547 The UPDATE statement conflicted with the FOREIGN KEY constraint \"FK__Customers__Owner__0007A125\". The "
       "conflict occurred in database \"Db\", table \"dbo.Owner\", column 'Id'."},
      {"WITH d AS (SELECT Id AS k FROM dbo.Customers) UPDATE d SET k = 7", "8102 Cannot update identity column 'Id'."},
      {"WITH d AS (SELECT Name FROM dbo.Customers) UPDATE d SET Name = 'abcdefghijkl'",
       "2628 String or binary data would be truncated in table 'Db.dbo.Customers', column 'Name'. Truncated value: "
       "'abcdefghij'."},
      {"WITH d AS (SELECT Flag FROM dbo.Customers) UPDATE d SET Flag = 'x'",
       "245 Conversion failed when converting the varchar value 'x' to data type int."},
      {"WITH d AS (SELECT Id, OwnerId FROM dbo.Customers) UPDATE d SET OwnerId = 2 WHERE Id < 3; "
       "SELECT What, N FROM dbo.Log ORDER BY What",
       "deleted|2,inserted|2"},
  });
}

// SQL Server's errors: "Cannot update the view or function" (4403) where
// the query groups, "Update or insert of view or function ... derived or
// constant field" (4406) for a column it computes (an expression, a
// window's value), each naming the common table expression; a column it
// has not is 207 (SET and WHERE see its columns alone).
TEST_F(CteChanges, WhatSqlServerRefuses) {
  const char* grouped = "4403 Cannot update the view or function 'd' because it contains aggregates, or a DISTINCT "
                        "or GROUP BY clause, or PIVOT or UNPIVOT operator.";
  const char* derived = "4406 Update or insert of view or function 'd' failed because it contains a derived or "
                        "constant field.";
  expectAnswers({
      {"WITH d AS (SELECT Email, COUNT(*) AS n FROM dbo.Customers GROUP BY Email) DELETE FROM d WHERE n > 1", grouped},
      {"WITH d AS (SELECT DISTINCT Email FROM dbo.Customers) UPDATE d SET Email = 'x'", grouped},
      {"WITH d AS (SELECT MAX(Id) AS m FROM dbo.Customers) DELETE FROM d", grouped},
      {"WITH d AS (SELECT Id, ROW_NUMBER() OVER (ORDER BY Id) AS rn FROM dbo.Customers) UPDATE d SET rn = 0", derived},
      {"WITH d AS (SELECT Id, CAST(Name AS varchar(5)) AS n FROM dbo.Customers) UPDATE d SET n = 'x'", derived},
      {"WITH d AS (SELECT Id, 1 AS one FROM dbo.Customers) UPDATE d SET one = 2", derived},
      {"WITH d AS (SELECT Id, Name FROM dbo.Customers) UPDATE d SET Flag = 1", "207 Invalid column name 'Flag'."},
      {"WITH d AS (SELECT Id FROM dbo.Customers) DELETE FROM d WHERE Flag IS NULL", "207 Invalid column name 'Flag'."},
      {"WITH d AS (SELECT Id, Name FROM dbo.Customers) UPDATE d SET Name = Email", "207 Invalid column name 'Email'."},
      {"SELECT COUNT(*) FROM dbo.Customers", "6"},
  });
}

// INSERT through a common table expression goes to the table under it
// ("Modify data through a view", "CREATE VIEW (Transact-SQL)" Updatable
// Views): each column named is the table's column it is, by the common
// table expression's column list, alias or name; no list names all of its
// columns in order. A common table expression has no WITH CHECK OPTION, so
// a row its WHERE would not keep goes in. A derived column named fails
// with 4406, a name it has not with 207; the table's defaults, identity,
// @@ROWCOUNT and SCOPE_IDENTITY() are its own INSERT's.
TEST_F(CteChanges, InsertGoesToTheTable) {
  const char* derived = "4406 Update or insert of view or function 'c' failed because it contains a derived or "
                        "constant field.";
  expectAnswers({
      {"WITH c AS (SELECT Email, Name FROM dbo.Customers WHERE Flag = 0) INSERT INTO c (Email, Name) "
       "VALUES ('z@x', 'zed'); SELECT @@ROWCOUNT, SCOPE_IDENTITY(); SELECT Email, Name, Flag FROM dbo.Customers "
       "WHERE Id = 7",
       "1|7;z@x|zed|NULL"},
      {"WITH c (m, n) AS (SELECT Email, Name FROM dbo.Customers) INSERT c (n, m) "
       "SELECT Name + '2', 'q@x' FROM dbo.Customers WHERE Id = 1; SELECT Email, Name FROM dbo.Customers WHERE Id = 8",
       "q@x|ann2"},
      {"WITH c AS (SELECT Email AS Mail, Name, UPPER(Name) AS Shout FROM dbo.Customers) INSERT c (Mail) "
       "VALUES ('y@x'); SELECT Email, Name FROM dbo.Customers WHERE Id = 9",
       "y@x|NULL"},
      {"WITH c AS (SELECT Email, Name FROM dbo.Customers) INSERT c VALUES ('w@x', 'wes'); "
       "SELECT Email, Name FROM dbo.Customers WHERE Id = 10",
       "w@x|wes"},
      {"WITH c AS (SELECT Name FROM dbo.Customers) INSERT c DEFAULT VALUES; SELECT COUNT(*) FROM dbo.Customers",
       "11"},
      {"WITH c AS (SELECT Email, UPPER(Name) AS n FROM dbo.Customers) INSERT c (Email, n) VALUES ('v@x', 'x')",
       derived},
      {"WITH c AS (SELECT Email, UPPER(Name) AS n FROM dbo.Customers) INSERT c VALUES ('v@x', 'x')", derived},
      {"WITH c AS (SELECT Email, Name FROM dbo.Customers) INSERT c (Email, Flag) VALUES ('v@x', 1)",
       "207 Invalid column name 'Flag'."},
      {"WITH c AS (SELECT Id, Name FROM dbo.Customers) INSERT c (Id, Name) VALUES (50, 'x')",
       "544 Cannot insert explicit value for identity column in table 'Customers' when IDENTITY_INSERT is set to OFF."},
      {"WITH c AS (SELECT OwnerId FROM dbo.Customers) INSERT c VALUES (9)",
       "547 The INSERT statement conflicted with the FOREIGN KEY constraint \"FK__Customers__Owner__0007A125\". The "
       "conflict occurred in database \"Db\", table \"dbo.Owner\", column 'Id'."},
      {"SELECT COUNT(*) FROM dbo.Customers", "11"},
  });
}

// "OUTPUT Clause (Transact-SQL)" of a change through a common table
// expression: inserted.x and deleted.x read its column x, the table's column
// under it, and a bare one is named x; OUTPUT INTO a table variable too.
TEST_F(CteChanges, OutputReadsTheChangedRows) {
  expectAnswers({
      {"DROP TRIGGER dbo.Customers_Changed", ""},
      {"WITH d AS (SELECT Id, Name AS Who FROM dbo.Customers) UPDATE d SET Who = 'x' "
       "OUTPUT deleted.Who, inserted.Who, inserted.Id WHERE Id = 1",
       "ann|x|1"},
      {"WITH d AS (SELECT Id, Name FROM dbo.Customers WHERE Id < 3) DELETE FROM d OUTPUT deleted.Id, deleted.Name "
       "WHERE Name = 'bob'",
       "2|bob"},
      {"WITH c (Mail) AS (SELECT Email FROM dbo.Customers) INSERT c OUTPUT inserted.Mail, LEN(inserted.Mail) AS n "
       "VALUES ('o@x')",
       "o@x|3"},
      {"DECLARE @t TABLE (n varchar(10)); WITH d AS (SELECT Id, Name FROM dbo.Customers) UPDATE d SET Name = 'y' "
       "OUTPUT inserted.Name INTO @t WHERE Id = 3; SELECT n FROM @t",
       "y"},
      {"WITH d AS (SELECT Id, Name FROM dbo.Customers) UPDATE d SET Name = 'x' OUTPUT inserted.* WHERE Id = 1",
       "50000 (UPDATE of a common table expression's rows, OUTPUT of inserted.*)"},
      {"WITH d AS (SELECT Id, UPPER(Name) AS n FROM dbo.Customers) DELETE d OUTPUT deleted.n WHERE Id = 1",
       "50000 (DELETE of a common table expression's rows, OUTPUT of a column it computes)"},
  });
  const StandinResult r = session->execute(QStringLiteral(
      "WITH d AS (SELECT Id, Name AS Who FROM dbo.Customers) UPDATE d SET Who = 'z' OUTPUT inserted.Who WHERE Id = 4"));
  ASSERT_EQ(r.sets.value(0).columns.size(), 1);
  EXPECT_EQ(r.sets[0].columns[0].name, QStringLiteral("Who"));
}

// A common table expression over tables joined by INNER JOIN ("Modify data
// through a view"; "CREATE VIEW (Transact-SQL)", Updatable Views: a change
// references columns of one base table only): an UPDATE whose SET names
// one table's columns changes that table's rows, its values and WHERE
// reading every column; columns of two tables, or a DELETE whatever its
// columns ("MERGE DELETE on joined tables is allowed but has a bug",
// Database Administrators Stack Exchange, shows its 4405), fail with 4405.
// A row of the changed table the join gives twice would take either value
// ("UPDATE (Transact-SQL)": undefined): refused, as are outer joins, a
// column of the join not named with its table, and INSERT over a join (the
// pages differ on it).
TEST_F(CteChanges, JoinedTablesChangeOneTable) {
  const char* joined = "WITH d AS (SELECT c.Id, c.Name, o.Id AS Owner, o.Seen FROM dbo.Customers AS c "
                       "JOIN dbo.Owner o ON o.Id = c.OwnerId) ";
  const char* several = "4405 View or function 'd' is not updatable because the modification affects multiple "
                        "base tables.";
  expectAnswers({
      {"ALTER TABLE dbo.Owner ADD Seen int NULL", ""},
      {(std::string(joined) + "UPDATE d SET Name = Name + '@' + CAST(Owner AS varchar(5)) WHERE Id < 4; "
                              "SELECT @@ROWCOUNT; SELECT Name FROM dbo.Customers ORDER BY Id").c_str(),
       "3;ann@1,bob@1,amy@2,cy,al,bo"},
      {(std::string(joined) + "UPDATE d SET Seen = Id WHERE Id IN (2, 6); SELECT Id, Seen FROM dbo.Owner ORDER BY Id")
           .c_str(),
       "1|2,2|6"},
      {(std::string(joined) + "UPDATE d SET Seen = 0, Name = 'x'").c_str(), several},
      {(std::string(joined) + "DELETE FROM d WHERE Id = 1").c_str(), several},
      {(std::string(joined) + "UPDATE d SET Seen = Id").c_str(),
       "50000 (a row of the table joined more than once under the common table expression: which of its values SQL "
       "Server takes is undefined)"},
      {"WITH d AS (SELECT c.Id, c.Name FROM dbo.Customers c LEFT JOIN dbo.Owner o ON o.Id = c.OwnerId) "
       "UPDATE d SET Name = 'q'",
       "50000 (UPDATE of a common table expression's rows, over other than tables joined by INNER JOIN)"},
      {"WITH d AS (SELECT c.Id, Name FROM dbo.Customers c JOIN dbo.Owner o ON o.Id = c.OwnerId) "
       "UPDATE d SET Name = 'q'",
       "50000 (UPDATE of a common table expression's rows, a column of its join not named with its table)"},
      {(std::string(joined) + "INSERT d (Name) VALUES ('x')").c_str(),
       "50000 (INSERT of a common table expression's rows, over a join)"},
      {"SELECT Id, Seen FROM dbo.Owner ORDER BY Id", "1|2,2|6"},
  });
}

// Not followed here: compound assignments, OUTPUT without INTO of a table
// with triggers (SQL Server's 334, whose wording of the name is not known
// here), and a common table expression over other than tables of its own
// (another one, itself, a view, hints), with TOP or a set operation.
TEST_F(CteChanges, WhatIsRefused) {
  expectAnswers({
      {"WITH d AS (SELECT * FROM dbo.Customers) INSERT d VALUES ('x', 'y', 1, NULL)",
       "50000 (INSERT of a common table expression's rows over *, without a column list)"},
      {"WITH d AS (SELECT Id FROM dbo.Customers WITH (NOLOCK)) DELETE FROM d",
       "50000 (DELETE of a common table expression's rows, over other than one table without hints)"},
      {"WITH c AS (SELECT Id FROM dbo.Customers), d AS (SELECT Id FROM c) DELETE FROM d",
       "50000 (DELETE of a common table expression's rows, over another common table expression)"},
      {"WITH d AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM d WHERE n < 3) DELETE FROM d",
       "50000 (DELETE of a common table expression's rows, a recursive one)"},
      {"WITH d AS (SELECT Id FROM dbo.Customers UNION ALL SELECT Id FROM dbo.Owner) DELETE FROM d",
       "50000 (DELETE of a common table expression's rows, over UNION, EXCEPT or INTERSECT)"},
      {"WITH d AS (SELECT Id, Name FROM dbo.Customers) UPDATE d SET Name = 'x' OUTPUT inserted.Name",
       "50000 (334 of a statement naming its table in FROM)"},
      {"WITH d AS (SELECT Id, Name FROM dbo.Customers) UPDATE d SET Name += 'x'",
       "50000 (UPDATE of a common table expression's rows, a compound assignment)"},
      {"CREATE VIEW dbo.V AS SELECT Id, Name FROM dbo.Customers", ""},
      {"WITH d AS (SELECT Id FROM dbo.V) DELETE FROM d", "50000 (a view read by UPDATE or DELETE)"},
      {"SELECT COUNT(*) FROM dbo.Customers", "6"},
  });
}

}  // namespace
