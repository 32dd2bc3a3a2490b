#pragma once
// COLUMNPROPERTY, COL_NAME and DATABASEPROPERTYEX as their pages give them,
// from the stand-in's catalog: a property the stand-in does not keep is
// refused (50000), one the page does not list is NULL, as is an object,
// column or database that is not there.
struct sqlite3;
struct FunctionContext;

void RegisterPropertyFunctions(sqlite3* db, FunctionContext* fc);
