#include "tools/AttachDb.h"

#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modVBFileDisk.h"
#include "platform/ado/AdoCommand.h"
#include "platform/ado/AdoError.h"
#include "sqlserver/modSqlConnection.h"

AttachDbRequest TrimAttachRequest(const AttachDbRequest& r) {
  AttachDbRequest t = r;
  t.DbName = r.DbName.trimmed();
  t.DataFile = r.DataFile.trimmed();
  t.LogFile = r.LogFile.trimmed();
  return t;
}

AttachInput MissingAttachInput(const AttachDbRequest& r, QString& pstrMessage) {
  if (r.DbName.isEmpty()) {
    pstrMessage = QStringLiteral("Please specify database name.");
    return AttachInput::DbName;
  }
  if (r.DataFile.isEmpty()) {
    pstrMessage = QStringLiteral("Please specify database file.");
    return AttachInput::DataFile;
  }
  if (!r.SingleFile && r.LogFile.isEmpty()) {
    pstrMessage = QStringLiteral("Please specify log file.");
    return AttachInput::LogFile;
  }
  return AttachInput::None;
}

AttachInput UnseenAttachFile(const AttachDbRequest& r, QString& pstrQuestion) {
  AttachInput which = AttachInput::None;
  QString path;
  if (!FileExists(r.DataFile)) {
    which = AttachInput::DataFile;
    path = r.DataFile;
  } else if (!r.SingleFile && !FileExists(r.LogFile)) {
    which = AttachInput::LogFile;
    path = r.LogFile;
  }
  if (which != AttachInput::None)
    pstrQuestion = QStringLiteral("File ") + path +
                   QStringLiteral(" doesn't exist on this computer.\r\n\r\n"
                                  "The server opens the file on its own computer, where it may exist.\r\n"
                                  "Do you want to attach the database anyway?");
  return which;
}

QString AttachProcedureName(const AttachDbRequest& r) {
  return r.SingleFile ? QStringLiteral("sp_attach_single_file_db") : QStringLiteral("sp_attach_db");
}

bool AttachDatabase(const ServerRecord& p_Serv, const AttachDbRequest& r) {
  AdoConnectionPtr cn;
  bool attached = false;
  try {
    cn = NewServerConnection(BuildServerConnection(p_Serv, QStringLiteral("master"), true));
    cn->Open();
    auto cmd = std::make_shared<AdoCommand>();
    cmd->SetActiveConnection(cn);
    cmd->SetCommandType(adCmdStoredProc);
    cmd->SetCommandText(AttachProcedureName(r));
    cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("dbname"), adVarChar, adParamInput, 256, r.DbName));
    cmd->Parameters().Append(
        cmd->CreateParameter(QStringLiteral("filename1"), adVarChar, adParamInput, 520, r.DataFile));
    if (!r.SingleFile)
      cmd->Parameters().Append(
          cmd->CreateParameter(QStringLiteral("filename2"), adVarChar, adParamInput, 520, r.LogFile));
    cmd->SetCommandTimeout(glngTimeout);
    cmd->Execute();
    cmd->SetActiveConnection(nullptr);
    attached = true;
  } catch (const AdoError& e) {
    LogError(e.number, e.description, QStringLiteral("frmAttachDb"), QStringLiteral("cmdOK_Click"),
             QStringLiteral("chkAttachSingleFile.Value = ") + (r.SingleFile ? QStringLiteral("1") : QStringLiteral("0")));
  }
  CloseConnection(cn);
  return attached;
}
