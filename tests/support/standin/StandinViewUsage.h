#pragma once
// INFORMATION_SCHEMA.VIEW_TABLE_USAGE and VIEW_COLUMN_USAGE (9.0 on), the
// columns and types of "VIEW_TABLE_USAGE (Transact-SQL)" and
// "VIEW_COLUMN_USAGE (Transact-SQL)": a row for each table of the database a
// view's SELECT reads (columns or not), and for each of those tables'
// columns it reads anywhere in its definition (`*` taking the columns it
// stood for when the view was made), from what the view read then.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

struct SiDatabaseModel;

QStringList InfoViewTableUsageColumns();
QStringList InfoViewColumnUsageColumns();

struct ViewUsageRows {
  QVector<QVariantList> tableUsage, columnUsage;
};
ViewUsageRows ViewUsageRowsOf(const SiDatabaseModel& m, const QString& catalog);

// What the pages do not settle, so that a read of either view in a database
// holding such a view fails with 50000: a view reading another view or a
// user function (whether the tables they read are "used in" it), or an
// object outside the database's tables (a catalog view); one whose table was since renamed or dropped, or a column it read
// renamed, dropped or changed (whether SQL Server's dependencies follow is
// not said). False, with why, where the database holds one.
bool ViewUsageSettled(const SiDatabaseModel& m, QString* why);
