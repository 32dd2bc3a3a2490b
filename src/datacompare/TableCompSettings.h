#pragma once
// The stored data-comparison choices of one table: one section
// "server.database.table" of qvx_tables_comps.ini per table of a side.
#include "core/mdlMain_Names.h"

#include <QString>
#include <QtGlobal>

struct TableCompSettings {
  QString strPrimarySortKey;
  QString strSecondarySortKey;
  QString strTertiarySortKey;
  qint64 lngOffsetStartRec = 0;  // 1-based start record; below 2 means the first
  qint32 lngCompMethod = 1;      // 0 record by record, 1 primary key
  QString strCompKey;            // "No Field" or "" when not used
  QString strSecondaryCompKey;
  QString strTertiaryCompKey;
};

// The section of a side: the current server of that side (gt_Serv 0 source,
// 1 target), the database and the table (as TableKeyName gives it).
QString TableCompSettingsSection(bool pblnSource, const QString& pstrDbName, const QString& pstrTable);

// Reads the side's section (or, when it has none, its section without the
// schema); whatever is missing reads as its default (no sort
// keys, offset 0, no key columns, method 1). Callers read the source side and
// then the target side into the same method variable.
void LoadTableCompSettings(bool pblnSource, const QString& pstrDbName, const QString& pstrTable,
                           QString& pstrPrimarySortKey, QString& pstrSecondarySortKey,
                           QString& pstrTertiarySortKey, qint64& plngOffsetStartRec, QString& pstrCompKey,
                           QString& pstrSecondaryCompKey, QString& pstrTertiaryCompKey, qint32& plngCompMethod);
TableCompSettings LoadTableCompSettings(bool pblnSource, const QString& pstrDbName, const QString& pstrTable);

// Writes the side's section key by key (DbType "SQL Server" among them); the
// source side's old IgnoreColumn key is removed. False when any write failed
// (a read-only file keeps its old values): the caller says so.
bool WriteTableCompSettings(bool pblnSource, const QString& pstrDbName, const QString& pstrTable,
                            const TableCompSettings& pSettings);
