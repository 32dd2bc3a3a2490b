// PIVOT ("FROM - Using PIVOT and UNPIVOT"): the source's columns other than
// the pivoted one and the aggregated value group the rows (a table's: all
// its other columns, "FROM clause plus JOIN, APPLY, PIVOT"); each listed value
// is a column of the aggregate over that group's rows holding it, NULL where
// none does. UNPIVOT: each listed column of a row a row of its own, the
// column's name and value, NULLs left out.
#include <gtest/gtest.h>

#include "OneDatabaseTest.h"

namespace {

class Pivot : public OneDatabaseTest {
protected:
  void SetUp() override {
    Open(QStringLiteral("PIVOT"));
    session->execute(QStringLiteral(
        "CREATE TABLE Product (ProductID int, DaysToManufacture int, StandardCost money)\n"
        "INSERT Product VALUES (1, 0, 2), (2, 0, 4.5), (3, 1, 10), (4, 2, 7.25), (5, 4, NULL)\n"
        "CREATE TABLE PurchaseOrderHeader (PurchaseOrderID int, EmployeeID int, VendorID int)\n"
        "INSERT PurchaseOrderHeader VALUES (1, 250, 1500), (2, 251, 1500), (3, 250, 1500), (4, 256, 1600)\n"
        "CREATE TABLE Empty (k int, v int)\n"
        "CREATE TABLE pvt (VendorID INT, Emp1 INT, Emp2 INT, Emp3 INT, Emp4 INT, Emp5 INT)\n"
        "INSERT INTO pvt VALUES (1,4,3,5,4,4) INSERT INTO pvt VALUES (2,4,1,5,5,5) INSERT INTO pvt VALUES (3,4,3,5,4,4)\n"
        "INSERT INTO pvt VALUES (4,4,2,5,5,4) INSERT INTO pvt VALUES (5,5,1,5,5,5)"));
  }
};

TEST_F(Pivot, GroupsByTheSourcesOtherColumns) {
  expectAnswers({
      // The page's first example: no other column, one row.
      {"SELECT 'AverageCost' AS Cost_Sorted_By_Production_Days, [0], [1], [2], [3], [4] FROM (SELECT "
       "DaysToManufacture, StandardCost FROM Product) AS SourceTable PIVOT (AVG(StandardCost) FOR DaysToManufacture "
       "IN ([0], [1], [2], [3], [4])) AS PivotTable",
       "AverageCost|3.2500|10.0000|7.2500|NULL|NULL"},
      // Its second: grouped by VendorID, COUNT of each employee's orders.
      {"SELECT VendorID, [250] AS Emp1, [251] AS Emp2, [256] AS Emp3, [257] AS Emp4 FROM (SELECT PurchaseOrderID, "
       "EmployeeID, VendorID FROM PurchaseOrderHeader) p PIVOT (COUNT (PurchaseOrderID) FOR EmployeeID IN ([250], "
       "[251], [256], [257])) AS pvt ORDER BY pvt.VendorID",
       "1500|2|1|0|0;1600|0|0|1|0"},
      {"SELECT * FROM (SELECT ProductID % 2 AS Odd, DaysToManufacture, StandardCost FROM Product) s PIVOT "
       "(SUM(StandardCost) FOR DaysToManufacture IN ([0], [4])) p ORDER BY Odd",
       "0|4.5000|NULL;1|2.0000|NULL"},
      // A table as the source: grouped by each of its columns the clause does not name.
      {"SELECT * FROM Product PIVOT (SUM(StandardCost) FOR DaysToManufacture IN ([0], [2])) AS p ORDER BY ProductID",
       "1|2.0000|NULL;2|4.5000|NULL;3|NULL|NULL;4|NULL|7.2500;5|NULL|NULL"},
      {"SELECT EmployeeID, [1500], [1600] FROM dbo.PurchaseOrderHeader PIVOT (COUNT(PurchaseOrderID) FOR VendorID IN "
       "([1500], [1600])) p ORDER BY EmployeeID",
       "250|2|0;251|1|0;256|0|1"},
      // Refused: a value twice, no other column over no rows.
      {"SELECT * FROM (SELECT ProductID, DaysToManufacture, StandardCost FROM Product) s PIVOT (SUM(StandardCost) "
       "FOR DaysToManufacture IN ([0], [0])) AS p",
       "error 50000"},
      {"SELECT * FROM (SELECT k, v FROM Empty) s PIVOT (SUM(v) FOR k IN ([1])) AS p", "error 50000"},
  });
}

// "FROM - Using PIVOT and UNPIVOT": the page's UNPIVOT example (its rows
// in an order of their own here); "null values in the input of UNPIVOT
// disappear in the output". Refused: listed columns of two types (8167 names
// one, which the page does not settle), `*` over it (its columns' order is
// not told), the name column compared ("FROM clause plus JOIN, APPLY,
// PIVOT": it follows the catalog collation, not followed here).
TEST_F(Pivot, UnpivotTurnsEachListedColumnIntoARow) {
  expectAnswers({
      {"SELECT VendorID, Employee, Orders FROM (SELECT VendorID, Emp1, Emp2, Emp3, Emp4, Emp5 FROM pvt) p UNPIVOT "
       "(Orders FOR Employee IN (Emp1, Emp2, Emp3, Emp4, Emp5)) AS unpvt WHERE VendorID <= 2 ORDER BY VendorID, "
       "Employee",
       "1|Emp1|4;1|Emp2|3;1|Emp3|5;1|Emp4|4;1|Emp5|4;2|Emp1|4;2|Emp2|1;2|Emp3|5;2|Emp4|5;2|Emp5|5"},
      {"UPDATE pvt SET Emp2 = NULL WHERE VendorID = 1", ""},
      {"SELECT u.VendorID, Who, N FROM pvt AS p UNPIVOT (N FOR Who IN (Emp2, Emp1)) AS u WHERE u.VendorID < 3 "
       "ORDER BY u.VendorID, Who",
       "1|Emp1|4;2|Emp1|4;2|Emp2|1"},
      {"SELECT COUNT(*) FROM (SELECT VendorID, Emp2 FROM pvt) AS p UNPIVOT (N FOR Who IN (Emp2)) AS u", "4"},
      {"CREATE TABLE Mixed (k int, a int, b bigint)", ""},
      {"SELECT k, c, v FROM Mixed UNPIVOT (v FOR c IN (a, b)) AS u", "error 50000"},
      {"SELECT * FROM pvt UNPIVOT (N FOR Who IN (Emp1, Emp2)) AS u", "error 50000"},
      // "FROM clause plus JOIN, APPLY, PIVOT": the name column follows the catalog collation.
      {"SELECT VendorID, N FROM pvt UNPIVOT (N FOR Who IN (Emp1, Emp2)) AS u WHERE Who = 'Emp1'", "error 50000"},
  });
}

}  // namespace
