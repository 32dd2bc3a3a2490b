#include "StandinCatalogGaps.h"

#include <sqlite3.h>

#include <QByteArray>

#include "StandinConstraintViews.h"
#include "StandinDatabase.h"
#include "StandinDecimal.h"
#include "StandinFunctionArgs.h"
#include "StandinModel.h"
#include "StandinParametersView.h"
#include "StandinServer.h"

namespace {

thread_local int writing = 0;

// standin_unsettled(anchor, what): the refusal of a catalog value not followed.
void fnUnsettled(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (writing > 0) return sqlite3_result_null(ctx);
  const QByteArray u = QByteArray(kRefusalMark) + "a catalog value the stand-in does not follow (" +
                       reinterpret_cast<const char*>(sqlite3_value_text(argv[1])) + ')';
  sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// The columns of the table or view `id` of the session's databases (ids are
// the server's own, one database each); null for another object.
const QVector<SiColumn>* columnsOf(FunctionContext* fc, int id) {
  auto in = [id](StandinDatabase* db) -> const QVector<SiColumn>* {
    if (!db) return nullptr;
    const SiModelIndex& ix = db->model().index();
    if (const SiTable* t = ix.tables.value(id)) return &t->columns;
    if (const SiModule* m = ix.modules.value(id)) return &m->columns;
    return nullptr;
  };
  if (const QVector<SiColumn>* found = in(fc->current)) return found;
  for (const QString& name : fc->server ? fc->server->databaseNames() : QStringList())
    if (const QVector<SiColumn>* found = in(fc->server->database(name))) return found;
  return nullptr;
}

// standin_column_flags(id, colid, number, which): syscolumns.status (0) or isnullable (1).
void fnColumnFlags(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (writing > 0) return sqlite3_result_null(ctx);
  const bool status = sqlite3_value_int(argv[3]) == 0;
  if (sqlite3_value_int(argv[2]) > 0)
    return standinfn::refuse(ctx, QStringLiteral("a catalog value the stand-in does not follow (syscolumns.%1 of a "
                                                 "procedure's parameter)")
                                      .arg(QLatin1String(status ? "status" : "isnullable")));
  const QVector<SiColumn>* columns = columnsOf(standinfn::contextOf(ctx), sqlite3_value_int(argv[0]));
  const int colid = sqlite3_value_int(argv[1]);
  for (const SiColumn& c : columns ? *columns : QVector<SiColumn>())
    if (c.colid == colid) {
      // "sys.syscolumns": 0x10, ANSI padding in effect when a varchar or varbinary column was added (the stand-in
      // keeps ANSI_PADDING ON).
      const bool padded = c.type.name == QLatin1String("varchar") || c.type.name == QLatin1String("varbinary");
      return sqlite3_result_int(ctx, status ? (c.nullable ? 0x08 : 0) | (padded ? 0x10 : 0) | (c.identity ? 0x80 : 0)
                                            : c.nullable ? 1 : 0);
    }
  standinfn::refuse(ctx, QStringLiteral("syscolumns of an object the session's databases no longer hold"));
}

// standin_referenced_key(catalog, schema, name, part): REFERENTIAL_CONSTRAINTS.UNIQUE_CONSTRAINT_* of the
// foreign key, from the model of the database the row is of.
void fnReferencedKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (writing > 0) return sqlite3_result_null(ctx);
  FunctionContext* fc = standinfn::contextOf(ctx);
  const QString catalog = standinfn::textOf(argv[0]);
  StandinDatabase* db = fc->server ? fc->server->database(catalog) : nullptr;
  QString value, why = QStringLiteral("the referenced key of a foreign key of a database no longer held");
  if (db && ReferencedKeyPart(db->model(), catalog, standinfn::textOf(argv[1]), standinfn::textOf(argv[2]),
                              sqlite3_value_int(argv[3]), &value, &why))
    return standinfn::resultText(ctx, value);
  standinfn::refuse(ctx, QStringLiteral("a catalog value the stand-in does not follow (%1)").arg(why));
}

// standin_parameter_mode(catalog, schema, name, position): INFORMATION_SCHEMA.PARAMETERS.PARAMETER_MODE.
void fnParameterMode(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (writing > 0) return sqlite3_result_null(ctx);
  FunctionContext* fc = standinfn::contextOf(ctx);
  StandinDatabase* db = fc->server ? fc->server->database(standinfn::textOf(argv[0])) : nullptr;
  QString mode, why = QStringLiteral("the parameters of a database no longer held");
  if (db && ParameterModeOf(db->model(), standinfn::textOf(argv[1]), standinfn::textOf(argv[2]),
                            sqlite3_value_int(argv[3]), &mode, &why))
    return standinfn::resultText(ctx, mode);
  standinfn::refuse(ctx, QStringLiteral("a catalog value the stand-in does not follow (%1)").arg(why));
}

}  // namespace

QString SyscolumnsFlagColumn(const char* name, const char* type) {
  return QStringLiteral("%1 %2 AS (standin_column_flags(id, colid, number, %3))")
      .arg(QLatin1String(name), QLatin1String(type), QLatin1String(qstrcmp(name, "status") == 0 ? "0" : "1"));
}

QString UnsettledColumn(const char* name, const char* type, const char* anchor, const char* what) {
  return QStringLiteral("%1 %2 AS (standin_unsettled(%3, '%4'))")
      .arg(QLatin1String(name), QLatin1String(type), QLatin1String(anchor), QLatin1String(what));
}

QString SyscolumnsPrecColumn() {
  // Characters of a character or binary type (-1 for max; nchar and nvarchar
  // hold two bytes a character, sysname 128), xml -1, else the precision.
  return QStringLiteral(
      "prec smallint AS (CASE WHEN xtype IN (34, 35, 99) THEN standin_unsettled(id, 'syscolumns.prec of a text, "
      "ntext or image column') WHEN xtype IN (165, 167, 173, 175) THEN length WHEN xtype IN (231, 239) THEN CASE "
      "WHEN length = -1 THEN -1 ELSE length / 2 END WHEN xtype = 241 THEN -1 ELSE xprec END)");
}

void RegisterCatalogGapFunctions(sqlite3* db, FunctionContext* context) {
  // Deterministic, as a generated column needs; its anchor keeps SQLite from
  // computing it once for the whole statement.
  sqlite3_create_function(db, "standin_unsettled", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnUnsettled,
                          nullptr, nullptr);
  sqlite3_create_function(db, "standin_column_flags", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, context, fnColumnFlags,
                          nullptr, nullptr);
  sqlite3_create_function(db, "standin_referenced_key", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, context,
                          fnReferencedKey, nullptr, nullptr);
  sqlite3_create_function(db, "standin_parameter_mode", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, context,
                          fnParameterMode, nullptr, nullptr);
}

bool AsksForSystemTables(const Tokens& s, int b, int e, int major) {
  auto own = [&](const QString& text) {
    const QString v = text.trimmed();
    for (const char* k : {"SYSTEM_TABLE", "IsSystemTable", "S", "INTERNAL_TABLE", "SERVICE_QUEUE", "IT", "SQ"}) {
      if (major < 9 && qstrcmp(k, "INTERNAL_TABLE") == 0) break;
      if (v.compare(QLatin1String(k), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
  };
  for (int i = b; i < e; ++i) {
    const Token& t = s[i];
    if (t.is("SYSTEM_TABLE") || t.is("IsSystemTable")) return true;
    if (t.kind != TokKind::String || !own(t.value) || i == b) continue;
    const QString v = t.value.trimmed();
    if (v.compare(QLatin1String("SYSTEM_TABLE"), Qt::CaseInsensitive) == 0 ||
        v.compare(QLatin1String("IsSystemTable"), Qt::CaseInsensitive) == 0)
      return true;
    // = 'S' or an item of IN (...), unless NOT IN.
    const Token& before = s[i - 1];
    if (before.text == QLatin1String("=")) return true;
    if (before.kind == TokKind::LParen || before.kind == TokKind::Comma) {
      int k = i - 1;
      while (k > b && s[k].kind != TokKind::LParen) --k;
      if (k > b && s[k - 1].is("IN") && !(k - 1 > b && s[k - 2].is("NOT"))) return true;
    }
  }
  return false;
}

bool AsksForUnlistedPermissions(const Tokens& s, int b, int e) {
  auto named = [](const Token& t, const char* name) {
    return t.isName() && t.value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
  };
  for (int i = b; i < e; ++i) {
    if (named(s[i], "major_id") && i + 1 < e) {
      // major_id 0 is the database's own permissions (dbo's CONNECT,
      // public's database-level ones), below 0 SQL Server's objects.
      if (s[i + 1].text == QLatin1String("=") && i + 2 < e && s[i + 2].text != QLatin1String("0") &&
          s[i + 2].text != QLatin1String("-"))
        return false;
      if (i + 2 < e && s[i + 1].text == QLatin1String(">") && s[i + 2].text == QLatin1String("0")) return false;
    }
    // [INNER] JOIN sys.objects / sys.schemas: a row of no object has no partner.
    if (s[i].is("JOIN") && i + 3 < e && named(s[i + 1], "sys") && s[i + 2].text == QLatin1String(".") &&
        (named(s[i + 3], "objects") || named(s[i + 3], "schemas"))) {
      const bool outer = i > b && (s[i - 1].is("LEFT") || s[i - 1].is("RIGHT") || s[i - 1].is("FULL") ||
                                   s[i - 1].is("OUTER") || s[i - 1].is("CROSS"));
      if (!outer) return false;
    }
  }
  return true;
}

CatalogWriteScope::CatalogWriteScope() { ++writing; }
CatalogWriteScope::~CatalogWriteScope() { --writing; }
