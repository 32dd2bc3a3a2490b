#pragma once
// The catalog side of the statement module: whether a server offers
// OBJECT_SCHEMA_NAME, the schema of objects by id, and the object and
// database array loaders.
#include "core/ServerRecord.h"
#include "core/TwoStr.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoRecordset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class ChoiceList;

// True from 9.00 build 3042 on and for every later major version. The major
// version is plngMajor, or the number before the first "." of the text when
// plngMajor is -1. A text shorter than 8 characters gives False.
bool Is_OBJECT_SCHEMA_NAME_Implemented(const QString& pstrVersion, qint32 plngMajor);

// The schema (before SQL Server 2005: the owner) of one object by its id.
// Servers without OBJECT_SCHEMA_NAME get the sysobjects form, and their
// record's NumVersion drops to 8. True when the lookup ran; pstrSchema is ""
// for an unknown id.
bool Db_GetObjSchemaById(ServerRecord& p_Serv, qint32 plngUnused, const QString& pstrDbName, qint32 plngObjId,
                         QString& pstrSchema);

// The same for many ids in one query; ids that the catalog does not know are
// left out of the result.
bool Db_GetObjSchemasById(ServerRecord& p_Serv, const QString& pstrDbName, const QList<qint32>& parrIds,
                          QHash<qint32, QString>& pSchemas);
