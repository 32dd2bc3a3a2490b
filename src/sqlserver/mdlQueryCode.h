#pragma once
// Definition texts of programmable objects and the statement wrappers built
// around them.
#include <QString>

// The statement as a nested EXEC that runs in the database:
//   EXEC ('USE [db] EXEC (''<text>'')')
// with the text's quotes doubled twice. Leading comment lines before a CREATE
// are dropped (CREATE must open its batch). With an empty database name the
// script-variable form "EXEC ('USE ' + @Database + ' EXEC (''...'')')" follows,
// then "IF @@ERROR <> 0 SET @ErrorVal = @@ERROR" and a blank line. "" for "".
QString BuildExecWrapper(const QString& pstrText, const QString& pstrDbName);
