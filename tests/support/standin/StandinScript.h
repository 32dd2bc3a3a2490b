#pragma once
#include <optional>

#include "StandinError.h"
#include "StandinLexer.h"

class StandinDatabase;
class StandinServer;

// Statements of install scripts that the session runs itself.

// RAISERROR ( msg_str | msg_id, severity, state [, argument ...] ) [WITH LOG |
// NOWAIT | SETERROR], and before 2012 RAISERROR msg_id 'text'. Severity 11
// and up gives the error raised (the batch goes on, as on SQL Server; the
// client gets the error when it ends); 0 to 10 is a message, no error.
std::optional<StandinError> RaiseErrorStatement(const Tokens& sig, int begin, int end, int major);
// Its form only, as SQL Server parses it with the batch: a syntax error, or
// the refusal of an argument that is no constant (variables written in).
void CheckRaiseErrorStatement(const Tokens& sig, int begin, int end, int major);

// UPDATE STATISTICS table [index | (index, ...)] [WITH ...]: checks the names
// (208 an unknown table or view) and changes nothing.
void UpdateStatisticsStatement(StandinServer& server, StandinDatabase& current, const Tokens& sig, int begin, int end);

// A system procedure named in a batch: EXEC name args, or name args as the
// batch's first statement; `begin` is at the name. sp_addtype, sp_rename
// (StandinRename.h) and on 8.x sp_addlogin and sp_grantdbaccess
// (StandinAccessProcedures.h) are run; false for any other procedure.
// `inTransaction`: the session has a transaction open.
bool RunBatchProcedure(StandinDatabase& db, const Tokens& sig, int begin, int end, bool inTransaction);

// sp_helptext 'name' named the same way: the text of a procedure, function,
// view, trigger, default or CHECK constraint in rows of one nvarchar(255)
// column Text, a row per line with its line end (a longer line in 255
// character pieces), as sys.sql_modules holds it. 15009 for an unknown
// object, 15197 for one without text (a table). False for another procedure.
struct StandinResultSet;
bool HelpTextProcedure(StandinDatabase& db, const Tokens& sig, int begin, int end, StandinResultSet* out);
