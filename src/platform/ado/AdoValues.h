#pragma once
// Values Qt's own types cannot carry whole. SQL Server's time, datetime2 and
// datetimeoffset keep 100 ns and an offset, QTime and QDateTime milliseconds
// only: the data layer hands them over as text, one spelling per value, so
// equal values are equal texts whatever precision each column declares, and a
// value that fits in milliseconds reads as a datetime's value does.
#include "platform/ado/AdoTypes.h"

#include <QString>
#include <QStringView>

struct AdoTemporal {
  bool hasDate = false;
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  qint32 nanoseconds = 0;  // 0..999999999; the server keeps steps of 100
  bool hasOffset = false;
  int offsetMinutes = 0;  // -840..840
};

// "hh:mm:ss" or "yyyy-MM-dd hh:mm:ss"; then the fraction when it is not zero,
// three digits at least and seven at most, without trailing zeros past the
// third; then " +hh:mm" for a value with an offset.
QString AdoTemporalText(const AdoTemporal& value);
// Reads "[yyyy-MM-dd ]hh:mm:ss[.f...f][ +hh:mm]" (a 'T' may part date and
// time, up to nine fraction digits); false for any other text.
bool AdoParseTemporal(QStringView text, AdoTemporal* value);

// SQL Server's time, datetime2 and datetimeoffset columns come as adVarWChar
// (AdoBackend.h). Their precision tells them apart, as sys.columns gives it:
// the length of their text, 8, 19 or 26 characters and the fraction's
// (time(7) 16, datetime2(7) 27, datetimeoffset(7) 34); numericScale is the
// fraction's digits. A text column has precision 0.
enum class AdoFractionType { None, Time, DateTime2, DateTimeOffset };
AdoFractionType AdoFractionTypeOf(DataTypeEnum type, int precision, int scale);
// The precision of such a column of that scale.
int AdoFractionTypePrecision(AdoFractionType type, int scale);

// real: the double that the single-precision value's shortest decimal form
// denotes, so 3.4E+38 reads 3.4E+38 and not 3.3999999521443642E+38.
double AdoSingleValue(float value);
