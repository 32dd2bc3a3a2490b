// A session's SELECT, INSERT, UPDATE and DELETE through SQLite, and SELECT ... INTO.
#include "StandinSessionImpl.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <optional>

#include "StandinCatalogGaps.h"
#include "StandinFunctionRows.h"
#include "StandinSystemRows.h"
#include "StandinControlFlow.h"
#include "StandinDatabase.h"
#include "StandinDatabaseStatements.h"
#include "StandinDecimal.h"
#include "StandinDates.h"
#include "StandinDdl.h"
#include "StandinDuplicateKey.h"
#include "StandinLexer.h"
#include "StandinResultNullability.h"
#include "StandinRecursion.h"
#include "StandinRowFailures.h"
#include "StandinRowLocks.h"
#include "StandinRowsBefore.h"
#include "StandinRowsReached.h"
#include "StandinRewrite.h"
#include "StandinScopes.h"
#include "StandinScript.h"
#include "StandinUpdateFrom.h"
#include "StandinServer.h"
#include "StandinSqliteErrors.h"
#include "StandinStatements.h"
#include "StandinTemporary.h"
#include "StandinTransaction.h"
#include "StandinTriggers.h"
#include "StandinValues.h"

namespace {

// The type the statement tells for result column c of `columns`, given one
// per select item: "*" and "+" mark a * item (see itemTypes), whose columns
// stand between the items before it and those after it.
QString ItemTypeOfColumn(const QStringList& items, int c, int columns) {
  if (items.size() == columns) return items[c] == QLatin1String("+") ? QString() : items[c];
  int first = -1, last = -1;
  for (int k = 0; k < items.size(); ++k)
    if (items[k] == QLatin1String("*") || items[k] == QLatin1String("+")) {
      if (first < 0) first = k;
      last = k;
    }
  if (first < 0) return {};  // not a SELECT's own items
  if (c < first) return items[c];
  const int fromEnd = columns - c;  // 1 for the last column
  if (fromEnd < int(items.size()) - last) return items[items.size() - fromEnd];
  return items.contains(QStringLiteral("*")) ? QStringLiteral("*") : QString();
}

bool plainIdentifier(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_#@][A-Za-z0-9_#@$]*$"));
  return re.match(s).hasMatch();
}

}  // namespace

int StandinSession::Impl::topLevelInto(const Tokens& s, int b, int e) {
  int depth = 0;
  for (int i = b; i < e; ++i) {
    if (s[i].kind == TokKind::LParen) ++depth;
    if (s[i].kind == TokKind::RParen) --depth;
    if (depth != 0) continue;
    if (s[i].is("FROM")) return -1;
    if (s[i].is("INTO")) return i;
  }
  return -1;
}

QVariantList StandinSession::Impl::takeParams(int count) {
  QVariantList out;
  for (int i = 0; i < count; ++i) out << params.value(paramPos++);
  return out;
}

sqlite3_stmt* StandinSession::Impl::prepare(const QString& sql, const QString& original) {
  sqlite3_stmt* st = nullptr;
  const QByteArray u = sql.toUtf8();
  if (sqlite3_prepare_v2(conn, u.constData(), static_cast<int>(u.size()), &st, nullptr) != SQLITE_OK) {
    int values = 0, columns = 0;
    const bool counted =
        insertShape.known && InsertValueCount(QString::fromUtf8(sqlite3_errmsg(conn)), &values, &columns);
    const StandinError err = counted ? InsertCountError(insertShape, values, columns, original)
                                     : SqliteStatementError(conn, original, sql, current->name(), &current->model());
    sqlite3_finalize(st);
    throw err;
  }
  return st;
}

void StandinSession::Impl::dml(const Tokens& s, int b, int e, const QString& original) {
  const bool stream = streamNext;
  streamNext = false;
  ConnectionResolver host(*server, current, conn, &extra);
  host.runFunctionsOn(this);
  host.readViewsAsQueries();
  int count = 0;
  QString sql;
  QStringList itemTypes;
  QStringList itemNulls;
  QVector<SelectItemType> items;  // an INSERT ... EXEC's result set: its collations
  try {
    sql = RewriteStatement(s, b, e, host, &count, original, &itemTypes, captured ? &items : nullptr, &itemNulls);
    RefuseReadsOfUnheldRows(host, s, b, e, original);
    // A view is read by SELECT and INSERT ... SELECT; UPDATE and DELETE
    // through a view's rows, or beside them, are not followed here.
    const int verb = s[b].is("WITH") ? AfterCommonTableExpressions(s, b) : b;
    if (host.readsViews() && (verb < b || verb >= e || !(s[verb].is("SELECT") || s[verb].is("INSERT"))))
      throw StandinError::unsupported(QStringLiteral("a view read by UPDATE or DELETE"), original);
  } catch (...) {
    detachExtra();
    throw;
  }
  const QVariantList values = takeParams(count);
  // Rows of user tables come in no promised order: reversed; the catalog
  // views keep their id order, as the server's system tables give it.
  setReversedScans(server->enforces(StandinRule::UnorderedRows) && !host.readsCatalog());
  sqlite3_stmt* st = nullptr;
  // A changed row's lock timed out as the rows were read: a SELECT's columns went out before it.
  std::optional<StandinError> lockTimedOut;
  try {
    st = prepare(sql, original);
  } catch (const StandinError& e) {
    if (e.number() == kLockTimeout) st = PrepareUnwatched(conn, sql);
    if (st && sqlite3_column_count(st) > 0) {
      lockTimedOut = e;
    } else {
      sqlite3_finalize(st);
      detachExtra();
      // The catalog views carry only some of SQL Server's columns: one they lack is refused, not 207.
      if (e.number() == StandinError::kInvalidColumn && host.readsCatalog())
        throw StandinError::unsupported(
            QStringLiteral("a column the stand-in's catalog views lack (%1)").arg(e.message()), original);
      throw;
    }
  } catch (...) {
    detachExtra();
    throw;
  }
  // A statement writing the catalog tables (a test's setup) computes their
  // generated columns too: the refusal is for readers (StandinCatalogGaps.h).
  std::optional<CatalogWriteScope> catalogWrite;
  if (host.readsCatalog() && !sqlite3_stmt_readonly(st)) catalogWrite.emplace();
  for (int i = 0; i < values.size(); ++i) SqliteBind(st, i + 1, values[i]);
  const int columns = sqlite3_column_count(st);
  // Expression columns take their type from all their values: only table columns stream.
  // A user function run per row re-enters the session as it is stepped: computed before the client reads.
  bool streaming = stream && columns > 0 && !lockTimedOut && !captured &&
                   !sql.contains(QLatin1String(kFunctionRowName));
  StandinResultSet set;
  QVector<TypeSpec> types;
  QVector<bool> declared;
  // SQLite names a bare NULL item "NULL"; SQL Server gives it no name, as any
  // expression. An alias keeps its name, spaces and all: a bracketed name, or a
  // string after AS or before `=` ('alias' = expression).
  bool nullAlias = false;
  QStringList aliases;
  for (int i = b; i < e; ++i) {
    if (s[i].kind == TokKind::Quoted && s[i].value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) nullAlias = true;
    if (s[i].kind == TokKind::Quoted || (s[i].kind == TokKind::String && ((i > b && s[i - 1].is("AS")) ||
                                                                         (i + 1 < e && s[i + 1].isOp("=")))))
      aliases << s[i].value;
  }
  const QStringList written = WrittenColumnNames(s, b, e, columns);
  for (int c = 0; c < columns; ++c) {
    StandinColumn col;
    const QString name = ResultColumnName(written, c, QString::fromUtf8(sqlite3_column_name(st, c)));
    const bool fromColumn = sqlite3_column_origin_name(st, c) != nullptr;
    col.name = fromColumn || aliases.contains(name) ||
                       (plainIdentifier(name) && !(name.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 && !nullAlias))
                   ? name
                   : QString();
    const char* decl = sqlite3_column_decltype(st, c);
    types << (decl ? ParseDeclType(QString::fromUtf8(decl)) : TypeSpec());
    declared << (decl != nullptr);
    if (!decl) streaming = false;
    if (fromColumn) describeOrigin(st, c, &col);
    set.columns << col;
  }
  // Each column's nullability: its item's, or the table column's it reads
  // (items that stand for several columns, *, leave it to the latter).
  const bool widened = StatementWidensNullability(s, b, e) || host.readsViews();
  const bool itemsAlign = itemNulls.size() == columns && !itemTypes.contains(QStringLiteral("*")) &&
                          !itemTypes.contains(QStringLiteral("+"));
  for (int c = 0; c < columns; ++c)
    set.columns[c].nullable =
        ResultColumnNullability(itemsAlign ? itemNulls[c] : QString(), set.columns[c].nullable, widened);
  QVector<QVariantList> raw;
  // The set's columns typed, from the statement and the rows read.
  auto typeColumns = [&] {
    // Expression columns take the type the statement gives them, counts the server's rules.
    const QVector<CountKind> countKinds = SelectCountKinds(s, b, e);
    bool setOperation = false;  // SQLite declares a set operation's column by its first branch alone
    for (int i = b, depth = 0; i < e; ++i) {
      if (s[i].kind == TokKind::LParen) ++depth;
      else if (s[i].kind == TokKind::RParen) --depth;
      else if (depth == 0 && (s[i].is("UNION") || s[i].is("EXCEPT") || s[i].is("INTERSECT"))) setOperation = true;
    }
    QVector<bool> unnamed(columns, false);  // computed as its type, which is not settled here
    for (int c = 0; c < columns; ++c) {
      QString itemType = ItemTypeOfColumn(itemTypes, c, columns);
      if (itemType.startsWith(QLatin1String(kOpenExact))) {
        itemType = ComputedDeclaration(itemType);
        unnamed[c] = true;
      }
      if (declared[c]) {
        if (setOperation && !itemType.isEmpty() && itemType != QLatin1String("*") && itemType != QLatin1String("+"))
          types[c] = ParseDeclType(itemType);  // of its branches' type, as "Precision, scale, and length" has it
        continue;
      }
      if (itemType == QLatin1String("*"))  // of an item's type its values do not tell
        throw StandinError::unsupported(
            QStringLiteral("* of a derived table's or common table expression's computed column %1").arg(set.columns[c].name),
            original);
      if (!itemType.isEmpty()) {  // an exact number whose precision the statement tells
        types[c] = ParseDeclType(itemType);
        continue;
      }
      TypeSpec t;
      t.name = QStringLiteral("int");  // COUNT's
      const CountKind countKind = countKinds.value(c, CountKind::None);
      // A view's expression column (SELECT * of it): its type is the view's, not its values'.
      if (countKind == CountKind::None && host.viewReadColumn(set.columns[c].name))
        throw StandinError::unsupported(
            QStringLiteral("a view's column %1 whose type its values would give").arg(set.columns[c].name), original);
      if (countKind == CountKind::CountBig) {
        types[c].name = QStringLiteral("bigint");
        continue;
      }
      if (countKind == CountKind::Count) {
        for (const QVariantList& row : raw)
          if (row[c].toLongLong() > 2147483647LL)
            throw StandinError(8115, QStringLiteral("22003"),
                               QStringLiteral("Arithmetic overflow error converting expression to data type int."));
        types[c] = t;
        continue;
      }
      // A type SQL Server's pages do not settle (a string function's length):
      // named by none, its values as computed. The ADO glue, as a client that
      // reads the type, refuses the statement.
      types[c] = TypeSpec();
    }
    for (int c = 0; c < columns; ++c) {
      const TypeSpec& t = types[c];
      StandinColumn& col = set.columns[c];
      col.typeName = unnamed[c] ? QString() : t.name;
      const SqlTypeInfo* info = t.info();
      if (info &&
          (info->kind == SqlTypeInfo::Char || info->kind == SqlTypeInfo::NChar || info->kind == SqlTypeInfo::Binary))
        col.size = t.length;
      else
        col.size = t.bytes();
      col.precision = info && info->kind == SqlTypeInfo::Decimal
                          ? t.precision
                          : (t.hasFractionScale() ? t.prec() : (info ? info->prec : 0));
      col.scale = t.scaleValue().toInt();
    }
  };
  if (!streaming) {
    int rc = SQLITE_LOCKED;
    const quint64 expressionFailures = ExpressionFailuresRaised();
    while (!lockTimedOut && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      QVariantList row;
      for (int c = 0; c < columns; ++c) row << SqliteColumnValue(st, c);
      raw << row;
    }
    if (rc != SQLITE_DONE) {
      StandinError err =
          lockTimedOut ? *lockTimedOut : SqliteStatementError(conn, original, sql, current->name(), &current->model());
      // A value's expression failed as its row was computed, before the row's
      // conversions were met (StandinRowFailures.h).
      if (!lockTimedOut && columns == 0 && ExpressionFailuresRaised() != expressionFailures &&
          !sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive))
        err = RowFailuresMet(conn, sql, values, *ctx, err, original);
      if (columns > 0 && SentAmidRows(err)) {
        // SQL Server sent the set's columns before the error: the client (or a CATCH block's caller) sees them.
        const bool noRowFirst = lockTimedOut && (OneRowSelect(s, b, e) || OnlyChangedRowsMet(conn));
        sqlite3_finalize(st);
        detachExtra();
        // Past a lock time-out nothing is counted: the count would wait for the same lock.
        err = ErrorAmidRows(err, lockTimedOut ? noRowFirst : raw.isEmpty() && noRowsBefore(err, s, b, e, original),
                            original);
        raw.clear();
        typeColumns();
        if (!captured) result.sets << set;
        throw err;
      }
      // SQL Server 2008 R2 on names the duplicate key.
      const QString version = server->productVersion();
      const bool namesKey =
          server->majorVersion() > 10 || (server->majorVersion() == 10 && version.section(u'.', 1, 1).toInt() >= 50);
      const bool duplicate =
          err.number() == StandinError::kDuplicateKey || err.number() == StandinError::kDuplicateIndexRow;
      const bool update = sql.trimmed().startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive);
      if (duplicate && update) err = UpdateKeyChecked(conn, st, *current, err, original);
      if (!err.isRefusal() && duplicate && namesKey && !sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive))
        err = WithDuplicateKeyValue(conn, st, *current, *ctx, err, update, original);
      sqlite3_finalize(st);
      detachExtra();
      throw err;
    }
    sqlite3_finalize(st);
    detachExtra();
    ThrowIfComparisonRefused(conn, original);
  }
  if (columns == 0) {
    result.rowsAffected = rows = sqlite3_changes(conn);
    return;
  }
  rows = raw.size();  // a streamed result counts its rows as they are stepped
  if (rawRowsOut) *rawRowsOut = raw;
  typeColumns();
  if (captured) {
    captured->push_back(keptSet(set, types, items, raw, original));
    return;
  }
  if (streaming) {
    try {
      set.stream = openCursor(st, types, sql, original);
    } catch (const StandinError& err) {  // its first row failed: the set's columns were sent
      if (!SentAmidRows(err)) throw;
      const StandinError amid = ErrorAmidRows(err, noRowsBefore(err, s, b, e, original), original);
      result.sets << set;
      throw amid;
    }
  } else {
    for (const QVariantList& row : raw) set.rows << sqlRow(row, types);
  }
  result.sets << set;
}

bool StandinSession::Impl::noRowsBefore(const StandinError& error, const Tokens& s, int b, int e,
                                        const QString& original) {
  if (OneRowSelect(s, b, e)) return true;
  // A sort or aggregate over a recursion holds its rows back until the recursion ends.
  if (error.number() == 530 && bounding.s && RecursionLimitSendsNoRows(*bounding.s, bounding.b, bounding.e))
    return true;
  return OneRowReachesSelectList(s, b, e, [&](const Tokens& query) -> qint64 {
    for (const Token& t : query)
      if (t.kind == TokKind::Param) return -1;  // its values were the statement's
    try {
      const QVector<QVariantList> counted = queryNamed(query, original, true);
      return counted.size() == 1 && counted[0].size() == 1 ? counted[0][0].toLongLong() : -1;
    } catch (const StandinError&) {
      return -1;
    }
  });
}

StandinSession::Impl::Target StandinSession::Impl::resolveTarget(const QStringList& parts) {
  Target t;
  t.db = current;
  if (parts.size() == 3 && !parts[0].isEmpty()) t.db = server->database(parts[0]);
  if (!t.db) throw StandinError::invalidObject(parts.join(u'.'));
  const QString schema = parts.size() >= 2 && !parts[parts.size() - 2].isEmpty() ? parts[parts.size() - 2]
                                                                                  : QStringLiteral("dbo");
  t.schema = t.db->model().schema(schema);
  if (!t.schema)
    throw StandinError(2760, QStringLiteral("42000"),
                       QStringLiteral("The specified schema name \"%1\" either does not exist or you do not have "
                                      "permission to use it.")
                           .arg(schema));
  t.name = parts.last();
  return t;
}

StandinError StandinSession::Impl::computedRefused(const SiColumn& c) {
  return StandinError(271, QStringLiteral("42000"),
                      QStringLiteral("The column \"%1\" cannot be modified because it is either a computed column "
                                     "or is the result of a UNION operator.")
                          .arg(c.name));
}

bool StandinSession::Impl::isRowVersion(const SiColumn& c) {
  return c.typeName.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0 ||
         c.typeName.compare(QLatin1String("rowversion"), Qt::CaseInsensitive) == 0;
}

// UPDATE name SET a = ..., b = ...: the columns no statement may set.
void StandinSession::Impl::checkUpdate(const Tokens& s, int b, int e) {
  QStringList parts;
  int after = ReadNameParts(s, b + 1, e, &parts);
  if (after + 1 < e && s[after].is("AS")) after += 2;  // UPDATE ... FROM as SQLite takes it
  if (parts.isEmpty() || after >= e || !s[after].is("SET")) return;
  Target target;
  try {
    target = resolveTarget(parts);
  } catch (const StandinError&) {
    return;  // the rewrite reports the unknown name
  }
  const SiTable* table = target.db->model().table(target.schema->id, target.name);
  if (!table) return;
  int depth = 0;
  bool expectColumn = true;
  for (int i = after + 1; i < e; ++i) {
    const Token& t = s[i];
    if (t.kind == TokKind::LParen) ++depth;
    else if (t.kind == TokKind::RParen) --depth;
    if (depth != 0) continue;
    if (t.is("WHERE") || t.is("FROM") || t.is("OUTPUT")) break;
    if (t.kind == TokKind::Comma) {
      expectColumn = true;
      continue;
    }
    if (!expectColumn || !t.isName()) continue;
    expectColumn = false;
    QString name = t.value;
    if (i + 2 < e && s[i + 1].kind == TokKind::Dot && s[i + 2].isName()) name = s[i + 2].value;
    for (const SiColumn& c : table->columns) {
      if (c.name.compare(name, Qt::CaseInsensitive) != 0) continue;
      if (c.identity)
        throw StandinError(8102, QStringLiteral("42000"),
                           QStringLiteral("Cannot update identity column '%1'.").arg(c.name));
      if (isRowVersion(c))
        throw StandinError(272, QStringLiteral("42000"), QStringLiteral("Cannot update a timestamp column."));
      if (c.computed) throw computedRefused(c);
    }
  }
}

// What an INSERT's values are counted against: its column list, or the
// table's columns; read before a missing list is written in.
InsertShape StandinSession::Impl::insertShapeOf(const Tokens& t, int after, const SiTable* table) {
  InsertShape shape;
  if (!table) return shape;
  const int n = int(t.size());
  int source = after;
  shape.listed = after + 1 < n && t[after].kind == TokKind::LParen && !t[after + 1].is("SELECT") &&
                 !t[after + 1].is("WITH");
  if (shape.listed) source = MatchingParen(t, after) + 1;
  if (source <= 0 || source >= n) return shape;
  shape.query = t[source].is("SELECT") || t[source].is("WITH") || t[source].kind == TokKind::LParen;
  shape.known = shape.query || t[source].is("VALUES");
  shape.identity = table->identityColumn() != nullptr;
  for (const SiColumn& c : table->columns) shape.computed |= c.computed;
  shape.table = table->name;
  return shape;
}

// INSERT into a table with an identity column: SQL Server's identity rules.
void StandinSession::Impl::checkInsert(Tokens& t) {
  insertShape = InsertShape();
  int i = 1;
  if (i < t.size() && t[i].is("INTO")) ++i;
  if (i >= t.size() || !t[i].isName()) return;
  QStringList parts;
  const int after = ReadNameParts(t, i, t.size(), &parts);
  Target target;
  try {
    target = resolveTarget(parts);
  } catch (const StandinError&) {
    return;  // the rewrite reports the unknown name
  }
  SiTable* table = target.db->model().table(target.schema->id, target.name);
  insertShape = insertShapeOf(t, after, table);
  if (table && after < t.size() && t[after].kind == TokKind::LParen)
    for (int k = after + 1; k < t.size() && t[k].kind != TokKind::RParen; ++k)
      for (const SiColumn& c : table->columns)
        if (t[k].isName() && c.computed && t[k].value.compare(c.name, Qt::CaseInsensitive) == 0)
          throw computedRefused(c);
        else if (t[k].isName() && isRowVersion(c) && t[k].value.compare(c.name, Qt::CaseInsensitive) == 0)
          throw StandinError(273, QStringLiteral("21S01"),
                             QStringLiteral("Cannot insert an explicit value into a timestamp column. Use INSERT "
                                            "with a column list to exclude the timestamp column, or insert a "
                                            "DEFAULT into the timestamp column."));
  const SiColumn* identity = table ? table->identityColumn() : nullptr;
  if (!identity) {
    // Without a column list the values go to the columns in order: named,
    // each is converted as a column list converts it.
    const bool listed = after < t.size() && t[after].kind == TokKind::LParen && after + 1 < t.size() &&
                        !t[after + 1].is("SELECT") && !t[after + 1].is("WITH");
    const bool rows = after < t.size() && (t[after].is("VALUES") || t[after].is("SELECT") ||
                                           (t[after].kind == TokKind::LParen && after + 1 < t.size() &&
                                            t[after + 1].is("SELECT")));
    if (table && !listed && rows) insertColumnList(t, after, *table);
    return;
  }
  const QString key = (target.db->name() + u'.' + target.schema->name + u'.' + table->name).toLower();
  const bool on = key == identityInsertKey;
  if (after < t.size() && t[after].kind == TokKind::LParen && after + 1 < t.size() && t[after + 1].isName() &&
      !t[after + 1].is("SELECT")) {
    bool listed = false;
    for (int k = after + 1; k < t.size() && t[k].kind != TokKind::RParen; ++k)
      if (t[k].isName() && t[k].value.compare(identity->name, Qt::CaseInsensitive) == 0) listed = true;
    if (listed && !on)
      throw StandinError(StandinError::kIdentityInsertOff, QStringLiteral("23000"),
                         QStringLiteral("Cannot insert explicit value for identity column in table '%1' when "
                                        "IDENTITY_INSERT is set to OFF.")
                             .arg(table->name));
    if (!listed && on)
      throw StandinError(StandinError::kIdentityValueMissing, QStringLiteral("23000"),
                         QStringLiteral("Explicit value must be specified for identity column in table '%1' either "
                                        "when IDENTITY_INSERT is set to ON or when a replication user is inserting "
                                        "into a NOT FOR REPLICATION identity column.")
                             .arg(table->name));
    return;
  }
  if (after < t.size() && t[after].is("DEFAULT")) return;
  if (on)
    throw StandinError(StandinError::kIdentityColumnList, QStringLiteral("23000"),
                       QStringLiteral("An explicit value for the identity column in table '%1' can only be specified "
                                      "when a column list is used and IDENTITY_INSERT is ON.")
                           .arg(table->name));
  // Without a column list the values go to the columns other than the identity.
  insertColumnList(t, after, *table);
}

// The columns a value list without a column list fills, written in at `at`:
// all but the identity and computed columns.
void StandinSession::Impl::insertColumnList(Tokens& t, int at, const SiTable& table) {
  Tokens list;
  Token open;
  open.kind = TokKind::LParen;
  open.text = QStringLiteral("(");
  list << open;
  bool firstCol = true;
  for (const SiColumn& c : table.columns) {
    if (c.identity || c.computed) continue;
    if (!firstCol) {
      Token comma;
      comma.kind = TokKind::Comma;
      comma.text = QStringLiteral(",");
      list << comma;
    }
    Token name;
    name.kind = TokKind::Quoted;
    name.text = QuoteSqliteName(c.name);
    name.value = c.name;
    list << name;
    firstCol = false;
  }
  Token close;
  close.kind = TokKind::RParen;
  close.text = QStringLiteral(")");
  list << close;
  for (int k = 0; k < list.size(); ++k) t.insert(at + k, list[k]);
}

// nullability and identity of the source columns), then its rows.
void StandinSession::Impl::selectInto(const Tokens& s, int b, int e, int into, const QString& original) {
  QStringList parts;
  const int nameEnd = ReadNameParts(s, into + 1, e, &parts);
  const Target target = resolveTarget(parts);
  SiDatabaseModel& tm = target.db->model();
  if (tm.nameTaken(target.schema->id, target.name))
    throw StandinError(StandinError::kObjectExists, QStringLiteral("42S01"),
                       QStringLiteral("There is already an object named '%1' in the database.").arg(target.name));
  Tokens source = s.mid(b, into - b) + s.mid(nameEnd, e - nameEnd);
  ConnectionResolver host(*server, current, conn, &extra);
  host.runFunctionsOn(this);
  int count = 0;
  const QString sql = RewriteStatement(source, 0, source.size(), host, &count, original);
  RefuseReadsOfUnheldRows(host, source, 0, int(source.size()), original);
  bool simple = true;
  int depth = 0;
  for (const Token& k : source) {
    if (k.kind == TokKind::LParen) ++depth;
    if (k.kind == TokKind::RParen) --depth;
    if (depth == 0 && (k.is("JOIN") || k.is("GROUP") || k.is("UNION") || k.is("DISTINCT"))) simple = false;
  }
  SiTable table;
  table.id = tm.newObjectId();
  table.name = target.name;
  table.schemaId = target.schema->id;
  table.created = tm.tick();
  {
    sqlite3_stmt* st = prepare(sql, original);
    const QStringList written = WrittenColumnNames(source, 0, int(source.size()), sqlite3_column_count(st));
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      SiColumn col;
      col.name = ResultColumnName(written, c, QString::fromUtf8(sqlite3_column_name(st, c)));
      col.colid = c + 1;
      const char* alias = sqlite3_column_database_name(st, c);
      const char* tab = sqlite3_column_table_name(st, c);
      const char* origin = sqlite3_column_origin_name(st, c);
      const SiColumn* src = nullptr;
      if (alias && tab && origin) {
        QString a = QString::fromUtf8(alias);
        StandinDatabase* db = current;
        if (a.contains(u'.')) {
          db = server->database(a.section(u'.', 0, 0));
          a = a.section(u'.', 1);
        }
        const SiSchema* sc = db ? db->model().schema(a) : nullptr;
        SiTable* srcTable = sc ? db->model().table(sc->id, QString::fromUtf8(tab)) : nullptr;
        src = srcTable ? srcTable->column(QString::fromUtf8(origin)) : nullptr;
      }
      if (src) {
        col.type = src->type;
        col.typeName = src->typeName;
        col.userTypeId = src->userTypeId;
        col.nullable = src->nullable;
        if (src->identity && simple) {
          col.identity = true;
          col.seed = src->seed;
          col.increment = src->increment;
        }
      } else {
        // SQL Server gives an expression's column the expression's own type
        // and nullability (`1` is int NOT NULL), which are not known here.
        sqlite3_finalize(st);
        detachExtra();
        throw StandinError::unsupported(
            QStringLiteral("SELECT ... INTO of an expression column (%1), whose type and nullability are not known here")
                .arg(col.name),
            original);
      }
      table.columns << col;
    }
    sqlite3_finalize(st);
  }
  detachExtra();
  target.db->ensureSchemaFile(target.schema->name);
  tm.tables.push_back(table);
  target.db->modelChanged();
  CreateSqliteTable(*target.db, tm.tables.back());
  // The query may read the catalog, which already lists the new table.
  target.db->catalogChanged();
  target.db->refreshCatalogIfStale();
  QStringList cols;
  for (const SiColumn& c : table.columns) cols << QuoteSqliteName(c.name);
  try {
    ConnectionResolver insertHost(*server, current, conn, &extra);
    const QString qualified = insertHost.qualifyTable(parts);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) %3").arg(qualified, cols.join(u','), sql);
    const QVariantList values = takeParams(count);
    sqlite3_stmt* st = prepare(insert, original);
    for (int i = 0; i < values.size(); ++i) SqliteBind(st, i + 1, values[i]);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
      const StandinError err = SqliteStatementError(conn, original, insert, current->name(), &current->model());
      sqlite3_finalize(st);
      throw err;
    }
    sqlite3_finalize(st);
    ThrowIfComparisonRefused(conn, original);
    result.rowsAffected = rows = sqlite3_changes(conn);
    detachExtra();
    target.db->catalogChanged();
  } catch (...) {
    detachExtra();
    // SELECT INTO makes its table only when it succeeds.
    SqliteExec(target.db->admin(), QStringLiteral("DROP TABLE IF EXISTS %1.%2")
                                       .arg(QuoteSqliteName(target.schema->name), QuoteSqliteName(table.name)));
    for (auto it = tm.tables.begin(); it != tm.tables.end(); ++it)
      if (it->id == table.id) {
        tm.tables.erase(it);
        break;
      }
    target.db->catalogChanged();
    throw;
  }
}
