// How the ODBC back end reads what a statement answers: its columns as ADO
// describes them, their values (long ones in pieces, SQL Server's finer
// date-time types in its drivers' structures) and the output parameters.
#include "platform/ado/AdoOdbcInternal.h"

#include "platform/ado/AdoValues.h"

#include <QDateTime>

#include <limits>

namespace odbcbackend {
namespace {

constexpr SQLSMALLINT kSsVariant = -150;
constexpr SQLSMALLINT kSsXml = -152;
constexpr qint32 kMaxSize = 2147483647;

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

ReadAs ReadAsOf(SQLSMALLINT sqlType, const QString& typeName) {
  if (sqlType == kSsTime2) return ReadAs::Time2;
  if (sqlType == kSsTimestampOffset) return ReadAs::TimestampOffset;
  if ((sqlType == SQL_TYPE_TIMESTAMP || sqlType == SQL_TIMESTAMP) &&
      typeName.compare(QLatin1String("datetime2"), Qt::CaseInsensitive) == 0)
    return ReadAs::Timestamp2;
  return ReadAs::Type;
}

}  // namespace

OdbcResults::~OdbcResults() { m_session->Release(m_stmt); }

void OdbcResults::Throw() const {
  throw AdoErrorFromDiagnostics(Diagnostics(SQL_HANDLE_STMT, m_stmt), AdoErrorPhase::Statement,
                                m_session->SourceName());
}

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
    if (nullable == SQL_NO_NULLS) col.nullable = false;
    else if (nullable == SQL_NULLABLE) col.nullable = true;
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

}  // namespace odbcbackend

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

