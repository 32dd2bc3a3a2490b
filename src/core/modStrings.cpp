#include "core/modStrings.h"

qint32 CountDelimitedWords(const QString& pstrText, const QString& pstrDelimiter) {
  return 1 + CountOccurrences(pstrText, pstrDelimiter);
}

qint32 CountOccurrences(const QString& pstrText, const QString& pstrSearch) {
  if (pstrSearch.isEmpty()) return 0;
  qint32 count = 0;
  for (qsizetype p = pstrText.indexOf(pstrSearch); p >= 0; p = pstrText.indexOf(pstrSearch, p + 1)) ++count;
  return count;
}

QString GetDelimitedWord(const QString& pstrText, qint32 plngWordNum, const QString& pstrDelimiter) {
  if (pstrDelimiter.isEmpty()) return plngWordNum <= 1 ? pstrText : QString();
  qsizetype start = 0;
  for (qint32 i = 1; i < plngWordNum; ++i) {
    const qsizetype p = pstrText.indexOf(pstrDelimiter, start);
    if (p < 0) return QString();
    start = p + 1;
  }
  const qsizetype end = pstrText.indexOf(pstrDelimiter, start);
  return end < 0 ? pstrText.mid(start) : pstrText.mid(start, end - start);
}

QString trimBlanks(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text.at(first) == u' ') ++first;
  while (last > first && text.at(last - 1) == u' ') --last;
  return text.mid(first, last - first);
}

QString GetFirstWord(const QString& strIn, QString& strRest, const QString& chrDelimit) {
  const QString text = trimBlanks(strIn);
  const qsizetype p = chrDelimit.isEmpty() ? -1 : text.indexOf(chrDelimit);
  if (p < 0) {
    strRest.clear();
    return text;
  }
  strRest = trimBlanks(text.mid(p + chrDelimit.size()));
  return text.left(p);
}

QString GetLastWord(const QString& strIn, QString& strRest, const QString& chrDelimit) {
  const QString text = trimBlanks(strIn);
  const qsizetype p = chrDelimit.isEmpty() ? -1 : text.lastIndexOf(chrDelimit);
  if (p < 0) {
    strRest.clear();
    return text;
  }
  strRest = trimBlanks(text.left(p + chrDelimit.size()));
  return text.mid(p + chrDelimit.size());
}

QString ReplaceChars(const QString& pstrText, const QString& pchrChar, const QString& pstrReplacement) {
  if (pchrChar.isEmpty()) return pstrText;
  QString out = pstrText;
  return out.replace(pchrChar, pstrReplacement);
}

QString ReplaceString(const QString& pstrText, const QString& pstrSearch, const QString& pstrReplacement,
                      bool pblnBinaryCompare) {
  if (pstrSearch.isEmpty()) return pstrText;
  const Qt::CaseSensitivity cs = pblnBinaryCompare ? Qt::CaseSensitive : Qt::CaseInsensitive;
  QString text = pstrText;
  for (qsizetype p = text.indexOf(pstrSearch, 0, cs); p >= 0;
       p = text.indexOf(pstrSearch, p + pstrReplacement.size(), cs)) {
    text.replace(p, pstrSearch.size(), pstrReplacement);
  }
  return text;
}

qint32 StringToArray(const QString& pstrText, QStringList& pastrOut, const QString& pstrDelimiter) {
  const qint32 count = CountDelimitedWords(pstrText, pstrDelimiter);
  pastrOut.clear();
  pastrOut.reserve(count + 1);
  pastrOut << QString();
  // One pass instead of count calls of GetDelimitedWord; same pieces.
  qsizetype start = 0;
  for (qint32 i = 1; i <= count; ++i) {
    const qsizetype end = pstrDelimiter.isEmpty() ? -1 : pstrText.indexOf(pstrDelimiter, start);
    pastrOut << (end < 0 ? pstrText.mid(start) : pstrText.mid(start, end - start));
    if (end < 0) break;
    start = end + 1;
  }
  return count;
}

QString StripChars(const QString& pstrText, const QString& pchrChar) {
  if (pchrChar.isEmpty()) return pstrText;
  QString out = pstrText;
  return out.remove(pchrChar);
}
