#pragma once
// INFORMATION_SCHEMA.DOMAINS, COLUMN_DOMAIN_USAGE and DOMAIN_CONSTRAINTS
// (9.0 on), with the columns and types of their pages "<NAME>
// (Transact-SQL)": a row for each alias type (CREATE TYPE ... FROM,
// sp_addtype) and for each table column of one. No statement here makes a
// rule or a default, so no alias type has one bound: DOMAIN_DEFAULT is NULL
// and DOMAIN_CONSTRAINTS ("each alias data type ... that has a rule bound to
// it") has no rows.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

struct SiDatabaseModel;
struct SiObjectRow;

QStringList InfoDomainsColumns();
QStringList InfoColumnDomainUsageColumns();
QStringList InfoDomainConstraintsColumns();

struct DomainViewRows {
  QVector<QVariantList> domains, columnDomainUsage;
};
DomainViewRows DomainViewRowsOf(const SiDatabaseModel& m, const QVector<SiObjectRow>& objects, const QString& catalog);

// COLUMN_DOMAIN_USAGE lists "each column ... that has an alias data type",
// naming its table. Not settled by the page, so a read in a database holding
// one fails with 50000: a view's column of an alias type (whether a view is
// such a "table"), a column of sysname (no alias type, though COLUMNS names
// it as a domain), a table-valued function (whose columns are not derived
// here). False, with why, where the database holds one.
bool ColumnDomainUsageSettled(const SiDatabaseModel& m, QString* why);
