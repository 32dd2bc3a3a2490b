#pragma once
// Object lists of one database: a side's list, the list of one type as an
// array or a recordset, all objects of every type, and the qualification of
// names that repeat across schemas.
#include "core/ServerRecord.h"
#include "core/TwoStr.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoRecordset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

class ObjectList;

// Fills the side's list with the objects of the type (pstrFilter: a name
// predicate such as "LIKE 'a%'", "" for none) and, with pblnShowText, shows
// the definition of the first row (permissions) or of the selected row.
// Names that repeat across schemas (SQL Server 2005 on) come as schema.name,
// and the list is ordered by the name as it shows.
// plngCount gets the number of objects listed; nothing happens while closing.
void LoadObjects(ServerRecord& p_Serv, ObjectList& ppvlList, qint32 penmObjectType, const QString& pstrDbName,
                 bool pblnShowText, const QString& pstrFilter, qint32 penmServerIndex, bool pblnRestorePointer,
                 bool pblnAppend, qint32& plngCount);

// The list query of the type on an open connection (already in the database).
// True when the query ran. With pstrError a failure is not reported but
// described there, for the caller to record against the type.
bool LoadObjects_ToRecordset(const AdoConnectionPtr& pcnConnection, AdoRecordsetPtr& prsObjects,
                             qint32 penmObjectType, const QString& pstrDbName, qint32 penmServerIndex,
                             QString* pstrError = nullptr, const ServerRecord* pServ = nullptr);

// The schema (before SQL Server 2005: the owner) of every object of the
// database, id -> schema, in one query on an open connection (already in the
// database). False when the query failed.
bool GetObjectSchemas_FAST(const AdoConnectionPtr& pcnConnection, const ServerRecord& p_Serv,
                           QHash<qint32, QString>& pSchemas);

// The side's list of the type as LoadObjects builds it, on an open connection
// (already in the database): Str1 the name, Str2 the reference date, Lng1 the
// id, Lng2 the type code; names that repeat across schemas (SQL Server 2005 on)
// as schema.name with the schema in Str3, taken from pSchemas (as
// GetObjectSchemas_FAST gives them) without a further query. False when the
// list query failed.
bool LoadObjects_ToArray(const AdoConnectionPtr& pcnConnection, const ServerRecord& p_Serv, qint32 penmObjectType,
                         const QString& pstrDbName, qint32 penmServerIndex, const QHash<qint32, QString>& pSchemas,
                         QList<TwoStr>& parrObjects, qint32& plngCount, QString* pstrError = nullptr);

// The objects of the type, with their type code in Lng2. False (after the
// warning "Couldn't retrieve list of all <types>.") when the query failed.
bool GetAllObjectsOfType(qint32 penmObjectType, ServerRecord& p_Serv, const QString& pstrDbName,
                         QList<TwoStr>& parrObjects, qint32& plngCount, qint32 penmServerIndex);

// Procedures, functions, views, triggers, tables, relationships, constraints,
// permissions (SQL Server 2005 on) and columns, in that order; stops at the
// first type that cannot be read and when gblnCancel is set. The result is
// that of the last type read (False when none was read).
bool GetListOfAllObjects(ServerRecord& p_Serv, const QString& pstrDbName, QList<TwoStr>& parrObjects,
                         qint32& plngCount, qint32 penmServerIndex);

// A name (blanks trimmed, letter case ignored) among the Str1 of the entries.
bool IsItDbObject(const QString& pstrIn, const QList<TwoStr>& parrObjects, qint32 plngCount);

// Entries whose names repeat (neighbours in the name-ordered list), and those
// outside dbo, get their schema in Str3 and "schema.name" in Str1. The schema
// read with the list serves; repeated names without one are looked up in one
// catalog query. The entries then stand in the order of the names as they
// read (SortByListedName).
void AddSchemaToObjectNames(ServerRecord& p_Serv, qint32 penmObjectType, const QString& pstrDbName,
                            QList<TwoStr>& parrObjects, qint32 plngCount);
// The same with the schemas known (id -> schema): no query.
void AddSchemaToObjectNames(const QHash<qint32, QString>& pSchemas, QList<TwoStr>& parrObjects, qint32 plngCount);

// The first plngCount entries ordered by Str1, the name a list shows: the
// entries qualified with their schema (Str3) placed, without letter case,
// among the bare ones, which keep the order the server read them in.
void SortByListedName(QList<TwoStr>& parrObjects, qint32 plngCount);

// The owner counterpart of GetSchemaFilter: always off, both texts empty.
bool GetOwnerFilter(qint32 penmObjectType, bool pblnIgnoreSysObjects, const QString& pstrObjectName,
                    const QString& pstrFilter, qint32 penmServerIndex, QString& pstrJoin, QString& pstrCondition);
