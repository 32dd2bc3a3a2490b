/*
 * AdoError carries an error number, description, source, SQLSTATE and native error code, and
 * what() serves UTF-8 text built once. AdoErrorFromDiagnostics folds a list of ODBC diagnostic
 * records into one AdoError: it drops warnings, picks a decisive record and number by the phase's
 * rules, and uses that record's message, with bracketed vendor tags removed, as the description.
 * It also keeps every record in details, which AdoIsLinkFailure later searches together with
 * sqlState.
 */
#include "platform/ado/AdoError.h"

#include <QRegularExpression>

AdoError::AdoError(qint32 number_, QString description_, QString source_, QString sqlState_,
                   qint32 nativeError_)
    : number(number_),
      description(std::move(description_)),
      source(std::move(source_)),
      sqlState(std::move(sqlState_)),
      nativeError(nativeError_) {
  // what() hands out a pointer into m_what, which stays valid as long as this error object lives.
  m_what = QStringLiteral("%1: %2").arg(number).arg(description).toUtf8();
}

const char* AdoError::what() const noexcept { return m_what.constData(); }

namespace {

// "[unixODBC][FreeTDS][SQL Server]Login failed" -> "Login failed"
QString StripVendorPrefixes(const QString& message) {
  // Removes any run of leading bracketed tags; the pattern is compiled once.
  static const QRegularExpression prefix(QStringLiteral("^(\\[[^\\]]*\\])+"));
  return message.trimmed().remove(prefix).trimmed();
}

// Any of the listed native numbers, or SQLSTATE 28000, counts as a failed login.
bool IsLoginFailure(const AdoDiagnostic& d) {
  switch (d.nativeError) {
    case 18452: case 18456: case 18470: case 18486: case 18487: case 18488:
      return true;
    default:
      return d.sqlState == QLatin1String("28000");
  }
}

// 0 when the record says nothing specific.
qint32 StatementNumber(const AdoDiagnostic& d) {
  // The rules are checked in a fixed order and the first hit wins, so state 22001, which also
  // starts with "22", yields adoErrDataOverflow and never reaches adoErrConversion.
  const QString& s = d.sqlState;
  const QString msg = d.message.toLower();
  if (s == QLatin1String("HYT00") || s == QLatin1String("HYT01")) return adoErrTimeout;
  if (s == QLatin1String("HY008") || msg.contains(QLatin1String("interrupted")))
    return adoErrCancelled;
  if (s == QLatin1String("42S02") || d.nativeError == 208 || msg.contains(QLatin1String("no such table")))
    return adoErrInvalidObject;
  if (s.startsWith(QLatin1String("23")) || msg.contains(QLatin1String("constraint failed")))
    return adoErrIntegrity;
  if (s == QLatin1String("22001") || d.nativeError == 8152 || d.nativeError == 2628)
    return adoErrDataOverflow;
  if (s.startsWith(QLatin1String("22")) || d.nativeError == 245 || d.nativeError == 241 ||
      d.nativeError == 242 || d.nativeError == 8114)
    return adoErrConversion;
  if (d.nativeError == 229 || d.nativeError == 230 || d.nativeError == 262 ||
      s == QLatin1String("42501"))
    return adoErrPermission;
  // Connection-class states that appear while a statement runs are reported as adoErrFail.
  if (s.startsWith(QLatin1String("08"))) return adoErrFail;
  if (IsLoginFailure(d)) return adoErrLoginFailed;
  return 0;
}

bool IsWarning(const AdoDiagnostic& d) {
  // SQLSTATE class 01 holds warnings.
  return d.sqlState.startsWith(QLatin1String("01"));
}

}  // namespace

AdoError AdoErrorFromDiagnostics(const QList<AdoDiagnostic>& diagnostics, AdoErrorPhase phase,
                                 const QString& source) {
  QList<AdoDiagnostic> errors;
  for (const AdoDiagnostic& d : diagnostics)
    if (!IsWarning(d)) errors.append(d);
  // When every record is a warning, the warnings are used after all, so a record is still
  // available to supply a description.
  if (errors.isEmpty()) errors = diagnostics;

  qint32 number = 0;
  const AdoDiagnostic* decisive = nullptr;
  for (const AdoDiagnostic& d : errors) {
    // At connect time only a login failure is told apart from other failures; the first record
    // that yields a nonzero number decides.
    const qint32 n = phase == AdoErrorPhase::Connect ? (IsLoginFailure(d) ? adoErrLoginFailed : 0)
                                                     : StatementNumber(d);
    if (n != 0) {
      number = n;
      decisive = &d;
      break;
    }
  }
  if (!decisive) {
    number = phase == AdoErrorPhase::Connect ? adoErrFail : adoErrCommand;
    // The server's own message (it carries its error number) before a
    // driver's generic record such as "Unknown error".
    for (const AdoDiagnostic& d : errors)
      if (d.nativeError > 0 && !StripVendorPrefixes(d.message).isEmpty()) {
        decisive = &d;
        break;
      }
    if (!decisive) decisive = errors.isEmpty() ? nullptr : &errors.first();
  }

  QString description = decisive ? StripVendorPrefixes(decisive->message) : QString();
  if (description.isEmpty())
    description = phase == AdoErrorPhase::Connect ? QStringLiteral("Unable to connect to the server.")
                                                  : QStringLiteral("The statement failed.");
  AdoError error(number, description, source, decisive ? decisive->sqlState : QString(),
                 decisive ? decisive->nativeError : 0);
  // details keeps every record, warnings included, as "state (native): message", so its entries
  // begin with the SQLSTATE that AdoIsLinkFailure checks.
  for (const AdoDiagnostic& d : diagnostics)
    error.details.append(QStringLiteral("%1 (%2): %3").arg(d.sqlState).arg(d.nativeError).arg(
        StripVendorPrefixes(d.message)));
  return error;
}

bool AdoIsLinkFailure(const AdoError& error) {
  // A link counts as failed for a cancelled statement or for connection-class 08 in the decisive
  // state or in any record.
  if (error.sqlState.startsWith(QLatin1String("08")) || error.number == adoErrCancelled) return true;
  for (const QString& d : error.details)
    if (d.startsWith(QLatin1String("08"))) return true;
  return false;
}
