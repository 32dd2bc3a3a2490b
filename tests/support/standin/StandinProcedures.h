#pragma once
// A stored procedure's text as CREATE PROCEDURE wrote it, read for EXEC.
#include <QString>
#include <vector>

#include "StandinControlFlow.h"

// CREATE [OR ALTER] PROC[EDURE] name [;n] [(] @p type [= default] [OUTPUT], ... [)]
// [WITH options] [FOR REPLICATION] AS body: the parameter definitions as
// sp_executesql takes them and the body as a batch. False for a text not read
// so (a CLR procedure: EXTERNAL NAME).
bool ReadProcedure(const QString& text, QString* definitions, QString* body);

// The parameters as definitions declare them: @name type [= default] [OUTPUT], ...
std::vector<BatchParameter> DeclaredParameters(const QString& definitions);

// An error out of a module's body as ERROR_PROCEDURE and ERROR_LINE give it
// ("ERROR_PROCEDURE (Transact-SQL)"): `shown` the module's name (from SQL
// Server 2017 schema.name, see ModuleNameShown), its line counted from the
// first line of the module's text (`text`, whose tail from the body's start
// is `body`). Refusals and errors of a module nested deeper stay as they are.
StandinError FromModule(const StandinError& error, const QString& shown, const QString& text, const QString& body);
QString ModuleNameShown(int major, const QString& schema, const QString& name);
