#pragma once
#include <sqlite3.h>

#include <QString>
#include <QVariant>
#include <QVector>

// Thin helpers over the SQLite C API for the stand-in's own statements.

class StandinServer;
class StandinDatabase;

// Runs a statement of the stand-in itself; a failure is a fault of the
// stand-in and is thrown as an unsupported-statement error with the text.
void SqliteExec(sqlite3* db, const QString& sql, const QVariantList& params = {});
QVector<QVariantList> SqliteQuery(sqlite3* db, const QString& sql, const QVariantList& params = {});
void SqliteBind(sqlite3_stmt* st, int index, const QVariant& value);
QVariant SqliteColumnValue(sqlite3_stmt* st, int col);

// Opens an empty connection with the collation and functions registered.
// `current` is read by the functions that look at the current database.
struct FunctionContext {
  StandinServer* server = nullptr;
  StandinDatabase* current = nullptr;
};
sqlite3* OpenStandinConnection(FunctionContext* context);
void RegisterStandinFunctions(sqlite3* db, FunctionContext* context);

// Trailing blanks are insignificant and letter case is ignored, like
// SQL_Latin1_General_CP1_CI_AS comparisons.
inline const char* kCollation = "SQLCI";
// A column declared case-sensitive (_CS_) keeps case apart, lower case first
// where the letters agree; a binary one (_BIN, _BIN2) orders by code point.
// Trailing blanks stay insignificant in both.
inline const char* kCaseCollation = "SQLCS";
inline const char* kBinaryCollation = "SQLBIN";
// uniqueidentifier: SQL Server's order of its 16 bytes, not its text's.
inline const char* kGuidCollation = "SQLGUID";
// The SQLite collation of a text column declared with this collation ("": the default).
const char* TextCollation(const QString& declared);
// The same for the name of a COLLATE clause (also database_default); a name
// that is no SQL Server collation, or one newer than the server's major
// version (0: any version), fails with 448 "Invalid collation".
const char* ClauseCollation(const QString& name, int serverMajor);
// Date-time values compare as points in time ('2024-02-01' equals
// '2024-02-01 00:00:00.000'), as SQL Server converts the text to datetime.
inline const char* kDateCollation = "SQLDT";
// decimal, numeric, money: texts compared as exact decimal numbers.
inline const char* kDecimalCollation = "SQLDEC";
// binkey(x): a binary value without its trailing 0x00 bytes, the form unique
// indexes of binary and varbinary columns keep.
inline const char* kBinaryKeyFunction = "binkey";
