#pragma once
// Date and time texts of the yyyymmdd / hhmmss numbers the report grids hold,
// and the time stamps of default file names.
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// "Dec 13, 2026", or with pblnDashed "13-Dec-2026"; the month name is the
// locale's (abbreviated unless pblnFullMonthName); pblnTwoDigitYear keeps the
// last two digits of the year. "" unless the number has 8 digits and a month 1..12.
QString LongDateToText(qint32 plngDate, bool pblnFullMonthName, bool pblnDashed, bool pblnTwoDigitYear);

// "hh:mm:ss", or "hh:mm" with pblnShort; 4 and 5 digits are padded with zeros
// in front; "" for any other length.
QString LongTimeToText(qint32 plngTime, bool pblnShort);

// yyyyMMdd followed by hhmm (24-hour): 12 digits.
QString PrefillDefaultScriptLocation(const QDateTime& now = QDateTime::currentDateTime());
