#include "StandinTriggers.h"

#include <sqlite3.h>

#include <QVariant>
#include <vector>

#include "StandinDatabase.h"
#include "StandinLexer.h"
#include "StandinProcedures.h"
#include "StandinSqlite.h"
#include "StandinTransaction.h"

namespace {

struct TriggerDef {
  int id = 0;
  int tableId = 0;
  QString name;
  bool insteadOf = false;
  bool actions[3] = {false, false, false};  // by TriggerAction
  QString body;
  QString text;   // the whole CREATE TRIGGER batch
  QString shown;  // the name ERROR_PROCEDURE gives
};

// CREATE [OR ALTER] TRIGGER name ON table [WITH ...] {FOR | AFTER | INSTEAD OF}
// action [, ...] [WITH APPEND] [NOT FOR REPLICATION] AS body.
bool parseTrigger(const SiModule& m, TriggerDef* out) {
  const Tokens t = Significant(Tokenize(m.text));
  int i = 0;
  while (i < t.size() && !t[i].is("TRIGGER")) ++i;
  while (i < t.size() && !t[i].is("FOR") && !t[i].is("AFTER") && !t[i].is("INSTEAD")) ++i;
  if (i >= t.size()) return false;
  out->id = m.id;
  out->tableId = m.parentId;
  out->name = m.name;
  out->insteadOf = t[i].is("INSTEAD");
  for (++i; i < t.size() && !t[i].is("AS"); ++i) {
    if (t[i].is("INSERT")) out->actions[int(TriggerAction::Insert)] = true;
    if (t[i].is("UPDATE")) out->actions[int(TriggerAction::Update)] = true;
    if (t[i].is("DELETE")) out->actions[int(TriggerAction::Delete)] = true;
  }
  if (i >= t.size()) return false;
  out->body = m.text.mid(t[i].pos + t[i].text.size());
  out->text = m.text;
  return true;
}

using Column = SqliteColumn;

}  // namespace

std::vector<SqliteColumn> SqliteColumnsOf(sqlite3* conn, const QString& schema, const QString& table) {
  std::vector<Column> out;
  for (const QVariantList& row :
       SqliteQuery(conn, QStringLiteral("PRAGMA %1.table_xinfo(%2)").arg(QuoteSqliteName(schema), QuoteSqliteName(table)))) {
    const QString name = row.value(1).toString();
    const char* declared = nullptr;
    const char* collation = nullptr;
    sqlite3_table_column_metadata(conn, schema.toUtf8().constData(), table.toUtf8().constData(),
                                  name.toUtf8().constData(), &declared, &collation, nullptr, nullptr, nullptr);
    QString decl = QuoteSqliteName(name) + u' ' + row.value(2).toString();
    if (collation && qstrcmp(collation, "BINARY") != 0) decl += QStringLiteral(" COLLATE ") + QString::fromLatin1(collation);
    out.push_back({QuoteSqliteName(name), decl});
  }
  return out;
}

namespace {

struct Watched {
  int tableId = 0;
  QString schema;
  QString table;
  std::vector<Column> columns;
  QString capture;  // temp table of the rows the statement changed
  std::vector<TriggerDef> triggers;
};

QStringList names(const std::vector<Column>& cols, const QString& prefix = QString()) {
  QStringList out;
  for (const Column& c : cols) out << prefix + c.name;
  return out;
}

QStringList declarations(const std::vector<Column>& cols) {
  QStringList out;
  for (const Column& c : cols) out << c.declaration;
  return out;
}

// The trigger running now, innermost last: RECURSIVE_TRIGGERS is OFF by default,
// so a trigger's change to its own table does not fire it again.
thread_local std::vector<int> running;

StandinError abortsBatch(StandinError e) {
  e.setBatchRanOn(false);
  return e;
}

// An AFTER trigger of this action that fires (not the one running now: RECURSIVE_TRIGGERS is OFF).
bool fires(const TriggerDef& d, int kind) {
  return !d.insteadOf && d.actions[kind] && (running.empty() || running.back() != d.id);
}

// One table's triggers for one action, with the rows it changed.
struct Firing {
  int watched = 0;
  int kind = 0;
  qint64 rows = 0;
  bool statementItself = false;
  QString ofAct;  // its rows in the capture table
};

// The table a foreign key with a referential action (CASCADE, SET NULL,
// SET DEFAULT) on `child` leads to from `parent`.
bool cascadesTo(const SiTable& child, int parentId) {
  for (const SiForeignKey& f : child.foreignKeys)
    if (f.refTableId == parentId && child.id != parentId &&
        (f.onDelete != SiForeignKey::NoAction || f.onUpdate != SiForeignKey::NoAction))
      return true;
  return false;
}

// "Cascading Referential Integrity Constraints": the AFTER triggers of the
// tables a cascade changed fire after all its actions, in the opposite order
// of the cascading action, the statement's own table last; the order of
// two chains from the statement's table, and of two triggers of one table
// for one action (without sp_settriggerorder), is left open: refused.
void orderAsCascadesFire(SiDatabaseModel& m, int targetId, const std::vector<Watched>& watched,
                         std::vector<Firing>& firing) {
  for (const Firing& f : firing) {
    int n = 0;
    for (const TriggerDef& d : watched[size_t(f.watched)].triggers) n += fires(d, f.kind) ? 1 : 0;
    if (n > 1)
      throw StandinError::unsupported(
          QStringLiteral("two triggers of table %1 for one action, whose order SQL Server leaves open")
              .arg(watched[size_t(f.watched)].table),
          watched[size_t(f.watched)].table);
  }
  std::vector<Firing> cascaded, own;
  for (const Firing& f : firing) (f.statementItself ? own : cascaded).push_back(f);
  if (cascaded.size() > 1) {
    // One chain only: each table the child of the one before it, the statement's table first.
    std::vector<Firing> chain;
    int parent = targetId;
    std::vector<Firing> left = cascaded;
    while (!left.empty()) {
      auto next = left.end();
      for (auto it = left.begin(); it != left.end(); ++it) {
        const SiTable* t = m.tableById(watched[size_t(it->watched)].tableId);
        if (t && parent && cascadesTo(*t, parent)) {
          if (next != left.end())
            throw StandinError::unsupported(
                QStringLiteral("triggers of two tables one cascade changed, whose order SQL Server leaves open"),
                t->name);
          next = it;
        }
      }
      if (next == left.end())
        throw StandinError::unsupported(
            QStringLiteral("triggers of tables cascades changed, whose order SQL Server leaves open"), QString());
      chain.push_back(*next);
      parent = watched[size_t(next->watched)].tableId;
      left.erase(next);
    }
    cascaded.assign(chain.rbegin(), chain.rend());
  }
  firing = cascaded;
  firing.insert(firing.end(), own.begin(), own.end());
}

}  // namespace

TriggerFacts TriggerTextFacts(const QString& text) {
  const Tokens t = Significant(Tokenize(text));
  TriggerFacts f;
  int i = 0;
  while (i < t.size() && !t[i].is("TRIGGER")) ++i;
  while (i < t.size() && !t[i].is("FOR") && !t[i].is("AFTER") && !t[i].is("INSTEAD")) ++i;
  if (i < t.size()) f.insteadOf = t[i].is("INSTEAD");
  for (++i; i < t.size() && !t[i].is("AS"); ++i) {
    if (t[i].is("INSERT")) f.actions[int(TriggerAction::Insert)] = true;
    if (t[i].is("UPDATE")) f.actions[int(TriggerAction::Update)] = true;
    if (t[i].is("DELETE")) f.actions[int(TriggerAction::Delete)] = true;
    if (i + 2 < t.size() && t[i].is("NOT") && t[i + 1].is("FOR") && t[i + 2].is("REPLICATION"))
      f.notForReplication = true;
  }
  return f;
}

bool HasTriggerFor(const SiDatabaseModel& model, int tableId, TriggerAction action) {
  for (const SiModule& mod : model.modules) {
    TriggerDef def;
    if (mod.xtype == QLatin1String("TR") && !mod.disabled && mod.parentId == tableId && parseTrigger(mod, &def) &&
        def.actions[int(action)])
      return true;
  }
  return false;
}

bool HasAnyTrigger(const SiDatabaseModel& model, int tableId) {
  for (const SiModule& mod : model.modules)
    if (mod.xtype == QLatin1String("TR") && mod.parentId == tableId) return true;
  return false;
}

void RunWithTriggers(TriggerHost& host, TriggerAction action, const QString& targetSchema, const QString& target,
                     const std::function<void()>& statement) {
  RunWithTriggers(host, std::vector<TriggerAction>{action}, targetSchema, target, statement, nullptr);
}

void RunWithTriggers(TriggerHost& host, const std::vector<TriggerAction>& actions, const QString& targetSchema,
                     const QString& target, const std::function<void()>& statement, const qint64* rowsSeen) {
  StandinDatabase& db = host.database();
  SiDatabaseModel& m = db.model();
  std::vector<Watched> watched;
  for (const SiModule& mod : m.modules) {
    // A disabled trigger does not fire ("DISABLE TRIGGER").
    if (mod.xtype != QLatin1String("TR") || mod.disabled) continue;
    TriggerDef def;
    const SiTable* table = m.tableById(mod.parentId);
    // A view's (INSTEAD OF) never meets a statement here: rows of views are not written.
    if (!table) continue;
    if (!parseTrigger(mod, &def))
      throw StandinError::unsupported(QStringLiteral("trigger %1, whose text is not read").arg(mod.name), mod.name);
    def.shown = ModuleNameShown(m.major, m.schemaName(mod.schemaId), mod.name);
    Watched* w = nullptr;
    for (Watched& x : watched)
      if (x.tableId == table->id) w = &x;
    if (!w) {
      watched.push_back({table->id, m.schemaName(table->schemaId), table->name, {}, {}, {}});
      w = &watched.back();
    }
    w->triggers.push_back(def);
  }
  if (watched.empty()) return statement();
  auto acts = [&](int k) {
    for (TriggerAction a : actions)
      if (int(a) == k) return true;
    return false;
  };
  for (const Watched& w : watched)
    for (const TriggerDef& d : w.triggers)
      for (TriggerAction a : actions)
        if (d.insteadOf && d.actions[int(a)] && w.table.compare(target, Qt::CaseInsensitive) == 0 &&
            w.schema.compare(targetSchema, Qt::CaseInsensitive) == 0)
          throw StandinError::unsupported(QStringLiteral("a statement an INSTEAD OF trigger (%1) takes").arg(d.name),
                                          target);
  // Two triggers of the statement's table for one of its actions: refused before it runs (see orderAsCascadesFire).
  for (const Watched& w : watched) {
    if (w.table.compare(target, Qt::CaseInsensitive) != 0 || w.schema.compare(targetSchema, Qt::CaseInsensitive) != 0)
      continue;
    for (TriggerAction a : actions) {
      int n = 0;
      for (const TriggerDef& d : w.triggers) n += fires(d, int(a)) ? 1 : 0;
      if (n > 1)
        throw StandinError::unsupported(
            QStringLiteral("two triggers of table %1 for one action, whose order SQL Server leaves open").arg(w.table),
            target);
    }
  }
  if (running.size() >= 32)
    throw abortsBatch(StandinError(217, QStringLiteral("42000"),
                                   QStringLiteral("Maximum stored procedure, function, trigger, or view nesting level "
                                                  "exceeded (limit 32).")));
  sqlite3* conn = host.connection();
  const int level = int(running.size());
  // An outer trigger's inserted and deleted wait under other names while
  // this statement's triggers run (the statement itself may read them).
  bool movedAside = false;
  auto moveAside = [&] {
    if (level == 0 || movedAside) return;
    for (const char* t : {"inserted", "deleted"})
      SqliteExec(conn, QStringLiteral("ALTER TABLE temp.%1 RENAME TO %1_%2").arg(QLatin1String(t)).arg(level));
    movedAside = true;
  };
  // The changed rows: an insert's row ids (read back after the statement, as
  // stored); an update's or delete's old values. A delete's cascade may set
  // children's keys (updates), an update's cascade changes children too.
  const char* kinds[] = {"INSERT", "UPDATE", "DELETE"};
  // In their order: a row a MERGE inserts may be written again by the stand-in's own triggers (an update).
  std::vector<int> captured;
  for (int k = 0; k < 3; ++k)
    if (acts(k) || (k == int(TriggerAction::Update) && acts(int(TriggerAction::Delete)))) captured.push_back(k);
  auto dropCaptures = [&] {
    for (const Watched& w : watched) {
      for (int k : captured)
        SqliteExec(conn, QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(QuoteSqliteName(w.capture + u'_' + QLatin1String(kinds[k]))));
    }
  };
  auto cleanUp = [&] {
    dropCaptures();
    for (const Watched& w : watched) SqliteExec(conn, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QuoteSqliteName(w.capture)));
    if (level == 0 || movedAside)
      for (const char* t : {"inserted", "deleted"}) SqliteExec(conn, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(t)));
    if (movedAside)
      for (const char* t : {"inserted", "deleted"})
        SqliteExec(conn, QStringLiteral("ALTER TABLE temp.%1_%2 RENAME TO %1").arg(QLatin1String(t)).arg(level));
    movedAside = false;
  };
  SessionTransaction& tran = host.transaction();
  // The statement and its triggers are one transaction, as on SQL Server.
  const bool own = tran.count() == 0;
  // Inside TRY, with a transaction open before it, an error ending a trigger
  // takes back the statement alone, from a savepoint no T-SQL name can reach.
  const bool keepsTransaction = !own && host.insideTry();
  const QString statementStart = QStringLiteral("\u0001statement %1").arg(level);
  if (keepsTransaction) tran.save(statementStart);
  try {
    for (Watched& w : watched) {
      w.columns = SqliteColumnsOf(conn, w.schema, w.table);
      w.capture = QStringLiteral("standin_changed_%1_%2").arg(w.tableId).arg(level);
      const QString on = QuoteSqliteName(w.schema) + u'.' + QuoteSqliteName(w.table);
      const QString cap = QuoteSqliteName(w.capture);  // a trigger's INSERT names its table unqualified
      SqliteExec(conn, QStringLiteral("CREATE TEMP TABLE %1 (standin_act INTEGER, standin_row INTEGER, %2)")
                           .arg(QuoteSqliteName(w.capture), declarations(w.columns).join(QStringLiteral(", "))));
      for (int k : captured) {
        const QString name = QuoteSqliteName(w.capture + u'_' + QLatin1String(kinds[k]));
        const QString body =
            k == int(TriggerAction::Insert)
                ? QStringLiteral("INSERT INTO %1 (standin_act, standin_row) VALUES (%2, NEW.rowid)").arg(cap).arg(k)
                : QStringLiteral("INSERT INTO %1 VALUES (%2, OLD.rowid, %3)")
                      .arg(cap)
                      .arg(k)
                      .arg(names(w.columns, QStringLiteral("OLD.")).join(QStringLiteral(", ")));
        SqliteExec(conn, QStringLiteral("CREATE TEMP TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW BEGIN %4; END")
                             .arg(name, QLatin1String(kinds[k]), on, body));
      }
    }
    if (own) host.beginTransaction(QString());
  } catch (...) {
    cleanUp();
    throw;
  }
  try {
    statement();
  } catch (...) {
    try {
      cleanUp();
      if (own && tran.count() > 0) tran.commit();  // SQLite took the failed statement back itself
    } catch (const StandinError&) {
    }
    throw;
  }
  std::vector<StandinError> errors;
  bool aborted = false;
  bool doomed = false;  // the statement taken back, the transaction left uncommittable
  try {
    dropCaptures();
    // What fires: the statement's table for its action whatever the rows, a
    // table a cascade changed where it changed rows.
    std::vector<Firing> firing;
    for (int x = 0; x < int(watched.size()); ++x) {
      const Watched& w = watched[size_t(x)];
      const QString cap = QStringLiteral("temp.") + QuoteSqliteName(w.capture);
      const bool isTarget = w.table.compare(target, Qt::CaseInsensitive) == 0 &&
                            w.schema.compare(targetSchema, Qt::CaseInsensitive) == 0;
      for (int k : captured) {
        // An update of a row the same statement inserted is not one (the stand-in's own writing of its values).
        const QString ofAct = QStringLiteral("standin_act = %1%2").arg(k).arg(
            k == int(TriggerAction::Update) && acts(int(TriggerAction::Insert))
                ? QStringLiteral(" AND standin_row NOT IN (SELECT standin_row FROM %1 WHERE standin_act = %2)")
                      .arg(cap)
                      .arg(int(TriggerAction::Insert))
                : QString());
        const qint64 changed =
            SqliteQuery(conn, QStringLiteral("SELECT COUNT(DISTINCT standin_row) FROM %1 WHERE %2").arg(cap, ofAct))
                .value(0)
                .value(0)
                .toLongLong();
        const bool statementItself = isTarget && acts(k);
        if (!statementItself && changed == 0) continue;
        const qint64 rows = rowsSeen && isTarget ? *rowsSeen : changed;
        firing.push_back({x, k, rows, statementItself, ofAct});
      }
    }
    const SiSchema* schema = m.schema(targetSchema);
    const SiTable* targetTable = schema ? m.table(schema->id, target) : nullptr;
    orderAsCascadesFire(m, targetTable ? targetTable->id : 0, watched, firing);
    for (const Firing& f : firing) {
      const Watched& w = watched[size_t(f.watched)];
      const int k = f.kind;
      const qint64 rows = f.rows;
      const QString& ofAct = f.ofAct;
      const QString cap = QStringLiteral("temp.") + QuoteSqliteName(w.capture);
      const QString table = QuoteSqliteName(w.schema) + u'.' + QuoteSqliteName(w.table);
      {
        const QString cols = names(w.columns).join(QStringLiteral(", "));
        const QString decl = declarations(w.columns).join(QStringLiteral(", "));
        moveAside();
        for (const char* t : {"inserted", "deleted"}) {
          SqliteExec(conn, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(t)));
          SqliteExec(conn, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(QLatin1String(t), decl));
        }
        if (k != int(TriggerAction::Delete))
          SqliteExec(conn, QStringLiteral("INSERT INTO temp.inserted (%1) SELECT %1 FROM %2 WHERE rowid IN "
                                          "(SELECT standin_row FROM %3 WHERE %4)")
                               .arg(cols, table, cap, ofAct));
        if (k != int(TriggerAction::Insert))
          SqliteExec(conn, QStringLiteral("INSERT INTO temp.deleted (%1) SELECT %1 FROM %2 WHERE rowid IN "
                                          "(SELECT MIN(rowid) FROM %2 WHERE %3 GROUP BY standin_row)")
                               .arg(cols, cap, ofAct));
        for (const TriggerDef& d : w.triggers) {
          if (!fires(d, k)) continue;
          FunctionContext& fc = host.functions();
          const quint64 made = fc.identitiesMade;
          const QVariant identity = fc.lastIdentity;
          running.push_back(d.id);
          try {
            host.runTriggerBody(ModuleBody{d.shown, d.text, d.body, true}, rows);
          } catch (const StandinError& raised) {
            const StandinError e = FromModule(raised, d.shown, d.text, d.body);
            errors.push_back(e);
            // An error that ends the trigger takes the transaction back (XACT_ABORT is on in a trigger);
            // inside TRY it leaves it uncommittable ("TRY...CATCH": an error that ends a transaction
            // outside TRY makes it uncommittable inside).
            if (e.batchRanOn() != 1) {
              aborted = true;
              if (keepsTransaction && !e.isRefusal() && tran.count() > 0) {
                doomed = true;
              } else {
                if (tran.count() > 0) tran.rollbackAll();
                if (own && host.insideTry() && !e.isRefusal())
                  errors.back() = StandinError::unsupported(
                      QStringLiteral("an error in trigger %1 taken by a CATCH, its statement run with no transaction "
                                     "open: whether SQL Server leaves one open and uncommittable there is not told")
                          .arg(d.shown),
                      target);
              }
            }
          }
          running.pop_back();
          // @@IDENTITY: the trigger's last value when it made one, else the statement's.
          if (fc.identitiesMade == made) fc.lastIdentity = identity;
          if (!aborted && tran.count() == 0) {
            errors.push_back(StandinError(3609, QStringLiteral("25000"),
                                          QStringLiteral("The transaction ended in the trigger. The batch has been "
                                                         "aborted.")));
            aborted = true;
          }
          if (aborted) break;
        }
      }
      if (aborted) break;
    }
    if (doomed) {
      // Everything since the savepoint goes, the capture tables with it.
      tran.rollback(statementStart);
      movedAside = false;
      host.doomTransaction();
    } else {
      cleanUp();
    }
    if (own && tran.count() > 0) tran.commit();
  } catch (...) {
    // Back first: the capture tables' DROP must not be taken back with the rest.
    if (tran.count() > 0) tran.rollbackAll();
    try {
      cleanUp();
    } catch (const StandinError&) {
    }
    throw;
  }
  if (errors.empty()) return;
  StandinError head = errors.front();
  for (size_t k = 1; k < errors.size(); ++k) head.addFollowing(errors[k]);
  head.setBatchRanOn(!aborted);
  throw head;
}
