#pragma once
// A batch as SQL Server runs it: its statements with their blocks (IF / ELSE,
// BEGIN ... END, WHILE, BREAK, CONTINUE, RETURN, BEGIN TRY ... END TRY BEGIN
// CATCH ... END CATCH, GOTO and labels), its variables and cursors, and the
// errors of its statements.
//
// A statement's error (a constraint, a duplicate key, NULL not allowed, a
// value cut ...) rolls back that statement only and the batch goes on, with
// XACT_ABORT OFF (the default); any other error, or any error with
// XACT_ABORT ON (which also rolls the transaction back), ends the batch.
// Every error is kept: the batch ends by throwing the first, the others as
// its following() errors.
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

#include "StandinCursors.h"
#include "StandinError.h"
#include "StandinLexer.h"

// A parameter of a batch run by sp_executesql: declared as `declaration`
// (`@id int`), set to `value` first; an OUTPUT one's value read back after.
struct BatchParameter {
  QString name;
  QString declaration;
  QVariant value;
  bool supplied = false;  // given a value, or declared with a default
  bool given = false;     // given a value: the default is not taken
  bool output = false;
};

// How SQL Server compiles a statement of a batch before it runs any of them
// ("Batches": a compile error runs none; a statement naming a table the batch
// does not have yet is compiled when it runs).
enum class CompiledAs {
  Unknown,   // not told here: its compile error, once a statement before it ran, is refused
  Compiled,  // its tables were there and it compiled
  Deferred,  // it names a table not there yet: compiled when it runs
  RunTime,   // what it names is checked as it runs (DDL, EXEC, SET, transactions ...)
};

// What the statements before the one compiled did to the catalog.
struct BatchCompile {
  bool afterUse = false;   // a USE in a block: the names after it, of which database is not told here
  bool afterExec = false;  // a procedure or another batch ran, which may remake any table
  bool nested = false;     // the statement compiled is in a block (IF, WHILE, BEGIN ... END, TRY, CATCH)
  QStringList remade;      // tables an earlier statement drops or creates (schema.name, lower case)
  QString usedFrom;        // the session's database before a USE the compile carried out ("" none)
};

// Whether SQL Server raises error `number` as it compiles a statement (with
// its batch, or when it runs as it names a table made since): a CATCH at the
// statement's level never takes it.
bool IsCompileError(int number);
// Those of them that bind a statement's names to its tables' columns (207,
// 209) or check what it writes there (271, 272, 273, 8102).
bool IsBindError(int number);

// EXEC [@status =] procedure [argument, ...] [WITH ...] at `begin` (or the
// procedure named alone): refused unless each argument is a constant, a
// variable [OUTPUT], DEFAULT or a name (its own text), as SQL Server parses
// them with the batch (an expression there is a syntax error).
void CheckCallArguments(const Tokens& s, int begin, int end, const QString& original);

// A procedure's or trigger's body as it runs: the name ERROR_PROCEDURE gives,
// its CREATE batch's text and the body within it (lines count from the batch).
struct ModuleBody {
  QString shown, text, body;
  bool trigger = false;
};

// What the batch runs its statements on: a session.
class BatchHost {
public:
  // TRY blocks running around the batch now running, its callers' (EXEC,
  // sp_executesql) included: their CATCH takes an error of any level.
  int tryLevels = 0;
  // The next batch run is a procedure's or a trigger's body, where RETURN may
  // give a value (178 anywhere else) and an error its own CATCH handles names
  // the module; taken by that batch.
  std::optional<ModuleBody> moduleBodyNext;
  // The error a CATCH block handles when it calls the next procedure run: the
  // error functions answer it in that procedure too; taken by that batch.
  const StandinError* handledNext = nullptr;
  // The value the procedure body running gave its RETURN (NULL for none
  // given); none while it has not returned one. For EXEC @status =.
  std::optional<QVariant> returned;
  // The open transaction can only roll back (XACT_STATE() -1): an error in
  // TRY with XACT_ABORT ON, or a trigger's error a CATCH outside it took.
  // The session's, whichever batch, procedure or trigger doomed it.
  bool doomed = false;
  // Batches running one inside another (EXEC, sp_executesql, a trigger's
  // body): an uncommittable transaction is rolled back as the outermost ends.
  int batchDepth = 0;
  // The next batch run is a user function's body (StandinFunctionRuns.h):
  // its first error ends it, as no function goes on past one; taken by that batch.
  bool functionBodyNext = false;
  // User function bodies running one inside another, the batch depth the
  // outermost was called at, and the bodies that call has run.
  int functionLevels = 0;
  int functionCalledAt = 0;
  int functionRuns = 0;
  // Bodies running per row of a statement still reading (StandinFunctionRows.h):
  // no table may be made or dropped under it.
  int rowCallLevels = 0;
  // The session's GLOBAL cursors, @@FETCH_STATUS and @@CURSOR_ROWS.
  SessionCursors cursors;
  // While an INSERT ... EXEC's EXEC runs: set by any error met inside it, caught or not.
  bool* insertExecError = nullptr;

  virtual ~BatchHost() = default;
  // One statement that is no control flow, variable or message (tokens
  // [begin, end) with the variables' values written in). `first`: the
  // batch's first statement; `stream`: its last, which may leave its rows to stream.
  virtual void runStatement(const Tokens& s, int begin, int end, const QString& batch, bool first, bool stream) = 0;
  // The rows of a SELECT written as tokens, values as SQLite gives them.
  virtual QVector<QVariantList> query(const Tokens& select, const QString& original) = 0;
  virtual int majorVersion() const = 0;
  virtual QString productVersion() const = 0;
  // The T-SQL type of the client's k-th `?` marker of the batch ("" not known).
  virtual QString parameterType(int /*k*/) const { return {}; }
  virtual int transactionCount() = 0;
  virtual bool xactAbort() const = 0;
  // XACT_ABORT ON: an error rolls back the open transaction.
  virtual void rollbackTransaction() = 0;
  // A batch of its own (sp_executesql), its parameters declared and set in it
  // first; a USE inside it ends with it.
  virtual void runNested(const QString& text, std::vector<BatchParameter>* parameters) = 0;
  // The result sets the client's batch has produced so far (an error is
  // counted against them as the batch meets it).
  virtual int resultSets() const { return 0; }
  // @@ROWCOUNT, kept by the session from batch to batch: runStatement sets
  // it for the statements it runs, the batch for the others.
  virtual qint64 rowCount() const = 0;
  virtual void setRowCount(qint64 rows) = 0;
  // @@IDENTITY: the last identity value the session's inserts made (null: none).
  virtual QVariant lastIdentity() const = 0;
  // The text of the database's stored procedure of that name ("" none), for EXEC.
  virtual QString procedureText(const QStringList& name) const = 0;
  // The client cancelled the batch: a loop or a jump back ends it as a
  // statement being cancelled does.
  virtual bool cancelRequested() const { return false; }
  // A statement (or an IF, WHILE, RETURN or PRINT) begins: its clock functions take a new instant.
  virtual void statementStarts() {}
  // A table variable's table (#XXXXXXXX): its rows stay through a ROLLBACK, as
  // no transaction holds a table variable; keep false once it is dropped.
  virtual void keepRowsThroughRollback(const QString& table, bool keep) = 0;
  // Compiles the statement (variables written in) as SQL Server compiles it
  // before its batch runs, running nothing: throws the compile error SQL
  // Server raises then (an IF or WHILE condition comes as a SELECT).
  virtual CompiledAs compileStatement(const Tokens& /*t*/, bool /*first*/, BatchCompile& /*done*/) {
    return CompiledAs::Unknown;
  }
  // Runs `run` (a user function's body) leaving what the client is told of
  // the statement around it (@@ROWCOUNT, rows affected) as it was.
  virtual void keepClientCounts(const std::function<void()>& run) { run(); }
  // The batch's compile ended (compiled or failed): what it changed for it is put back.
  virtual void compileEnded(BatchCompile& /*done*/) {}
  // INSERT ... EXEC: `exec` runs the EXEC, whose result sets are kept from
  // the client, then their rows go into the target `head` names (INSERT
  // [INTO] target [(columns)], variables written in).
  virtual void insertExec(const Tokens& /*head*/, const QString& original, const std::function<void()>& /*exec*/) {
    throw StandinError::unsupported(QStringLiteral("INSERT ... EXEC"), original);
  }
  // A cursor's SELECT (tokens of `batch`) run as the batch would run it, its
  // rows kept from the client; @@ROWCOUNT and the rows affected as they were.
  virtual CursorRows cursorRows(const Tokens& select, const QString& batch) = 0;
  // A result the batch sends of its own (a FETCH without INTO's row).
  virtual void sendResult(const StandinResultSet& set, const QString& original) = 0;
};

// Whether a statement's error leaves the rest of its batch to run (XACT_ABORT OFF).
bool EndsStatementOnly(int number);

// Parses `text` (one batch) and runs it. A syntax error in its blocks (an END
// without BEGIN, a BREAK outside WHILE, a variable not declared) fails before
// anything runs, as SQL Server compiles a batch first.
// `parameters`: declared in the batch before it runs, OUTPUT ones read back.
void RunBatch(const QString& text, BatchHost& host, bool stream, std::vector<BatchParameter>* parameters = nullptr);
