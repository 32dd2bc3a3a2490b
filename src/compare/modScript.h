#pragma once
// Text builders of the synchronisation scripts: the column alteration script
// of one table, the index comparison, the index plan around the column
// changes, and the script header and SET block. They read TableLineRecord
// lists that the catalog readers filled, mark them with ColumnStatus codes and
// never talk to a server: the script is text for the user to run.
//
// Table names are taken as callers pass them ("Orders", "sales.Orders",
// "[sales].[Orders]") and written bracketed with "]" doubled.
#include "core/TableLineRecord.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// ColumnStatus of column and index records.
enum ColumnStatusCode : qint32 {
  csOnlyInTarget = 1,
  csOnlyInSource = 2,
  csDifferent = 3,
  csSame = 4,
  csRecreate = 5,  // target index: same on both sides, but a key column is being altered
};

// Matches the source columns (0..plngSourceUBound) with the target columns by
// name, letter case disregarded, and writes the batches that make the target
// like the source: "ALTER TABLE [t] ADD <line>" and "... ALTER COLUMN <line>"
// in source order, each followed by CR LF "GO" CR LF, then an empty line and
// one "DROP COLUMN" for the target-only columns. A changed column's default
// constraint is dropped before and added after its ALTER COLUMN, and the
// defaults of dropped columns before the DROP COLUMN (the server refuses
// both otherwise). With only drops the script is the drop statement alone,
// without "GO"; with no change at all (columns merely in another order) it
// is empty. Sets Status in both lists and Found in the target list (which
// must be False on entry). Counts: dropped, added, changed, same. Always True.
bool UpdateScript_Tables(const QString& pstrTableName, QList<TableLineRecord>& parrSource, qint32 plngSourceUBound,
                         QList<TableLineRecord>& parrTarget, qint32 plngTargetUBound, qint32& plngDropped,
                         qint32& plngAdded, qint32& plngChanged, qint32& plngSame, QString& pstrScript);

// "DROP COLUMN [a], [b]" for the target records not Found (each gets Status 1
// and is counted), "" when there is none.
QString Script_DropColumn(QList<TableLineRecord>& parrTarget, qint32 plngTargetUBound, qint32& plngDropped);

// "ALTER COLUMN " and the source column's definition without its IDENTITY
// and default constraint clauses, which ALTER COLUMN does not take. A line
// that is not in the column reader's form is used as it stands.
QString ScriptColDiffs(const QString& pstrColumnName, const TableLineRecord& ptSource, const TableLineRecord& ptTarget);

// Matches indexes by name (exact) and compares their IndexText (exact).
// With pblnIdentical (both index texts equal) every record is the same.
// Counts: only in target, only in source, different, same. Always True.
bool CompareIndexes(QList<TableLineRecord>& parrSource, qint32 plngSourceCount, QList<TableLineRecord>& parrTarget,
                    qint32 plngTargetCount, bool pblnIdentical, qint32& plngOnlyInTarget, qint32& plngOnlyInSource,
                    qint32& plngDifferent, qint32& plngSame);

// ---- index plan of a table deployment ----------------------------------------
// Run after UpdateScript_Tables and CompareIndexes on the same pair.

// Gives Status 5 to every same target index one of whose key columns is a
// target column with Status 3: it must be dropped before the column change
// and created again after it.
void MarkIndexesToRecreate(QList<TableLineRecord>& parrTargetIndexes, qint32 plngTargetCount,
                           const QList<TableLineRecord>& parrTargetColumns, qint32 plngTargetUBound);

// The statement that drops or creates one index on the table: a constraint
// with ALTER TABLE ... DROP CONSTRAINT / ADD, a plain index with DROP INDEX
// [t].[ix] / CREATE ... INDEX [ix] ON [t] (...). "" unless table, IndexText
// and strName are given.
QString ScriptIndexDropStatement(const TableLineRecord& ptIndex, const QString& pstrTableName);
QString ScriptIndexCreateStatement(const TableLineRecord& ptIndex, const QString& pstrTableName);

// The table change body: drops of target indexes with Status 1, 3 or 5, the
// column script, then creates (from the source definition) of source indexes
// with Status 2 or 3 or whose namesake target index has Status 5; each index
// statement followed by CR LF, no "GO" between them.
QString ScriptTableChangeBody(const QString& pstrTableName, const QList<TableLineRecord>& parrSourceIndexes,
                              qint32 plngSourceCount, const QList<TableLineRecord>& parrTargetIndexes,
                              qint32 plngTargetCount, const QString& pstrColumnScript);

// ---- script header -------------------------------------------------------------

// USE [db], GO, an empty line and the comment block naming the target object,
// the script date, the target server and the program's version; no line end
// after the closing "*/". The type code and the source names take no part.
QString Script_Header(qint32 penmObjectType, const QString& pstrTypeName, const QString& pstrTypeNameLower,
                      const QString& pstrSourceServer, const QString& pstrSourceDb, const QString& pstrSourceObject,
                      const QString& pstrTargetServer, const QString& pstrTargetDb, const QString& pstrTargetObject);

// The five SET statements, each followed by CR LF "GO" CR LF.
QString Script_SET_Options();

// When not empty: drops one LF at the start, then one CR at the end.
bool RemoveLeadingTerminatingLfCr(QString& pstrText);
