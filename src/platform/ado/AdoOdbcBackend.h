#pragma once
// Pieces of the ODBC back end that are plain functions.
#include "platform/ado/AdoBackend.h"

#include <QByteArray>

#include <sql.h>
#include <sqlext.h>

#include <vector>

// The text ODBC runs for a statement and the order its parameters bind in:
// procedures become "{? = call name(?, ?)}" (return value first, when there is
// one); text commands bind every parameter but the return value, in order.
QString OdbcStatementText(const AdoStatement& statement, std::vector<int>* bindOrder);

// How one parameter is bound: its buffer's bytes and indicator, its C and SQL
// types and shape.
struct OdbcParamBinding {
  SQLSMALLINT io = SQL_PARAM_INPUT;
  SQLSMALLINT cType = 0;
  SQLSMALLINT sqlType = 0;
  SQLULEN columnSize = 0;
  SQLSMALLINT digits = 0;
  QByteArray data;
  SQLLEN ind = 0;
};
OdbcParamBinding OdbcBindingOf(const AdoBackendParam& param);

// SQL Server's structures for time (SQL_SS_TIME2, -154) and datetimeoffset
// (SQL_SS_TIMESTAMPOFFSET, -155), as its drivers fill them for SQL_C_BINARY.
// Fractions are nanoseconds, as in SQL_TIMESTAMP_STRUCT.
struct OdbcSsTime2 {
  SQLUSMALLINT hour;
  SQLUSMALLINT minute;
  SQLUSMALLINT second;
  SQLUINTEGER fraction;
};
struct OdbcSsTimestampOffset {
  SQLSMALLINT year;
  SQLUSMALLINT month;
  SQLUSMALLINT day;
  SQLUSMALLINT hour;
  SQLUSMALLINT minute;
  SQLUSMALLINT second;
  SQLUINTEGER fraction;
  SQLSMALLINT timezone_hour;
  SQLSMALLINT timezone_minute;
};
static_assert(sizeof(OdbcSsTime2) == 12 && sizeof(OdbcSsTimestampOffset) == 20, "the drivers' layouts");

// The values as the ADO layer carries them (AdoValues.h).
QString OdbcTime2Text(const OdbcSsTime2& value);
QString OdbcTimestampText(const SQL_TIMESTAMP_STRUCT& value);
QString OdbcTimestampOffsetText(const OdbcSsTimestampOffset& value);
