#pragma once
// What the catalog readers use of the data-comparison tools, which sit above
// this library: the ignored-column lists and the row count of a table. The
// tools install their own routines at start-up; until then no column is
// ignored and the plain count below answers.
#include "core/ServerRecord.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Ignored columns of a table key "server.database.table" in a mode (1 data
// comparison, 2 structure comparison, 3 data analysis): fills the 0-based list
// (emptied first) and returns its length.
using IgnoredColumnsReader =
    std::function<qint32(qint32& penmMode, const QString& pstrTableKey, QStringList& parrColumns)>;
IgnoredColumnsReader SetIgnoredColumnsReader(IgnoredColumnsReader reader);  // returns the previous one
qint32 ReadIgnoredColumns(qint32& penmMode, const QString& pstrTableKey, QStringList& parrColumns);

// Whether any table of the server's database may have ignored columns in the
// mode: a caller that must ask the catalog for a table's schema before it can
// name its list asks this first. Installed with the reader; a reader set
// without one may have a list for any database; none installed: False.
using IgnoredColumnsPresence =
    std::function<bool(qint32 penmMode, const QString& pstrServerName, const QString& pstrDbName)>;
void SetIgnoredColumnsPresence(IgnoredColumnsPresence presence);
bool MayHaveIgnoredColumns(qint32 penmMode, const QString& pstrServerName, const QString& pstrDbName);

// Rows of a table named as used after FROM; -1 when it cannot be counted or
// while gblnCancel is set. The name may come back qualified.
using TableRecordCounter =
    std::function<qint64(ServerRecord& p_Serv, QString& pstrExtTableName, const QString& pstrDbName)>;
TableRecordCounter SetTableRecordCounter(TableRecordCounter counter);  // returns the previous one
qint64 CountTableRecords(ServerRecord& p_Serv, QString& pstrExtTableName, const QString& pstrDbName);

// The statement that counts a table's rows, its column RecsCount a bigint:
// "SELECT COUNT_BIG(*) AS RecsCount FROM " and the name (COUNT's int fails
// past 2^31-1 rows).
QString TableRecordCountSql(const QString& pstrExtTableName);

// The plain count: TableRecordCountSql with the silent-errors switch set.
qint64 CountTableRecordsPlain(ServerRecord& p_Serv, QString& pstrExtTableName, const QString& pstrDbName);
