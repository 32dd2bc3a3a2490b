#pragma once
// AFTER triggers: an INSERT, UPDATE or DELETE on a table with triggers
// fires each trigger for its action once, after the statement, even when no
// row changed, with `inserted` and `deleted` holding the rows it changed
// (SQLite TEMP tables of the session's connection, captured by TEMP
// triggers). Rows a foreign key's cascade changes fire that table's triggers
// too. The trigger runs in a scope of its own (SCOPE_IDENTITY()), inside the
// statement's transaction (@@TRANCOUNT at least 1); @@IDENTITY after the
// statement is the last value a trigger made, else the statement's.
#include <QString>
#include <functional>
#include <vector>

#include "StandinError.h"

class SessionTransaction;
class StandinDatabase;
struct SiDatabaseModel;
struct FunctionContext;
struct ModuleBody;
struct sqlite3;

struct TriggerHost {
  virtual ~TriggerHost() = default;
  virtual sqlite3* connection() = 0;
  virtual StandinDatabase& database() = 0;
  virtual SessionTransaction& transaction() = 0;
  // BEGIN TRAN [name] as the session runs it, files SQLite attaches only outside a transaction attached first.
  virtual void beginTransaction(const QString& name) = 0;
  virtual FunctionContext& functions() = 0;
  // Runs the trigger's body as a batch of its own scope; @@ROWCOUNT starts
  // at the rows the statement changed.
  virtual void runTriggerBody(const ModuleBody& trigger, qint64 rows) = 0;
  // A TRY block runs around the statement (its batch's or a caller's).
  virtual bool insideTry() const = 0;
  // The open transaction can only roll back now (XACT_STATE() -1).
  virtual void doomTransaction() = 0;
};

enum class TriggerAction { Insert, Update, Delete };

// A table's columns as SQLite holds them (computed ones too): the quoted name
// and its declaration with its type and collation, for a table of the same rows.
struct SqliteColumn {
  QString name;
  QString declaration;
};
std::vector<SqliteColumn> SqliteColumnsOf(sqlite3* conn, const QString& schema, const QString& table);

// Whether the table of that id has an enabled trigger (AFTER or INSTEAD OF) for `action`.
bool HasTriggerFor(const SiDatabaseModel& model, int tableId, TriggerAction action);
// What a CREATE TRIGGER text declares: INSTEAD OF or AFTER, NOT FOR
// REPLICATION, and its actions (by TriggerAction).
struct TriggerFacts {
  bool insteadOf = false;
  bool notForReplication = false;
  bool actions[3] = {false, false, false};
};
TriggerFacts TriggerTextFacts(const QString& text);
// Whether it has any trigger at all.
bool HasAnyTrigger(const SiDatabaseModel& model, int tableId);

// Runs `statement` (INSERT, UPDATE or DELETE of `action`; `target` the table
// it names, empty when unknown) and then the triggers it fires. An INSTEAD OF
// trigger, a DDL trigger and nesting past 32 levels (217) are refused; an
// error that ends a trigger rolls the transaction back and ends the batch,
// as does a ROLLBACK inside it (3609). Inside TRY, such an error takes the
// statement back and leaves the transaction open but uncommittable for the
// CATCH block; refused where no transaction was open before the statement.
void RunWithTriggers(TriggerHost& host, TriggerAction action, const QString& targetSchema, const QString& target,
                     const std::function<void()>& statement);
// The same for a statement of several actions (MERGE): the triggers of each
// action fire, even for none of its rows; `rowsSeen`, when given, is what
// @@ROWCOUNT holds in each of them (read once the statement ran).
void RunWithTriggers(TriggerHost& host, const std::vector<TriggerAction>& actions, const QString& targetSchema,
                     const QString& target, const std::function<void()>& statement, const qint64* rowsSeen);
