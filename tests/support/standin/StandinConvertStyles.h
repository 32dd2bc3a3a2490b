#pragma once
#include <QByteArray>
#include <QString>

#include "StandinDates.h"
#include "StandinTypes.h"

// CONVERT's style: how a date-time, money, float or binary value is written
// as text, and how text is read back as a date-time or binary value. Each
// writer is also CAST's (style -1: the type's default style). False with SQL
// Server's error: 281 a style the source type has not, 8114 a date style for
// a time or a time style for a date, 9809 a style the conversion has not.

// A date-time value of `source` (datetime, date, datetime2(3), time,
// datetimeoffset with its `offset` "+05:30", smalldatetime) as character
// data of type `target` (named in 8114).
bool DateTimeStyleText(const SqlDateValue& value, const QString& offset, const TypeSpec& source, int style,
                       const QString& target, QString* out, int* error, QString* message);

// money or smallmoney: 0 two decimals, 1 with thousands separators, 2 and 126
// four decimals; any other style is 0.
QString MoneyStyleText(const QString& value, int style);
// float (real when `real`): 0 at most 6 digits, 1 eight, 2 sixteen in
// scientific notation, 126 as 2 (real: 1); any other style is 0. Style 3 is
// not written here (false).
bool FloatStyleText(double value, bool real, int style, QString* out);

// binary and varbinary as character data: 0 the bytes as characters, 1 0x and
// hex digits, 2 hex digits; a `length` (> 0) too short keeps whole bytes.
bool BinaryStyleText(const QByteArray& bytes, int style, bool unicode, int length, QString* out, int* error,
                     QString* message);
// Character data as binary: 0 its bytes, 1 0x and hex digits, 2 hex digits.
bool TextStyleBinary(const QString& text, int style, bool unicode, QByteArray* out, int* error, QString* message);

// The order a style reads a numeric date in (1/101 mdy, 3/103 dmy ...):
// false when it names none. *textOnly when the style reads no numeric date
// with separators (6, 7, 100, 106, 112 ...).
bool StyleDateOrder(int style, DateOrder* order, bool* textOnly);
// Whether `style` is one SQL Server takes for a date or time at all.
bool KnownDateStyle(int style);
