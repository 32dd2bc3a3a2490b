#pragma once
#include <sqlite3.h>

#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

#include "StandinCollation.h"

// Thin helpers over the SQLite C API for the stand-in's own statements.

class StandinServer;
class StandinDatabase;
class BatchHost;

// SQLite could not allocate. The stand-in lives in the program's process, so
// that is the program running out of memory: std::bad_alloc, as for any other
// allocation of the process, never an answer of the server's.
bool SqliteOutOfMemory(int rc);
void ThrowIfSqliteOutOfMemory(sqlite3* db);

// Runs a statement of the stand-in itself; a failure is a fault of the
// stand-in and is thrown as an unsupported-statement error with the text.
void SqliteExec(sqlite3* db, const QString& sql, const QVariantList& params = {});
QVector<QVariantList> SqliteQuery(sqlite3* db, const QString& sql, const QVariantList& params = {});
void SqliteBind(sqlite3_stmt* st, int index, const QVariant& value);
QVariant SqliteColumnValue(sqlite3_stmt* st, int col);

// A date-time text as "yyyy-mm-dd hh:mm:ss.fffffff" (a datetimeoffset at its
// instant), whatever form SQL Server reads it in; "" when it is none.
QString SqlDateKey(const QString& text);

// Opens an empty connection with the collation and functions registered.
// `current` is read by the functions that look at the current database.
struct FunctionContext {
  StandinServer* server = nullptr;
  StandinDatabase* current = nullptr;
  // @@IDENTITY of the session whose connection this is (null: none yet),
  // SCOPE_IDENTITY() of the batch it runs, and whether the statement running made one.
  QVariant lastIdentity;
  QVariant scopeIdentity;
  bool statementMadeIdentity = false;
  quint64 identitiesMade = 0;  // counts every value made: did a trigger make one?
  QString temporarySuffix;  // the session's: its #t in tempdb (StandinTemporary.h)
  QString login;            // the session's SQL login as created; empty under Windows authentication
  // The instant the running statement's clock functions answer from (StandinClock.h); none yet: the first call takes it.
  std::optional<qint64> statementInstant;
  // The session that runs user function bodies called per row (StandinFunctionRows.h).
  BatchHost* functionHost = nullptr;
};
sqlite3* OpenStandinConnection(FunctionContext* context);
void RegisterStandinFunctions(sqlite3* db, FunctionContext* context);

// uniqueidentifier: SQL Server's order of its 16 bytes, not its text's.
inline const char* kGuidCollation = "SQLGUID";
// Date-time values compare as points in time ('2024-02-01' equals
// '2024-02-01 00:00:00.000'), as SQL Server converts the text to datetime.
inline const char* kDateCollation = "SQLDT";
// decimal, numeric, money: texts compared as exact decimal numbers.
inline const char* kDecimalCollation = "SQLDEC";
// binkey(x): a binary value without its trailing 0x00 bytes, the form unique
// indexes of binary and varbinary columns keep.
inline const char* kBinaryKeyFunction = "binkey";
