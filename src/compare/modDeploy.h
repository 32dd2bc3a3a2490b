#pragma once
// Deployment scripts: the T-SQL text that makes one object of the target
// database like its namesake in the source database. Built from the
// catalogs of the two current servers (gt_Serv); never executed here.
//
// A script reads: USE batch and comment block (Script_Header), two line
// ends, the SET batches, two line ends, the optional backup block, then the
// change itself.
#include "core/ServerRecord.h"

#include <QString>
#include <QtGlobal>

// The table as the script's statements name it: "[name]" for a table in dbo,
// "[schema].[name]" otherwise; the object is looked up by its id when that
// is 1 or more. The name as given when the lookup fails.
QString ScriptTableName(ServerRecord& p_Serv, const QString& pstrDbName, const QString& pstrTable, qint32 plngObjId);

// The block that saves the target object before the change, ending with
// CR LF "GO" CR LF "-- End backup" and two line ends; "" when no backup is
// asked for or none can be written. Tables (50): with the data flag the
// structure and rows (SELECT * INTO), with the structure flag alone the
// columns without rows; other types with the backup flag: the object's
// definition under the backup name (a trigger copy is disabled at once, so
// that it does not fire beside the original). pstrTargetColumnText is not read.
QString ScriptBackup(qint32 penmObjectType, const QString& pstrTypeName, const QString& pstrTypeNameLower,
                     ServerRecord& p_ServTarget, const QString& pstrTargetDb, const QString& pstrBackupName,
                     const QString& pstrTargetObject, qint32 plngTargetObjId, const QString& pstrTargetColumnText,
                     bool pblnBackup, bool pblnBackupStructure, bool pblnBackupData);

// A procedure, function, view or trigger: the source definition under the
// target's name as an ALTER of the existing object (keeps its permissions);
// a relationship: the target's foreign key dropped and the source's added.
// pstrScript stays empty when the source definition cannot be read.
void DeployChanges_NonTables(qint32 penmObjectType, const QString& pstrTypeName, const QString& pstrTypeNameLower,
                             const QString& pstrSourceServer, const QString& pstrSourceDb,
                             const QString& pstrSourceObject, qint32 plngSourceObjId,
                             const QString& pstrTargetServer, const QString& pstrTargetDb,
                             const QString& pstrTargetObject, qint32 plngTargetObjId, const QString& pstrBackupName,
                             bool pblnBackup, QString& pstrScript);

// A table: index drops, the column batches of UpdateScript_Tables and the
// index creates, closed by "GO". One connection per side reads the columns
// and indexes. pstrScript stays empty when columns and indexes are the same
// (columns merely in another order count as the same) and when either
// table's columns cannot be read.
void DeployChanges_Tables(qint32 penmObjectType, const QString& pstrTypeName, const QString& pstrTypeNameLower,
                          const QString& pstrSourceServer, const QString& pstrSourceDb,
                          const QString& pstrSourceObject, qint32 plngSourceObjId, const QString& pstrTargetServer,
                          const QString& pstrTargetDb, const QString& pstrTargetObject, qint32 plngTargetObjId,
                          const QString& pstrBackupName, bool pblnBackup, bool pblnBackupStructure,
                          bool pblnBackupData, QString& pstrScript);

// The stored definition with the CREATE that opens it (after blanks and
// comments) turned into ALTER; other texts unchanged.
QString CreateToAlter(const QString& pstrText);
