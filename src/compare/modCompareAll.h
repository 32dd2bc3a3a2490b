#pragma once
// Helpers of the compare-all runs (structure and data of many objects).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// "There are no tables in Source database.", "There is 1 table in Source
// database.", "There are 12 tables in Source database." (type name plural,
// lower case; side word "Source" or "Target").
QString BuildObjectCountSentence(const QString& pstrSideWord, const QString& pstrTypeName, qint32 plngCount);

// The source sentence, CR LF, the target sentence (no final line break).
QString BuildObjectCountSentences(const QString& pstrTypeName, qint32 plngSourceCount, qint32 plngTargetCount);

// Whether the object takes part: always when not selective (unless the name is
// empty); in a selective run only when the name stands, exactly, in one of the
// two selections, and never when either selection is empty.
bool ProceedWithThisObject(const QString& pstrObjectName, bool pblnSelective, const QStringList& parrSourceSel,
                           const QStringList& parrTargetSel);

// The time passed since the start as a time of day, "hh:mm:ss" (a run of a
// day or more starts again at "00").
QString ElapsedTimeText(const QDateTime& pdtStart, const QDateTime& pdtNow);

// Shows the elapsed time through the label setter (the dialog's lblTime) and
// lets pending events run once; does nothing at all in JSON-output mode.
void UpdateElapsedTimeLabel(const std::function<void(const QString&)>& pfnSetTimeCaption, const QDateTime& pdtStart,
                            bool pblnJsonOutputMode);

struct ServerRecord;
#include "platform/ado/AdoRecordset.h"

// For a table (50) on two servers of SQL Server 2005 or later: the table of
// the same name and schema on side B (its id into plngObjIdB; the proceed
// flag off when there is none). Other types, and older servers, proceed with
// id 0. False only when a schema lookup failed. A NumVersion of 0 is first
// taken from the record's Version.
bool CompareAll_CheckForDuplicateNames(qint32 penmObjectType, ServerRecord& pServA, const QString& pstrTable,
                                       const QString& pstrDbNameA, ServerRecord& pServB, const QString& pstrDbNameB,
                                       qint32 plngObjIdA, qint32& plngObjIdB, bool& pblnProceed);

// True when a row's first column equals the name, letter case disregarded.
bool ObjectExistsInRecordset(const AdoRecordsetPtr& prs, const QString& pstrProcName);
