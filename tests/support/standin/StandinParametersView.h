#pragma once
// sys.parameters (9.0 on): a row for each parameter of the procedures and
// functions the stand-in keeps, numbered from 1 as declared, and a scalar
// function's return value as parameter 0 with an empty name, as
// "sys.parameters (Transact-SQL)" describes them. has_default_value is 0 and
// default_value NULL for T-SQL modules, as the page says. is_readonly came
// with 10.0; is_nullable and the encryption columns are listed from 13.0
// ("Applies to: SQL Server 2016 and later"); whether 11.0 and 12.0 have
// is_nullable is not settled here, so there it refuses when read (and `*`).
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include "StandinLexer.h"
#include "StandinModel.h"

class ConnectionResolver;

QStringList SysParametersColumns(int major);

// A procedure's or function's parameter as declared: its type as a column of
// that type would have it.
struct ModuleParameter {
  QString name;  // empty for a scalar function's return value
  SiColumn column;
  bool output = false;
};

// Whether the module is of a kind that has parameters (P, FN, IF, TF).
bool HasParameters(const SiModule& mod);

// Its parameters in declaration order (a scalar function's return value
// first); false where the stand-in does not read them (a cursor, a table
// type, NOT NULL, a type it does not know).
bool ModuleParameters(const SiDatabaseModel& m, const SiModule& mod, QVector<ModuleParameter>* out);

// As a procedure or function is made: 2715 for the first parameter whose
// type is written as a name that is neither built in nor one of the
// database's alias types. A cursor or table-valued (READONLY) parameter is
// left as it is.
void RefuseUnknownParameterTypes(const SiDatabaseModel& m, const SiModule& mod);

// The rows, one value for each column that is not generated; `rowVersionType`
// as StandinServer::rowVersionUserType.
QVector<QVariantList> ParameterRows(const SiDatabaseModel& m, int rowVersionType);

// The type numbers sys.columns and sys.parameters give a column or parameter
// of that type: system_type_id, user_type_id (an alias type's own id, sysname
// 256), max_length in bytes (-1 for max), precision and scale (0 where not
// numeric-based).
struct CatalogTypeIds {
  int systemTypeId = 0;
  int userTypeId = 0;
  int maxLength = 0;
  int precision = 0;
  int scale = 0;
};
CatalogTypeIds CatalogTypeIdsOf(const SiColumn& c, int rowVersionType);

// INFORMATION_SCHEMA.PARAMETERS (9.0 on), the columns and types of
// "PARAMETERS (Transact-SQL)": the same parameters, a scalar function's
// return value ORDINAL_POSITION 0 with IS_RESULT 'YES' and no name.
// PARAMETER_MODE is 'IN' for an input parameter; whether an OUTPUT one (both
// ways in T-SQL) is OUT or INOUT, and what the return value's is, the page
// does not say: those rows refuse it when read (ParameterModeOf).
// CHARACTER_SET_CATALOG of a character type (its catalog name unsaid) and
// DATETIME_PRECISION of date, time, datetime2 and datetimeoffset (the page
// names datetime and smalldatetime only) refuse too.
QStringList InfoParametersColumns();
QVector<QVariantList> InfoParameterRows(const SiDatabaseModel& m, const QString& catalog);

// PARAMETER_MODE of the parameter at `position` of the module `name` in
// schema `schema`; false, with why, where it is not settled.
bool ParameterModeOf(const SiDatabaseModel& m, const QString& schema, const QString& name, int position,
                     QString* mode, QString* why);

// A read of sys.parameters or INFORMATION_SCHEMA.PARAMETERS in a database
// holding a module whose parameters the stand-in does not read (a cursor, a
// table type, NOT NULL, a type it does not know) fails with 50000 rather than
// leave them out; so does one of INFORMATION_SCHEMA.PARAMETERS where a
// table-valued function is held ("For functions, this view also returns one
// row with return value information", while sys.parameters has such a row
// for a scalar function only).
void RefuseUnreadParameters(const ConnectionResolver& host, const QString& original);
