#pragma once
// The one exception type of the data layer. Numbers are those ADO and the
// SQL Server OLE DB providers raise, so callers can branch on them as before.
#include <QString>
#include <QStringList>

#include <exception>

enum AdoErrorNumber : qint32 {
  // Raised by ADO itself.
  adErrInvalidArgument = -2146825287,      // 3001: bad criteria, bookmark or argument
  adErrNoCurrentRecord = -2146825267,      // 3021: BOF or EOF, or the row was deleted
  adErrItemNotFound = -2146825023,         // 3265: no field / parameter of that name
  adErrFeatureNotAvailable = -2146825037,  // 3251: read-only recordset asked to change
  adErrObjectClosed = -2146824584,         // 3704
  adErrObjectOpen = -2146824583,           // 3705
  adErrInvalidConnection = -2146824579,    // 3709: no open connection for the operation
  // Raised by the provider for the server's answers.
  adoErrFail = -2147467259,           // E_FAIL: no such server, access denied, link lost
  adoErrLoginFailed = -2147217843,    // login failed
  adoErrInvalidObject = -2147217865,  // invalid object name
  adoErrTimeout = -2147217871,        // query time-out expired
  adoErrCommand = -2147217900,        // any other error the server reports for a statement
  adoErrIntegrity = -2147217873,      // constraint violation
  adoErrConversion = -2147217913,     // value cannot be converted
  adoErrDataOverflow = -2147217833,   // value too long or out of range
  adoErrPermission = -2147217911,     // permission denied
  adoErrCancelled = -2147217842,      // statement cancelled
  adoErrDeletedRow = -2147217885,     // row handle refers to a deleted row
  adoErrRowNotFound = -2147217864,    // row cannot be located for updating
};

struct AdoError : std::exception {
  AdoError(qint32 number, QString description, QString source = {}, QString sqlState = {},
           qint32 nativeError = 0);

  qint32 number;
  QString description;  // the server's own text where there is one
  QString source;       // the driver or "ADODB.Recordset" ...
  QString sqlState;
  qint32 nativeError;
  QStringList details;  // every diagnostic record, like ADO's Errors collection

  const char* what() const noexcept override;

 private:
  QByteArray m_what;
};

// One ODBC diagnostic record (also what a stand-in back end reports).
struct AdoDiagnostic {
  QString sqlState;
  qint32 nativeError = 0;
  QString message;
};

enum class AdoErrorPhase { Connect, Statement };

// Maps diagnostics to the ADO error number the program branches on. The record
// that decided the number gives the description, without "[vendor]" prefixes.
AdoError AdoErrorFromDiagnostics(const QList<AdoDiagnostic>& diagnostics, AdoErrorPhase phase,
                                 const QString& source);

// The error says the link to the server is gone (SQLSTATE class 08) or the
// statement was cancelled: the session is not fit for another user.
bool AdoIsLinkFailure(const AdoError& error);
