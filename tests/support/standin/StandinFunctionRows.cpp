#include "StandinFunctionRows.h"

#include <QHash>

#include <new>
#include <optional>

#include "StandinControlFlow.h"
#include "StandinDatabase.h"
#include "StandinError.h"
#include "StandinFunctionArgs.h"
#include "StandinFunctionRuns.h"
#include "StandinModel.h"
#include "StandinQueryClauses.h"
#include "StandinRowFailures.h"
#include "StandinSqlite.h"
#include "StandinUserFunctions.h"

namespace {

QString quoted(const QString& s) { return u'\'' + QString(s).replace(u'\'', QLatin1String("''")) + u'\''; }

QVariant valueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    case SQLITE_TEXT: return standinfn::textOf(v);
    default: return {};
  }
}

void result(sqlite3_context* ctx, const QVariant& value) {
  if (value.isNull()) return sqlite3_result_null(ctx);
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return sqlite3_result_int64(ctx, value.toLongLong());
    case QMetaType::Double: return sqlite3_result_double(ctx, value.toDouble());
    case QMetaType::QByteArray: {
      const QByteArray b = value.toByteArray();
      return sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: return standinfn::resultText(ctx, value.toString());
  }
}

// The reason inside a refusal's "cannot run this statement (reason): ...".
QString reasonOf(const StandinError& e) {
  const QString& m = e.message();
  const int open = int(m.indexOf(u'('));
  int depth = 0;
  for (int k = open; open >= 0 && k < m.size(); ++k) {
    if (m[k] == u'(') ++depth;
    if (m[k] == u')' && --depth == 0) return m.mid(open + 1, k - open - 1);
  }
  return m;
}

// A function's definition read once per text, not once per row.
const UserFunctionBody* definition(const SiModule& f, QString* why) {
  thread_local QHash<QString, UserFunctionBody> read;
  if (const auto it = read.constFind(f.text); it != read.constEnd()) return &*it;
  UserFunctionBody body;
  if (!ReadUserFunction(f, &body, why)) return nullptr;
  if (read.size() > 64) read.clear();
  return &*read.insert(f.text, body);
}

// The last settled call's error, and SQLite's message of it.
thread_local QString raisedText;
thread_local std::optional<StandinError> raised;

void fnFunctionRow(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  FunctionContext* fc = standinfn::contextOf(ctx);
  const QString schema = standinfn::textOf(argv[0]), name = standinfn::textOf(argv[1]);
  const QString full = schema + u'.' + name;
  BatchHost* host = fc->functionHost;
  SiDatabaseModel* m = fc->current ? &fc->current->model() : nullptr;
  const SiSchema* owner = m ? m->schema(schema) : nullptr;
  const SiModule* f = owner ? m->module(owner->id, name) : nullptr;
  if (!host || !f)
    return standinfn::refuse(ctx, QStringLiteral("the user function %1 called per row where no batch runs").arg(full));
  QString why;
  const UserFunctionBody* body = definition(*f, &why);
  if (!body) return standinfn::refuse(ctx, QStringLiteral("the user function %1: %2").arg(full, why));
  QVariantList values;
  const bool settled = sqlite3_value_int(argv[2]) != 0;
  for (int k = 3; k < argc; ++k) values << valueOf(argv[k]);
  ++host->rowCallLevels;
  try {
    const QVariant value = ScalarFunctionValue(*host, *f, schema, *body, values, full);
    --host->rowCallLevels;
    result(ctx, value);
  } catch (const StandinError& e) {
    --host->rowCallLevels;
    if (e.isCancel()) return sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    if (e.isRefusal()) return standinfn::refuse(ctx, reasonOf(e));
    if (settled) {
      raisedText = QStringLiteral("SQLSERVER|%1|%2|%3").arg(e.number()).arg(e.sqlState(), e.message());
      raised = e;
      return RaiseExpressionFailure(ctx, raisedText.toUtf8());
    }
    standinfn::refuse(ctx, QStringLiteral("error %1 of the user function %2 called per row: on which rows, and in "
                                          "which order, SQL Server calls it is its plan's")
                               .arg(e.number())
                               .arg(full));
  } catch (const std::bad_alloc&) {
    --host->rowCallLevels;
    sqlite3_result_error_nomem(ctx);
  }
}

}  // namespace

Tokens FunctionRowCall(const SiModule& f, const QString& schema, const UserFunctionBody& body,
                       const QVector<Tokens>& converted, bool settled) {
  Tokens out = Significant(Tokenize(QStringLiteral("CAST((%1(%2, %3, %4")
                                        .arg(QLatin1String(kFunctionRowName), quoted(schema), quoted(f.name))
                                        .arg(settled ? 1 : 0)));
  for (const Tokens& value : converted) {
    out << SynthToken(QStringLiteral(","), TokKind::Comma);
    out += value;
  }
  out += Significant(Tokenize(QStringLiteral(")) AS %1)").arg(body.returnType)));
  return out;
}

bool FunctionRowErrorSettled(const Tokens& s, int k) {
  if (s.isEmpty() || !s[0].is("SELECT") || k <= 0) return false;
  enum class Part { Items, Sources, After } part = Part::Items;
  int depth = 0;
  for (int i = 1; i < s.size(); ++i) {
    const Token& t = s[i];
    if (t.kind == TokKind::LParen) ++depth;
    if (t.kind == TokKind::RParen) --depth;
    if (i == k && (depth != 0 || part != Part::Items)) return false;  // under a function, a subquery, or no item
    for (const char* w : {"JOIN", "APPLY", "UNION", "EXCEPT", "INTERSECT", "GROUP", "HAVING", "OVER", "TOP",
                          "DISTINCT", "PIVOT", "UNPIVOT", "TABLESAMPLE"})
      if (t.is(w)) return false;
    if (part == Part::Items) {
      for (const char* w : {"CASE", "IIF", "COALESCE", "ISNULL", "NULLIF", "CHOOSE", "AND", "OR"})
        if (t.is(w)) return false;
      if (i + 1 < s.size() && s[i + 1].kind == TokKind::LParen && AggregateName(t)) return false;
    }
    if (depth != 0) continue;
    if (part == Part::Items && t.is("FROM")) {
      part = Part::Sources;
    } else if (part == Part::Sources) {
      if (t.is("WHERE") || t.is("ORDER") || t.is("OPTION") || t.is("FOR")) part = Part::After;
      if (t.kind == TokKind::Comma) return false;  // a second source
    }
  }
  return true;
}

bool FunctionRowError(const QString& sqliteMessage, StandinError* error) {
  if (!raised || sqliteMessage != raisedText) return false;
  *error = *raised;
  raised.reset();
  return true;
}

void RegisterFunctionRows(sqlite3* db, FunctionContext* context) {
  sqlite3_create_function(db, kFunctionRowName, -1, SQLITE_UTF8, context, fnFunctionRow, nullptr, nullptr);
}
