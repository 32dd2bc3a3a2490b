#pragma once
// Statements about whole databases that install scripts send from master.
#include "StandinLexer.h"

class StandinDatabase;
class StandinServer;

// CHECKPOINT [duration]: the files are always written; nothing to do.
void CheckpointStatement(const Tokens& s, int begin, int end);

// ALTER DATABASE {name | CURRENT} SET option [, ...] [WITH ROLLBACK ... | NO_WAIT]
// (the options change nothing here; READ_ONLY, OFFLINE and EMERGENCY would,
// and fail as unsupported, as does WITH ROLLBACK while a session other than
// `current`'s is in the database) and DROP DATABASE [IF EXISTS] name [, ...]:
// 3701 an unknown one, 3702 one a session is in, 3708 a system database.
void DatabaseStatement(StandinServer& server, const StandinDatabase* current, const Tokens& s, int begin, int end);
