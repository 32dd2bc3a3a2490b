#include "StandinTransaction.h"

#include <algorithm>

#include "StandinDatabase.h"
#include "StandinError.h"
#include "StandinLexer.h"
#include "StandinServer.h"
#include "StandinSqlite.h"

namespace {

QString sqliteSavepoint(size_t k) { return QStringLiteral("tran_save_%1").arg(k); }

}  // namespace

int SessionTransaction::count() {
  // SQLite may have ended the transaction itself (a rollback on an error).
  if (m_count > 0 && sqlite3_get_autocommit(m_conn)) {
    putBack(m_before);
    ended();
  }
  return m_count;
}

void SessionTransaction::begin(const QString& name) {
  if (count() == 0) {
    // Inside a statement's own all-or-nothing savepoint (UPDATE TOP's) SQLite
    // has a transaction already: this one is a savepoint within it.
    m_inside = !sqlite3_get_autocommit(m_conn);
    SqliteExec(m_conn, m_inside ? QStringLiteral("SAVEPOINT tran_outer") : QStringLiteral("BEGIN"));
    m_name = name;
  }
  ++m_count;
}

void SessionTransaction::commit() {
  if (count() == 0)
    throw StandinError(3902, QStringLiteral("25000"),
                       QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
  if (m_count == 1) {
    SqliteExec(m_conn, m_inside ? QStringLiteral("RELEASE tran_outer") : QStringLiteral("COMMIT"));
    ended();
    return;
  }
  --m_count;
}

void SessionTransaction::rollback(const QString& name) {
  if (count() == 0)
    throw StandinError(3903, QStringLiteral("25000"),
                       QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."));
  // Names are case sensitive, whatever the collation.
  if (name.isEmpty() || name == m_name) return rollbackAll();
  for (size_t k = m_savepoints.size(); k-- > 0;) {
    if (m_savepoints[k].name != name) continue;
    rollbackKeeping(QStringLiteral("ROLLBACK TO %1").arg(sqliteSavepoint(k)));
    // A database first changed after the savepoint goes back to what it was before the transaction.
    Models back = m_savepoints[k].models;
    for (const auto& [db, model] : m_before) {
      bool kept = false;
      for (const auto& entry : back) kept |= entry.first == db;
      if (!kept) back.emplace_back(db, model);
    }
    putBack(back);
    m_savepoints.resize(k + 1);  // the savepoint stays, later ones go
    return;
  }
  throw StandinError(6401, QStringLiteral("25000"),
                     QStringLiteral("Cannot roll back %1. No transaction or savepoint of that name was found.").arg(name));
}

void SessionTransaction::save(const QString& name) {
  if (count() == 0)
    throw StandinError(628, QStringLiteral("25000"),
                       QStringLiteral("Cannot issue SAVE TRANSACTION when there is no active transaction."));
  Savepoint sp;
  sp.name = name;
  for (const auto& entry : m_before)
    if (StandinDatabase* db = m_server->database(entry.first)) sp.models.emplace_back(entry.first, db->model());
  SqliteExec(m_conn, QStringLiteral("SAVEPOINT %1").arg(sqliteSavepoint(m_savepoints.size())));
  m_savepoints.push_back(std::move(sp));
}

void SessionTransaction::rollbackAll() {
  if (m_inside && m_count > 0 && !sqlite3_get_autocommit(m_conn)) {
    rollbackKeeping(QStringLiteral("ROLLBACK TO tran_outer"));
    SqliteExec(m_conn, QStringLiteral("RELEASE tran_outer"));
  } else if (!sqlite3_get_autocommit(m_conn)) {
    rollbackKeeping(QStringLiteral("ROLLBACK"));
  }
  putBack(m_before);
  ended();
}

void SessionTransaction::releaseReadLocks() {
  if (count() == 0 || m_inside || sqlite3_txn_state(m_conn, nullptr) != SQLITE_TXN_READ) return;
  SqliteExec(m_conn, QStringLiteral("COMMIT"));
  SqliteExec(m_conn, QStringLiteral("BEGIN"));
  // Nothing was written since any of them: each is where the transaction begins again.
  for (size_t k = 0; k < m_savepoints.size(); ++k)
    SqliteExec(m_conn, QStringLiteral("SAVEPOINT %1").arg(sqliteSavepoint(k)));
}

void SessionTransaction::beforeDdl(StandinDatabase& db) {
  if (count() == 0) return;
  for (const auto& entry : m_before)
    if (entry.first.compare(db.name(), Qt::CaseInsensitive) == 0) return;
  m_before.emplace_back(db.name(), db.model());
}

void SessionTransaction::keepRows(const QString& schema, const QString& table, bool keep) {
  const std::pair<QString, QString> entry(schema, table);
  const auto it = std::find(m_kept.begin(), m_kept.end(), entry);
  if (keep && it == m_kept.end()) m_kept.push_back(entry);
  if (!keep && it != m_kept.end()) m_kept.erase(it);
}

void SessionTransaction::rollbackKeeping(const QString& sql) {
  std::vector<KeptRows> kept;
  if (!m_kept.empty()) {
    QStringList attached;
    for (const QVariantList& row : SqliteQuery(m_conn, QStringLiteral("PRAGMA database_list")))
      attached << row.value(1).toString().toLower();
    for (const auto& [schema, table] : m_kept) {
      if (!attached.contains(schema.toLower())) continue;  // not touched since it was attached last
      KeptRows k{schema, table, {}, {}};
      const QString name = QuoteSqliteName(schema) + u'.' + QuoteSqliteName(table);
      // hidden 2 and 3: generated columns, which no INSERT names.
      for (const QVariantList& c :
           SqliteQuery(m_conn, QStringLiteral("PRAGMA %1.table_xinfo(%2)").arg(QuoteSqliteName(schema), QuoteSqliteName(table))))
        if (c.value(6).toInt() == 0) k.columns << QuoteSqliteName(c.value(1).toString());
      if (k.columns.isEmpty()) continue;
      k.rows = SqliteQuery(m_conn, QStringLiteral("SELECT %1 FROM %2").arg(k.columns.join(u','), name));
      kept.push_back(std::move(k));
    }
  }
  SqliteExec(m_conn, sql);
  if (kept.empty()) return;
  const bool own = sqlite3_get_autocommit(m_conn);  // all rolled back: the rows go back in a transaction of their own
  if (own) SqliteExec(m_conn, QStringLiteral("BEGIN"));
  for (const KeptRows& k : kept) {
    const QString name = QuoteSqliteName(k.schema) + u'.' + QuoteSqliteName(k.table);
    SqliteExec(m_conn, QStringLiteral("DELETE FROM %1").arg(name));
    QStringList marks;
    for (qsizetype c = 0; c < k.columns.size(); ++c) marks << QStringLiteral("?");
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(name, k.columns.join(u','), marks.join(u','));
    for (const QVariantList& row : k.rows) SqliteExec(m_conn, insert, row);
  }
  if (own) SqliteExec(m_conn, QStringLiteral("COMMIT"));
}

void SessionTransaction::putBack(const Models& models) {
  for (const auto& [name, model] : models)
    if (StandinDatabase* db = m_server->database(name)) {
      db->model() = model;
      db->catalogChanged();
    }
}

void SessionTransaction::ended() {
  m_count = 0;
  m_inside = false;
  m_name.clear();
  m_before.clear();
  m_savepoints.clear();
}

SessionTransaction::Lend::Lend(SessionTransaction& t, StandinDatabase* db) {
  if (!db || t.count() == 0 || db->lentConnection()) return;
  m_db = db;
  db->lendConnection(t.m_conn);
}

SessionTransaction::Lend::~Lend() {
  if (m_db) m_db->lendConnection(nullptr);
}
