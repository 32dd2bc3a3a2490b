#pragma once
// Permissions as a pseudo object type (90): records from the permission
// query, the list rows and the text the definition pane shows.
#include "core/TwoStr.h"
#include "platform/ado/AdoRecordset.h"
#include "sqlserver/PermissionRecord.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The records of the last permission list of side 0 and side 1.
extern QList<PermissionRecord> gt_PermissionsSource;
extern QList<PermissionRecord> gt_PermissionsTarget;

// Rows of the permission query into records numbered from 1. Always true.
bool ConvertRecordsetToPermissionsArray(const AdoRecordsetPtr& prs, QList<PermissionRecord>& parrPermissions,
                                        qint32& plngCount);
// List rows: Lng1 the permission id, Str1 "SELECT TABLE Orders", Str2 the state.
bool ConvertPermissionsArrayToTwoStrArray(const QList<PermissionRecord>& parrPermissions, QList<TwoStr>& parrTwoStr,
                                          qint32 plngCount);
// Three lines: the permission, the type and qualified object (and column),
// the state. "" for an unknown id; another side than 0 or 1 is refused.
QString GetPermissionText(qint32 penmServerIndex, qint32 plngPermissionId);
// FUNCTION, TABLE, TABLE COLUMN, VIEW, or the object's type description.
QString GetObjectShortName(const PermissionRecord& ptPermission);
