#pragma once
// Words of a procedure, function or view definition that name nothing in its
// database. A word check, not a parse: the text is cut into tokens and every
// token that can be explained otherwise (keyword, data type, variable,
// operator, number, string, alias, existing name) is dropped; the rest is
// reported. Shows nothing itself.
#include "core/TwoStr.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The words of the body (after the first "AS") that name nothing in the object
// list (names of every object and column of the database, letter case
// ignored), in text order, each as often as it occurs. True when at least one
// is reported. The server and database names and the object id are not read.
bool FindRefToNonExistentObjects(qint32 penmObjectType, const QString& pstrText, const QString& pstrServerName,
                                 const QString& pstrDbName, const QString& pstrObjectName, qint32 plngObjectId,
                                 const QList<TwoStr>& parrObjects, qint32 plngObjectsCount, qint32& plngNamesCount,
                                 QStringList& parrNames);

// Runs of characters between blanks, tabs and line ends, lower-cased; a run in
// double quotes is one token with its case and blanks kept; a bracketed name
// with blanks inside ([order details]) is joined back into one token.
// False when the text is empty after trimming blanks.
bool GetTokens(const QString& pstrText, QStringList& parrTokens, qint32& plngTokensCount);

// The "@" names declared before the first "AS" of a procedure (10) or
// function (20); nothing for other types.
void GetVariables(const QString& pstrText, const QStringList& parrTokens, qint32 plngTokensCount,
                  qint32 penmObjectType, QStringList& parrVariables, qint32& plngVariablesCount);

// Aliases of the FROM clause of the first SELECT, lower case: the last word of
// each comma-separated piece that holds a blank. parrAliases is 1-based
// (element 0 an unused placeholder).
void GetAliases(const QString& pstrText, QStringList& parrAliases, qint32& plngAliasesCount);

// The lower-case text from the first "from" after the first "select", up to
// the first "where" after it; empty without such a "from".
void GetSqlFromStatement(const QString& pstrText, QString& pstrClause);

bool IsItNumber(const QString& pstrIn);
bool IsItMathOperand(const QString& pstrIn);
bool IsItSqlKeyword(const QString& pstrIn);
bool IsItSpecialWord(const QString& pstrIn);
bool IsItSqlDataType(const QString& pstrIn);
bool IsItQuotedString(const QString& pstrIn);
bool IsItVariable(const QString& pstrToken, const QStringList& parrVariables, qint32 plngVariablesCount);
// "*", anything holding "=", or an alias (1-based list, exact match).
bool IsItSpecialCase(const QString& pstrIn, const QStringList& parrAliases, qint32 plngAliasesCount);
// Qualified (dbo.orders, o.id, [dbo].[orders]) or bracketed ([orders]) names
// found through their last part without brackets.
bool CheckTokenInContext(const QString& pstrText, const QString& pstrToken, const QList<TwoStr>& parrObjects,
                         qint32 plngObjectsCount);
