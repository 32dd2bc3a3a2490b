// ODBC back end: unixODBC with FreeTDS for SQL Server (or any driver the
// connection string names). All text crosses the API as UTF-16 SQLWCHAR, which
// is 2 bytes here; wchar_t (4 bytes) is never used.
#include "platform/ado/AdoOdbcBackend.h"

#include "platform/ado/AdoCriteria.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoValues.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QTimeZone>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <mutex>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be UTF-16");

namespace {

constexpr SQLSMALLINT kSsVariant = -150;
constexpr SQLSMALLINT kSsXml = -152;
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsTimestampOffset = -155;
constexpr qint32 kMaxSize = 2147483647;

qsizetype Clamp(qint64 low, qint64 value, qint64 high) { return qsizetype(qMax(low, qMin(value, high))); }

SQLWCHAR* W(const QString& s) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(s.utf16())));
}

QString FromW(const SQLWCHAR* p, qsizetype chars) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), chars);
}

SQLHENV Env() {
  static SQLHENV env = [] {
    SQLHENV e = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e);
    SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return e;
  }();
  return env;
}

QList<AdoDiagnostic> Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  QList<AdoDiagnostic> out;
  for (SQLSMALLINT i = 1; i <= 50; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLWCHAR> msg(1024);
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
    if (rc == SQL_SUCCESS_WITH_INFO && len >= SQLSMALLINT(msg.size())) {
      msg.resize(size_t(len) + 1);
      rc = SQLGetDiagRecW(type, handle, i, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    out.append(AdoDiagnostic{FromW(state, 5), native, FromW(msg.data(), qMin<qsizetype>(len, msg.size() - 1))});
  }
  return out;
}

DataTypeEnum AdoTypeOf(SQLSMALLINT sqlType, SQLULEN size, const QString& typeName) {
  const QString tn = typeName.toLower();
  if (tn == QLatin1String("money") || tn == QLatin1String("smallmoney")) return adCurrency;
  const bool unlimited = size == 0 || size >= 0x3FFFFFFF;
  switch (sqlType) {
    case SQL_CHAR: return adChar;
    case SQL_VARCHAR: return unlimited ? adLongVarChar : adVarChar;
    case SQL_LONGVARCHAR: return adLongVarChar;
    case SQL_WCHAR: return adWChar;
    case SQL_WVARCHAR: return unlimited ? adLongVarWChar : adVarWChar;
    case SQL_WLONGVARCHAR: case kSsXml: return adLongVarWChar;
    case SQL_BIT: return adBoolean;
    case SQL_TINYINT: return adUnsignedTinyInt;
    case SQL_SMALLINT: return adSmallInt;
    case SQL_INTEGER: return adInteger;
    case SQL_BIGINT: return adBigInt;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT: case SQL_DOUBLE: return adDouble;
    case SQL_DECIMAL: case SQL_NUMERIC: return adNumeric;
    case SQL_TYPE_DATE: case SQL_DATE: return adDBDate;
    case SQL_TYPE_TIME: case SQL_TIME: return adDBTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
      return tn == QLatin1String("datetime2") ? adVarWChar : adDBTimeStamp;
    case kSsTime2: return adVarWChar;
    case SQL_BINARY: return adBinary;
    case SQL_VARBINARY: return unlimited ? adLongVarBinary : adVarBinary;
    case SQL_LONGVARBINARY: return adLongVarBinary;
    case SQL_GUID: return adGUID;
    case kSsVariant: return adVariant;
    case kSsTimestampOffset: return adVarWChar;
    default: return adVarWChar;
  }
}

qint32 DefinedSizeOf(DataTypeEnum type, SQLULEN size) {
  switch (type) {
    case adBoolean: return 2;
    case adUnsignedTinyInt: case adTinyInt: return 1;
    case adSmallInt: return 2;
    case adInteger: case adSingle: return 4;
    case adBigInt: case adDouble: case adCurrency: return 8;
    case adNumeric: case adDecimal: return 19;
    case adDBTimeStamp: case adDBDate: case adDBTime: return 16;
    case adGUID: return 16;
    default:
      return (size == 0 || size > SQLULEN(kMaxSize)) ? kMaxSize : qint32(size);
  }
}

DataTypeEnum TypeForVariant(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::UChar:
    case QMetaType::SChar:
      return adInteger;
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long:
      return adBigInt;
    case QMetaType::Double: case QMetaType::Float: return adDouble;
    case QMetaType::Bool: return adBoolean;
    case QMetaType::QDateTime: case QMetaType::QDate: return adDBTimeStamp;
    case QMetaType::QTime: return adDBTime;
    case QMetaType::QByteArray: return adVarBinary;
    default: return adVarWChar;
  }
}

// Decimal text for numeric parameters; doubles without an exponent.
QString DecimalText(const QVariant& v) {
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
    QString s = QString::number(v.toDouble(), 'f', 15);
    if (s.contains(QLatin1Char('.'))) {
      while (s.endsWith(QLatin1Char('0'))) s.chop(1);
      if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
  }
  return v.toString().trimmed();
}

void DecimalShape(const QString& text, SQLULEN* precision, SQLSMALLINT* scale) {
  int digits = 0, after = 0;
  bool dot = false;
  for (QChar c : text) {
    if (c == QLatin1Char('.')) dot = true;
    else if (c.isDigit()) {
      ++digits;
      if (dot) ++after;
    }
  }
  *precision = SQLULEN(qBound(1, qMax(digits, after + 1), 38));
  *scale = SQLSMALLINT(after);
}

struct ParamBuffer : OdbcParamBinding {
  int index = 0;  // position in the statement's parameters
};

// How a column's values are read: most by their ADO type, SQL Server's finer
// date-time types in the driver's own structures.
enum class ReadAs { Type, Time2, Timestamp2, TimestampOffset };

ReadAs ReadAsOf(SQLSMALLINT sqlType, const QString& typeName) {
  if (sqlType == kSsTime2) return ReadAs::Time2;
  if (sqlType == kSsTimestampOffset) return ReadAs::TimestampOffset;
  if ((sqlType == SQL_TYPE_TIMESTAMP || sqlType == SQL_TIMESTAMP) &&
      typeName.compare(QLatin1String("datetime2"), Qt::CaseInsensitive) == 0)
    return ReadAs::Timestamp2;
  return ReadAs::Type;
}

QDateTime DateTimeOf(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
  return AdoParseDateText(v.toString());
}

class OdbcSession;

class OdbcResults final : public AdoBackendResults {
 public:
  OdbcResults(OdbcSession* session, SQLHSTMT stmt, QList<AdoBackendParam> params)
      : m_session(session), m_stmt(stmt), m_params(std::move(params)) {}
  ~OdbcResults() override;

  SQLHSTMT Handle() const { return m_stmt; }
  void Bind(const std::vector<int>& order);
  void Describe(bool executedNoData);
  void RenameColumn(int index, const QString& name) {
    if (index < m_columns.size()) m_columns[index].name = name;
  }
  [[noreturn]] void Throw() const;

  const QList<AdoColumnInfo>& Columns() const override { return m_columns; }
  qint64 RowsAffected() const override { return m_rowsAffected; }
  bool Fetch(QList<QVariant>* row) override;
  bool NextResult() override;
  QList<QVariant> OutputValues() const override { return m_outputs; }

 private:
  QVariant ReadColumn(int column);
  QVariant ReadChunked(SQLUSMALLINT column, SQLSMALLINT cType);
  void ReadOutputs();
  QString AttrText(SQLUSMALLINT column, SQLUSMALLINT field);
  SQLLEN AttrNumber(SQLUSMALLINT column, SQLUSMALLINT field);

  OdbcSession* m_session;
  SQLHSTMT m_stmt;
  QList<AdoBackendParam> m_params;
  std::vector<ParamBuffer> m_buffers;
  QList<AdoColumnInfo> m_columns;
  std::vector<ReadAs> m_readAs;  // per column
  qint64 m_rowsAffected = -1;
  bool m_finished = false;
  QList<QVariant> m_outputs;
  std::vector<char> m_chunk;  // SQLGetData buffer, reused for every value
};

class OdbcSession final : public AdoBackendSession {
 public:
  OdbcSession(SQLHDBC dbc, QString source, bool sqlServer, OdbcDriverTakes takes)
      : m_dbc(dbc), m_source(std::move(source)), m_sqlServer(sqlServer), m_takes(takes) {}
  ~OdbcSession() override {
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
  }

  std::unique_ptr<AdoBackendResults> Execute(const AdoStatement& statement) override;
  void Cancel() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running != SQL_NULL_HSTMT) SQLCancel(m_running);
  }
  QString CurrentDatabase() override;
  QStringList PrimaryKeyColumns(const QString& catalog, const QString& schema, const QString& table) override;
  std::unique_ptr<AdoBackendResults> Tables(const QString& catalog, const QString& schema,
                                            const QString& table, const QString& type) override;
  QString SourceName() const override { return m_source; }
  const OdbcDriverTakes& Takes() const { return m_takes; }
  bool ResetForReuse(const QString& loginDatabase) override;
  bool Pooled() const override { return true; }

  void Release(SQLHSTMT stmt) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_running == stmt) m_running = SQL_NULL_HSTMT;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }

 private:
  std::unique_ptr<OdbcResults> NewResults(QList<AdoBackendParam> params) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)))
      throw AdoErrorFromDiagnostics(Diagnostics(SQL_HANDLE_DBC, m_dbc), AdoErrorPhase::Statement, m_source);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_running = stmt;
    }
    return std::make_unique<OdbcResults>(this, stmt, std::move(params));
  }

  // Runs a statement that returns nothing to read; true when it succeeded.
  bool RunQuietly(const QString& text);

  SQLHDBC m_dbc;
  QString m_source;
  bool m_sqlServer;
  OdbcDriverTakes m_takes;
  std::mutex m_mutex;
  SQLHSTMT m_running = SQL_NULL_HSTMT;
};

OdbcResults::~OdbcResults() { m_session->Release(m_stmt); }

void OdbcResults::Throw() const {
  throw AdoErrorFromDiagnostics(Diagnostics(SQL_HANDLE_STMT, m_stmt), AdoErrorPhase::Statement,
                                m_session->SourceName());
}

// How a parameter travels: C buffer type and SQL type.
struct BindSpec {
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  SQLULEN columnSize;
  SQLSMALLINT digits;
};

BindSpec SpecFor(const AdoBackendParam& p, DataTypeEnum type, qsizetype length) {
  const SQLULEN size = SQLULEN(qMax<qsizetype>(qMax<qsizetype>(p.size, length), 1));
  switch (type) {
    case adInteger: return {SQL_C_SLONG, SQL_INTEGER, 10, 0};
    case adSmallInt: return {SQL_C_SSHORT, SQL_SMALLINT, 5, 0};
    case adTinyInt: case adUnsignedTinyInt: return {SQL_C_UTINYINT, SQL_TINYINT, 3, 0};
    case adBigInt: return {SQL_C_SBIGINT, SQL_BIGINT, 19, 0};
    case adSingle: return {SQL_C_FLOAT, SQL_REAL, 7, 0};
    case adDouble: return {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0};
    case adBoolean: return {SQL_C_BIT, SQL_BIT, 1, 0};
    case adCurrency: return {SQL_C_WCHAR, SQL_DECIMAL, 19, 4};
    case adNumeric: case adDecimal: return {SQL_C_WCHAR, SQL_NUMERIC, 18, 0};
    case adDate: case adDBTimeStamp: return {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3};
    case adDBDate: return {SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0};
    // ODBC's time structure has no fraction: a time goes as its text, which
    // the server reads to 100 ns.
    case adDBTime: return {SQL_C_WCHAR, SQL_WVARCHAR, qMax<SQLULEN>(size, 16), 0};
    case adChar: return {SQL_C_WCHAR, SQL_CHAR, size, 0};
    case adVarChar: return {SQL_C_WCHAR, SQL_VARCHAR, size, 0};
    case adLongVarChar: return {SQL_C_WCHAR, SQL_LONGVARCHAR, size, 0};
    case adWChar: return {SQL_C_WCHAR, SQL_WCHAR, size, 0};
    case adLongVarWChar: return {SQL_C_WCHAR, SQL_WLONGVARCHAR, size, 0};
    case adBinary: return {SQL_C_BINARY, SQL_BINARY, size, 0};
    case adVarBinary: return {SQL_C_BINARY, SQL_VARBINARY, size, 0};
    case adLongVarBinary: return {SQL_C_BINARY, SQL_LONGVARBINARY, size, 0};
    case adGUID: return {SQL_C_WCHAR, SQL_GUID, 36, 0};
    default: return {SQL_C_WCHAR, SQL_WVARCHAR, size, 0};
  }
}

template <typename T>
QByteArray Raw(const T& value) {
  return QByteArray(reinterpret_cast<const char*>(&value), sizeof(T));
}

// A date-time text finer than a millisecond, or with an offset, which the
// timestamp structure (filled from a QDateTime) would cut.
bool FinerThanTimestamp(const QVariant& v) {
  AdoTemporal t;
  return v.metaType().id() == QMetaType::QString && AdoParseTemporal(v.toString(), &t) &&
         (t.nanoseconds % 1000000 != 0 || t.hasOffset);
}

QString TimeParamText(const QVariant& v) {
  AdoTemporal t;
  QTime time;
  if (v.metaType().id() == QMetaType::QTime) time = v.toTime();
  else if (v.metaType().id() == QMetaType::QDateTime) time = v.toDateTime().time();
  else if (AdoParseTemporal(v.toString(), &t)) return AdoTemporalText(AdoTemporal{false, 1900, 1, 1, t.hour, t.minute,
                                                                                  t.second, t.nanoseconds});
  else return v.toString().trimmed();
  return AdoTemporalText(AdoTemporal{false, 1900, 1, 1, time.hour(), time.minute(), time.second(), time.msec() * 1000000});
}

// The date and time a value holds, from the text the ADO layer carries or
// from Qt's types.
bool TemporalValue(const QVariant& v, AdoTemporal* t) {
  switch (v.metaType().id()) {
    case QMetaType::QDateTime: case QMetaType::QDate: {
      const QDateTime dt = DateTimeOf(v);
      *t = AdoTemporal{true, dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                       dt.time().minute(), dt.time().second(), dt.time().msec() * 1000000};
      return dt.isValid();
    }
    case QMetaType::QTime: {
      const QTime time = v.toTime();
      *t = AdoTemporal{false, 1900, 1, 1, time.hour(), time.minute(), time.second(), time.msec() * 1000000};
      return time.isValid();
    }
    case QMetaType::QString: return AdoParseTemporal(v.toString(), t);
    default: return false;
  }
}

// A value of SQL Server's finer date-time types in the driver's structure,
// typed as the column (its scale as the digits), where the driver takes that
// form whole. False leaves it to the text binding: a value that is not of the
// type is the server's to refuse.
bool BindTemporal(const AdoBackendParam& p, DataTypeEnum type, bool isNull, const OdbcDriverTakes& takes,
                  OdbcParamBinding* b) {
  const AdoFractionType kind = AdoFractionTypeOf(type, p.precision, p.numericScale);
  const int scale = p.numericScale;
  const bool taken = kind == AdoFractionType::DateTime2 ? takes.timestampFraction
                                                        : kind != AdoFractionType::None && takes.serverStructs;
  if (!taken || b->io != SQL_PARAM_INPUT) return false;
  AdoTemporal t;
  if (!isNull) {
    if (!TemporalValue(p.value, &t)) return false;
    const bool fits = kind == AdoFractionType::Time ? !t.hasDate && !t.hasOffset
                                                     : t.hasDate && t.hasOffset == (kind == AdoFractionType::DateTimeOffset);
    qint32 unit = 100;  // nanoseconds of the scale's last digit
    for (int d = scale; d < 7; ++d) unit *= 10;
    if (!fits || t.nanoseconds % unit != 0) return false;  // finer than the column: the server rounds its text
    if (kind == AdoFractionType::DateTime2 && takes.timestampFrom.isValid() &&
        QDate(t.year, t.month, t.day) < takes.timestampFrom)
      return false;
  }
  b->columnSize = SQLULEN(AdoFractionTypePrecision(kind, scale));
  b->digits = SQLSMALLINT(scale);
  const SQLUINTEGER fraction = SQLUINTEGER(t.nanoseconds);
  switch (kind) {
    case AdoFractionType::DateTime2: {
      b->cType = SQL_C_TYPE_TIMESTAMP;
      b->sqlType = SQL_TYPE_TIMESTAMP;
      const SQL_TIMESTAMP_STRUCT ts{SQLSMALLINT(t.year), SQLUSMALLINT(t.month), SQLUSMALLINT(t.day),
                                    SQLUSMALLINT(t.hour), SQLUSMALLINT(t.minute), SQLUSMALLINT(t.second), fraction};
      b->data = Raw(isNull ? SQL_TIMESTAMP_STRUCT{} : ts);
      b->ind = 0;
      break;
    }
    case AdoFractionType::DateTimeOffset: {
      b->cType = SQL_C_BINARY;
      b->sqlType = kSsTimestampOffset;
      // Both parts carry the offset's sign: -03:30 is -3 and -30.
      const OdbcSsTimestampOffset v{SQLSMALLINT(t.year), SQLUSMALLINT(t.month), SQLUSMALLINT(t.day),
                                    SQLUSMALLINT(t.hour), SQLUSMALLINT(t.minute), SQLUSMALLINT(t.second), fraction,
                                    SQLSMALLINT(t.offsetMinutes / 60), SQLSMALLINT(t.offsetMinutes % 60)};
      b->data = Raw(isNull ? OdbcSsTimestampOffset{} : v);
      b->ind = b->data.size();
      break;
    }
    case AdoFractionType::Time: {
      b->cType = SQL_C_BINARY;
      b->sqlType = kSsTime2;
      OdbcSsTime2 v;
      std::memset(&v, 0, sizeof v);  // its padding too: the bytes go to the driver as they are
      if (!isNull) {
        v.hour = SQLUSMALLINT(t.hour);
        v.minute = SQLUSMALLINT(t.minute);
        v.second = SQLUSMALLINT(t.second);
        v.fraction = fraction;
      }
      b->data = Raw(v);
      b->ind = b->data.size();
      break;
    }
    case AdoFractionType::None: return false;
  }
  if (isNull) b->ind = SQL_NULL_DATA;
  b->data.detach();
  return true;
}

}  // namespace

OdbcParamBinding OdbcBindingOf(const AdoBackendParam& p, const OdbcDriverTakes& takes) {
  OdbcParamBinding b;
  switch (p.direction) {
    case adParamOutput: case adParamReturnValue: b.io = SQL_PARAM_OUTPUT; break;
    case adParamInputOutput: b.io = SQL_PARAM_INPUT_OUTPUT; break;
    default: b.io = SQL_PARAM_INPUT; break;
  }
  DataTypeEnum type = p.type;
  if (p.direction == adParamReturnValue) type = adInteger;
  if (type == adEmpty || type == adVariant) type = TypeForVariant(p.value);
  const bool isNull = p.value.isNull() || b.io == SQL_PARAM_OUTPUT;
  if (BindTemporal(p, type, isNull, takes, &b)) return b;
  // The server reads such a text to its last digit, and a datetime refuses
  // more than three (FreeTDS would send the timestamp as datetime2, which the
  // column rounds).
  if ((type == adDate || type == adDBTimeStamp) && !isNull && FinerThanTimestamp(p.value)) type = adVarWChar;

  const SQLSMALLINT cType = SpecFor(p, type, 0).cType;
  QString text;
  if (!isNull && cType == SQL_C_WCHAR) {
    if (type == adNumeric || type == adDecimal || type == adCurrency) text = DecimalText(p.value);
    else if (type == adDBTime) text = TimeParamText(p.value);
    else text = p.value.toString();
    if (type == adGUID) text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
  }
  const qsizetype length = isNull ? 0 : (cType == SQL_C_BINARY ? p.value.toByteArray().size() : text.size());
  const BindSpec spec = SpecFor(p, type, length);
  b.cType = spec.cType;
  b.sqlType = spec.sqlType;
  b.columnSize = spec.columnSize;
  b.digits = spec.digits;
  if (type == adNumeric || type == adDecimal) {
    if (p.precision > 0 || isNull) {  // an output with no shape given gets room for any value
      b.columnSize = p.precision > 0 ? p.precision : 38;
      b.digits = p.precision > 0 ? p.numericScale : 10;
    } else {
      DecimalShape(text, &b.columnSize, &b.digits);
    }
  }

  switch (b.cType) {
    case SQL_C_SLONG: b.data = Raw<SQLINTEGER>(isNull ? 0 : p.value.toInt()); break;
    case SQL_C_SSHORT: b.data = Raw<SQLSMALLINT>(isNull ? 0 : SQLSMALLINT(p.value.toInt())); break;
    case SQL_C_UTINYINT: b.data = Raw<SQLCHAR>(isNull ? 0 : SQLCHAR(p.value.toInt())); break;
    case SQL_C_SBIGINT: b.data = Raw<SQLBIGINT>(isNull ? 0 : p.value.toLongLong()); break;
    case SQL_C_FLOAT: b.data = Raw<SQLREAL>(isNull ? 0 : p.value.toFloat()); break;
    case SQL_C_DOUBLE: b.data = Raw<SQLDOUBLE>(isNull ? 0 : p.value.toDouble()); break;
    case SQL_C_BIT: b.data = Raw<SQLCHAR>(isNull ? 0 : (p.value.toBool() ? 1 : 0)); break;
    case SQL_C_TYPE_TIMESTAMP: {
      SQL_TIMESTAMP_STRUCT ts{};
      if (!isNull) {
        const QDateTime dt = DateTimeOf(p.value);
        ts.year = SQLSMALLINT(dt.date().year());
        ts.month = SQLUSMALLINT(dt.date().month());
        ts.day = SQLUSMALLINT(dt.date().day());
        ts.hour = SQLUSMALLINT(dt.time().hour());
        ts.minute = SQLUSMALLINT(dt.time().minute());
        ts.second = SQLUSMALLINT(dt.time().second());
        ts.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
      }
      b.data = Raw(ts);
      break;
    }
    case SQL_C_TYPE_DATE: {
      SQL_DATE_STRUCT d{};
      if (!isNull) {
        const QDate date = p.value.metaType().id() == QMetaType::QDate ? p.value.toDate() : DateTimeOf(p.value).date();
        d.year = SQLSMALLINT(date.year());
        d.month = SQLUSMALLINT(date.month());
        d.day = SQLUSMALLINT(date.day());
      }
      b.data = Raw(d);
      break;
    }
    case SQL_C_BINARY: {
      b.data = isNull ? QByteArray() : p.value.toByteArray();
      b.ind = b.data.size();
      if (b.io != SQL_PARAM_INPUT) b.data.resize(qMax<qsizetype>(b.data.size(), qMax(p.size, 1)));
      break;
    }
    default: {  // SQL_C_WCHAR
      b.data = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
      b.ind = b.data.size();
      qsizetype chars = qMax(p.size, 1);
      if (type == adNumeric || type == adDecimal || type == adCurrency || type == adGUID || type == adDBTime)
        chars = qMax<qsizetype>(chars, 42);
      const qsizetype room = (qMax(chars, text.size()) + 1) * 2;
      if (b.io != SQL_PARAM_INPUT) b.data.resize(qMax(b.data.size(), room));
      if (b.data.isEmpty()) b.data.resize(2);  // never bind a null pointer
      break;
    }
  }
  if (b.cType != SQL_C_WCHAR && b.cType != SQL_C_BINARY) b.ind = 0;
  if (isNull) b.ind = SQL_NULL_DATA;
  if (b.data.isEmpty()) b.data.resize(1);
  b.data.detach();
  return b;
}

namespace {

void OdbcResults::Bind(const std::vector<int>& order) {
  m_buffers.reserve(order.size());  // bound addresses must not move
  SQLUSMALLINT marker = 0;
  for (int index : order) {
    ParamBuffer b;
    static_cast<OdbcParamBinding&>(b) = OdbcBindingOf(m_params[index], m_session->Takes());
    b.index = index;
    m_buffers.push_back(std::move(b));
    ParamBuffer& bound = m_buffers.back();
    const SQLLEN bufferLength = (bound.cType == SQL_C_WCHAR || bound.cType == SQL_C_BINARY) ? bound.data.size() : 0;
    const SQLRETURN rc = SQLBindParameter(m_stmt, ++marker, bound.io, bound.cType, bound.sqlType, bound.columnSize,
                                          bound.digits, bound.data.data(), bufferLength, &bound.ind);
    if (!SQL_SUCCEEDED(rc)) Throw();
  }
}

QString OdbcResults::AttrText(SQLUSMALLINT column, SQLUSMALLINT field) {
  SQLWCHAR buf[512] = {};
  SQLSMALLINT len = 0;
  SQLLEN num = 0;
  if (!SQL_SUCCEEDED(SQLColAttributeW(m_stmt, column, field, buf, sizeof(buf), &len, &num))) return {};
  return FromW(buf, Clamp(0, len / 2, 511));
}

SQLLEN OdbcResults::AttrNumber(SQLUSMALLINT column, SQLUSMALLINT field) {
  SQLLEN num = -1;
  if (!SQL_SUCCEEDED(SQLColAttributeW(m_stmt, column, field, nullptr, 0, nullptr, &num))) return -1;
  return num;
}

void OdbcResults::Describe(bool executedNoData) {
  m_columns.clear();
  m_readAs.clear();
  m_rowsAffected = -1;
  SQLSMALLINT count = 0;
  if (!executedNoData && !SQL_SUCCEEDED(SQLNumResultCols(m_stmt, &count))) Throw();
  if (count == 0) {
    SQLLEN rows = 0;
    if (executedNoData) m_rowsAffected = 0;
    else if (SQL_SUCCEEDED(SQLRowCount(m_stmt, &rows))) m_rowsAffected = rows;
    return;
  }
  for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
    SQLWCHAR name[512] = {};
    SQLSMALLINT nameLen = 0, dataType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeColW(m_stmt, c, name, 512, &nameLen, &dataType, &size, &digits, &nullable)))
      Throw();
    AdoColumnInfo col;
    col.name = FromW(name, Clamp(0, nameLen, 511));
    col.typeName = AttrText(c, SQL_DESC_TYPE_NAME);
    col.type = AdoTypeOf(dataType, size, col.typeName);
    col.definedSize = DefinedSizeOf(col.type, size);
    m_readAs.push_back(ReadAsOf(dataType, col.typeName));
    if (col.type == adNumeric || col.type == adCurrency) {
      col.precision = quint8(qMin<SQLULEN>(size, 38));
      col.numericScale = quint8(qMax<SQLSMALLINT>(digits, 0));
    } else if (AdoIsNumericType(col.type)) {
      col.precision = quint8(qMin<SQLULEN>(size, 255));
    }
    col.nullable = nullable != SQL_NO_NULLS;
    col.baseCatalog = AttrText(c, SQL_DESC_CATALOG_NAME);
    col.baseSchema = AttrText(c, SQL_DESC_SCHEMA_NAME);
    col.baseTable = AttrText(c, SQL_DESC_BASE_TABLE_NAME);
    col.baseColumn = AttrText(c, SQL_DESC_BASE_COLUMN_NAME);
    col.autoIncrement = AttrNumber(c, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE;
    // SQL Server's "timestamp" is a row version, which nobody may write.
    col.readOnly = AdoIsBinaryType(col.type) &&
                   (col.typeName.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0 ||
                    col.typeName.compare(QLatin1String("rowversion"), Qt::CaseInsensitive) == 0);
    if (m_readAs.back() != ReadAs::Type) {
      // As sys.columns describes them: the precision is the text's length.
      col.precision = quint8(qMin<SQLULEN>(size, 255));
      col.numericScale = quint8(qBound(0, int(digits), 7));
    }
    m_columns.append(col);
  }
}

bool OdbcResults::Fetch(QList<QVariant>* row) {
  if (m_columns.isEmpty() || m_finished) return false;
  const SQLRETURN rc = SQLFetch(m_stmt);
  if (rc == SQL_NO_DATA) return false;
  if (!SQL_SUCCEEDED(rc)) Throw();
  row->resize(m_columns.size());
  for (int c = 0; c < m_columns.size(); ++c) (*row)[c] = ReadColumn(c);
  return true;
}

// Long values come in pieces: 01004 with the bytes still to come, until the last.
QVariant OdbcResults::ReadChunked(SQLUSMALLINT column, SQLSMALLINT cType) {
  const bool wide = cType == SQL_C_WCHAR;
  const SQLLEN terminator = wide ? 2 : 0;
  auto finish = [wide](const char* data, qsizetype bytes) -> QVariant {
    if (!wide) return QByteArray(data, bytes);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(data), bytes / 2);
  };
  if (m_chunk.size() < 8192) m_chunk.resize(8192);
  QByteArray out;
  bool pieces = false;
  for (;;) {
    SQLLEN ind = 0;
    const SQLRETURN rc = SQLGetData(m_stmt, column, cType, m_chunk.data(), SQLLEN(m_chunk.size()), &ind);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) Throw();
    if (ind == SQL_NULL_DATA) return QVariant();
    const SQLLEN room = SQLLEN(m_chunk.size()) - terminator;
    if (ind == SQL_NO_TOTAL || ind > room) {
      out.append(m_chunk.data(), wide ? (room & ~SQLLEN(1)) : room);
      pieces = true;
      if (ind != SQL_NO_TOTAL && ind - room + terminator > SQLLEN(m_chunk.size()))
        m_chunk.resize(size_t(ind - room + terminator));
      continue;
    }
    if (!pieces) return finish(m_chunk.data(), ind);  // the usual case: one piece
    out.append(m_chunk.data(), ind);
    break;
  }
  return finish(out.constData(), out.size());
}

QVariant OdbcResults::ReadColumn(int index) {
  const SQLUSMALLINT column = SQLUSMALLINT(index + 1);
  const AdoColumnInfo& col = m_columns[index];
  SQLLEN ind = 0;
  auto check = [this](SQLRETURN rc) {
    if (!SQL_SUCCEEDED(rc)) Throw();
  };
  // The driver's structures: SQL_C_BINARY hands time and datetimeoffset over in them.
  auto read = [&](SQLSMALLINT cType, auto* value) {
    check(SQLGetData(m_stmt, column, cType, value, sizeof(*value), &ind));
    if (ind != SQL_NULL_DATA && ind != SQLLEN(sizeof(*value)))
      throw AdoError(adoErrFail, QStringLiteral("The driver gave %1 bytes for the %2 value of column %3.")
                                     .arg(ind).arg(col.typeName, col.name), m_session->SourceName());
    return ind != SQL_NULL_DATA;
  };
  switch (m_readAs[size_t(index)]) {
    case ReadAs::Time2: {
      OdbcSsTime2 t{};
      return read(SQL_C_BINARY, &t) ? QVariant(OdbcTime2Text(t)) : QVariant();
    }
    case ReadAs::Timestamp2: {
      SQL_TIMESTAMP_STRUCT ts{};
      return read(SQL_C_TYPE_TIMESTAMP, &ts) ? QVariant(OdbcTimestampText(ts)) : QVariant();
    }
    case ReadAs::TimestampOffset: {
      OdbcSsTimestampOffset t{};
      return read(SQL_C_BINARY, &t) ? QVariant(OdbcTimestampOffsetText(t)) : QVariant();
    }
    case ReadAs::Type: break;
  }
  switch (col.type) {
    case adBoolean: {
      SQLCHAR v = 0;
      check(SQLGetData(m_stmt, column, SQL_C_BIT, &v, 0, &ind));
      return ind == SQL_NULL_DATA ? QVariant() : QVariant(v != 0);
    }
    case adTinyInt: case adUnsignedTinyInt: case adSmallInt: case adInteger: case adBigInt: {
      SQLBIGINT v = 0;
      check(SQLGetData(m_stmt, column, SQL_C_SBIGINT, &v, 0, &ind));
      if (ind == SQL_NULL_DATA) return QVariant();
      if (col.type == adBigInt || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return QVariant(qint64(v));
      return QVariant(int(v));
    }
    case adSingle: {
      SQLREAL v = 0;
      check(SQLGetData(m_stmt, column, SQL_C_FLOAT, &v, 0, &ind));
      return ind == SQL_NULL_DATA ? QVariant() : QVariant(AdoSingleValue(v));
    }
    case adDouble: {
      SQLDOUBLE v = 0;
      check(SQLGetData(m_stmt, column, SQL_C_DOUBLE, &v, 0, &ind));
      return ind == SQL_NULL_DATA ? QVariant() : QVariant(double(v));
    }
    case adDBTimeStamp: case adDate: {
      SQL_TIMESTAMP_STRUCT ts{};
      check(SQLGetData(m_stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &ind));
      if (ind == SQL_NULL_DATA) return QVariant();
      return QDateTime(QDate(ts.year, ts.month, ts.day),
                       QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u)), Qt::UTC);
    }
    case adDBDate: {
      SQL_DATE_STRUCT d{};
      check(SQLGetData(m_stmt, column, SQL_C_TYPE_DATE, &d, sizeof(d), &ind));
      return ind == SQL_NULL_DATA ? QVariant() : QVariant(QDate(d.year, d.month, d.day));
    }
    case adDBTime: {
      SQL_TIME_STRUCT t{};
      check(SQLGetData(m_stmt, column, SQL_C_TYPE_TIME, &t, sizeof(t), &ind));
      return ind == SQL_NULL_DATA ? QVariant() : QVariant(QTime(t.hour, t.minute, t.second));
    }
    case adBinary: case adVarBinary: case adLongVarBinary:
      return ReadChunked(column, SQL_C_BINARY);
    case adGUID: {
      const QVariant v = ReadChunked(column, SQL_C_WCHAR);
      if (v.isNull()) return v;
      QString s = v.toString().trimmed().toUpper();
      if (!s.startsWith(QLatin1Char('{'))) s = QLatin1Char('{') + s + QLatin1Char('}');
      return s;
    }
    default:
      return ReadChunked(column, SQL_C_WCHAR);
  }
}

void OdbcResults::ReadOutputs() {
  m_outputs.clear();
  for (const AdoBackendParam& p : m_params) m_outputs.append(p.value);
  for (const ParamBuffer& b : m_buffers) {
    if (b.io == SQL_PARAM_INPUT) continue;
    QVariant v;
    if (b.ind != SQL_NULL_DATA) {
      const char* d = b.data.constData();
      switch (b.cType) {
        case SQL_C_SLONG: v = int(*reinterpret_cast<const SQLINTEGER*>(d)); break;
        case SQL_C_SSHORT: v = int(*reinterpret_cast<const SQLSMALLINT*>(d)); break;
        case SQL_C_UTINYINT: v = int(*reinterpret_cast<const SQLCHAR*>(d)); break;
        case SQL_C_SBIGINT: v = qint64(*reinterpret_cast<const SQLBIGINT*>(d)); break;
        case SQL_C_FLOAT: v = AdoSingleValue(*reinterpret_cast<const SQLREAL*>(d)); break;
        case SQL_C_DOUBLE: v = double(*reinterpret_cast<const SQLDOUBLE*>(d)); break;
        case SQL_C_BIT: v = *reinterpret_cast<const SQLCHAR*>(d) != 0; break;
        case SQL_C_TYPE_TIMESTAMP: {
          const auto* ts = reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(d);
          v = QDateTime(QDate(ts->year, ts->month, ts->day),
                        QTime(ts->hour, ts->minute, ts->second, int(ts->fraction / 1000000u)), Qt::UTC);
          break;
        }
        case SQL_C_TYPE_DATE: {
          const auto* dt = reinterpret_cast<const SQL_DATE_STRUCT*>(d);
          v = QDate(dt->year, dt->month, dt->day);
          break;
        }
        case SQL_C_BINARY: v = b.data.left(Clamp(0, b.ind, b.data.size())); break;
        default: {
          const qsizetype bytes = Clamp(0, b.ind, b.data.size() - 2);
          QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(d), bytes / 2);
          AdoTemporal t;
          if (m_params[b.index].type == adDBTime && AdoParseTemporal(text, &t)) text = AdoTemporalText(t);
          v = text;
          break;
        }
      }
    }
    m_outputs[b.index] = v;
  }
}

bool OdbcResults::NextResult() {
  if (m_finished) return false;
  const SQLRETURN rc = SQLMoreResults(m_stmt);
  if (rc == SQL_NO_DATA) {
    m_finished = true;
    m_columns.clear();
    ReadOutputs();
    return false;
  }
  if (!SQL_SUCCEEDED(rc)) Throw();
  Describe(false);
  return true;
}

std::unique_ptr<AdoBackendResults> OdbcSession::Execute(const AdoStatement& statement) {
  auto results = NewResults(statement.params);
  if (statement.timeoutSeconds > 0)
    SQLSetStmtAttr(results->Handle(), SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(SQLULEN(statement.timeoutSeconds)), 0);

  std::vector<int> order;
  const QString text = OdbcStatementText(statement, &order);
  results->Bind(order);

  const SQLRETURN rc = SQLExecDirectW(results->Handle(), W(text), SQL_NTS);
  if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) results->Throw();
  results->Describe(rc == SQL_NO_DATA);
  return results;
}

QString OdbcSession::CurrentDatabase() {
  SQLWCHAR buf[512] = {};
  SQLINTEGER len = 0;
  if (!SQL_SUCCEEDED(SQLGetConnectAttrW(m_dbc, SQL_ATTR_CURRENT_CATALOG, buf, sizeof(buf), &len))) return {};
  return FromW(buf, Clamp(0, len / 2, 511));
}

bool OdbcSession::RunQuietly(const QString& text) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) return false;
  SQLRETURN rc = SQLExecDirectW(stmt, W(text), SQL_NTS);
  bool ok = rc == SQL_NO_DATA || SQL_SUCCEEDED(rc);
  while (ok && rc != SQL_NO_DATA) {  // a batch answers one result per statement
    rc = SQLMoreResults(stmt);
    ok = rc == SQL_NO_DATA || SQL_SUCCEEDED(rc);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return ok;
}

bool OdbcSession::ResetForReuse(const QString& loginDatabase) {
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (SQL_SUCCEEDED(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE)
    return false;
  const bool otherDatabase = !loginDatabase.isEmpty() && CurrentDatabase() != loginDatabase;
  if (m_sqlServer) {
    // One round trip: whatever the last user left open is rolled back.
    QString batch = QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
    if (otherDatabase) {
      QString name = loginDatabase;
      batch += QStringLiteral("; USE [") + name.replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
    }
    return RunQuietly(batch);
  }
  // Elsewhere a transaction begun by a statement ends the same way; with none
  // open the engine refuses, which is no failure of the session.
  RunQuietly(QStringLiteral("ROLLBACK"));
  if (!otherDatabase) return true;
  const SQLRETURN rc = SQLSetConnectAttrW(m_dbc, SQL_ATTR_CURRENT_CATALOG, W(loginDatabase),
                                         SQLINTEGER(loginDatabase.size() * 2));
  return SQL_SUCCEEDED(rc) && CurrentDatabase() == loginDatabase;
}

QStringList OdbcSession::PrimaryKeyColumns(const QString& catalog, const QString& schema, const QString& table) {
  auto results = NewResults({});
  auto arg = [](const QString& s) { return s.isEmpty() ? nullptr : W(s); };
  const SQLRETURN rc = SQLPrimaryKeysW(results->Handle(), arg(catalog), SQLSMALLINT(catalog.size()), arg(schema),
                                       SQLSMALLINT(schema.size()), W(table), SQLSMALLINT(table.size()));
  if (!SQL_SUCCEEDED(rc)) results->Throw();
  results->Describe(false);
  QMap<int, QString> bySeq;
  QList<QVariant> row;
  while (results->Fetch(&row))
    if (row.size() >= 5) bySeq.insert(row[4].toInt(), row[3].toString());
  return bySeq.values();
}

std::unique_ptr<AdoBackendResults> OdbcSession::Tables(const QString& catalog, const QString& schema,
                                                       const QString& table, const QString& type) {
  auto results = NewResults({});
  auto arg = [](const QString& s) { return s.isEmpty() ? nullptr : W(s); };
  const QString upperType = type.toUpper();
  const SQLRETURN rc = SQLTablesW(results->Handle(), arg(catalog), SQLSMALLINT(catalog.size()), arg(schema),
                                  SQLSMALLINT(schema.size()), arg(table), SQLSMALLINT(table.size()),
                                  arg(upperType), SQLSMALLINT(upperType.size()));
  if (!SQL_SUCCEEDED(rc)) results->Throw();
  results->Describe(false);
  results->RenameColumn(0, QStringLiteral("TABLE_CATALOG"));
  results->RenameColumn(1, QStringLiteral("TABLE_SCHEMA"));
  return results;
}

// FreeTDS before 1.4 reads a braced value up to "};" and keeps "}}" as it is;
// later versions follow ODBC and undo "}}". "{a}b}" tells them apart without
// touching the network: a syntax error for the new parser, while the old one
// stops at the clash of Server and Servername.
bool FreeTdsUndoesDoubledBraces(const QString& driver) {
  static std::mutex mutex;
  static QHash<QString, bool> known;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = known.constFind(driver);
  if (it != known.constEnd()) return *it;
  bool undoes = true;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Env(), &dbc))) {
    const QString probe = QStringLiteral("Driver=") + OdbcQuoteValue(driver) +
                          QStringLiteral(";UID={a}b};Server=127.0.0.1;Servername=probe;");
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, W(probe), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (SQL_SUCCEEDED(rc)) {
      SQLDisconnect(dbc);
    } else {
      undoes = false;
      for (const AdoDiagnostic& d : Diagnostics(SQL_HANDLE_DBC, dbc))
        if (d.message.contains(QLatin1String("Syntax error"), Qt::CaseInsensitive)) undoes = true;
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  known.insert(driver, undoes);
  return undoes;
}

QString InfoText(SQLHDBC dbc, SQLUSMALLINT info) {
  SQLWCHAR buf[256] = {};
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, info, buf, sizeof(buf), &len))) return {};
  return FromW(buf, Clamp(0, len / 2, 255));
}

// What the connected SQL Server driver takes (OdbcDriverTakes): Microsoft's
// by the library's name. FreeTDS sends a timestamp as datetime2 over TDS 7.3
// and later: the connection string we build for it asks for 7.4, which a
// server before 2008 (version 10) does not speak.
OdbcDriverTakes DriverTakes(SQLHDBC dbc, bool freeTdsAtTds74) {
  OdbcDriverTakes takes;
  const QString driver = InfoText(dbc, SQL_DRIVER_NAME);
  if (driver.contains(QLatin1String("msodbcsql"), Qt::CaseInsensitive)) {
    takes.timestampFraction = takes.serverStructs = true;
  } else if (freeTdsAtTds74) {
    takes.timestampFraction = InfoText(dbc, SQL_DBMS_VER).section(QLatin1Char('.'), 0, 0).toInt() >= 10;
    takes.timestampFrom = QDate(1600, 3, 1);
  }
  return takes;
}

}  // namespace

QString OdbcStatementText(const AdoStatement& statement, std::vector<int>* order) {
  order->clear();
  if (statement.commandType != adCmdStoredProc) {
    for (int i = 0; i < statement.params.size(); ++i)
      if (statement.params[i].direction != adParamReturnValue) order->push_back(i);
    return statement.text;
  }
  int ret = -1;
  for (int i = 0; i < statement.params.size() && ret < 0; ++i)
    if (statement.params[i].direction == adParamReturnValue) ret = i;
  QStringList markers;
  if (ret >= 0) order->push_back(ret);
  for (int i = 0; i < statement.params.size(); ++i) {
    if (i == ret) continue;
    order->push_back(i);
    markers << QStringLiteral("?");
  }
  QString text = QStringLiteral("{") + (ret >= 0 ? QStringLiteral("? = ") : QString()) + QStringLiteral("call ") +
                 statement.text.trimmed();
  if (!markers.isEmpty()) text += QLatin1Char('(') + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
  return text + QLatin1Char('}');
}

std::unique_ptr<AdoBackendSession> OpenOdbcSession(const AdoConnectTarget& target) {
  OdbcDriverChoice driver = CurrentOdbcDriver();
  if (target.spec && driver.freeTds) driver.rawBraces = !FreeTdsUndoesDoubledBraces(driver.driver);
  const QString text = target.spec ? BuildOdbcConnectionString(*target.spec, driver) : target.connectionString;
  const QString source = target.spec ? driver.driver : QStringLiteral("ODBC");

  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Env(), &dbc)))
    throw AdoError(adoErrFail, QStringLiteral("The ODBC driver manager could not make a connection handle."), source);
  // A login time-out of 0 waits forever on a server that never answers.
  const qint32 timeout = target.loginTimeoutSeconds > 0 ? target.loginTimeoutSeconds : 15;
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout)), 0);

  SQLWCHAR out[1024] = {};
  SQLSMALLINT outLen = 0;
  const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, W(text), SQL_NTS, out, 1024, &outLen, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    AdoError error = AdoErrorFromDiagnostics(Diagnostics(SQL_HANDLE_DBC, dbc), AdoErrorPhase::Connect, source);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    throw error;
  }
  SQLWCHAR dbms[128] = {};
  SQLSMALLINT dbmsLen = 0;
  SQLGetInfoW(dbc, SQL_DBMS_NAME, dbms, sizeof(dbms), &dbmsLen);
  const bool sqlServer = FromW(dbms, Clamp(0, dbmsLen / 2, 127)).contains(QLatin1String("SQL Server"));
  return std::make_unique<OdbcSession>(dbc, source, sqlServer,
                                       sqlServer ? DriverTakes(dbc, target.spec && driver.freeTds) : OdbcDriverTakes{});
}

namespace {

template <typename Struct>
AdoTemporal TemporalOf(const Struct& v) {
  AdoTemporal t;
  t.hour = v.hour;
  t.minute = v.minute;
  t.second = v.second;
  t.nanoseconds = qint32(qMin<SQLUINTEGER>(v.fraction, 999999999u));
  if constexpr (requires { v.year; }) {
    t.hasDate = true;
    t.year = v.year;
    t.month = v.month;
    t.day = v.day;
  }
  return t;
}

}  // namespace

QString OdbcTime2Text(const OdbcSsTime2& v) { return AdoTemporalText(TemporalOf(v)); }

QString OdbcTimestampText(const SQL_TIMESTAMP_STRUCT& v) { return AdoTemporalText(TemporalOf(v)); }

QString OdbcTimestampOffsetText(const OdbcSsTimestampOffset& v) {
  AdoTemporal t = TemporalOf(v);
  t.hasOffset = true;
  t.offsetMinutes = v.timezone_hour * 60 + v.timezone_minute;  // both carry the sign: -08:30 is -8 and -30
  return AdoTemporalText(t);
}
