#pragma once
// Schemas: the user schemas of a database, the schema of an object, the
// per-side schema filter and its list-query text, and the bracketed
// owner- or schema-qualified names that scripts and data tools use.
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The side's list filter, of schemas or (chosen in owner mode) of owners:
// on/off and the kept names comma-separated without blanks (a,b).
extern bool gblnSchemaFilterSource;
extern QString gstrSchemaFilterSource;
extern bool gblnSchemaFilterTarget;
extern QString gstrSchemaFilterTarget;

// The user schemas of the database in name order (no INFORMATION_SCHEMA, sys,
// guest or fixed database roles); the result is their number.
qint32 GetAllSchemas(const ServerRecord& p_Serv, const QString& pstrDbName, QStringList& parrSchemas);

// Clears the schema filter and the owner-filter marks of side 0 or 1.
void ResetSchemaFilter(qint32 penmServerIndex);

// After an invalid-object-name error (0x80040E37) on SQL Server 2005 or later,
// finds the table's schema once per server record; True (with "[schema].[table]")
// when the caller should run its query again with that name.
// The lookup runs on pcn when given, else on a connection of its own.
bool RetryWithObjectSchema(ServerRecord& p_Serv, const QString& pstrTableName, QString& pstrQualifiedName,
                           const QString& pstrDbName, qint32 plngErrNum, const AdoConnectionPtr& pcn = nullptr);

// The schema of the named object (types 10, 20, 30, 50 from INFORMATION_SCHEMA,
// 40 from the trigger's CREATE TRIGGER header); "" when not found.
QString GetSchemaForObject(const ServerRecord& p_Serv, const QString& pstrDbName, const QString& pstrObjectName,
                           qint32 penmObjectType, const AdoConnectionPtr& pcn = nullptr);

// The schema a CREATE TRIGGER text names: the schema part of the trigger's
// name, else the schema part of the table after ON; "" for neither. Names may
// be bracketed, quoted or plain, keywords in any letter case.
QString GetTriggerSchemaFromText(const QString& pstrText);

// The join and condition that restrict the object list of a type (10, 20, 30,
// 50) to the side's kept schemas; False (both texts empty) when the side's
// filter is off or the type is not filtered. Objects match by schema and name.
bool GetSchemaFilter(qint32 penmObjectType, bool pblnIgnoreSysObjects, const QString& pstrObjectName,
                     const QString& pstrFilter, qint32 penmServerIndex, QString& pstrJoin, QString& pstrCondition);

// The kept names of a side's filter in its stored form: joined by ","; a name
// that holds "," or begins with '"' is written between double quotes with
// '"' doubled, so plain names keep the form a,b. SplitFilterNames reads it back.
QString JoinFilterNames(const QStringList& parrNames);
QStringList SplitFilterNames(const QString& pstrList);

// The report lines stating the schema filters in force; "" when none is on.
QString BuildSchemaFilteringString();

// "[schema].[name]" or "[name]" for the object: schema and name by object id
// when one is given (1 or more; the listed name is then never split), else the
// schema the name carries, else the object's schema or owner from the
// catalog. "" when a lookup by id failed. With pKnownSchemas the name given is
// the object's bare name.
// The lookups run on pcn when given (open in the database), else each on a
// connection of its own; an id found in pKnownSchemas (id -> schema, as the
// object lists read them) needs none.
QString GetExtendedObjectName(ServerRecord& p_Serv, const QString& pstrDbName, const QString& pstrPureTableName,
                              qint32 penmObjectType, qint32 plngObjectId, const AdoConnectionPtr& pcn = nullptr,
                              const QHash<qint32, QString>* pKnownSchemas = nullptr);

// The parts of a one-, two- or three-part name ("sales.Orders",
// "[sales].[Ord.ers]", "\"sales\".Orders"), brackets and quotes removed.
QStringList SplitObjectName(const QString& pstrName);
