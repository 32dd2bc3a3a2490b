#pragma once
// Transact-SQL cursors as install and maintenance scripts use them: DECLARE
// name CURSOR ... FOR SELECT, DECLARE @c CURSOR with SET @c = CURSOR ... FOR
// SELECT, OPEN, FETCH (NEXT, PRIOR, FIRST, LAST, ABSOLUTE, RELATIVE; INTO or a
// row sent as a result), CLOSE, DEALLOCATE, UPDATE and DELETE ... WHERE
// CURRENT OF, @@FETCH_STATUS, @@CURSOR_ROWS and CURSOR_STATUS ("DECLARE
// CURSOR", "FETCH", "OPEN", "CLOSE", "DEALLOCATE", "UPDATE", "DELETE",
// "@@FETCH_STATUS", "@@CURSOR_ROWS", "CURSOR_STATUS").
//
// A cursor reads its SELECT's rows as OPEN runs it. A STATIC or INSENSITIVE
// cursor answers from them, as SQL Server answers from its copy in tempdb;
// any other sees the changes made while it is open, which the stand-in does
// not follow: its FETCH runs the SELECT again and is refused once the rows
// differ from those read at OPEN (a FETCH NEXT: the rows ahead of it).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

#include "StandinError.h"
#include "StandinLexer.h"
#include "StandinServer.h"

// A cursor's SELECT as it ran: the SQL Server type of each column
// (`varchar(20)`, `decimal(10,2)`; "" where the stand-in does not settle it)
// and its rows, values as SQLite gives them; the result columns and rows a
// client is sent; the base table's rowid of each row where the cursor keeps
// them (`keys`, for WHERE CURRENT OF).
struct CursorRows {
  QStringList types;
  QVector<QVariantList> rows;
  QVector<StandinColumn> columns;
  QVector<QVariantList> shown;
  QVector<QVariant> keys;
};

struct Cursor {
  QString name;           // as declared; a cursor variable's: the variable's name
  bool global = false;
  bool snapshot = false;  // STATIC or INSENSITIVE: its rows are those OPEN read
  bool scroll = false;    // every FETCH orientation; else NEXT only
  bool dynamic = false;   // DYNAMIC written: no FETCH ABSOLUTE
  bool readOnly = false;  // no WHERE CURRENT OF: STATIC, INSENSITIVE, FAST_FORWARD, READ_ONLY
  QStringList updatable;  // FOR UPDATE OF's columns (lower case); empty: any
  QString batch;          // the text the SELECT's tokens come from
  Tokens select;          // variables written in as they stood when it was declared
  QString table;          // its one source table as written ("" where it reads other than one)
  Tokens source;          // ... as tokens, variables written in
  bool keyed = true;      // its rows' rowids are read (false: that source has none to read)
  bool open = false;
  CursorRows read;        // what OPEN read
  // Before the first row (0), on row n (from 1), past the last after FETCH
  // NEXT (rows + 1), or off its rows where no page settles where (kOff).
  int position = 0;
  static constexpr int kOff = -1;
  bool lost = false;      // a FETCH failed: where it stands is not known here
  QVariantList current;   // the base row under the cursor as FETCH reached it (updatable cursors)
  bool changed = false;   // a WHERE CURRENT OF changed it since
};

// What a session keeps of cursors from batch to batch: its GLOBAL cursors,
// @@FETCH_STATUS ("global to all cursors on a connection") and the cursor
// @@CURSOR_ROWS reads ("the last cursor opened on the connection").
struct SessionCursors {
  QHash<QString, std::shared_ptr<Cursor>> global;  // key: lower-case name
  std::optional<int> fetchStatus;                  // none before a FETCH, or where a FETCH failed
  std::weak_ptr<Cursor> lastOpened;
};

// DECLARE name [INSENSITIVE] [SCROLL] CURSOR ... or DECLARE name CURSOR
// [LOCAL | GLOBAL] [FORWARD_ONLY | SCROLL] [STATIC | KEYSET | DYNAMIC |
// FAST_FORWARD] [READ_ONLY] [TYPE_WARNING] FOR select [FOR READ ONLY], and
// SET @v = CURSOR ... (no scope) with `variable`: the options in the order
// the grammar has them, and FOR READ ONLY or FOR UPDATE [OF columns] after
// the query. Refused: SCROLL_LOCKS, SCROLL with FAST_FORWARD, OPTIMISTIC
// with STATIC or FAST_FORWARD, FOR UPDATE of a cursor that is read-only, a
// query other than a SELECT or with INTO or COMPUTE, and options in another
// order (whether SQL Server's parser takes them is not known here).
struct CursorDeclaration {
  bool global = true;  // the database's CURSOR_DEFAULT, GLOBAL unless set otherwise
  bool snapshot = false;
  bool scroll = false;
  bool dynamic = false;
  bool readOnly = false;
  bool forUpdate = false;
  QStringList updatable;
  int selectBegin = -1, selectEnd = -1;
};
CursorDeclaration ParseCursorDeclaration(const Tokens& s, int b, int e, bool variable, const QString& original);

// OPEN, FETCH, CLOSE, DEALLOCATE, DECLARE name [...] CURSOR, DECLARE with
// INSENSITIVE or SCROLL, SET @v = CURSOR, and UPDATE or DELETE ... WHERE
// CURRENT OF.
bool IsCursorStatement(const Tokens& s, int b, int e);

// The one table a cursor's SELECT [b, e) reads, as written ([b, e) of its
// tokens in *from, *to), where each of its rows is one row of that table:
// no join, derived table, DISTINCT, grouping, aggregate or set operation.
// False otherwise.
bool OneTableSelect(const Tokens& s, int b, int e, int* from, int* to);

// The SQL Server errors of cursor statements ("Database engine events and
// errors", severity 16).
StandinError CursorExists(const QString& name);      // 16915
StandinError CursorMissing(const QString& name);     // 16916
StandinError CursorNotOpen();                        // 16917
StandinError CursorAlreadyOpen();                    // 16905
StandinError FetchVariablesMismatch();               // 16924
