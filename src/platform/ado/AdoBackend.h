#pragma once
// The seam between the ADO-style objects and whatever runs the SQL. The real
// back end is ODBC (AdoOdbcBackend.cpp); a test stand-in for SQL Server plugs in
// through SetAdoBackendFactory. A back end knows nothing of recordsets: it runs
// one statement with bound parameters and streams its results.
//
// Values a back end hands over, by the column's ADO type:
//   integers          int (qint64 for adBigInt)      adBoolean   bool
//   adSingle/adDouble double (a real as AdoSingleValue gives it)
//   adNumeric/adDecimal/adCurrency                   QString, the exact decimal text
//   adDBTimeStamp     QDateTime in Qt::UTC holding the server's wall-clock time
//   adDBDate          QDate      adDBTime  QTime
//   time, datetime2, datetimeoffset: adVarWChar columns (as SQL Server's OLE DB
//                     provider reports them) holding AdoTemporalText, 100 ns
//                     whole; numericScale is the column's declared scale,
//                     precision its text's length (AdoFractionTypeOf)
//   text types        QString    adGUID    QString "{XXXXXXXX-XXXX-...}" (upper case)
//   binary types      QByteArray NULL      QVariant() (invalid)
// Errors are thrown as AdoError, mapped with AdoErrorFromDiagnostics.
#include "platform/ado/AdoConnectionString.h"
#include "platform/ado/AdoTypes.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

struct AdoColumnInfo {
  QString name;
  DataTypeEnum type = adVarWChar;
  qint32 definedSize = 0;  // characters for text, bytes for binary; 2147483647 for (max)
  quint8 precision = 0;
  quint8 numericScale = 0;
  std::optional<bool> nullable;  // NULL allowed; none where the server does not tell (SQL_NULLABLE_UNKNOWN)
  bool readOnly = false;       // computed or row-version column: never written back
  bool autoIncrement = false;  // identity
  QString typeName;            // the server's own type name, e.g. "nvarchar"
  QString collation;           // a text column's, where the catalog was read for it ("" not known)
  QString baseCatalog;         // where the column comes from, when the back end knows
  QString baseSchema;
  QString baseTable;
  QString baseColumn;
};

struct AdoBackendParam {
  DataTypeEnum type = adVarWChar;
  ParameterDirectionEnum direction = adParamInput;
  qint32 size = 0;
  quint8 precision = 0;
  quint8 numericScale = 0;
  QVariant value;
};

struct AdoStatement {
  QString text;  // SQL text; for adCmdStoredProc the procedure name
  CommandTypeEnum commandType = adCmdText;
  // In command order. For text commands a return-value parameter is not bound
  // (a text has no marker for it); for procedures it is the "? =" of the call.
  QList<AdoBackendParam> params;
  qint32 timeoutSeconds = 0;  // 0: no limit
};

// The results of one statement, one result at a time.
class AdoBackendResults {
 public:
  virtual ~AdoBackendResults() = default;
  // Columns of the current result; empty when it carries no rows (a row count).
  virtual const QList<AdoColumnInfo>& Columns() const = 0;
  // Rows changed by the current result, -1 when unknown.
  virtual qint64 RowsAffected() const = 0;
  // Next row of the current result into *row (one value per column); false at its end.
  virtual bool Fetch(QList<QVariant>* row) = 0;
  // Moves to the next result; false when none is left.
  virtual bool NextResult() = 0;
  // One value per statement parameter (outputs filled in) once NextResult gave false.
  virtual QList<QVariant> OutputValues() const = 0;
};

// One open connection.
class AdoBackendSession {
 public:
  virtual ~AdoBackendSession() = default;
  virtual std::unique_ptr<AdoBackendResults> Execute(const AdoStatement& statement) = 0;
  // Stops the statement running now; called from the time-out watchdog's thread.
  virtual void Cancel() = 0;
  virtual QString CurrentDatabase() = 0;
  // Primary-key column names of a table in key order; empty when it has none.
  virtual QStringList PrimaryKeyColumns(const QString& catalog, const QString& schema,
                                        const QString& table) = 0;
  // Tables as the OLE DB TABLES rowset lists them: TABLE_CATALOG, TABLE_SCHEMA,
  // TABLE_NAME, TABLE_TYPE ("TABLE", "VIEW", ...); empty restrictions match all.
  virtual std::unique_ptr<AdoBackendResults> Tables(const QString& catalog, const QString& schema,
                                                    const QString& table, const QString& type) = 0;
  // Name of the driver or engine, used as the source of its errors.
  virtual QString SourceName() const = 0;
  // Readies a closed session for its next user: an open transaction rolled
  // back, loginDatabase current again. False when the session cannot be
  // reused (its link is gone, the reset failed, or the back end never pools).
  virtual bool ResetForReuse(const QString& /*loginDatabase*/) { return false; }
  // Whether a closed session is kept for reuse at all.
  virtual bool Pooled() const { return false; }
};

struct AdoConnectTarget {
  QString connectionString;            // as the connection holds it
  std::optional<ConnectionSpec> spec;  // the OLE DB form, given or parsed; unset for raw ODBC
  qint32 loginTimeoutSeconds = 15;     // never 0
};

// A factory asked before ODBC; it returns nullptr for targets it does not serve.
using AdoBackendFactory = std::function<std::unique_ptr<AdoBackendSession>(const AdoConnectTarget&)>;
void SetAdoBackendFactory(AdoBackendFactory factory);  // empty function: ODBC only
bool IsAdoBackendFactoryInstalled();

// Opens a session: the installed factory first, then ODBC.
std::unique_ptr<AdoBackendSession> OpenAdoBackendSession(const AdoConnectTarget& target);
std::unique_ptr<AdoBackendSession> OpenOdbcSession(const AdoConnectTarget& target);

// Work counters for performance checks.
struct AdoCounters {
  qint64 connectionsOpened = 0;  // logins
  qint64 connectionsReused = 0;  // opens served by a pooled session
  qint64 statementsExecuted = 0;
  qint64 longestStatementMs = 0;  // the longest wait for a statement's answer
};
AdoCounters GetAdoCounters();
void ResetAdoCounters();
void CountAdoConnection();
void CountAdoConnectionReused();
void CountAdoStatement();
void CountAdoStatementTime(qint64 ms);

// Counts, while it lives, the time a statement waits for the server.
class AdoStatementClock {
 public:
  AdoStatementClock() { m_timer.start(); }
  ~AdoStatementClock() { CountAdoStatementTime(m_timer.elapsed()); }
  AdoStatementClock(const AdoStatementClock&) = delete;
  AdoStatementClock& operator=(const AdoStatementClock&) = delete;

 private:
  QElapsedTimer m_timer;
};
