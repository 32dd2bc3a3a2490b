// SELECT TOP n, TOP (n) PERCENT and WITH TIES as "TOP (Transact-SQL)" gives
// them; "Database engine events and errors" numbers 1062. A case runs after
// the ones before it; its answer is every result's rows, "number message" of
// an error, or "50000 (reason)" where the stand-in refuses.
#include "AnswerTableTest.h"

namespace {

class TopClause : public AnswerTableTest {
protected:
  TopClause() : AnswerTableTest(RowsWritten::EveryResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("TOPS"), QStringLiteral("16.0.1000.6"));
    // Eleven rows: 10 PERCENT of them is 1.1 rows, rounded up to 2.
    session->execute(QStringLiteral(
        "CREATE TABLE dbo.P (Id int PRIMARY KEY, Price int, Name varchar(10) COLLATE SQL_Latin1_General_CP1_CI_AS); "
        "INSERT dbo.P VALUES (1, 10, 'A'), (2, 20, 'a'), (3, 20, 'b'), (4, 30, 'c'), (5, 30, 'd'), (6, 30, 'e'), "
        "(7, 40, 'f'), (8, 50, 'g'), (9, 60, 'h'), (10, 70, 'i'), (11, 80, 'j')"));
  }
};

// WITH TIES adds the rows that tie with the last of the n under ORDER BY's
// collations; PERCENT rounds its share of the rows up; 100 PERCENT is every row.
TEST_F(TopClause, TiesAndPercentOfTheOrderedRows) {
  expectAnswers({
      {"SELECT TOP (2) WITH TIES Price FROM P ORDER BY Price", "10,20,20"},
      {"SELECT TOP 4 WITH TIES Price FROM P ORDER BY Price", "10,20,20,30,30,30"},
      {"SELECT TOP (2) Price FROM P ORDER BY Price", "10,20"},
      {"SELECT TOP (1) WITH TIES Price FROM P ORDER BY Price DESC", "80"},
      {"SELECT TOP (2) WITH TIES Price AS Cost FROM P ORDER BY Cost", "10,20,20"},
      {"SELECT TOP (2) WITH TIES Price FROM P ORDER BY 1", "10,20,20"},
      {"DECLARE @n int = 3 SELECT TOP (@n) WITH TIES Price FROM P WHERE Price > 10 ORDER BY Price", "20,20,30,30,30"},
      {"SELECT TOP (1) WITH TIES Price, COUNT(*) FROM P GROUP BY Price ORDER BY COUNT(*) DESC", "30|3"},
      {"SELECT COUNT(*) FROM (SELECT TOP (1) WITH TIES Name FROM P ORDER BY Name) d", "2"},
      {"SELECT COUNT(*) FROM (SELECT TOP (1) WITH TIES Name FROM P ORDER BY Name COLLATE Latin1_General_CS_AS) d", "1"},
      {"SELECT TOP (10) PERCENT Price FROM P ORDER BY Price", "10,20"},
      {"SELECT TOP (10) PERCENT WITH TIES Price FROM P ORDER BY Price", "10,20,20"},
      {"DECLARE @p int = 10 SELECT TOP (@p) PERCENT Price FROM P ORDER BY Price", "10,20"},
      {"SELECT TOP 50 PERCENT Price FROM P ORDER BY Price DESC", "80,70,60,50,40,30"},
      {"SELECT DISTINCT TOP (50) PERCENT Price FROM P ORDER BY Price", "10,20,30,40"},
      {"SELECT TOP (0) PERCENT Price FROM P ORDER BY Price", ""},
      {"SELECT COUNT(*) FROM (SELECT TOP 100 PERCENT Price FROM P ORDER BY Price) d", "11"},
      {"WITH c AS (SELECT TOP (2) WITH TIES Price FROM P ORDER BY Price) SELECT SUM(Price) FROM c", "50"},
  });
}

// WITH TIES without ORDER BY fails as the batch compiles, before any of it runs.
TEST_F(TopClause, TiesNeedOrderBy) {
  expectAnswers({
      {"INSERT P VALUES (12, 90, 'k') SELECT TOP (1) WITH TIES Price FROM P",
       "1062 The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."},
      {"SELECT COUNT(*) FROM P", "11"},
      {"SELECT COUNT(*) FROM (SELECT TOP 100 PERCENT WITH TIES Price FROM P) d",
       "1062 The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."},
  });
}

// INSERT, UPDATE and DELETE TOP (n) change n of the rows they would change,
// "not arranged in any order": where no more than n would, all of them; where
// more would, which ones is not settled and the statement is refused, its
// changes taken back, unless the rows an INSERT would take are alike. A batch
// deleting in portions runs to its end.
TEST_F(TopClause, InsertUpdateAndDeleteTopActWhereNoMoreThanNWould) {
  expectAnswers({
      {"DELETE TOP (5) FROM P WHERE Price >= 70 SELECT @@ROWCOUNT", "2"},
      {"SELECT COUNT(*) FROM P", "9"},
      {"DECLARE @n int = 3 UPDATE TOP (@n) P SET Price = Price + 1 WHERE Price = 30 SELECT @@ROWCOUNT", "3"},
      {"UPDATE TOP (2) P SET Price = 0 WHERE Price = 31", "50000 (UPDATE TOP (2)"},
      {"SELECT COUNT(*) FROM P WHERE Price = 31", "3"},
      {"CREATE TABLE Q (Id int) INSERT TOP (20) INTO Q SELECT Id FROM P SELECT COUNT(*) FROM Q", "9"},
      {"INSERT TOP (1) Q SELECT Id FROM P", "50000 (a TOP without ORDER BY taking some of rows that differ)"},
      {"DECLARE @b int = 4 WHILE 1 = 1 BEGIN DELETE TOP (@b) FROM Q WHERE Id > 8 IF @@ROWCOUNT < @b BREAK END "
       "SELECT COUNT(*) FROM Q",
       "8"},
      {"DELETE TOP (0) FROM Q WHERE Id > 100 SELECT @@ROWCOUNT", "0"},
      {"INSERT TOP (2) Q SELECT 7 FROM P WHERE Price > 30 SELECT @@ROWCOUNT", "2"},
      {"INSERT TOP (1) Q SELECT Id FROM P WHERE Id > 3 ORDER BY Id", "50000 (INSERT TOP (1)"},
      {"SELECT COUNT(*) FROM Q", "10"},
  });
}

// What is not followed: a part of a percent, which SQL Server reckons as a float, a query of
// set operations, ties ranked before DISTINCT, a count a correlated query
// would need per outer row; TOP of an expression or PERCENT on INSERT,
// UPDATE and DELETE, and a common table expression of TOP whose rows are changed through it.
TEST_F(TopClause, WhatIsRefused) {
  expectAnswers({
      {"SELECT TOP 12.5 PERCENT Price FROM P ORDER BY Price",
       "50000 (TOP ... PERCENT of other than a whole number from 0 to 100)"},
      {"DECLARE @p float = 12.5 SELECT TOP (@p) PERCENT Price FROM P ORDER BY Price",
       "50000 (TOP ... PERCENT of other than a whole number from 0 to 100)"},
      {"SELECT TOP (1) WITH TIES Price FROM P UNION ALL SELECT 1 ORDER BY Price",
       "50000 (TOP ... PERCENT or WITH TIES in a query of UNION, EXCEPT or INTERSECT)"},
      {"SELECT DISTINCT TOP (1) WITH TIES Price FROM P ORDER BY Price",
       "50000 (SELECT DISTINCT TOP ... WITH TIES)"},
      {"SELECT Id FROM P o WHERE Price IN (SELECT TOP (1) WITH TIES Price FROM P i WHERE i.Id > o.Id ORDER BY Price)",
       "50000 (TOP ... PERCENT or WITH TIES in a query that names columns of the query around it)"},
      {"DELETE TOP (1 + 1) FROM P", "50000 (DELETE TOP of an expression)"},
      {"DELETE TOP (50) PERCENT FROM P", "50000 (DELETE TOP (n)"},  // the reason read to its first ")"
      {"WITH c AS (SELECT TOP (2) Id FROM P ORDER BY Price) DELETE FROM c",
       "50000 (DELETE of a common table expression's rows, TOP in its query)"},
  });
}

}  // namespace
