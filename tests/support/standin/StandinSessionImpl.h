#pragma once
// The inside of a session, which its batch running, its data statements and
// its result cursors share.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

#include "StandinControlFlow.h"
#include "StandinDatabase.h"
#include "StandinDates.h"
#include "StandinForeignKeys.h"
#include "StandinColumnCounts.h"
#include "StandinLexer.h"
#include "StandinMerge.h"
#include "StandinOutput.h"
#include "StandinRewrite.h"
#include "StandinServer.h"
#include "StandinSqlite.h"
#include "StandinTransaction.h"
#include "StandinTriggers.h"

namespace standin_session {
struct RowCursor;
}  // namespace standin_session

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
  std::weak_ptr<standin_session::RowCursor> cursor;  // a SELECT the client is still reading
  std::atomic<bool> cancelled{false};  // set by the client's cancel, from its own thread
  bool linkLost = false;               // a slow statement was cancelled: the server never answered it
  bool xactAbortOn = false;            // SET XACT_ABORT
  int lockTimeoutMs = -1;              // SET LOCK_TIMEOUT: -1 waits until the lock frees
  // SET TRANSACTION ISOLATION LEVEL (SNAPSHOT is refused): what its reads hold to the transaction's end.
  enum class Isolation { ReadUncommitted, ReadCommitted, RepeatableRead, Serializable };
  Isolation isolation = Isolation::ReadCommitted;
  void setIsolation(const Tokens& s, int b, int e);
  // Between batches: the locks a transaction's reads took let go where SQL Server's are, and what it holds told.
  void afterBatch();
  DateOrder dateOrder = DateOrder::mdy;  // SET DATEFORMAT
  int dateFirst = 7;                      // SET DATEFIRST
  std::unique_ptr<SessionTransaction> tran;  // @@TRANCOUNT, savepoints, DDL inside the transaction
  qint64 rows = 0;                     // @@ROWCOUNT

  ~Impl() override;
  void dropTemporaryTables();
  // The session's #t tables as tempdb names them.
  QStringList temporaryTables() const;
  // The ##t tables this session made (name, object id): dropped as it closes, where still that table.
  std::vector<std::pair<QString, int>> globalTables;
  void keepGlobalTables(const Tokens& s, int b, int e);
  void dropGlobalTables();
  void refuseOthersGlobalTables(const Tokens& s, int b, int e, const QString& text);
  // Those of the batches around the nested one running: a CREATE there of one of them would be a table of its own.
  QStringList outerTemporaryTables;
  void endTemporaryScope(const QStringList& before, bool module, const QString& text);
  void runOnTemporaryTables(const Tokens& s, int b, int e, const QString& batch, bool first);
  void use(StandinDatabase* db);
  void detachExtra();

  int reversedScans = -1;  // PRAGMA reverse_unordered_selects as last set; -1 unknown
  void setReversedScans(bool on);
  void runBatch(const QString& text, bool stream = false);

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
  void runStatement(const Tokens& s, int b, int e, const QString& batch, bool first, bool stream) override;
  QVector<QVariantList> query(const Tokens& t, const QString& original) override;
  // A query whose temporary tables are named as tempdb holds them.
  // `views`: views read through the query each was made of, as a data statement reads them.
  QVector<QVariantList> queryNamed(const Tokens& t, const QString& original, bool views = false);
  int majorVersion() const override { return server->majorVersion(); }
  QString productVersion() const override { return server->productVersion(); }
  QString parameterType(int k) const override { return paramTypes.value(k); }
  int transactionCount() override { return tran->count(); }
  bool xactAbort() const override { return xactAbortOn; }
  int resultSets() const override { return int(result.sets.size()); }
  qint64 rowCount() const override { return rows; }
  void setRowCount(qint64 n) override { rows = n; }
  QVariant lastIdentity() const override { return ctx->lastIdentity; }
  QString procedureText(const QStringList& name) const override;
  void rollbackTransaction() override {
    tran->rollbackAll();
    releaseTableLocks();
  }
  bool cancelRequested() const override { return cancelled; }
  void statementStarts() override { ctx->statementInstant.reset(); }
  void keepRowsThroughRollback(const QString& table, bool keep) override;
  void runNested(const QString& text, std::vector<BatchParameter>* parameters) override;
  void keepClientCounts(const std::function<void()>& run) override;
  CompiledAs compileStatement(const Tokens& t, bool first, BatchCompile& done) override;
  void compileEnded(BatchCompile& done) override;
  CursorRows cursorRows(const Tokens& select, const QString& batch) override;
  void sendResult(const StandinResultSet& set, const QString& original) override {
    if (captured)
      throw StandinError::unsupported(QStringLiteral("a FETCH's row sent inside INSERT ... EXEC"), original);
    result.sets << set;
    rows = set.rows.size();
  }
  QVector<QVariantList>* rawRowsOut = nullptr;  // a cursor's SELECT: its rows as SQLite gives them
  CompiledAs compileUse(const Tokens& t, BatchCompile& done);
  CompiledAs compileQuery(const Tokens& written, BatchCompile& done);
  Tokens compiledForm(const Tokens& s, std::optional<StandinError>* bindError);
  // INSERT [INTO] at b, INTO written in.
  static Tokens insertWithInto(const Tokens& s, int b, int e);

  // ---- TriggerHost
  sqlite3* connection() override { return conn; }
  StandinDatabase& database() override { return *current; }
  SessionTransaction& transaction() override { return *tran; }
  void beginTransaction(const QString& name) override;
  FunctionContext& functions() override { return *ctx; }
  void runTriggerBody(const ModuleBody& trigger, qint64 changed) override;
  bool insideTry() const override { return tryLevels > 0; }
  void doomTransaction() override { doomed = true; }

  // An INSERT, UPDATE or DELETE at [b, e) with the triggers it fires; its
  // OUTPUT clause taken out before (an OUTPUT left in it is refused).
  template <typename Run>
  void changeRows(TriggerAction action, const Tokens& s, int b, int e, const QString& text, Run run) {
    int depth = 0;
    for (int k = b; k < e; ++k) {
      if (s[k].kind == TokKind::LParen) ++depth;
      if (s[k].kind == TokKind::RParen) --depth;
      if (depth == 0 && s[k].is("OUTPUT")) throw StandinError::unsupported(QStringLiteral("OUTPUT clause"), text);
    }
    QString schema = QStringLiteral("dbo"), name;
    StandinDatabase* db = current;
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
      if (parts.size() >= 3 && !parts[parts.size() - 3].isEmpty()) db = server->database(parts[parts.size() - 3]);
    }
    RunWithTriggers(*this, action, schema, name, [&] { keysChecked(db, text, run); });
  }

  // The statement `run` changing rows of `db`, its foreign keys and CHECK
  // constraints checked once all its rows are in place (StandinForeignKeys.h):
  // a row left unmatched takes the statement back.
  template <typename Run>
  void keysChecked(StandinDatabase* db, const QString& text, Run run) {
    if (!db || !ChecksConstraints(db->model())) return run();
    atomically([&] {
      KeysCheckedAfter keys(conn);
      try {
        run();
      } catch (const StandinError& e) {
        if (keys.refuses(e)) throw keys.refusal(e, text);
        throw;
      }
      keys.check(text, db->name());
    });
  }

  // An INSERT, UPDATE or DELETE at [body, e) (after WITH ... from b), its OUTPUT clause and triggers.
  void change(const Tokens& s, int b, int body, int e, const QString& text);
  void changeTop(const Tokens& s, int b, int body, int e, const QString& text);
  // The rows a change through a common table expression picks, compiled alone (StandinCteChanges.h).
  void compileRowsPicked(const Tokens& t, int verb, const QString& text);
  // The INSERT, UPDATE or DELETE at [body, e) (after WITH ... from b) itself,
  // without its OUTPUT clause and its triggers.
  void changeStatement(TriggerAction action, const Tokens& s, int b, int body, int e, const QString& text);
  // The same with its OUTPUT clause (StandinSessionOutput.cpp).
  void changeWithOutput(TriggerAction action, const Tokens& s, int b, int body, int e, const QString& text,
                        const OutputClause& clause);
  // A MERGE at [b, e) (StandinSessionMerge.cpp).
  void merge(const Tokens& s, int b, int e, const QString& text);
  void runMerge(const Tokens& s, int b, int e, const QString& text, const MergeSourceRows* readRows);
  // The rows of a MERGE source at [b, e) that is no table, read once
  // (StandinSessionMergeSource.cpp); null for a table, which keeps its own.
  std::unique_ptr<MergeSourceRows> mergeSourceRows(const Tokens& s, int b, int e, const QString& text);
  // The table an OUTPUT clause or a MERGE changes: SQLite's alias and name, its model.
  struct ChangedTable {
    QString alias, name;
    StandinDatabase* db = nullptr;
    const SiTable* table = nullptr;
    QString schema;  // the model's
  };
  ChangedTable changedTable(const QStringList& parts, const QString& text);
  // 334 for OUTPUT without INTO on a table with a trigger of the statement's action.
  void checkOutputTriggers(const Tokens& s, int b, int e, const QString& text);
  // Runs the clause's rows of `capture` (filled) to the client or into its table; @@ROWCOUNT stays the statement's.
  void sendOutput(const Tokens& s, const OutputClause& clause, const OutputNames& names, const ChangedTable& target,
                  const QString& text);
  Tokens outputSources(const Tokens& plain, int pb, int pe, const OutputClause& clause, const Tokens& s,
                       OutputNames* names, const QString& text);
  void fillSourceMap(const Tokens& query, const QString& map, int count, const QString& text);
  // Whatever `run` changes, all or nothing: a statement of several steps.
  template <typename Run>
  void atomically(Run run) {
    const QString point = QStringLiteral("standin_statement_%1").arg(++statementPoints);
    const bool began = sqlite3_get_autocommit(conn) != 0;
    SqliteExec(conn, QStringLiteral("SAVEPOINT ") + point);
    try {
      run();
    } catch (...) {
      try {
        SqliteExec(conn, QStringLiteral("ROLLBACK TO ") + point);
        SqliteExec(conn, QStringLiteral("RELEASE ") + point);
      } catch (const StandinError&) {
      }
      if (began && !sqlite3_get_autocommit(conn)) SqliteExec(conn, QStringLiteral("ROLLBACK"));
      throw;
    }
    SqliteExec(conn, QStringLiteral("RELEASE ") + point);
  }
  int statementPoints = 0;

  // Reads what is left of an open SELECT into memory: the connection is needed.
  void settleCursor();
  // A SELECT the client has not read to its end.
  bool readingResult() const;
  void startStatement();
  void runStatement(const Tokens& s, int b, int e, const QString& batch, bool first);
  void runBounded(const Tokens& s, int b, int e, const QString& batch, bool first);
  void runNamed(const Tokens& s, int b, int e, const QString& batch, bool first);
  // After a statement: its DDL's tables held while the transaction is open, all let go once it ends.
  void holdTableLocks(StandinDatabase* db, bool ddl, const QStringList& before, const Tokens& s, int b, int e,
                      int changesBefore);
  void releaseTableLocks();
  QStringList lockedIn;  // the databases where this session holds table locks
  void commonTableExpressions(const Tokens& s, int b, int e, const QString& text);

  // @@IDENTITY after an INSERT or SELECT INTO: the last value it made, NULL
  // when it made none. A statement that fails keeps the values it made.
  template <typename Run>
  void madeIdentities(Run run) {
    ctx->statementMadeIdentity = false;
    run();
    if (!ctx->statementMadeIdentity) ctx->lastIdentity = QVariant();
  }

  // ---- SET
  void setOption(const Tokens& s, int b, int e);

  // ---- EXEC ('...' + '...'): the string runs as a batch of its own; a USE
  void exec(const Tokens& s, int b, int e, const QString& original);
  bool helpText(const Tokens& s, int b, int e);
  void transaction(const Tokens& s, int b, int e, const QString& text);
  static int topLevelInto(const Tokens& s, int b, int e);
  QVariantList takeParams(int count);
  sqlite3_stmt* prepare(const QString& sql, const QString& original);

  // ---- SELECT / INSERT / UPDATE / DELETE through SQLite
  void dml(const Tokens& s, int b, int e, const QString& original);
  // The SELECT at [b, e) met `error` (SentAmidRows) computing its rows:
  // whether no row can have reached the client before it
  // (StandinRowsReached.h). Its sources are counted only here, once it failed.
  bool noRowsBefore(const StandinError& error, const Tokens& s, int b, int e, const QString& original);
  // The statement as written while runStatement runs one whose common table
  // expressions it bounded: what a 530 has sent before it is told from it.
  struct Written {
    const Tokens* s = nullptr;
    int b = 0, e = 0;
  } bounding;
  static QVariantList sqlRow(const QVariantList& raw, const QVector<TypeSpec>& types);

  // Its first row is stepped here: an error there is the caller's to present (noRowsBefore).
  std::shared_ptr<StandinRowStream> openCursor(sqlite3_stmt* st, const QVector<TypeSpec>& types, const QString& sql,
                                        const QString& original);
  void describeOrigin(sqlite3_stmt* st, int c, StandinColumn* col);

  struct Target {
    StandinDatabase* db = nullptr;
    const SiSchema* schema = nullptr;
    QString name;
  };
  Target resolveTarget(const QStringList& parts);
  static StandinError computedRefused(const SiColumn& c);
  static bool isRowVersion(const SiColumn& c);
  void checkUpdate(const Tokens& s, int b, int e);
  void checkInsert(Tokens& t);
  InsertShape insertShapeOf(const Tokens& t, int after, const SiTable* table);
  InsertShape insertShape;  // of the INSERT checkInsert saw last: what its prepare's count error is
  static void insertColumnList(Tokens& t, int at, const SiTable& table);

  // ---- INSERT ... EXEC (StandinSessionInsertExec.cpp)
  void insertExec(const Tokens& head, const QString& original, const std::function<void()>& exec) override;
  // A result set of the EXEC kept for the insert: its columns as a TEMP table
  // declares them, its rows as SQLite gave them.
  struct KeptSet {
    QVector<SiColumn> columns;
    QVector<QVariantList> rows;
  };
  std::vector<KeptSet>* captured = nullptr;  // while an INSERT ... EXEC's EXEC runs
  static KeptSet keptSet(const StandinResultSet& set, const QVector<TypeSpec>& types,
                         const QVector<SelectItemType>& items, const QVector<QVariantList>& raw,
                         const QString& original);

  // ---- SELECT ... INTO: a new table with the columns of the query (types,
  void selectInto(const Tokens& s, int b, int e, int into, const QString& original);
};
