#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "StandinControlFlow.h"
#include "StandinDatabase.h"
#include "StandinLockWait.h"
#include "StandinDatabaseStatements.h"
#include "StandinDates.h"
#include "StandinDdl.h"
#include "StandinDuplicateKey.h"
#include "StandinLexer.h"
#include "StandinParameters.h"
#include "StandinRowLocks.h"
#include "StandinRewrite.h"
#include "StandinScript.h"
#include "StandinSessionImpl.h"
#include "StandinUpdateFrom.h"
#include "StandinServer.h"
#include "StandinSqliteErrors.h"
#include "StandinStatements.h"
#include "StandinTemporary.h"
#include "StandinTransaction.h"
#include "StandinTriggers.h"
#include "StandinValues.h"

StandinSession::Impl::~Impl() {
  // Other sessions wait for its tables until its transaction is gone with it.
  struct Release {
    Impl* impl;
    ~Release() {
      impl->releaseTableLocks();
      SetIdleWriter(impl, false);
    }
  } release{this};
  // A given-up session may end on the client's statement thread: it leaves tempdb alone then.
  settleCursor();
  // Closed in a transaction: rolled back, DDL and the model with it.
  if (tran && !cancelled) {
    try {
      tran->rollbackAll();
    } catch (const StandinError&) {
    }
  }
  if (!cancelled) {
    dropTemporaryTables();
    dropGlobalTables();
  }
  if (current) current->sessionLeft();
  if (!conn) return;
  UnwatchRowLocks(conn, this);
  // A cancelled session may end on the client's statement thread after its
  // caller gave it up: it keeps to its own connection then.
  if (current && extra.isEmpty() && !cancelled) current->poolConnection({conn, std::move(ctx)});
  else sqlite3_close(conn);
}

QStringList StandinSession::Impl::temporaryTables() const {
  QStringList names;
  if (!ctx || ctx->temporarySuffix.isEmpty() || !server) return names;
  StandinDatabase* tempdb = server->database(QStringLiteral("tempdb"));
  if (!tempdb) return names;
  for (const SiTable& t : tempdb->model().tables)
    if (t.name.endsWith(ctx->temporarySuffix)) names << t.name;
  return names;
}

// The session's #t tables, gone when it closes or its pool resets it.
void StandinSession::Impl::dropTemporaryTables() {
  StandinDatabase* tempdb = server ? server->database(QStringLiteral("tempdb")) : nullptr;
  if (!tempdb) return;
  const QStringList names = temporaryTables();
  for (const QString& name : names) {
    const QString drop = QStringLiteral("DROP TABLE dbo.[%1]").arg(name);
    const Tokens t = Significant(Tokenize(drop));
    try {
      RunDdl(*tempdb, t, 0, int(t.size()), drop);
    } catch (const StandinError&) {
    }
  }
}

void StandinSession::Impl::keepGlobalTables(const Tokens& s, int b, int e) {
  StandinDatabase* tempdb = server->database(QStringLiteral("tempdb"));
  for (int k = b; k < e; ++k) {
    if (!IsTemporaryName(s[k]) || !s[k].value.startsWith(QLatin1String("##"))) continue;
    const SiSchema* dbo = tempdb->model().schema(QStringLiteral("dbo"));
    const SiTable* t = dbo ? tempdb->model().table(dbo->id, s[k].value) : nullptr;
    const std::pair<QString, int> made(s[k].value, t ? t->id : 0);
    if (t && std::find(globalTables.begin(), globalTables.end(), made) == globalTables.end())
      globalTables.push_back(made);
  }
}

// "CREATE TABLE", temporary tables: a ##t goes when the session that made it
// ends (a pool's reset does not end it); a statement of another session
// reading it has ended by then, each running to its end before the next.
void StandinSession::Impl::dropGlobalTables() {
  StandinDatabase* tempdb = server ? server->database(QStringLiteral("tempdb")) : nullptr;
  if (!tempdb) return;
  for (const auto& [name, id] : globalTables) {
    const SiSchema* dbo = tempdb->model().schema(QStringLiteral("dbo"));
    const SiTable* t = dbo ? tempdb->model().table(dbo->id, name) : nullptr;
    if (!t || t->id != id) continue;  // dropped, perhaps made again by another session
    const QString drop = QStringLiteral("DROP TABLE dbo.[%1]").arg(name);
    const Tokens d = Significant(Tokenize(drop));
    try {
      RunDdl(*tempdb, d, 0, int(d.size()), drop);
    } catch (const StandinError&) {
    }
  }
  globalTables.clear();
}

void StandinSession::Impl::use(StandinDatabase* db) {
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

void StandinSession::Impl::detachExtra() {
  if (!sqlite3_get_autocommit(conn)) return;  // none is detached inside a transaction: kept to its end
  for (const QString& alias : extra) {
    try {
      SqliteExec(conn, QStringLiteral("DETACH DATABASE %1").arg(QuoteSqliteName(alias)));
    } catch (const StandinError&) {
    }
  }
  extra.clear();
}

void StandinSession::Impl::setReversedScans(bool on) {
  if (reversedScans == int(on)) return;
  SqliteExec(conn, on ? QStringLiteral("PRAGMA reverse_unordered_selects = 1")
                      : QStringLiteral("PRAGMA reverse_unordered_selects = 0"));
  reversedScans = int(on);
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
    m_impl->ctx->login = user;
    m_impl->ctx->functionHost = m_impl.get();
    m_impl->current = database;
    m_impl->tran = std::make_unique<SessionTransaction>(m_server.get(), m_impl->conn);
    WatchRowLocks(m_impl->conn, m_impl.get());
    database->sessionEntered();
    return;
  }
  m_impl->ctx = std::make_unique<FunctionContext>();
  m_impl->ctx->server = m_server.get();
  m_impl->ctx->temporarySuffix = NewTemporarySuffix();
  m_impl->ctx->login = user;
  m_impl->ctx->functionHost = m_impl.get();
  m_impl->conn = OpenStandinConnection(m_impl->ctx.get());
  m_impl->tran = std::make_unique<SessionTransaction>(m_server.get(), m_impl->conn);
  WatchRowLocks(m_impl->conn, m_impl.get());
  m_impl->use(database);
}

StandinSession::~StandinSession() = default;

namespace {

StandinResult runClientBatch(StandinServer& server, int serial, StandinSession::Impl& impl, const QString& sql,
                             const QVariantList& params, const QStringList& types, bool stream) {
  if (impl.linkLost) throw StandinError(20006, QStringLiteral("08S01"), QStringLiteral("Communication link failure"));
  LockWait wait;
  wait.session = &impl;
  wait.cancelled = &impl.cancelled;
  wait.timeoutMs = &impl.lockTimeoutMs;
  const LockWaitScope waits(&wait);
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
        throw StandinError::cancelled();
      }
      QThread::msleep(5);
    }
    // Acknowledged now that the statement is done; nothing of it is kept.
    if (impl.cancelled) throw StandinError::cancelled();
  }
  server.checkInjected(sql);
  impl.result = StandinResult();
  // A float parameter of no finite value is no float SQL Server takes over TDS; what it answers is not settled here.
  for (const QVariant& p : params)
    if ((p.typeId() == QMetaType::Double || p.typeId() == QMetaType::Float) && !std::isfinite(p.toDouble()))
      throw StandinError::unsupported(QStringLiteral("a float parameter that is infinite or not a number"), sql);
  impl.params = params;
  impl.paramTypes.clear();
  for (qsizetype k = 0; k < params.size(); ++k)
    impl.paramTypes << (k < types.size() && !types[k].isEmpty() ? types[k] : StandinParameterType(params[k]));
  impl.paramPos = 0;
  // Between batches a write transaction kept open is what others may wait for.
  struct Idle {
    StandinSession::Impl& impl;
    ~Idle() {
      impl.afterBatch();
      SetIdleWriter(&impl, sqlite3_txn_state(impl.conn, nullptr) == SQLITE_TXN_WRITE);
    }
  } idle{impl};
  try {
    const DateOrderScope dates(impl.dateOrder, impl.dateFirst);
    impl.runBatch(sql, stream);
  } catch (const StandinError& e) {
    // Another server words an unknown object its own way.
    StandinError out = e.number() == StandinError::kInvalidObject ? server.missingObjectError(e) : e;
    // SQL Server's own error reaches the client after the sets its batch sent before it.
    if (e.setsBefore() > 0 && !out.isRefusal() && !out.isCancel()) {
      auto sent = std::make_shared<StandinResult>();
      sent->sets = impl.result.sets.mid(0, e.setsBefore());
      try {
        for (StandinResultSet& set : sent->sets) {  // a set the batch left to stream, read now
          QVariantList row;
          while (set.stream && set.stream->next(&row)) set.rows << row;
          set.stream.reset();
        }
        out.setSentBefore(std::move(sent));
      } catch (const StandinError&) {
      }
    }
    impl.result = StandinResult();  // a set left to stream goes with it
    throw out;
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
  const DateOrderScope dates(m_impl->dateOrder, m_impl->dateFirst);
  m_impl->runBatch(batch);
}

QString StandinSession::currentDatabase() const { return m_impl->current ? m_impl->current->name() : QString(); }

bool StandinSession::resetForReuse(const QString& database) {
  m_impl->settleCursor();
  if (StandinServer::find(m_server->name()) != m_server || m_server->failsConnections() || m_impl->linkLost)
    return false;
  m_impl->tran->rollbackAll();
  m_impl->releaseTableLocks();
  SetIdleWriter(m_impl.get(), false);
  m_impl->xactAbortOn = false;  // the pool's reset puts SET options back, drops #t tables
  m_impl->lockTimeoutMs = -1;
  m_impl->isolation = StandinSession::Impl::Isolation::ReadCommitted;
  RowLocksAfterStatement(m_impl->conn, m_impl.get(), false);
  m_impl->dateOrder = DateOrder::mdy;
  m_impl->dateFirst = 7;
  m_impl->dropTemporaryTables();
  m_impl->cursors = SessionCursors();  // its GLOBAL cursors go with the connection's reset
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
