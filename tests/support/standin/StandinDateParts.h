#pragma once
#include <sqlite3.h>

// YEAR, MONTH, DAY, DATEPART and DATEDIFF as SQL Server computes them, on
// any text SQL Server reads as a date (a number is days since 1900-01-01).
// The part is a string here: the rewrite quotes DATEPART(year, ...)'s word.
// Deterministic, so computed columns may use them.
void RegisterDatePartFunctions(sqlite3* db);
