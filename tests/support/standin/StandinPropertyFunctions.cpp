#include "StandinPropertyFunctions.h"

#include <QSet>

#include "StandinDatabase.h"
#include "StandinFunctionArgs.h"
#include "StandinModel.h"
#include "StandinServer.h"

using standinfn::contextOf;
using standinfn::isNull;
using standinfn::refuse;
using standinfn::resultText;
using standinfn::textOf;

namespace {

// The columns of a table or view of the current database; null for another object.
const QVector<SiColumn>* columnsOf(FunctionContext* fc, int id) {
  if (!fc->current) return nullptr;
  const SiModelIndex& ix = fc->current->model().index();
  if (const SiTable* t = ix.tables.value(id)) return &t->columns;
  if (const SiModule* m = ix.modules.value(id); m && m->xtype == QLatin1String("V")) return &m->columns;
  return nullptr;
}

// "COLUMNPROPERTY (Transact-SQL)"'s properties that the stand-in does not keep.
bool listedColumnProperty(const QString& p) {
  static const QSet<QString> listed = {
      "fulltexttypecolumn", "generatedalwaystype", "iscolumnset",  "iscursortype",       "isdeterministic",
      "isfulltextindexed",  "ishidden",            "isidnotforrepl", "isindexable",       "isoutparam",
      "isprecise",          "isrowguidcol",        "issparse",       "issystemverified",  "isxmlindexable",
      "statisticalsemantics", "systemdataaccess",  "userdataaccess", "usesansitrim",      "isdeterministic",
      "octetmaxlen"};
  return listed.contains(p);
}

// COLUMNPROPERTY(id, column, property): int.
void fnColumnProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
  const int id = sqlite3_value_int(argv[0]);
  const QString p = textOf(argv[2]).trimmed().toLower();
  const QVector<SiColumn>* columns = columnsOf(fc, id);
  if (!columns) {
    // A procedure's or function's parameters are not kept as the catalog has them.
    if (fc->current && fc->current->model().index().modules.contains(id))
      return refuse(ctx, QStringLiteral("COLUMNPROPERTY of a procedure's or function's parameter"));
    return sqlite3_result_null(ctx);
  }
  const QString name = textOf(argv[1]);
  const SiColumn* c = nullptr;
  for (const SiColumn& col : *columns)
    if (col.name.compare(name, Qt::CaseInsensitive) == 0) c = &col;
  if (!c) return sqlite3_result_null(ctx);
  const SqlTypeInfo* ti = c->type.info();
  const QString& type = c->type.name;
  if (p == QLatin1String("allowsnull")) return sqlite3_result_int(ctx, c->nullable ? 1 : 0);
  if (p == QLatin1String("columnid")) return sqlite3_result_int(ctx, c->colid);
  if (p == QLatin1String("iscomputed")) return sqlite3_result_int(ctx, c->computed ? 1 : 0);
  if (p == QLatin1String("isidentity")) return sqlite3_result_int(ctx, c->identity ? 1 : 0);
  if (p == QLatin1String("precision")) {
    // "the length for the data type of the column ... -1 = xml or large value
    // type", as syscolumns.prec gives it; text, ntext and image not settled.
    if (type == QLatin1String("text") || type == QLatin1String("ntext") || type == QLatin1String("image"))
      return refuse(ctx, QStringLiteral("COLUMNPROPERTY Precision of a text, ntext or image column"));
    if (type == QLatin1String("xml")) return sqlite3_result_int(ctx, -1);
    if (ti && (ti->kind == SqlTypeInfo::Char || ti->kind == SqlTypeInfo::NChar || ti->kind == SqlTypeInfo::Binary))
      return sqlite3_result_int(ctx, c->type.prec());
    return sqlite3_result_int(ctx, ti && ti->numericBased() ? c->type.prec() : 0);
  }
  if (p == QLatin1String("scale")) {
    // The scale of an exact number; of other types it is not settled here.
    if (ti && (ti->kind == SqlTypeInfo::Decimal || (ti->kind == SqlTypeInfo::Fixed && ti->scale >= 0 &&
                                                    !c->type.isDateTime() && !c->type.hasFractionScale())))
      return sqlite3_result_int(ctx, c->type.scaleValue().toInt());
    return refuse(ctx, QStringLiteral("COLUMNPROPERTY Scale of a column of type %1").arg(type));
  }
  if (p == QLatin1String("charmaxlen")) {
    // INFORMATION_SCHEMA.COLUMNS.CHARACTER_MAXIMUM_LENGTH: characters of a
    // character or binary type, -1 for xml and the max types, NULL otherwise.
    if (type == QLatin1String("xml")) return sqlite3_result_int(ctx, -1);
    if (type == QLatin1String("text") || type == QLatin1String("image")) return sqlite3_result_int(ctx, 2147483647);
    if (type == QLatin1String("ntext")) return sqlite3_result_int(ctx, 1073741823);
    if (ti && (ti->kind == SqlTypeInfo::Char || ti->kind == SqlTypeInfo::NChar || ti->kind == SqlTypeInfo::Binary))
      return sqlite3_result_int(ctx, c->type.prec());
    return sqlite3_result_null(ctx);
  }
  if (listedColumnProperty(p))
    return refuse(ctx, QStringLiteral("COLUMNPROPERTY %1, which the stand-in does not keep").arg(textOf(argv[2])));
  sqlite3_result_null(ctx);
}

// COL_NAME(table_id, column_id): sysname; NULL where either is not there.
void fnColName(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  const QVector<SiColumn>* columns = columnsOf(fc, sqlite3_value_int(argv[0]));
  const int colid = sqlite3_value_int(argv[1]);
  for (const SiColumn& c : columns ? *columns : QVector<SiColumn>())
    if (c.colid == colid) return resultText(ctx, c.name);
  sqlite3_result_null(ctx);
}

// DATABASEPROPERTYEX(database, property): sql_variant. Every database here
// has the server's collation, is online and read-write (ALTER DATABASE SET
// OFFLINE and READ_ONLY are refused).
void fnDatabasePropertyEx(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  if (!fc->server->database(textOf(argv[0]))) return sqlite3_result_null(ctx);
  const QString p = textOf(argv[1]).trimmed().toLower();
  if (p == QLatin1String("collation")) return resultText(ctx, QStringLiteral("SQL_Latin1_General_CP1_CI_AS"));
  if (p == QLatin1String("status")) return resultText(ctx, QStringLiteral("ONLINE"));
  if (p == QLatin1String("updateability")) return resultText(ctx, QStringLiteral("READ_WRITE"));
  // "DATABASEPROPERTYEX (Transact-SQL)"'s other properties: the options,
  // recovery model and user access ALTER DATABASE sets are taken but not kept,
  // the version and sort ids are the engine's.
  static const QSet<QString> listed = {
      "comparisonstyle", "edition", "isansinulldefault", "isansinullsenabled", "isansipaddingenabled",
      "isansiwarningsenabled", "isarithmeticabortenabled", "isautoclose", "isautocreatestatistics",
      "isautocreatestatisticsincremental", "isautoshrink", "isautoupdatestatistics", "isclone",
      "isclosecursorsoncommitenabled", "isdatabasesuspendedforsnapshotbackup", "isfulltextenabled", "isinstandby",
      "islocalcursorsdefault", "ismemoryoptimizedelevatetosnapshotenabled", "ismergepublished", "isnullconcat",
      "isnumericroundabortenabled", "isparameterizationforced", "isquotedidentifiersenabled", "ispublished",
      "isrecursivetriggersenabled", "issubscribed", "issyncwithbackup", "istornpagedetectionenabled",
      "isverifiedclone", "isxtpsupported", "lastgoodcheckdbtime", "lcid", "maxsizeinbytes", "recovery",
      "serviceobjective", "serviceobjectiveid", "sqlsortorder", "useraccess", "version", "replicaid"};
  if (listed.contains(p))
    return refuse(ctx, QStringLiteral("DATABASEPROPERTYEX %1, which the stand-in does not keep").arg(textOf(argv[1])));
  sqlite3_result_null(ctx);
}

}  // namespace

void RegisterPropertyFunctions(sqlite3* db, FunctionContext* fc) {
  sqlite3_create_function(db, "columnproperty", 3, SQLITE_UTF8, fc, fnColumnProperty, nullptr, nullptr);
  sqlite3_create_function(db, "col_name", 2, SQLITE_UTF8, fc, fnColName, nullptr, nullptr);
  sqlite3_create_function(db, "databasepropertyex", 2, SQLITE_UTF8, fc, fnDatabasePropertyEx, nullptr, nullptr);
}
