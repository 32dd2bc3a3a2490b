#pragma once
// The test connection of the stored procedure test window: its own server,
// database and SQL Server login, kept under "Software\QVX51\ExecSp" (values
// Server, Database, Login and Pwd; the password protected like a registered
// server's, or in clear). Missing values read as the sample ones.
#include "core/ServerRecord.h"

#include <QString>

struct ExecSpConnection {
  QString Server;
  QString Database;
  QString Login;
  QString Password;
};

QString RegKeyExecSp();  // "Software\QVX51\ExecSp"
ExecSpConnection GetExecSpConnection();
// The connection as a server record: SQL Server login, the database as its last one.
ServerRecord ExecSpServerRecord(const ExecSpConnection& c);
