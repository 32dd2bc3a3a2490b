#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <optional>

#include "StandinControlFlow.h"
#include "StandinDatabase.h"
#include "StandinDatabaseStatements.h"
#include "StandinDates.h"
#include "StandinDdl.h"
#include "StandinDuplicateKey.h"
#include "StandinLexer.h"
#include "StandinParameters.h"
#include "StandinRewrite.h"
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

bool plainIdentifier(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_#@][A-Za-z0-9_#@$]*$"));
  return re.match(s).hasMatch();
}

QVariant parseDateTime(const QString& text) {
  QString s = text.trimmed();
  if (s.size() == 10) {
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
  }
  s.replace(u' ', u'T');
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
  if (dt.isValid()) return dt;
  SqlDateValue v;
  if (ParseSqlServerDate(text, &v)) return QDateTime(v.date, QTime::fromMSecsSinceStartOfDay(int(v.ticks / 10000)));
  return text;
}

QVariant toSqlValue(const QVariant& raw, const TypeSpec& t) {
  if (!raw.isValid() || raw.isNull()) return {};
  const QString& n = t.name;
  if (n == QLatin1String("int") || n == QLatin1String("smallint") || n == QLatin1String("tinyint"))
    return raw.toInt();
  if (n == QLatin1String("bigint")) return raw.toLongLong();
  if (n == QLatin1String("bit")) return raw.toLongLong() != 0;
  if (t.isExactNumeric()) return t.exactText(raw);
  if (n == QLatin1String("float")) return raw.toDouble();
  if (n == QLatin1String("real")) return RealValue(raw.toDouble());
  if (t.hasFractionScale()) return t.temporalText(raw.toString());
  if (n == QLatin1String("datetime") || n == QLatin1String("smalldatetime")) return parseDateTime(raw.toString());
  if (n == QLatin1String("date")) {
    const QVariant v = parseDateTime(raw.toString());
    return v.typeId() == QMetaType::QDateTime ? QVariant(v.toDateTime().date()) : v;
  }
  if (n == QLatin1String("binary") || n == QLatin1String("varbinary") || n == QLatin1String("image") ||
      n == QLatin1String("timestamp"))
    return raw.typeId() == QMetaType::QByteArray ? raw : QVariant(raw.toString().toUtf8());
  if ((n == QLatin1String("char") || n == QLatin1String("nchar")) && t.length > 0)
    return raw.toString().leftJustified(t.length, u' ');  // fixed length: padded with blanks
  return raw.toString();
}

struct RowCursor;

}  // namespace

struct StandinSession::Impl final : BatchHost, TriggerHost {
  StandinSession* owner = nullptr;
  StandinServer* server = nullptr;
  std::unique_ptr<FunctionContext> ctx;  // the connection's functions point to it
  sqlite3* conn = nullptr;
  StandinDatabase* current = nullptr;
  QStringList extra;          // other databases' schemas attached for three-part names
  QString identityInsertKey;  // db.schema.table, lower case
  QString identityInsertName;
  QVariantList params;
  QStringList paramTypes;  // each marker's T-SQL type, as the driver declares it
  int paramPos = 0;
  StandinResult result;
  bool streamNext = false;          // the statement about to run may leave its rows to stream
  std::weak_ptr<RowCursor> cursor;  // a SELECT the client is still reading
  std::atomic<bool> cancelled{false};  // set by the client's cancel, from its own thread
  bool linkLost = false;               // a slow statement was cancelled: the server never answered it
  bool xactAbortOn = false;            // SET XACT_ABORT
  DateOrder dateOrder = DateOrder::mdy;  // SET DATEFORMAT
  std::unique_ptr<SessionTransaction> tran;  // @@TRANCOUNT, savepoints, DDL inside the transaction
  qint64 rows = 0;                     // @@ROWCOUNT

  ~Impl() override {
    // A given-up session may end on the client's statement thread: it leaves tempdb alone then.
    settleCursor();
    // Closed in a transaction: rolled back, DDL and the model with it.
    if (tran && !cancelled) {
      try {
        tran->rollbackAll();
      } catch (const StandinError&) {
      }
    }
    if (!cancelled) dropTemporaryTables();
    if (current) current->sessionLeft();
    if (!conn) return;
    // A cancelled session may end on the client's statement thread after its
    // caller gave it up: it keeps to its own connection then.
    if (current && extra.isEmpty() && !cancelled) current->poolConnection({conn, std::move(ctx)});
    else sqlite3_close(conn);
  }

  // The session's #t tables, gone when it closes or its pool resets it.
  void dropTemporaryTables() {
    if (!ctx || ctx->temporarySuffix.isEmpty() || !server) return;
    StandinDatabase* tempdb = server->database(QStringLiteral("tempdb"));
    if (!tempdb) return;
    QStringList names;
    for (const SiTable& t : tempdb->model().tables)
      if (t.name.endsWith(ctx->temporarySuffix)) names << t.name;
    for (const QString& name : names) {
      const QString drop = QStringLiteral("DROP TABLE dbo.[%1]").arg(name);
      const Tokens t = Significant(Tokenize(drop));
      try {
        RunDdl(*tempdb, t, 0, int(t.size()), drop, false);
      } catch (const StandinError&) {
      }
    }
  }

  // A statement naming local temporary tables: run with tempdb's names for
  // them, in tempdb itself when it creates, alters or drops one.
  void runOnTemporaryTables(const Tokens& s, int b, int e, const QString& batch, bool first) {
    const QString& suffix = ctx->temporarySuffix;
    const Token& f = s[b];
    try {
      if ((f.is("CREATE") || f.is("ALTER") || f.is("DROP")) && !(b + 1 < e && s[b + 1].is("DATABASE"))) {
        // tempdb's DDL runs on its own connection, which ROLLBACK would not undo
        // (right for a table variable's table, which no transaction holds).
        static const QRegularExpression tableVariable(QStringLiteral("^#[0-9A-F]{8}$"));
        bool temporaryTable = false;
        for (int k = b; k < e; ++k) temporaryTable |= IsTemporaryName(s[k]) && !tableVariable.match(s[k].value).hasMatch();
        if (temporaryTable && tran->count() > 0)
          throw StandinError::unsupported(QStringLiteral("DDL on a temporary table inside a transaction"),
                                          WrittenText(batch, s, b, e));
        StandinDatabase* tempdb = server->database(QStringLiteral("tempdb"));
        const Tokens t = WithTemporaryNames(s, b, e, suffix, true);
        RunDdl(*tempdb, t, 0, int(t.size()), batch, first);
        return;
      }
      const Tokens t = WithTemporaryNames(s, b, e, suffix, false);
      runNamed(t, 0, int(t.size()), batch, first);
    } catch (const StandinError& error) {
      throw WithWrittenNames(error, suffix);
    }
  }

  void use(StandinDatabase* db) {
    if (db == current) return;
    for (const QVariantList& row : SqliteQuery(conn, QStringLiteral("PRAGMA database_list"))) {
      const QString name = row.value(1).toString();
      if (name != QLatin1String("main") && name != QLatin1String("temp"))
        SqliteExec(conn, QStringLiteral("DETACH DATABASE %1").arg(QuoteSqliteName(name)));
    }
    extra.clear();
    if (current) current->sessionLeft();
    db->sessionEntered();
    current = db;
    ctx->current = db;
    db->syncAttachments(conn);
  }

  void detachExtra() {
    for (const QString& alias : extra) {
      try {
        SqliteExec(conn, QStringLiteral("DETACH DATABASE %1").arg(QuoteSqliteName(alias)));
      } catch (const StandinError&) {
      }
    }
    extra.clear();
  }

  int reversedScans = -1;  // PRAGMA reverse_unordered_selects as last set; -1 unknown
  void setReversedScans(bool on) {
    if (reversedScans == int(on)) return;
    SqliteExec(conn, on ? QStringLiteral("PRAGMA reverse_unordered_selects = 1")
                        : QStringLiteral("PRAGMA reverse_unordered_selects = 0"));
    reversedScans = int(on);
  }

  // stream: the batch's last statement may leave its rows to stream.
  void runBatch(const QString& text, bool stream = false) {
    inScope([&] { RunBatch(text, *this, stream); });
  }

  // SCOPE_IDENTITY() is the batch's own: an EXEC ('...') or sp_executesql batch is a scope of its own too.
  template <typename Run>
  void inScope(Run run) {
    const QVariant outer = ctx->scopeIdentity;
    ctx->scopeIdentity = QVariant();
    try {
      run();
    } catch (...) {
      ctx->scopeIdentity = outer;
      throw;
    }
    ctx->scopeIdentity = outer;
  }

  // ---- BatchHost
  void runStatement(const Tokens& s, int b, int e, const QString& batch, bool first, bool stream) override {
    streamNext = stream;
    try {
      runStatement(s, b, e, batch, first);
    } catch (...) {
      streamNext = false;
      throw;
    }
    streamNext = false;
  }
  QVector<QVariantList> query(const Tokens& t, const QString& original) override;
  // A query whose temporary tables are named as tempdb holds them.
  QVector<QVariantList> queryNamed(const Tokens& t, const QString& original);
  int majorVersion() const override { return server->majorVersion(); }
  QString parameterType(int k) const override { return paramTypes.value(k); }
  int transactionCount() override { return tran->count(); }
  bool xactAbort() const override { return xactAbortOn; }
  qint64 rowCount() const override { return rows; }
  void setRowCount(qint64 n) override { rows = n; }
  QVariant lastIdentity() const override { return ctx->lastIdentity; }
  QString procedureText(const QStringList& name) const override {
    if (name.size() > 2 || !current) return {};
    SiDatabaseModel& m = current->model();
    const SiSchema* schema = m.schema(name.size() == 2 && !name[0].isEmpty() ? name[0] : QStringLiteral("dbo"));
    const SiModule* p = schema ? m.module(schema->id, name.last()) : nullptr;
    return p && p->xtype == QLatin1String("P") ? p->text : QString();
  }
  void rollbackTransaction() override { tran->rollbackAll(); }
  void runNested(const QString& text, std::vector<BatchParameter>* parameters) override {
    StandinDatabase* saved = current;
    try {
      inScope([&] { RunBatch(text, *this, false, parameters); });
    } catch (...) {
      use(saved);
      throw;
    }
    use(saved);
  }

  // ---- TriggerHost
  sqlite3* connection() override { return conn; }
  StandinDatabase& database() override { return *current; }
  SessionTransaction& transaction() override { return *tran; }
  FunctionContext& functions() override { return *ctx; }
  void runTriggerBody(const QString& body, qint64 changed) override {
    // What the client is told of its statement stays the statement's.
    // A trigger runs with XACT_ABORT ON: its error takes the transaction back and ends the batch.
    const qint64 savedRows = rows;
    const qint64 savedAffected = result.rowsAffected;
    const bool savedAbort = xactAbortOn;
    rows = changed;
    xactAbortOn = true;
    auto restore = [&] {
      rows = savedRows;
      result.rowsAffected = savedAffected;
      xactAbortOn = savedAbort;
    };
    try {
      runNested(body, nullptr);
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }

  // An INSERT, UPDATE or DELETE at [b, e) with the triggers it fires. Its
  // OUTPUT clause is not taken.
  template <typename Run>
  void changeRows(TriggerAction action, const Tokens& s, int b, int e, const QString& text, Run run) {
    int depth = 0;
    for (int k = b; k < e; ++k) {
      if (s[k].kind == TokKind::LParen) ++depth;
      if (s[k].kind == TokKind::RParen) --depth;
      if (depth == 0 && s[k].is("OUTPUT")) throw StandinError::unsupported(QStringLiteral("OUTPUT clause"), text);
    }
    QString schema = QStringLiteral("dbo"), name;
    int i = b + 1;
    if (i < e && s[i].is("TOP")) {
      i = i + 1 < e && s[i + 1].kind == TokKind::LParen ? MatchingParen(s, i + 1) + 1 : i + 2;
      if (i > 0 && i < e && s[i].is("PERCENT")) ++i;
    }
    if (i > 0 && i < e && (s[i].is("INTO") || s[i].is("FROM"))) ++i;
    if (i > 0 && i < e && s[i].isName()) {
      QStringList parts;
      ReadNameParts(s, i, e, &parts);
      name = parts.last();
      if (parts.size() >= 2 && !parts[parts.size() - 2].isEmpty()) schema = parts[parts.size() - 2];
    }
    RunWithTriggers(*this, action, schema, name, run);
  }

  // Reads what is left of an open SELECT into memory: the connection is needed.
  void settleCursor();
  // A SELECT the client has not read to its end.
  bool readingResult() const;
  // A new statement: refused while a result is open, as the driver does.
  void startStatement() {
    if (server->enforces(StandinRule::OneActiveStatement) && readingResult())
      throw StandinError::invalidCursorState();
    settleCursor();
  }

  void runStatement(const Tokens& s, int b, int e, const QString& batch, bool first) {
    // Inside a transaction the database's DDL and catalog rewrites run on this connection.
    const SessionTransaction::Lend lend(*tran, current);
    if (!DefinesModule(s, b, e))
      for (int k = b; k < e; ++k)
        if (IsTemporaryName(s[k])) return runOnTemporaryTables(s, b, e, batch, first);
    runNamed(s, b, e, batch, first);
  }

  // A statement whose temporary tables are named as tempdb holds them.
  void runNamed(const Tokens& s, int b, int e, const QString& batch, bool first) {
    current->syncAttachments(conn);
    const Token& f = s[b];
    const QString text = batch.mid(s[b].pos, s[e - 1].pos + s[e - 1].text.size() - s[b].pos);
    const bool ddl = f.is("CREATE") || f.is("ALTER") || f.is("DROP") || f.is("GRANT") || f.is("DENY") || f.is("REVOKE");
    if (!ddl) server->refreshStaleCatalogs();
    // DDL inside a transaction: the model as it was, for ROLLBACK to put back.
    if (ddl || f.is("EXEC") || f.is("EXECUTE") || (f.is("SELECT") && topLevelInto(s, b, e) >= 0) ||
        (first && f.isName() && !IsStatementStart(f)))
      tran->beforeDdl(*current);
    // USE, SET, BEGIN TRAN, COMMIT and the like leave @@ROWCOUNT 0; a query
    // sets it to the rows it read or changed; EXEC keeps what the statements it ran left.
    if (!(f.is("EXEC") || f.is("EXECUTE"))) rows = 0;
    if (f.is("USE")) {
      if (b + 1 >= e || !s[b + 1].isName()) throw StandinError::syntax(f.text, QStringLiteral("database name expected"));
      StandinDatabase* db = server->database(s[b + 1].value);
      if (!db)
        throw StandinError(StandinError::kUnknownDatabase, QStringLiteral("08004"),
                           QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                               .arg(s[b + 1].value));
      use(db);
      return;
    }
    if (f.is("SET")) return setOption(s, b, e);
    if (f.is("UPDATE") && b + 1 < e && s[b + 1].is("STATISTICS"))
      return UpdateStatisticsStatement(*server, *current, s, b, e);
    if (f.is("CHECKPOINT")) return CheckpointStatement(s, b, e);
    if ((f.is("CREATE") || f.is("ALTER") || f.is("DROP")) && b + 1 < e && s[b + 1].is("DATABASE") &&
        tran->count() > 0)
      throw StandinError(226, QStringLiteral("25000"),
                         QStringLiteral("%1 DATABASE statement not allowed within multi-statement transaction.")
                             .arg(f.text.toUpper()));
    if ((f.is("ALTER") || f.is("DROP")) && b + 1 < e && s[b + 1].is("DATABASE"))
      return DatabaseStatement(*server, s, b, e);
    if (f.is("EXEC") || f.is("EXECUTE")) return exec(s, b, e, text);
    if (f.is("BEGIN") || f.is("COMMIT") || f.is("ROLLBACK") || f.is("SAVE")) return transaction(s, b, e, text);
    if (f.is("CREATE") && b + 1 < e && s[b + 1].is("DATABASE")) {
      if (b + 2 >= e) throw StandinError::syntax(f.text, QStringLiteral("database name expected"));
      // Every database here has SQL_Latin1_General_CP1_CI_AS; another default would be answered wrongly.
      for (int k = b + 3; k + 1 < e; ++k) {
        if (!s[k].is("COLLATE")) continue;
        ClauseCollation(s[k + 1].text, server->majorVersion());  // 448 for no collation
        if (s[k + 1].text.compare(QLatin1String(kDefaultCollationName), Qt::CaseInsensitive) != 0)
          throw StandinError::unsupported(
              QStringLiteral("a database collation other than %1").arg(QLatin1String(kDefaultCollationName)), text);
      }
      server->createDatabase(s[b + 2].value);
      return;
    }
    if (f.is("CREATE") || f.is("ALTER") || f.is("DROP") || f.is("GRANT") || f.is("DENY") || f.is("REVOKE")) {
      RunDdl(*current, s, b, e, batch, first);
      return;
    }
    if (f.is("TRUNCATE")) {
      if (b + 1 >= e || !s[b + 1].is("TABLE")) throw StandinError::syntax(f.text, QStringLiteral("TABLE expected"));
      Tokens t = s.mid(b, e - b);
      t[0].text = QStringLiteral("DELETE");
      t[1].text = QStringLiteral("FROM");
      t[0].kind = t[1].kind = TokKind::Word;
      QStringList parts;
      ReadNameParts(t, 2, t.size(), &parts);
      const Target target = resolveTarget(parts);
      const SiTable* table = target.db->model().table(target.schema->id, target.name);
      // Refused while a foreign key of another table references it, whatever the rows.
      for (const SiTable& other : table ? target.db->model().tables : std::deque<SiTable>())
        for (const SiForeignKey& fk : other.foreignKeys)
          if (fk.refTableId == table->id && other.id != table->id)
            throw StandinError(4712, QStringLiteral("42000"),
                               QStringLiteral("Cannot truncate table '%1' because it is being referenced by a FOREIGN "
                                              "KEY constraint.")
                                   .arg(server->majorVersion() >= 9 ? target.schema->name + u'.' + table->name
                                                                    : table->name));
      dml(t, 0, t.size(), text);
      rows = 0;
      // The next identity value is the seed again (a DELETE leaves it).
      if (table) target.db->identities().reseed(table->id);
      return;
    }
    if (f.is("SELECT")) {
      const int into = topLevelInto(s, b, e);
      if (into >= 0) return madeIdentities([&] { selectInto(s, b, e, into, text); });
      return dml(s, b, e, text);
    }
    if (f.is("INSERT")) {
      Tokens t = s.mid(b, e - b);
      if (t.size() > 1 && !t[1].is("INTO")) {  // INSERT table VALUES: INTO is optional in T-SQL
        Token into;
        into.kind = TokKind::Word;
        into.text = into.value = QStringLiteral("INTO");
        t.insert(1, into);
      }
      checkInsert(t);
      return changeRows(TriggerAction::Insert, s, b, e, text,
                        [&] { madeIdentities([&] { dml(t, 0, t.size(), text); }); });
    }
    if (f.is("UPDATE")) {
      const Tokens t = UpdateFromForSqlite(s, b, e);
      checkUpdate(t, 0, t.size());
      return changeRows(TriggerAction::Update, s, b, e, text, [&] { dml(t, 0, t.size(), text); });
    }
    if (f.is("DELETE")) return changeRows(TriggerAction::Delete, s, b, e, text, [&] { dml(s, b, e, text); });
    if (f.is("WITH")) return commonTableExpressions(s, b, e, text);
    // A procedure named without EXEC: allowed as the first statement of a batch.
    if (first && f.isName() && (RunBatchProcedure(*current, s, b, e) || helpText(s, b, e))) return;
    throw StandinError::unsupported(QStringLiteral("statement kind"), text);
  }

  // WITH name AS (query) [, ...] SELECT | INSERT | UPDATE | DELETE.
  void commonTableExpressions(const Tokens& s, int b, int e, const QString& text) {
    const int body = AfterCommonTableExpressions(s, b);
    if (body < 0 || body >= e) throw StandinError::syntax(s[b].text, QStringLiteral("common table expression expected"));
    const Token& f = s[body];
    if (f.is("SELECT")) {
      if (topLevelInto(s, body, e) >= 0)
        throw StandinError::unsupported(QStringLiteral("SELECT ... INTO after WITH"), text);
      return dml(s, b, e, text);
    }
    if (f.is("INSERT")) {
      Tokens head = s.mid(b, body - b);
      Tokens t = s.mid(body, e - body);
      if (t.size() > 1 && !t[1].is("INTO")) {
        Token into;
        into.kind = TokKind::Word;
        into.text = into.value = QStringLiteral("INTO");
        t.insert(1, into);
      }
      checkInsert(t);
      head += t;
      return changeRows(TriggerAction::Insert, s, body, e, text,
                        [&] { madeIdentities([&] { dml(head, 0, int(head.size()), text); }); });
    }
    if (f.is("UPDATE")) {
      checkUpdate(s, body, e);
      return changeRows(TriggerAction::Update, s, body, e, text, [&] { dml(s, b, e, text); });
    }
    if (f.is("DELETE")) return changeRows(TriggerAction::Delete, s, body, e, text, [&] { dml(s, b, e, text); });
    throw StandinError::syntax(f.text, QString());
  }

  // @@IDENTITY after an INSERT or SELECT INTO: the last value it made, NULL
  // when it made none. A statement that fails keeps the values it made.
  template <typename Run>
  void madeIdentities(Run run) {
    ctx->statementMadeIdentity = false;
    run();
    if (!ctx->statementMadeIdentity) ctx->lastIdentity = QVariant();
  }

  // ---- SET
  void setOption(const Tokens& s, int b, int e) {
    if (b + 2 < e && s[b + 1].is("XACT_ABORT")) xactAbortOn = s[b + 2].is("ON");
    if (b + 1 < e && s[b + 1].is("IDENTITY_INSERT")) {
      QStringList parts;
      const int after = ReadNameParts(s, b + 2, e, &parts);
      if (after >= e || !(s[after].is("ON") || s[after].is("OFF")))
        throw StandinError::syntax(s[b + 1].text, QStringLiteral("ON or OFF expected"));
      const bool on = s[after].is("ON");
      StandinDatabase* db = current;
      if (parts.size() == 3 && !parts[0].isEmpty()) db = server->database(parts[0]);
      const QString schema = parts.size() >= 2 && !parts[parts.size() - 2].isEmpty() ? parts[parts.size() - 2]
                                                                                      : QStringLiteral("dbo");
      const SiSchema* sc = db ? db->model().schema(schema) : nullptr;
      SiTable* t = sc ? db->model().table(sc->id, parts.last()) : nullptr;
      if (!t) throw StandinError::invalidObject(parts.join(u'.'));
      if (!t->identityColumn())
        throw StandinError(StandinError::kNoIdentityColumn, QStringLiteral("42000"),
                           QStringLiteral("Table '%1' does not have the identity property. Cannot perform SET operation.")
                               .arg(t->name));
      const QString key = (db->name() + u'.' + sc->name + u'.' + t->name).toLower();
      if (on) {
        if (!identityInsertKey.isEmpty() && identityInsertKey != key)
          throw StandinError(8107, QStringLiteral("42000"),
                             QStringLiteral("IDENTITY_INSERT is already ON for table '%1'. Cannot perform SET operation "
                                            "for table '%2'.")
                                 .arg(identityInsertName, t->name));
        identityInsertKey = key;
        identityInsertName = db->name() + u'.' + sc->name + u'.' + t->name;
      } else if (identityInsertKey == key) {
        identityInsertKey.clear();
        identityInsertName.clear();
      }
    }
    // Another first day of the week would change DATEPART(weekday) and @@DATEFIRST, which the stand-in does not follow.
    if (b + 2 < e && s[b + 1].is("DATEFIRST") && s[b + 2].text != QLatin1String("7"))
      throw StandinError::unsupported(QStringLiteral("SET DATEFIRST other than 7"), TokenText(s, b, e));
    if (b + 2 < e && s[b + 1].is("DATEFORMAT")) {
      DateOrder order;
      if (!ParseDateOrder(s[b + 2].value, &order))
        throw StandinError(2741, QStringLiteral("42000"),
                           QStringLiteral("SET DATEFORMAT date order '%1' is invalid.").arg(s[b + 2].value));
      dateOrder = order;
      SetCurrentDateOrder(order);  // the statements after it in this batch
    }
    // Another language would change month names and the date order, which the stand-in does not follow.
    if (b + 2 < e && s[b + 1].is("LANGUAGE") && s[b + 2].value.compare(QLatin1String("us_english"), Qt::CaseInsensitive) != 0 &&
        s[b + 2].value.compare(QLatin1String("english"), Qt::CaseInsensitive) != 0)
      throw StandinError::unsupported(QStringLiteral("SET LANGUAGE other than us_english"), TokenText(s, b, e));
    // Other SET options (ANSI_NULLS, QUOTED_IDENTIFIER, NOCOUNT, ...) change nothing here.
  }

  // ---- EXEC ('...' + '...'): the string runs as a batch of its own; a USE
  // inside it ends with it, as on SQL Server.
  void exec(const Tokens& s, int b, int e, const QString& original) {
    if (b + 1 < e && s[b + 1].isName() && RunBatchProcedure(*current, s, b + 1, e)) return;
    if (b + 1 < e && s[b + 1].isName() && helpText(s, b + 1, e)) return;
    if (b + 1 >= e || s[b + 1].kind != TokKind::LParen)
      throw StandinError::unsupported(QStringLiteral("stored procedure call"), original);
    QString text;
    bool expectString = true;
    for (int i = b + 2; i < e - 1; ++i) {
      if (expectString && s[i].kind == TokKind::String) {
        text += s[i].value;
        expectString = false;
      } else if (!expectString && s[i].isOp("+")) {
        expectString = true;
      } else {
        throw StandinError::unsupported(QStringLiteral("EXEC of anything but string literals"), original);
      }
    }
    runNested(text, nullptr);
  }

  bool helpText(const Tokens& s, int b, int e) {
    StandinResultSet set;
    if (!HelpTextProcedure(*current, s, b, e, &set)) return false;
    result.sets << set;
    return true;
  }

  // BEGIN TRAN [name] / COMMIT [TRAN [name]] / ROLLBACK [TRAN [name]] / SAVE TRAN name
  // (also TRANSACTION, COMMIT WORK, ROLLBACK WORK; a variable as the name).
  void transaction(const Tokens& s, int b, int e, const QString& text) {
    const Token& f = s[b];
    int i = b + 1;
    const bool word = i < e && (s[i].is("TRAN") || s[i].is("TRANSACTION"));
    if (f.is("BEGIN") && !word) throw StandinError::unsupported(QStringLiteral("BEGIN ... END block"), text);
    if (word || (i < e && s[i].is("WORK") && !f.is("BEGIN") && !f.is("SAVE"))) ++i;
    QString name;
    if (word && i < e && (s[i].isName() || s[i].kind == TokKind::String) && !s[i].is("WITH")) name = s[i++].value;
    if (f.is("BEGIN") && i + 1 < e && s[i].is("WITH") && s[i + 1].is("MARK"))
      throw StandinError::unsupported(QStringLiteral("BEGIN TRANSACTION WITH MARK"), text);
    if (i < e) throw StandinError::syntax(s[i].text, QString());
    if (f.is("BEGIN")) return tran->begin(name);
    if (f.is("COMMIT")) return tran->commit();
    if (f.is("ROLLBACK")) return tran->rollback(name);
    if (!word || name.isEmpty()) throw StandinError::syntax(f.text, QStringLiteral("SAVE TRANSACTION name expected"));
    tran->save(name);
  }

  static int topLevelInto(const Tokens& s, int b, int e) {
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

  QVariantList takeParams(int count) {
    QVariantList out;
    for (int i = 0; i < count; ++i) out << params.value(paramPos++);
    return out;
  }

  sqlite3_stmt* prepare(const QString& sql, const QString& original) {
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(conn, u.constData(), static_cast<int>(u.size()), &st, nullptr) != SQLITE_OK) {
      const StandinError err = SqliteStatementError(conn, original, sql, current->name(), &current->model());
      sqlite3_finalize(st);
      throw err;
    }
    return st;
  }

  // ---- SELECT / INSERT / UPDATE / DELETE through SQLite
  void dml(const Tokens& s, int b, int e, const QString& original) {
    const bool stream = streamNext;
    streamNext = false;
    ConnectionResolver host(*server, current, conn, &extra);
    int count = 0;
    QString sql;
    QStringList itemTypes;
    try {
      sql = RewriteStatement(s, b, e, host, &count, original, &itemTypes);
    } catch (...) {
      detachExtra();
      throw;
    }
    const QVariantList values = takeParams(count);
    // Rows of user tables come in no promised order: reversed; the catalog
    // views keep their id order, as the server's system tables give it.
    setReversedScans(server->enforces(StandinRule::UnorderedRows) && !host.readsCatalog());
    sqlite3_stmt* st = nullptr;
    try {
      st = prepare(sql, original);
    } catch (...) {
      detachExtra();
      throw;
    }
    for (int i = 0; i < values.size(); ++i) SqliteBind(st, i + 1, values[i]);
    const int columns = sqlite3_column_count(st);
    // Expression columns take their type from all their values: only table columns stream.
    bool streaming = stream && columns > 0;
    StandinResultSet set;
    QVector<TypeSpec> types;
    QVector<bool> declared;
    for (int c = 0; c < columns; ++c) {
      StandinColumn col;
      const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
      const bool fromColumn = sqlite3_column_origin_name(st, c) != nullptr;
      col.name = fromColumn || plainIdentifier(name) ? name : QString();
      const char* decl = sqlite3_column_decltype(st, c);
      types << (decl ? ParseDeclType(QString::fromUtf8(decl)) : TypeSpec());
      declared << (decl != nullptr);
      if (!decl) streaming = false;
      if (fromColumn) describeOrigin(st, c, &col);
      set.columns << col;
    }
    QVector<QVariantList> raw;
    if (!streaming) {
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < columns; ++c) row << SqliteColumnValue(st, c);
        raw << row;
      }
      if (rc != SQLITE_DONE) {
        StandinError err = SqliteStatementError(conn, original, sql, current->name(), &current->model());
        // SQL Server 2008 R2 on names the duplicate key.
        const QString version = server->productVersion();
        const bool namesKey = server->majorVersion() > 10 || (server->majorVersion() == 10 && version.section(u'.', 1, 1).toInt() >= 50);
        if ((err.number() == StandinError::kDuplicateKey || err.number() == StandinError::kDuplicateIndexRow) && namesKey &&
            !sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive))
          err = WithDuplicateKeyValue(conn, st, *current, *ctx, err,
                                      sql.trimmed().startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive));
        sqlite3_finalize(st);
        detachExtra();
        throw err;
      }
      sqlite3_finalize(st);
      detachExtra();
    }
    if (columns == 0) {
      result.rowsAffected = rows = sqlite3_changes(conn);
      return;
    }
    rows = raw.size();  // a streamed result counts its rows as they are stepped
    // Expression columns take their type from their values, counts from the server's rules.
    const QVector<CountKind> countKinds = SelectCountKinds(s, b, e);
    for (int c = 0; c < columns; ++c) {
      if (declared[c]) continue;
      if (itemTypes.size() == columns && !itemTypes[c].isEmpty()) {  // an exact number whose precision the statement tells
        types[c] = ParseDeclType(itemTypes[c]);
        continue;
      }
      TypeSpec t;
      t.name = QStringLiteral("int");
      const CountKind countKind = countKinds.value(c, CountKind::None);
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
      for (const QVariantList& row : raw) {
        const QVariant& v = row[c];
        if (v.isNull()) continue;
        if (v.typeId() == QMetaType::LongLong) {
          if (v.toLongLong() > 2147483647LL || v.toLongLong() < -2147483648LL) t.name = QStringLiteral("bigint");
          continue;
        }
        if (v.typeId() == QMetaType::Double) t.name = QStringLiteral("float");
        else if (v.typeId() == QMetaType::QByteArray) t = ParseDeclType(QStringLiteral("varbinary(8000)"));
        else t = ParseDeclType(QStringLiteral("nvarchar(4000)"));
        break;
      }
      types[c] = t;
    }
    for (int c = 0; c < columns; ++c) {
      const TypeSpec& t = types[c];
      StandinColumn& col = set.columns[c];
      col.typeName = t.name;
      const SqlTypeInfo* info = t.info();
      if (info && (info->kind == SqlTypeInfo::Char || info->kind == SqlTypeInfo::NChar || info->kind == SqlTypeInfo::Binary))
        col.size = t.length;
      else
        col.size = t.bytes();
      col.precision = info && info->kind == SqlTypeInfo::Decimal ? t.precision : (t.hasFractionScale() ? t.prec() : (info ? info->prec : 0));
      col.scale = t.scaleValue().toInt();
    }
    if (streaming) {
      set.stream = openCursor(st, types, sql, original);
    } else {
      for (const QVariantList& row : raw) set.rows << sqlRow(row, types);
    }
    result.sets << set;
  }

  static QVariantList sqlRow(const QVariantList& raw, const QVector<TypeSpec>& types) {
    QVariantList out;
    out.reserve(raw.size());
    for (qsizetype c = 0; c < raw.size(); ++c) out << toSqlValue(raw[c], types[c]);
    return out;
  }

  std::shared_ptr<StandinRowStream> openCursor(sqlite3_stmt* st, const QVector<TypeSpec>& types, const QString& sql,
                                        const QString& original);

  // Base catalog, schema, table and column of a result column, with the
  // column's nullability and identity from the model.
  void describeOrigin(sqlite3_stmt* st, int c, StandinColumn* col) {
    QString alias = QString::fromUtf8(sqlite3_column_database_name(st, c));
    StandinDatabase* db = current;
    if (alias.contains(u'.')) {
      db = server->database(alias.section(u'.', 0, 0));
      alias = alias.section(u'.', 1);
    }
    if (!db) return;
    const SiSchema* schema = db->model().schema(alias);
    col->baseCatalog = db->name();
    col->baseSchema = schema ? schema->name : alias;
    col->baseTable = QString::fromUtf8(sqlite3_column_table_name(st, c));
    col->baseColumn = QString::fromUtf8(sqlite3_column_origin_name(st, c));
    SiTable* t = schema ? db->model().table(schema->id, col->baseTable) : nullptr;
    if (const SiColumn* sc = t ? t->column(col->baseColumn) : nullptr) {
      col->baseTable = t->name;
      col->baseColumn = sc->name;
      col->nullable = sc->nullable;
      col->identity = sc->identity;
      col->computed = sc->computed;
    }
  }

  struct Target {
    StandinDatabase* db = nullptr;
    const SiSchema* schema = nullptr;
    QString name;
  };

  Target resolveTarget(const QStringList& parts) {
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

  static StandinError computedRefused(const SiColumn& c) {
    return StandinError(271, QStringLiteral("42000"),
                        QStringLiteral("The column \"%1\" cannot be modified because it is either a computed column "
                                       "or is the result of a UNION operator.")
                            .arg(c.name));
  }

  static bool isRowVersion(const SiColumn& c) {
    return c.typeName.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0 ||
           c.typeName.compare(QLatin1String("rowversion"), Qt::CaseInsensitive) == 0;
  }

  // UPDATE name SET a = ..., b = ...: the columns no statement may set.
  void checkUpdate(const Tokens& s, int b, int e) {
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
          throw StandinError(8102, QStringLiteral("42000"), QStringLiteral("Cannot update identity column '%1'.").arg(c.name));
        if (isRowVersion(c))
          throw StandinError(272, QStringLiteral("42000"), QStringLiteral("Cannot update a timestamp column."));
        if (c.computed) throw computedRefused(c);
      }
    }
  }

  // INSERT into a table with an identity column: SQL Server's identity rules.
  void checkInsert(Tokens& t) {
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
    if (!identity) return;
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
    Tokens list;
    Token open;
    open.kind = TokKind::LParen;
    open.text = QStringLiteral("(");
    list << open;
    bool firstCol = true;
    for (const SiColumn& c : table->columns) {
      if (c.identity) continue;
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
    for (int k = 0; k < list.size(); ++k) t.insert(after + k, list[k]);
  }

  // ---- SELECT ... INTO: a new table with the columns of the query (types,
  // nullability and identity of the source columns), then its rows.
  void selectInto(const Tokens& s, int b, int e, int into, const QString& original) {
    QStringList parts;
    const int nameEnd = ReadNameParts(s, into + 1, e, &parts);
    const Target target = resolveTarget(parts);
    SiDatabaseModel& tm = target.db->model();
    if (tm.nameTaken(target.schema->id, target.name))
      throw StandinError(StandinError::kObjectExists, QStringLiteral("42S01"),
                         QStringLiteral("There is already an object named '%1' in the database.").arg(target.name));
    Tokens source = s.mid(b, into - b) + s.mid(nameEnd, e - nameEnd);
    ConnectionResolver host(*server, current, conn, &extra);
    int count = 0;
    const QString sql = RewriteStatement(source, 0, source.size(), host, &count, original);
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
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        SiColumn col;
        col.name = QString::fromUtf8(sqlite3_column_name(st, c));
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
          const char* decl = sqlite3_column_decltype(st, c);
          col.type = ParseDeclType(decl ? QString::fromUtf8(decl) : QStringLiteral("nvarchar(4000)"));
          if (!col.type.info()) col.type = ParseDeclType(QStringLiteral("nvarchar(4000)"));
          col.typeName = col.type.name;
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
};

namespace {

// A SELECT stepped as its rows are asked for. The first row is read when it
// opens, so a statement that fails at once fails where it ran.
struct RowCursor final : StandinRowStream {
  StandinSession::Impl* impl = nullptr;  // null once the statement is finished
  sqlite3_stmt* st = nullptr;
  QVector<TypeSpec> types;
  QString sql;
  QString original;
  QVector<QVariantList> ahead;  // rows stepped before they were asked for
  qsizetype pos = 0;
  bool drained = false;  // the client was told there is no further row
  std::optional<StandinError> failure;  // met while reading ahead; thrown after those rows

  ~RowCursor() override { finish(); }

  bool next(QVariantList* row) override {
    if (pos < ahead.size()) {
      *row = std::move(ahead[pos++]);
      if (pos == ahead.size()) {
        ahead.clear();
        pos = 0;
      }
      return true;
    }
    if (failure) {
      const StandinError e = *failure;
      failure.reset();
      drained = true;
      throw e;
    }
    try {
      if (impl && step(row)) return true;
    } catch (const StandinError&) {
      drained = true;
      throw;
    }
    drained = true;
    return false;
  }

  bool step(QVariantList* row) {
    const DateOrderScope dates(impl->dateOrder);  // read on the client's thread
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      QVariantList raw;
      raw.reserve(types.size());
      for (int c = 0; c < types.size(); ++c) raw << SqliteColumnValue(st, c);
      *row = StandinSession::Impl::sqlRow(raw, types);
      ++impl->rows;
      return true;
    }
    if (rc == SQLITE_DONE) {
      finish();
      return false;
    }
    const StandinError err = SqliteStatementError(impl->conn, original, sql, impl->current->name(), &impl->current->model());
    finish();
    throw err;
  }

  void readAhead() {
    QVariantList row;
    try {
      while (impl && step(&row)) ahead << row;
    } catch (const StandinError& e) {
      failure = e;
    }
  }

  void finish() {
    if (!impl) return;
    sqlite3_finalize(st);
    st = nullptr;
    StandinSession::Impl* i = impl;
    impl = nullptr;
    i->detachExtra();
  }
};

}  // namespace

std::shared_ptr<StandinRowStream> StandinSession::Impl::openCursor(sqlite3_stmt* st, const QVector<TypeSpec>& types,
                                                          const QString& sql, const QString& original) {
  auto c = std::make_shared<RowCursor>();
  c->impl = this;
  c->st = st;
  c->types = types;
  c->sql = sql;
  c->original = original;
  QVariantList first;
  if (c->step(&first)) c->ahead << first;  // throws with the statement finished
  cursor = c;
  return c;
}

bool StandinSession::Impl::readingResult() const {
  const std::shared_ptr<RowCursor> c = cursor.lock();
  return c && !c->drained;
}

QVector<QVariantList> StandinSession::Impl::query(const Tokens& written, const QString& original) {
  bool temporary = false;
  for (const Token& k : written) temporary |= IsTemporaryName(k);
  if (!temporary) return queryNamed(written, original);
  try {
    // tempdb's name for #t still begins with #: it is run as it is, never renamed again.
    return queryNamed(WithTemporaryNames(written, 0, int(written.size()), ctx->temporarySuffix, false), original);
  } catch (const StandinError& e) {
    throw WithWrittenNames(e, ctx->temporarySuffix);
  }
}

QVector<QVariantList> StandinSession::Impl::queryNamed(const Tokens& t, const QString& original) {
  current->syncAttachments(conn);
  server->refreshStaleCatalogs();
  ConnectionResolver host(*server, current, conn, &extra);
  int count = 0;
  sqlite3_stmt* st = nullptr;
  QVector<QVariantList> rows;
  try {
    const QString sql = RewriteStatement(t, 0, int(t.size()), host, &count, original);
    const QVariantList values = takeParams(count);
    st = prepare(sql, original);
    for (int i = 0; i < values.size(); ++i) SqliteBind(st, i + 1, values[i]);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      QVariantList row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) row << SqliteColumnValue(st, c);
      rows << row;
    }
    if (rc != SQLITE_DONE) throw SqliteStatementError(conn, original, sql, current->name(), &current->model());
  } catch (...) {
    sqlite3_finalize(st);
    detachExtra();
    throw;
  }
  sqlite3_finalize(st);
  detachExtra();
  return rows;
}

void StandinSession::Impl::settleCursor() {
  if (const std::shared_ptr<RowCursor> c = cursor.lock()) c->readAhead();
  cursor.reset();
}

StandinSession::StandinSession(std::shared_ptr<StandinServer> server, StandinDatabase* database, const QString& user)
    : m_server(std::move(server)), m_user(user), m_impl(std::make_unique<Impl>()) {
  m_impl->owner = this;
  m_impl->server = m_server.get();
  m_serial = m_server->newSessionSerial();
  StandinDatabase::PooledConnection pooled = database->takePooledConnection();
  if (pooled.conn) {
    m_impl->conn = pooled.conn;
    m_impl->ctx = std::move(pooled.context);
    m_impl->ctx->temporarySuffix = NewTemporarySuffix();
    m_impl->ctx->lastIdentity = QVariant();  // a new session's own
    m_impl->current = database;
    m_impl->tran = std::make_unique<SessionTransaction>(m_server.get(), m_impl->conn);
    database->sessionEntered();
    return;
  }
  m_impl->ctx = std::make_unique<FunctionContext>();
  m_impl->ctx->server = m_server.get();
  m_impl->ctx->temporarySuffix = NewTemporarySuffix();
  m_impl->conn = OpenStandinConnection(m_impl->ctx.get());
  m_impl->tran = std::make_unique<SessionTransaction>(m_server.get(), m_impl->conn);
  m_impl->use(database);
}

StandinSession::~StandinSession() = default;

namespace {

StandinResult runClientBatch(StandinServer& server, int serial, StandinSession::Impl& impl, const QString& sql,
                             const QVariantList& params, const QStringList& types, bool stream) {
  if (impl.linkLost) throw StandinError(20006, QStringLiteral("08S01"), QStringLiteral("Communication link failure"));
  impl.startStatement();
  impl.cancelled = false;
  server.countStatement(sql, serial);
  if (const StandinServer::Slow slow = server.slowness(sql); slow.ms > 0) {
    const bool dropsLink = slow.cancel == StandinServer::Cancel::DropsLink;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < slow.ms) {
      if (impl.cancelled && dropsLink) {
        impl.linkLost = true;
        throw StandinError(0, QStringLiteral("HY008"), QStringLiteral("Operation canceled"));
      }
      QThread::msleep(5);
    }
    // Acknowledged now that the statement is done; nothing of it is kept.
    if (impl.cancelled) throw StandinError(0, QStringLiteral("HY008"), QStringLiteral("Operation canceled"));
  }
  server.checkInjected(sql);
  impl.result = StandinResult();
  impl.params = params;
  impl.paramTypes.clear();
  for (qsizetype k = 0; k < params.size(); ++k)
    impl.paramTypes << (k < types.size() && !types[k].isEmpty() ? types[k] : StandinParameterType(params[k]));
  impl.paramPos = 0;
  try {
    const DateOrderScope dates(impl.dateOrder);
    impl.runBatch(sql, stream);
  } catch (const StandinError& e) {
    impl.result = StandinResult();  // a set left to stream goes with it
    // Another server words an unknown object its own way.
    if (e.number() == StandinError::kInvalidObject) throw server.missingObjectError(e);
    throw;
  } catch (...) {
    impl.result = StandinResult();
    throw;
  }
  return std::move(impl.result);
}

}  // namespace

StandinResult StandinSession::execute(const QString& sql, const QVariantList& params, const QStringList& types) {
  return runClientBatch(*m_server, m_serial, *m_impl, sql, params, types, false);
}

StandinResult StandinSession::executeStreaming(const QString& sql, const QVariantList& params,
                                               const QStringList& types) {
  return runClientBatch(*m_server, m_serial, *m_impl, sql, params, types, true);
}

void StandinSession::runSetupBatch(const QString& batch) {
  m_impl->settleCursor();
  m_impl->result = StandinResult();
  m_impl->params.clear();
  m_impl->paramTypes.clear();
  m_impl->paramPos = 0;
  const DateOrderScope dates(m_impl->dateOrder);
  m_impl->runBatch(batch);
}

QString StandinSession::currentDatabase() const { return m_impl->current ? m_impl->current->name() : QString(); }

bool StandinSession::resetForReuse(const QString& database) {
  m_impl->settleCursor();
  if (StandinServer::find(m_server->name()) != m_server || m_server->failsConnections() || m_impl->linkLost)
    return false;
  m_impl->tran->rollbackAll();
  m_impl->xactAbortOn = false;  // the pool's reset puts SET options back, drops #t tables
  m_impl->dateOrder = DateOrder::mdy;
  m_impl->dropTemporaryTables();
  if (database.isEmpty()) return true;
  StandinDatabase* db = m_server->database(database);
  if (!db) return false;
  m_impl->use(db);
  return true;
}

void StandinSession::checkNoActiveResult() const {
  if (m_server->enforces(StandinRule::OneActiveStatement) && m_impl->readingResult())
    throw StandinError::invalidCursorState();
}

void StandinSession::cancel() {
  m_impl->cancelled = true;
  sqlite3_interrupt(m_impl->conn);
}
