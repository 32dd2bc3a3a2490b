#pragma once
// The rows of the INFORMATION_SCHEMA views the stand-in keeps (their
// columns are listed with the other catalog tables in StandinDatabase.cpp),
// each view by name, those of the database's version only.
#include <QPair>
#include <QStringList>
#include <QVariantList>
#include <QVector>

struct SiDatabaseModel;
struct SiObjectRow;

// `objects` every object of the database, SQL Server's own tables too, by
// id; `databases` the server's databases (SQL Server 2000's SCHEMATA lists
// one row for each).
QVector<QPair<const char*, QVector<QVariantList>>> InformationSchemaRows(const SiDatabaseModel& m,
                                                                         const QVector<SiObjectRow>& objects,
                                                                         const QStringList& databases);
