#pragma once
// Display and SQL forms of object names, and the options line of the status bar.
#include <QString>

// Long form: object " (Database: " database ", Server: " server ")"; short
// form: server "." database, then "." object when the object name is not empty.
QString GetObjectDisplayName(const QString& pstrServerName, const QString& pstrDbName, const QString& pstrObjectName,
                             bool pblnLongForm);

// The one way a name goes into SQL as a delimited identifier: between "[" and
// "]" with every "]" doubled. Every name is a plain name, also one that looks
// bracketed already ("[x]" gives "[[x]]]"); nothing is trimmed ("" gives "[]").
QString WrapStringIntoBrackets(const QString& pstrName);

// A comma list as quoted literals for an IN clause: "dbo,sales" gives
// "'dbo','sales'"; a list that already begins with "'" is returned trimmed.
QString WrapStringIntoQuotes(const QString& pstrList);

// "" for a text of blanks only; otherwise every "'" doubled.
QString DoubleSingleQuotes(const QString& pstrText);

// The options line the main window shows in its status bar. The caller passes
// GetCursorConnectionUseServer(), gblnIgnoreSysObjects and gblnIgnoreColSeq.
QString GetOptionsSummary(bool pblnCursorServerSide, bool pblnIgnoreSysObjects, bool pblnIgnoreColSeq);
