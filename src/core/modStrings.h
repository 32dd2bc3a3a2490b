#pragma once
// Word and character functions. Positions are 1-based; comparisons are exact
// unless a function says otherwise. A "1-based array" is a QStringList whose
// element 0 is an unused empty placeholder (see cInifile.h).
#include <QString>
#include <QStringList>
#include <QtGlobal>

// 1 + the number of occurrences of the delimiter (overlapping ones count).
qint32 CountDelimitedWords(const QString& pstrText, const QString& pstrDelimiter);

// Occurrences of the search text; after each find the search goes on at the
// next character, so overlapping occurrences count. An empty search text: 0.
qint32 CountOccurrences(const QString& pstrText, const QString& pstrSearch);

// The n-th word (1-based) between delimiters; "" past the last word. After a
// delimiter of several characters the next word begins with the delimiter's
// remaining characters (a text split at CR LF gives later lines with a leading LF).
QString GetDelimitedWord(const QString& pstrText, qint32 plngWordNum, const QString& pstrDelimiter);

// Trims blanks; returns the text before the first delimiter and puts the
// trimmed rest after it into strRest (without a delimiter: the whole text, rest "").
QString GetFirstWord(const QString& strIn, QString& strRest, const QString& chrDelimit);

// Trims blanks; returns the text after the last delimiter and puts the text up
// to it, delimiter included and trimmed, into strRest ("dbo.Orders": "Orders", "dbo.").
QString GetLastWord(const QString& strIn, QString& strRest, const QString& chrDelimit);

// Every occurrence of the one-character text replaced by the replacement.
QString ReplaceChars(const QString& pstrText, const QString& pchrChar, const QString& pstrReplacement);

// Every occurrence of the search text replaced; the search goes on after the
// inserted text. pblnBinaryCompare false (what every caller passes): letter
// case is disregarded; true: exact comparison. An empty search text changes nothing.
QString ReplaceString(const QString& pstrText, const QString& pstrSearch, const QString& pstrReplacement,
                      bool pblnBinaryCompare);

// Splits the text into the 1-based array pastrOut (1..n) and returns n.
qint32 StringToArray(const QString& pstrText, QStringList& pastrOut, const QString& pstrDelimiter);

// The text with every occurrence of the one-character text removed.
QString StripChars(const QString& pstrText, const QString& pchrChar);

// The text without leading and trailing blanks (space characters only).
QString trimBlanks(const QString& text);
