#pragma once
#include <QDate>
#include <QString>

// Date-time strings in the forms SQL Server reads besides ISO ones, as it
// reads them for a login of the default language us_english (DATEFORMAT mdy;
// a two-digit year up to 49 is 20xx, from 50 on 19xx):
//   numeric   4/15/98, 04-15-1998, 4.15.98 (month, day, year);
//             1998/4/15 (a four-digit year first is year, month, day)
//   unseparated 19980415, 980415 (with a time too)
//   alphabetic Apr 15 1998, April 15, 98, 15 April 1998, 1998 April 15
//   time      after the date or alone: 14:30, 2:30:05.5 PM, 2PM
// A time alone falls on 1900-01-01.
struct SqlDateValue {
  QDate date;
  qint64 ticks = 0;  // 100 ns since midnight
};

// False when the text is no such date (or names no valid day).
bool ParseSqlServerDate(const QString& text, SqlDateValue* out);

// The value as "yyyy-mm-dd hh:mm:ss.fffffff" (seven fraction digits).
QString SqlDateIso(const SqlDateValue& v);
