#pragma once
#include <sqlite3.h>

#include <QString>

struct SiDatabaseModel;
struct SiForeignKey;
struct SiTable;
class StandinDatabase;

// Foreign keys are checked by triggers (inserts and updates of the referencing
// table, deletes and key updates of the referenced one, which carry out the
// key's ON DELETE / ON UPDATE action). A SQLite trigger reaches no other file,
// so a key between two schemas has triggers that reach the other schema's
// table through the sqlforeign() function (RegisterForeignKeyFunctions).
void CreateForeignKeyTriggers(StandinDatabase& db, const SiTable& table, const SiForeignKey& fk);
void DropForeignKeyTriggers(StandinDatabase& db, const SiTable& table, const SiForeignKey& fk);
void RegisterForeignKeyFunctions(sqlite3* db);

// 1785 then 1750 when the key `fk` about to be added to `table` would give
// some DELETE or UPDATE more than one path of cascading actions (CASCADE,
// SET NULL, SET DEFAULT) to a table, or a cycle (a table cascading to
// itself): each table may appear once in the actions one statement starts.
// A key that makes a second path only by mixing ON DELETE with ON UPDATE
// actions is refused plainly (50000): whether SQL Server counts such a path
// is not known here.
void CheckCascadePaths(const SiDatabaseModel& model, const SiTable& table, const SiForeignKey& fk,
                       const QString& statement);
