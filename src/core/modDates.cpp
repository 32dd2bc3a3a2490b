#include "core/modDates.h"

#include <QLocale>

QString LongDateToText(qint32 plngDate, bool pblnFullMonthName, bool pblnDashed, bool pblnTwoDigitYear) {
  const QString digits = QString::number(plngDate);
  if (digits.size() != 8) return QString();
  const int month = digits.mid(4, 2).toInt();
  if (month < 1 || month > 12) return QString();
  const QString year = pblnTwoDigitYear ? digits.mid(2, 2) : digits.left(4);
  const QString monthName =
      QLocale().monthName(month, pblnFullMonthName ? QLocale::LongFormat : QLocale::ShortFormat);
  const QString day = digits.mid(6, 2);
  if (pblnDashed) return day + u'-' + monthName + u'-' + year;
  return monthName + u' ' + day + QStringLiteral(", ") + year;
}

QString LongTimeToText(qint32 plngTime, bool pblnShort) {
  QString digits = QString::number(plngTime);
  if (digits.size() == 4) digits.prepend(QStringLiteral("00"));
  else if (digits.size() == 5) digits.prepend(u'0');
  if (digits.size() != 6) return QString();
  const QString hm = digits.left(2) + u':' + digits.mid(2, 2);
  return pblnShort ? hm : hm + u':' + digits.mid(4, 2);
}

QString PrefillDefaultScriptLocation(const QDateTime& now) {
  return now.toString(QStringLiteral("yyyyMMddHHmm"));
}
