#pragma once
// Every query and statement sent to a server goes through these runners. None
// of them raises: a failure gives -1 and is reported through the program's
// messages and log (or, while gblnSilentErrors is on, only in command-line runs).
//
// Values read here: glngTimeout (command time-out, also the login time-out),
// glngCursorLocation, glngCacheSize, gstrProvider, gblnTerminating, gblnCancel,
// gblnDebugMode, gblnSilentErrors (core) and gblnSqlExecSilent (modSql.h).
//
// A client-side recordset (glngCursorLocation 3) comes back disconnected: its
// rows live in memory only, and writing changes back needs a connection set
// on it again first.
#include "core/ServerRecord.h"
#include "platform/ado/AdoCommand.h"
#include "platform/ado/AdoRecordset.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>

// The optional arguments of the runners, in their order. Values are QVariants:
// QString (text), int (32-bit integer), double, bool, QDateTime or QDate
// (date); an invalid QVariant is NULL and goes as a date holding NULL. An
// integer or double of -1 reaches the server as NULL.
struct AdoParamArgs {
  QVariantList values;  // one input parameter each, in order
  // In/out values; nullptr: not given. After the command ran each given one
  // holds its parameter's output value.
  std::array<QVariant*, 5> inOut{};
};

// The name of the return-value parameter every command starts with.
inline constexpr const char* kReturnParameter = "Return";

// Runs one command on a connection of its own and hands back its recordset.
// An empty command text only tests the connection (no catalog part, no
// recordset). Result: the "Return" value (0 for text commands), 0 after a
// good test and while the program is closing, -1 after any failure (the
// recordset is then unset, the error number and text go to the two outs).
qint32 GetAdoRS(const ServerRecord& p_Serv, qint32 plngCmdType, const QString& pstrSQL, AdoRecordsetPtr& prsOut,
                const QString& pstrDbName, const AdoParamArgs& pArgs = {}, qint32* plngErrNum = nullptr,
                QString* pstrErrDesc = nullptr);

// The same on the caller's open connection, without parameters; -1 and no
// recordset while gblnCancel is set (nothing is reported). The connection
// stays open whatever happens: one that the failure left unfit (a time-out,
// a lost link) is opened afresh (ReopenIfBroken). With pstrError a failure is
// not reported (a command-line run would end there): its description (for a
// time-out, TimeoutMessage()) comes back for the caller to record, and its
// number in plngErrNum. A time-out is reported through ReportTimeout.
qint32 GetAdoRS_FAST(const AdoConnectionPtr& pcn, qint32 plngCmdType, const QString& pstrSQL,
                     AdoRecordsetPtr& prsOut, QString* pstrError = nullptr, qint32* plngErrNum = nullptr);

// Runs a command that returns no rows, in the database, on a connection of
// its own. The "Return" value; -1 after a failure and, without running or
// reporting anything, while gblnCancel is set.
qint32 ExecAdoCmd(const ServerRecord& p_Serv, qint32 plngCmdType, const QString& pstrSQL, const QString& pstrDbName,
                  const AdoParamArgs& pArgs = {});

// The same on the caller's open connection (-1 while gblnCancel is set);
// logs nothing while gblnSqlExecSilent is on.
qint32 ExecAdoCmd_FAST(const AdoConnectionPtr& pcn, qint32 plngCmdType, const QString& pstrSQL,
                       const AdoParamArgs& pArgs = {});

// Appends one typed parameter for the value (nullptr: not given, nothing is
// appended) with direction 1 (input) or 3 (input/output) and returns its name,
// unique within the command. A value of any other type is a caller error: it
// shows "Data Type <type> not currently handled" and raises, so the calling
// runner fails.
QString CreateAdoParameter(AdoCommand& pcmd, const QVariant* pvarValue, qint32 plngDirection);
