#pragma once
// Attaching a database file (and its log file) to a server: the checks of the
// typed inputs and the call of sp_attach_db or sp_attach_single_file_db on a
// connection of its own to the server's master database.
#include "core/ServerRecord.h"

#include <QString>
#include <QtGlobal>

struct AttachDbRequest {
  QString DbName;
  QString DataFile;
  QString LogFile;  // ignored with SingleFile
  bool SingleFile = false;
};

// Which input a refusal or a hint is about.
enum class AttachInput { None, DbName, DataFile, LogFile };

// The inputs trimmed of blanks.
AttachDbRequest TrimAttachRequest(const AttachDbRequest& r);

// The first missing input and its message ("Please specify database name." ...);
// AttachInput::None when all that are needed are given.
AttachInput MissingAttachInput(const AttachDbRequest& r, QString& pstrMessage);

// The first file that this computer cannot see (the server may still see it:
// it opens the path on its own machine), with the question to go on anyway.
AttachInput UnseenAttachFile(const AttachDbRequest& r, QString& pstrQuestion);

// The procedure the request calls.
QString AttachProcedureName(const AttachDbRequest& r);

// Runs the attach; a failure is logged (module "frmAttachDb", procedure
// "cmdOK_Click") and gives False.
bool AttachDatabase(const ServerRecord& p_Serv, const AttachDbRequest& r);
