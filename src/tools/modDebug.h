#pragma once
// Two checks for developers: the current server records in a message box, and
// the schema lookup of one object.
#include "core/ServerRecord.h"

#include <QString>
#include <QtGlobal>

// Each field on a line of its own, led by a line break; the password shows as "***".
QString Debug_FormatServerRecord(const ServerRecord& p_Serv);
void Debug_ShowServerRecords();
// Shows the record's version and the object, then the schema found. Always False.
bool Debug_DebugGetObjSchemaById(ServerRecord& p_Serv, qint32 penmObjectType, const QString& pstrDbName,
                                 const QString& pstrObjectName, qint32 plngObjId);
