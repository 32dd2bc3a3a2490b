#pragma once
// Pieces of the ODBC back end that are plain functions.
#include "platform/ado/AdoBackend.h"

#include <QByteArray>
#include <QDate>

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
// Which typed forms of SQL Server's finer date-time values a driver takes
// whole. Any other goes as text, which the server converts by its text rules.
struct OdbcDriverTakes {
  // SQL_C_TYPE_TIMESTAMP's fraction to the last 100 ns, sent as datetime2:
  // FreeTDS over TDS 7.3 and later, Microsoft's drivers. SQLite's driver keeps
  // milliseconds only.
  bool timestampFraction = false;
  // The first day whose timestamp it sends right; invalid: any. FreeTDS 1.3
  // counts the days before 1600-03-01 wrong (0001-01-01 goes as the day
  // before it), so an earlier value goes as text.
  QDate timestampFrom;
  // SQL_SS_TIME2_STRUCT and SQL_SS_TIMESTAMPOFFSET_STRUCT as SQL_C_BINARY,
  // the form Microsoft's drivers take from an ODBC 3.0 application (the
  // driver manager refuses their own C types 0x4000/0x4001 below ODBC 3.80).
  // FreeTDS 1.3 takes neither: its conversion has no binary to time or
  // datetimeoffset, and its text parser no offset.
  bool serverStructs = false;
};
// A parameter adVarWChar with the precision and scale of a time, datetime2 or
// datetimeoffset column (AdoFractionTypeOf) is that type's value; with the
// driver's typed form it goes in that form, typed as the column.
OdbcParamBinding OdbcBindingOf(const AdoBackendParam& param, const OdbcDriverTakes& takes = {});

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
