// A session's batches: each statement sent where it runs, SET, EXEC, transactions and queries read whole.
#include "StandinSessionImpl.h"
#include "StandinTriggerSwitch.h"
#include "StandinCheckIdent.h"

#include "StandinMerge.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "StandinControlFlow.h"
#include "StandinCteChanges.h"
#include "StandinDatabase.h"
#include "StandinDatabaseStatements.h"
#include "StandinDates.h"
#include "StandinDdl.h"
#include "StandinDuplicateKey.h"
#include "StandinLexer.h"
#include "StandinRewrite.h"
#include "StandinScript.h"
#include "StandinSetOptions.h"
#include "StandinUpdateFrom.h"
#include "StandinServer.h"
#include "StandinSqliteErrors.h"
#include "StandinStatements.h"
#include "StandinRecursion.h"
#include "StandinRowLocks.h"
#include "StandinSystemRows.h"
#include "StandinLockWait.h"
#include "StandinTemporary.h"
#include "StandinTransaction.h"
#include "StandinTriggers.h"
#include "StandinValues.h"

// A statement naming local temporary tables: run with tempdb's names for
// them, in tempdb itself when it creates, alters or drops one.
void StandinSession::Impl::runOnTemporaryTables(const Tokens& s, int b, int e, const QString& batch, bool first) {
  const QString& suffix = ctx->temporarySuffix;
  const Token& f = s[b];
  try {
    if ((f.is("CREATE") || f.is("ALTER") || f.is("DROP")) && !(b + 1 < e && s[b + 1].is("DATABASE"))) {
      // tempdb's DDL runs on its own connection, which ROLLBACK would not undo
      // (right for a table variable's table, which no transaction holds).
      static const QRegularExpression tableVariable(QStringLiteral("^#[0-9A-F]{8}$"));
      bool temporaryTable = false;
      for (int k = b; k < e; ++k)
        temporaryTable |= IsTemporaryName(s[k]) && !tableVariable.match(s[k].value).hasMatch();
      if (temporaryTable && tran->count() > 0)
        throw StandinError::unsupported(QStringLiteral("DDL on a temporary table inside a transaction"),
                                        WrittenText(batch, s, b, e));
      StandinDatabase* tempdb = server->database(QStringLiteral("tempdb"));
      const Tokens t = WithTemporaryNames(s, b, e, suffix, true);
      try {
        RunDdl(*tempdb, t, 0, int(t.size()), batch);
      } catch (const StandinError& error) {
        // A procedure's own #t of a name its caller's has: a table of its own there, not 2714.
        if (error.number() == StandinError::kObjectExists && f.is("CREATE") && !outerTemporaryTables.isEmpty())
          for (int k = b; k < e; ++k)
            if (IsTemporaryName(s[k]) && outerTemporaryTables.contains(TemporaryTableName(s[k].value, suffix), Qt::CaseInsensitive))
              throw StandinError::unsupported(
                  QStringLiteral("a temporary table of the name of one its caller made"), WrittenText(batch, s, b, e));
        throw;
      }
      if (f.is("CREATE")) keepGlobalTables(s, b, e);
      return;
    }
    // A ##t's rows are read whole, never streamed: no statement of this
    // session reads it still when its maker closes and drops it.
    for (int k = b; k < e; ++k)
      if (IsTemporaryName(s[k]) && s[k].value.startsWith(QLatin1String("##"))) streamNext = false;
    refuseOthersGlobalTables(s, b, e, WrittenText(batch, s, b, e));
    const Tokens t = WithTemporaryNames(s, b, e, suffix, false);
    runNamed(t, 0, int(t.size()), batch, first);
  } catch (const StandinError& error) {
    throw WithWrittenNames(error, suffix);
  }
}

// Another session's ##t read or written inside a transaction, whose locks
// would hold it past its maker's end: when SQL Server drops it then is not
// on the CREATE TABLE page.
void StandinSession::Impl::refuseOthersGlobalTables(const Tokens& s, int b, int e, const QString& text) {
  if (tran->count() == 0) return;
  StandinDatabase* tempdb = server->database(QStringLiteral("tempdb"));
  const SiSchema* dbo = tempdb->model().schema(QStringLiteral("dbo"));
  for (int k = b; k < e; ++k) {
    if (!IsTemporaryName(s[k]) || !s[k].value.startsWith(QLatin1String("##"))) continue;
    const SiTable* t = dbo ? tempdb->model().table(dbo->id, s[k].value) : nullptr;
    bool own = !t;  // none there: the statement fails as it would anyway
    for (const auto& made : globalTables) own |= t && made.second == t->id;
    if (!own)
      throw StandinError::unsupported(
          QStringLiteral("global temporary table %1 of another session inside a transaction").arg(s[k].value), text);
  }
}

// stream: the batch's last statement may leave its rows to stream.
void StandinSession::Impl::runBatch(const QString& text, bool stream) {
  inScope([&] { RunBatch(text, *this, stream); });
}

void StandinSession::Impl::runStatement(const Tokens& s, int b, int e, const QString& batch, bool first, bool stream) {
  streamNext = stream;
  try {
    runStatement(s, b, e, batch, first);
  } catch (...) {
    streamNext = false;
    throw;
  }
  streamNext = false;
}

void StandinSession::Impl::keepRowsThroughRollback(const QString& table, bool keep) {
  tran->keepRows(QStringLiteral("tempdb.dbo"), TemporaryTableName(table, ctx->temporarySuffix), keep);
}

QString StandinSession::Impl::procedureText(const QStringList& name) const {
  if (name.size() > 2 || !current) return {};
  SiDatabaseModel& m = current->model();
  const SiSchema* schema = m.schema(name.size() == 2 && !name[0].isEmpty() ? name[0] : QStringLiteral("dbo"));
  const SiModule* p = schema ? m.module(schema->id, name.last()) : nullptr;
  return p && p->xtype == QLatin1String("P") ? p->text : QString();
}

// A SET DATEFORMAT or DATEFIRST inside the nested batch (a string EXEC, sp_executesql, a
// procedure or a trigger) ends with it ("SET Statements (Transact-SQL)": the
// option is restored when control returns from that batch).
void StandinSession::Impl::runNested(const QString& text, std::vector<BatchParameter>* parameters) {
  StandinDatabase* saved = current;
  const DateOrder savedOrder = dateOrder;
  const int savedFirst = dateFirst;
  // The statement that runs it (EXEC, or one firing a trigger) keeps its own instant.
  const std::optional<qint64> savedInstant = ctx->statementInstant;
  const bool module = moduleBodyNext.has_value() || functionBodyNext;
  const QStringList temporaryBefore = temporaryTables();
  const QStringList savedOuter = outerTemporaryTables;
  outerTemporaryTables = temporaryBefore;
  const auto restore = [&] {
    outerTemporaryTables = savedOuter;
    use(saved);
    dateOrder = savedOrder;
    SetCurrentDateOrder(savedOrder);
    dateFirst = savedFirst;
    SetCurrentDateFirst(savedFirst);
    ctx->statementInstant = savedInstant;
  };
  try {
    inScope([&] { RunBatch(text, *this, false, parameters); });
  } catch (...) {
    restore();
    endTemporaryScope(temporaryBefore, module, text);
    throw;
  }
  restore();
  endTemporaryScope(temporaryBefore, module, text);
}

// "CREATE TABLE (Transact-SQL)", temporary tables: one a procedure (or trigger)
// made is dropped when it ends. Of a string EXEC's or sp_executesql's the
// pages say nothing: refused, once dropped.
void StandinSession::Impl::endTemporaryScope(const QStringList& before, bool module, const QString& text) {
  QStringList made;
  for (const QString& name : temporaryTables())
    if (!before.contains(name)) made << name;
  if (made.isEmpty()) return;
  const bool inTransaction = tran->count() > 0;
  StandinDatabase* tempdb = server->database(QStringLiteral("tempdb"));
  if (!inTransaction)
    for (const QString& name : made) {
      const QString drop = QStringLiteral("DROP TABLE dbo.[%1]").arg(name);
      const Tokens t = Significant(Tokenize(drop));
      RunDdl(*tempdb, t, 0, int(t.size()), drop);
    }
  if (inTransaction)
    throw StandinError::unsupported(
        QStringLiteral("a temporary table a nested batch made, dropped as it ends inside a transaction"), text);
  if (!module)
    throw StandinError::unsupported(
        QStringLiteral("a temporary table made by EXEC of a string or sp_executesql, whose end is not told"), text);
}

namespace {

// A result column's type as a declaration writes it, "" where it is not settled.
QString declaredType(const StandinColumn& c) {
  const QString n = c.typeName.toLower();
  if (n.isEmpty()) return {};
  static const QStringList sized = {"char", "varchar", "nchar", "nvarchar", "binary", "varbinary"};
  if (sized.contains(n)) return c.size == -1 ? n + QStringLiteral("(max)") : QStringLiteral("%1(%2)").arg(n).arg(c.size);
  if (n == QLatin1String("decimal") || n == QLatin1String("numeric"))
    return QStringLiteral("%1(%2,%3)").arg(n).arg(c.precision).arg(c.scale);
  if (n == QLatin1String("datetime2") || n == QLatin1String("time") || n == QLatin1String("datetimeoffset"))
    return QStringLiteral("%1(%2)").arg(n).arg(c.scale);
  return n;
}

}  // namespace

CursorRows StandinSession::Impl::cursorRows(const Tokens& select, const QString& batch) {
  const qsizetype sets = result.sets.size();
  const qint64 savedRows = rows;
  const qint64 savedAffected = result.rowsAffected;
  QVector<QVariantList> raw;
  rawRowsOut = &raw;
  const auto restore = [&] {
    rawRowsOut = nullptr;
    while (result.sets.size() > sets) result.sets.removeLast();
    rows = savedRows;
    result.rowsAffected = savedAffected;
  };
  CursorRows out;
  try {
    runStatement(select, 0, int(select.size()), batch, false, false);
    if (result.sets.size() != sets + 1)
      throw StandinError::unsupported(QStringLiteral("a cursor's query that gives no one result"),
                                      WrittenText(batch, select, 0, int(select.size())));
    for (const StandinColumn& c : result.sets.last().columns) out.types << declaredType(c);
    out.columns = result.sets.last().columns;
    out.shown = result.sets.last().rows;
  } catch (...) {
    restore();
    throw;
  }
  out.rows = raw;
  restore();
  return out;
}

void StandinSession::Impl::keepClientCounts(const std::function<void()>& run) {
  const qint64 savedRows = rows;
  const qint64 savedAffected = result.rowsAffected;
  auto restore = [&] {
    rows = savedRows;
    result.rowsAffected = savedAffected;
  };
  try {
    run();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void StandinSession::Impl::runTriggerBody(const ModuleBody& trigger, qint64 changed) {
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
    moduleBodyNext = trigger;
    runNested(trigger.body, nullptr);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void StandinSession::Impl::runStatement(const Tokens& written, int wb, int we, const QString& batch, bool first) {
  // OPTION (...) taken off, recursive common table expressions bounded by MAXRECURSION.
  Tokens bounded;
  // WITH XMLNAMESPACES (...) and WITH CHANGE_TRACKING_CONTEXT (...) open statements too.
  if (written[wb].is("WITH") && AfterCommonTableExpressions(written, wb) < 0)
    throw StandinError::unsupported(QStringLiteral("WITH other than common table expressions"),
                                    TokenText(written, wb, we));
  const bool bounds = NeedsRecursionBound(written, wb, we);
  if (bounds) {
    ConnectionResolver host(*server, current, conn, &extra);
    bounded = BoundRecursion(written, wb, we, &host);
  }
  // What a SELECT's 530 has sent is told from the statement as written (noRowsBefore).
  struct Keep {
    Written& now;
    const Written outer;
    ~Keep() { now = outer; }
  } keep{bounding, bounding};
  bounding = bounds && written[wb].is("WITH") ? Written{&written, wb, we} : Written{};
  const Tokens& s = bounds ? bounded : written;
  const int b = bounds ? 0 : wb;
  const int e = bounds ? int(bounded.size()) : we;
  if (bounds && written[wb].is("WITH")) {
    // A 530 comes with the rows SQL Server's plan sent before it: answered only where that is none.
    streamNext = false;
    try {
      return runBounded(s, b, e, batch, first);
    } catch (const StandinError& error) {
      if (error.number() != 530 || RecursionLimitSendsNoRows(written, wb, we)) throw;
      throw StandinError::unsupported(QStringLiteral("a recursion past MAXRECURSION where SQL Server's plan decides "
                                                     "which rows it sends before the 530 (no ORDER BY or aggregate "
                                                     "over the recursion)"),
                                      WrittenText(batch, written, wb, we));
    }
  }
  runBounded(s, b, e, batch, first);
}

void StandinSession::Impl::runBounded(const Tokens& s, int b, int e, const QString& batch, bool first) {
  // How it meets rows other sessions changed; what this session's rows hold after it.
  struct Rows {
    Impl& impl;
    LockWait* wait = CurrentLockWait();
    RowReads outer;
    Rows(Impl& i, const Tokens& s, int b, int e) : impl(i) {
      if (!wait) return;
      outer = wait->reads;
      wait->reads = StatementRowReads(impl.current->model(), s, b, e, impl.isolation == Isolation::ReadUncommitted);
    }
    ~Rows() {
      if (wait) wait->reads = outer;
      RowLocksAfterStatement(impl.conn, &impl, impl.tran->count() > 0);
    }
  } rowReads(*this, s, b, e);
  if (!DefinesModule(s, b, e))
    for (int k = b; k < e; ++k)
      if (IsTemporaryName(s[k])) {
        const SessionTransaction::Lend lend(*tran, current);
        return runOnTemporaryTables(s, b, e, batch, first);
      }
  // The tables another session's open transaction changed the definition of:
  // waited for; this session's own DDL inside its transaction holds its tables so.
  const Token& f = s[b];
  const bool ddl = f.is("CREATE") || f.is("ALTER") || f.is("DROP") || f.is("TRUNCATE") || f.is("EXEC") ||
                   OpensTriggerSwitch(s, b) ||
                   f.is("EXECUTE") || (f.is("SELECT") && topLevelInto(s, b, e) >= 0) ||
                   (first && f.isName() && !IsStatementStart(f));
  try {
    current->tableLocks().waitFor(this, TablesNamed(current->model(), s, b, e, false), TokenText(s, b, e),
                                  (!first || batchDepth > 1) && LocksAsBatchCompiles(s, b, e));
  } catch (const StandinError& error) {
    if (error.number() != 1222) throw;
    throw SchemaLockTimedOut(error, s, b, e, batch, batchDepth, server->majorVersion());
  }
  // A schema-modification lock waits for any row another session changed in its table.
  int k = b + 1;
  while (k < e && f.is("CREATE") && (s[k].is("UNIQUE") || s[k].is("CLUSTERED") || s[k].is("NONCLUSTERED"))) ++k;
  if (k < e && (((f.is("ALTER") || f.is("DROP") || f.is("TRUNCATE")) && s[k].is("TABLE")) ||
                ((f.is("CREATE") || f.is("DROP")) && s[k].is("INDEX")))) {
    QStringList files;
    for (const QString& t : TablesNamed(current->model(), s, b, e, true))
      files << current->schemaFile(t.section(u'.', 0, 0)) + u'|' + t.mid(t.indexOf(u'.') + 1);
    WaitForChangedTables(this, files, TokenText(s, b, e));
  }
  const QStringList named = ddl ? TablesNamed(current->model(), s, b, e, true) : QStringList();
  StandinDatabase* db = current;
  const int changes = db->modelChanges();
  try {
    // Inside a transaction the database's DDL and catalog rewrites run on this connection.
    const SessionTransaction::Lend lend(*tran, current);
    runNamed(s, b, e, batch, first);
  } catch (...) {
    holdTableLocks(db, ddl, named, s, b, e, changes);
    throw;
  }
  holdTableLocks(db, ddl, named, s, b, e, changes);
}

void StandinSession::Impl::holdTableLocks(StandinDatabase* db, bool ddl, const QStringList& before, const Tokens& s,
                                          int b, int e, int changesBefore) {
  if (tran->count() == 0) return releaseTableLocks();
  if (!ddl || server->database(db->name()) != db) return;
  QStringList tables = before;
  for (const QString& t : TablesNamed(db->model(), s, b, e, true))
    if (!tables.contains(t)) tables << t;
  db->tableLocks().hold(this, tables, db->modelChanges() != changesBefore);
  if (!lockedIn.contains(db->name(), Qt::CaseInsensitive)) lockedIn << db->name();
}

void StandinSession::Impl::releaseTableLocks() {
  for (const QString& name : std::as_const(lockedIn))
    if (StandinDatabase* db = server->database(name)) db->tableLocks().release(this);
  lockedIn.clear();
}

// A statement whose temporary tables are named as tempdb holds them.
void StandinSession::Impl::runNamed(const Tokens& s, int b, int e, const QString& batch, bool first) {
  current->syncAttachments(conn);
  const Token& f = s[b];
  const QString text = batch.mid(s[b].pos, s[e - 1].pos + s[e - 1].text.size() - s[b].pos);
  const bool ddl = f.is("CREATE") || f.is("ALTER") || f.is("DROP") || f.is("GRANT") || f.is("DENY") || f.is("REVOKE") ||
                   OpensTriggerSwitch(s, b);
  if (!ddl) server->refreshStaleCatalogs();
  // DDL inside a transaction: the model as it was, for ROLLBACK to put back.
  if (ddl || f.is("EXEC") || f.is("EXECUTE") || (f.is("SELECT") && topLevelInto(s, b, e) >= 0) ||
      (first && f.isName() && !IsStatementStart(f)))
    tran->beforeDdl(*current);
  // USE, SET, BEGIN TRAN, COMMIT and the like leave @@ROWCOUNT 0; a query
  // sets it to the rows it read or changed; EXEC keeps what the statements it ran left.
  if (!(f.is("EXEC") || f.is("EXECUTE"))) rows = 0;
  if (f.is("USE")) {
    if (b + 1 >= e || !s[b + 1].isName()) throw StandinError::syntax(TokenAt(s, b + 1), QStringLiteral("database name expected"));
    StandinDatabase* db = server->database(s[b + 1].value);
    if (!db)
      throw StandinError::unknownDatabase(s[b + 1].value, server->majorVersion());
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
    return DatabaseStatement(*server, current, s, b, e);
  if (f.is("EXEC") || f.is("EXECUTE")) return exec(s, b, e, text);
  if (f.is("BEGIN") || f.is("COMMIT") || f.is("ROLLBACK") || f.is("SAVE")) return transaction(s, b, e, text);
  if (f.is("CREATE") && b + 1 < e && s[b + 1].is("DATABASE")) {
    if (b + 2 >= e) throw StandinError::syntax(TokenAt(s, b + 2), QStringLiteral("database name expected"));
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
  if (OpensTriggerSwitch(s, b)) return SwitchTriggersStatement(*current, s, b, e, text);
  if (f.is("DBCC")) return DbccStatement(*current, conn, *tran, s, b, e, text);
  if (f.is("CREATE") || f.is("ALTER") || f.is("DROP") || f.is("GRANT") || f.is("DENY") || f.is("REVOKE")) {
    RunDdl(*current, s, b, e, batch);
    return;
  }
  if (f.is("TRUNCATE")) {
    if (b + 1 >= e || !s[b + 1].is("TABLE"))
      throw StandinError::syntax(TokenAt(s, b + 1), QStringLiteral("TABLE expected"));
    Tokens t = s.mid(b, e - b);
    t[0].text = QStringLiteral("DELETE");
    t[1].text = QStringLiteral("FROM");
    t[0].kind = t[1].kind = TokKind::Word;
    QStringList parts;
    ReadNameParts(s, b + 2, e, &parts);
    const Target target = resolveTarget(parts);
    const SiTable* table = target.db->model().table(target.schema->id, target.name);
    // Not a table here: SQL Server answers that it cannot find the object, not
    // 208, in words whose number and name form are not settled here.
    if (!table)
      throw StandinError::unsupported(QStringLiteral("TRUNCATE TABLE of %1, which is no table here").arg(parts.join(u'.')),
                                      text);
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
  if (f.is("INSERT") || f.is("UPDATE") || f.is("DELETE")) return change(s, b, b, e, text);
  if (f.is("MERGE")) return merge(s, b, e, text);
  if (f.is("WITH")) return commonTableExpressions(s, b, e, text);
  // A procedure named without EXEC: allowed as the first statement of a batch.
  if (first && f.isName() && (RunBatchProcedure(*current, s, b, e, tran->count() > 0) || helpText(s, b, e))) return;
  throw StandinError::unsupported(QStringLiteral("statement kind"), text);
}

// WITH name AS (query) [, ...] SELECT | INSERT | UPDATE | DELETE.
void StandinSession::Impl::commonTableExpressions(const Tokens& s, int b, int e, const QString& text) {
  const int body = AfterCommonTableExpressions(s, b);
  // WITH XMLNAMESPACES (...) and WITH CHANGE_TRACKING_CONTEXT (...) open statements too.
  if (body < 0) throw StandinError::unsupported(QStringLiteral("WITH other than common table expressions"), text);
  if (body >= e) throw StandinError::syntax(TokenAt(s, e), QStringLiteral("statement expected"));
  const Token& f = s[body];
  if (f.is("SELECT")) {
    if (topLevelInto(s, body, e) >= 0)
      throw StandinError::unsupported(QStringLiteral("SELECT ... INTO after WITH"), text);
    return dml(s, b, e, text);
  }
  if (f.is("INSERT") || f.is("UPDATE") || f.is("DELETE")) return change(s, b, body, e, text);
  if (f.is("MERGE")) {
    const Tokens inlined = MergeWithCommonTableExpressionsInlined(s, b, body, e, text);
    return merge(inlined, 0, int(inlined.size()), text);
  }
  throw StandinError::syntax(f, QString());
}

void StandinSession::Impl::change(const Tokens& s, int b, int body, int e, const QString& text) {
  if (body + 1 < e && s[body + 1].is("TOP")) return changeTop(s, b, body, e, text);
  Tokens through;
  int verb = -1;
  if (body > b && ChangeThroughCommonTableExpression(s, b, body, e, text, &through, &verb)) {
    if (!through[verb].is("INSERT")) compileRowsPicked(through, verb, text);
    return change(through, 0, verb, int(through.size()), text);
  }
  const Token& f = s[body];
  const TriggerAction action =
      f.is("INSERT") ? TriggerAction::Insert : (f.is("UPDATE") ? TriggerAction::Update : TriggerAction::Delete);
  const OutputClause clause = FindOutputClause(s, body, e, text);
  if (clause.present()) return changeWithOutput(action, s, b, body, e, text, clause);
  changeRows(action, s, body, e, text, [&] { changeStatement(action, s, b, body, e, text); });
}

// SQLite reads a common table expression's query where the statement names
// it, so a name the common table expression lacks would be read from the
// changed table's row: compiled alone, such a name fails with 207, as on SQL Server.
void StandinSession::Impl::compileRowsPicked(const Tokens& t, int verb, const QString& text) {
  const Tokens alone = t.mid(0, verb) + Significant(Tokenize(QStringLiteral("SELECT standin_row FROM standin_rows")));
  current->syncAttachments(conn);
  ConnectionResolver host(*server, current, conn, &extra);
  host.runFunctionsOn(this);
  host.readViewsAsQueries();
  sqlite3_stmt* st = nullptr;
  try {
    int count = 0;
    st = prepare(RewriteStatement(alone, 0, int(alone.size()), host, &count, text), text);
  } catch (...) {
    detachExtra();
    throw;
  }
  sqlite3_finalize(st);
  detachExtra();
}

// INSERT, UPDATE or DELETE TOP (n) changes n of the rows it would change,
// which ones "TOP (Transact-SQL)" leaves to no order: run only where no more
// than n would change, all of them then.
void StandinSession::Impl::changeTop(const Tokens& s, int b, int body, int e, const QString& text) {
  const QString verb = s[body].text.toUpper();
  const int open = body + 2;
  const int close = open < e && s[open].kind == TokKind::LParen ? MatchingParen(s, open) : -1;
  const TokKind kind = close == open + 2 ? s[open + 1].kind : TokKind::Op;
  if (kind != TokKind::Number && kind != TokKind::Param && kind != TokKind::String)
    throw StandinError::unsupported(QStringLiteral("%1 TOP of an expression").arg(verb), text);
  if (close + 1 < e && s[close + 1].is("PERCENT"))
    throw StandinError::unsupported(QStringLiteral("%1 TOP (n) PERCENT").arg(verb), text);
  if (FindOutputClause(s, body, e, text).present())
    throw StandinError::unsupported(QStringLiteral("%1 TOP (n) with OUTPUT").arg(verb), text);
  QVariant count = s[open + 1].value;
  if (s[open + 1].kind == TokKind::Param) {
    // A variable's value: the statement's markers take the session's parameters in turn.
    int at = paramPos;
    for (int k = b; k < open + 1; ++k) at += s[k].kind == TokKind::Param ? 1 : 0;
    count = params.value(at);
    params.removeAt(at);
  }
  bool whole = false;
  const double n = count.toDouble(&whole);
  if (count.isNull() || !whole || n < 0 || n != std::floor(n) || n > 9.2e18)
    throw StandinError::unsupported(QStringLiteral("%1 TOP of other than a whole number of 0 or more").arg(verb), text);
  const qint64 top = qint64(n);
  const Tokens plain = s.mid(b, body + 1 - b) + s.mid(close + 1, e - close - 1);
  // INSERT TOP (n) ... SELECT of a plain query: its SELECT's TOP, whose rows
  // are checked as those of any TOP without ORDER BY, so n of rows alike go in.
  if (verb == QLatin1String("INSERT")) {
    auto isWordToken = [](const Token& k, std::initializer_list<const char*> words) {
      return std::any_of(words.begin(), words.end(), [&](const char* w) { return k.is(w); });
    };
    int select = close + 1;
    while (select < e && !isWordToken(s[select], {"SELECT", "VALUES", "EXEC", "EXECUTE", "DEFAULT"}))
      select = s[select].kind == TokKind::LParen ? MatchingParen(s, select) + 1 : select + 1;
    bool plainQuery = select > close && select + 1 < e && s[select].is("SELECT");
    for (int k = select + 1, depth = 0; plainQuery && k < e; ++k) {
      if (s[k].kind == TokKind::LParen) ++depth;
      if (s[k].kind == TokKind::RParen) --depth;
      if (depth == 0 && isWordToken(s[k], {"TOP", "ORDER", "UNION", "EXCEPT", "INTERSECT", "OFFSET", "INTO"}))
        plainQuery = false;
    }
    if (plainQuery) {
      const int items = select + 1 + (s[select + 1].is("DISTINCT") || s[select + 1].is("ALL") ? 1 : 0);
      Tokens moved = s.mid(b, body + 1 - b) + s.mid(close + 1, items - close - 1);
      moved << SynthToken(QStringLiteral("TOP")) << SynthToken(QStringLiteral("("), TokKind::LParen)
            << SynthToken(QString::number(top), TokKind::Number) << SynthToken(QStringLiteral(")"), TokKind::RParen);
      moved += s.mid(items, e - items);
      atomically([&] { change(moved, 0, body - b, int(moved.size()), text); });
      return;
    }
  }
  atomically([&] {
    change(plain, 0, body - b, int(plain.size()), text);
    if (rows > top)
      throw StandinError::unsupported(QStringLiteral("%1 TOP (%2) over %3 rows it would change: which of them SQL "
                                                     "Server takes is not settled")
                                          .arg(verb)
                                          .arg(top)
                                          .arg(rows),
                                      text);
  });
}

void StandinSession::Impl::changeStatement(TriggerAction action, const Tokens& s, int b, int body, int e,
                                           const QString& text) {
  if (action == TriggerAction::Insert) {
    Tokens t = insertWithInto(s, body, e);
    checkInsert(t);
    const Tokens whole = s.mid(b, body - b) + t;
    return madeIdentities([&] { dml(whole, 0, int(whole.size()), text); });
  }
  if (action == TriggerAction::Update) {
    const Tokens t = s.mid(b, body - b) + UpdateFromForSqlite(s, body, e);
    checkUpdate(t, body - b, int(t.size()));
    return dml(t, 0, int(t.size()), text);
  }
  if (action == TriggerAction::Delete) {
    const Tokens t = s.mid(b, body - b) + DeleteFromForSqlite(s, body, e);
    return dml(t, 0, int(t.size()), text);
  }
  dml(s, b, e, text);
}

void StandinSession::Impl::setOption(const Tokens& s, int b, int e) {
  CheckSetOption(s, b, e);
  if (b + 2 < e && s[b + 1].is("XACT_ABORT")) xactAbortOn = s[b + 2].is("ON");
  if (b + 1 < e && s[b + 1].is("IDENTITY_INSERT")) {
    QStringList parts;
    const int after = ReadNameParts(s, b + 2, e, &parts);
    if (after >= e || !(s[after].is("ON") || s[after].is("OFF")))
      throw StandinError::syntax(TokenAt(s, after), QStringLiteral("ON or OFF expected"));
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
  // "SET DATEFIRST": 1 (Monday) to 7 (Sunday). What SQL Server answers to
  // another number is not on the page; a variable's value is not read here.
  if (b + 2 < e && s[b + 1].is("DATEFIRST")) {
    const int day = b + 3 == e && s[b + 2].kind == TokKind::Number ? s[b + 2].text.toInt() : 0;
    if (day < 1 || day > 7)
      throw StandinError::unsupported(QStringLiteral("SET DATEFIRST other than a number from 1 to 7"),
                                      TokenText(s, b, e));
    dateFirst = day;
    SetCurrentDateFirst(day);  // the statements after it in this batch
  }
  if (b + 2 < e && s[b + 1].is("DATEFORMAT")) {
    if (s[b + 2].kind == TokKind::Variable)
      throw StandinError::unsupported(QStringLiteral("SET DATEFORMAT of a variable"), TokenText(s, b, e));
    DateOrder order;
    if (!ParseDateOrder(s[b + 2].value, &order))
      throw StandinError(2741, QStringLiteral("42000"),
                         QStringLiteral("SET DATEFORMAT date order '%1' is invalid.").arg(s[b + 2].value));
    dateOrder = order;
    SetCurrentDateOrder(order);  // the statements after it in this batch
  }
  // Another language would change month names and the date order, which the stand-in does not follow.
  if (b + 2 < e && s[b + 1].is("LANGUAGE") &&
      s[b + 2].value.compare(QLatin1String("us_english"), Qt::CaseInsensitive) != 0 &&
      s[b + 2].value.compare(QLatin1String("english"), Qt::CaseInsensitive) != 0)
    throw StandinError::unsupported(QStringLiteral("SET LANGUAGE other than us_english"), TokenText(s, b, e));
  // "SET LANGUAGE" sets DATEFORMAT; whether it puts DATEFIRST back to the language's is not on the page.
  if (b + 2 < e && s[b + 1].is("LANGUAGE") && dateFirst != 7)
    throw StandinError::unsupported(QStringLiteral("SET LANGUAGE after SET DATEFIRST other than 7"),
                                    TokenText(s, b, e));
  // It sets DATEFORMAT too: us_english's is mdy ("SET LANGUAGE", "SET DATEFORMAT").
  if (b + 2 < e && s[b + 1].is("LANGUAGE")) {
    dateOrder = DateOrder::mdy;
    SetCurrentDateOrder(DateOrder::mdy);
  }
  if (b + 1 < e && s[b + 1].is("TRANSACTION")) return setIsolation(s, b, e);
  if (b + 1 < e && s[b + 1].is("LOCK_TIMEOUT")) {
    const bool negative = b + 3 < e && s[b + 2].isOp("-");
    const int at = negative ? b + 3 : b + 2;
    bool ok = at + 1 == e && s[at].kind == TokKind::Number;
    const qint64 ms = ok ? s[at].value.toLongLong(&ok) * (negative ? -1 : 1) : 0;
    if (!ok || ms < -1 || ms > 2147483647)
      throw StandinError::unsupported(QStringLiteral("SET LOCK_TIMEOUT other than -1 or a number of milliseconds"),
                                      TokenText(s, b, e));
    lockTimeoutMs = int(ms);
  }
  // The other options CheckSetOption lets pass change no answer here.
}

// SET TRANSACTION ISOLATION LEVEL: SNAPSHOT reads rows as of the
// transaction's start (and needs ALLOW_SNAPSHOT_ISOLATION), which the stand-in does not keep.
void StandinSession::Impl::setIsolation(const Tokens& s, int b, int e) {
  QStringList words;
  for (int k = b + 2; k < e; ++k) words << s[k].text.toUpper();
  const QString level = words.join(u' ');
  if (level == QLatin1String("ISOLATION LEVEL READ UNCOMMITTED")) isolation = Isolation::ReadUncommitted;
  else if (level == QLatin1String("ISOLATION LEVEL READ COMMITTED")) isolation = Isolation::ReadCommitted;
  else if (level == QLatin1String("ISOLATION LEVEL REPEATABLE READ")) isolation = Isolation::RepeatableRead;
  else if (level == QLatin1String("ISOLATION LEVEL SERIALIZABLE")) isolation = Isolation::Serializable;
  else if (level == QLatin1String("ISOLATION LEVEL SNAPSHOT"))
    throw StandinError::unsupported(QStringLiteral("SNAPSHOT isolation"), TokenText(s, b, e));
  else
    throw StandinError::unsupported(QStringLiteral("SET TRANSACTION other than ISOLATION LEVEL READ UNCOMMITTED, READ "
                                                   "COMMITTED, REPEATABLE READ or SERIALIZABLE"),
                                    TokenText(s, b, e));
}

void StandinSession::Impl::afterBatch() {
  // Under READ COMMITTED a read's locks end with its statement; SQLite's
  // last until its transaction ends, where no change waits to be kept.
  if (isolation <= Isolation::ReadCommitted && !readingResult()) {
    try {
      tran->releaseReadLocks();
    } catch (const StandinError&) {
    }
  }
  RowLocksAfterStatement(conn, this, tran->count() > 0);
}

// inside it ends with it, as on SQL Server.
void StandinSession::Impl::exec(const Tokens& s, int b, int e, const QString& original) {
  if (b + 1 < e && s[b + 1].isName() && RunBatchProcedure(*current, s, b + 1, e, tran->count() > 0)) return;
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

bool StandinSession::Impl::helpText(const Tokens& s, int b, int e) {
  StandinResultSet set;
  if (!HelpTextProcedure(*current, s, b, e, &set)) return false;
  result.sets << set;
  return true;
}

// BEGIN TRAN [name] / COMMIT [TRAN [name]] / ROLLBACK [TRAN [name]] / SAVE TRAN name
// (also TRANSACTION, COMMIT WORK, ROLLBACK WORK; a variable as the name).
void StandinSession::Impl::transaction(const Tokens& s, int b, int e, const QString& text) {
  const Token& f = s[b];
  // Inside an INSERT ... EXEC SQL Server refuses ROLLBACK and a COMMIT of its
  // transaction (3915, 3916), in words and with an outcome its pages do not settle.
  if (captured) throw StandinError::unsupported(QStringLiteral("a transaction statement inside INSERT ... EXEC"), text);
  int i = b + 1;
  const bool word = i < e && (s[i].is("TRAN") || s[i].is("TRANSACTION"));
  if (f.is("BEGIN") && !word) throw StandinError::unsupported(QStringLiteral("BEGIN ... END block"), text);
  if (word || (i < e && s[i].is("WORK") && !f.is("BEGIN") && !f.is("SAVE"))) ++i;
  QString name;
  if (word && i < e && (s[i].isName() || s[i].kind == TokKind::String) && !s[i].is("WITH")) name = s[i++].value;
  if (f.is("BEGIN") && i + 1 < e && s[i].is("WITH") && s[i + 1].is("MARK"))
    throw StandinError::unsupported(QStringLiteral("BEGIN TRANSACTION WITH MARK"), text);
  if (f.is("COMMIT") && i + 1 < e && s[i].is("WITH") && s[i + 1].kind == TokKind::LParen)
    throw StandinError::unsupported(QStringLiteral("COMMIT ... WITH (DELAYED_DURABILITY = ...)"), text);
  if (i < e) throw StandinError::syntax(s[i], QString());
  if (f.is("BEGIN")) return beginTransaction(name);
  if (f.is("COMMIT")) return tran->commit();
  if (f.is("ROLLBACK")) {
    tran->rollback(name);
    // Back to a savepoint: SQL Server keeps the locks; which rows still differ is no longer known.
    if (tran->count() > 0) ChangedRowsUnknown(this);
    return;
  }
  if (!word || name.isEmpty()) throw StandinError::syntax(f, QStringLiteral("SAVE TRANSACTION name expected"));
  tran->save(name);
}

void StandinSession::Impl::beginTransaction(const QString& name) {
  // SQLite attaches no file inside a transaction: tempdb, where #t tables
  // and table variables live, is attached before it begins.
  if (tran->count() == 0 && sqlite3_get_autocommit(conn)) {
    StandinDatabase* tempdb = server->database(QStringLiteral("tempdb"));
    const QString alias = QStringLiteral("tempdb.dbo");
    if (tempdb && tempdb != current && !extra.contains(alias, Qt::CaseInsensitive)) {
      SqliteExec(conn, QStringLiteral("ATTACH DATABASE ? AS %1").arg(QuoteSqliteName(alias)),
                 {tempdb->schemaFile(QStringLiteral("dbo"))});
      extra << alias;
      SqliteExec(conn, QStringLiteral("PRAGMA %1.synchronous = OFF").arg(QuoteSqliteName(alias)));
    }
  }
  tran->begin(name);
}

QVector<QVariantList> StandinSession::Impl::query(const Tokens& written, const QString& original) {
  bool temporary = false;
  for (const Token& k : written) temporary |= IsTemporaryName(k);
  if (!temporary) return queryNamed(written, original);
  try {
    // tempdb's name for #t still begins with #: it is run as it is, never renamed again.
    refuseOthersGlobalTables(written, 0, int(written.size()), original);
    return queryNamed(WithTemporaryNames(written, 0, int(written.size()), ctx->temporarySuffix, false), original);
  } catch (const StandinError& e) {
    throw WithWrittenNames(e, ctx->temporarySuffix);
  }
}

QVector<QVariantList> StandinSession::Impl::queryNamed(const Tokens& t, const QString& original, bool views) {
  current->syncAttachments(conn);
  server->refreshStaleCatalogs();
  ConnectionResolver host(*server, current, conn, &extra);
  host.runFunctionsOn(this);
  if (views) host.readViewsAsQueries();
  int count = 0;
  sqlite3_stmt* st = nullptr;
  QVector<QVariantList> rows;
  try {
    const QString sql = RewriteStatement(t, 0, int(t.size()), host, &count, original);
    RefuseReadsOfUnheldRows(host, t, 0, int(t.size()), original);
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
    ThrowIfComparisonRefused(conn, original);
  } catch (...) {
    sqlite3_finalize(st);
    detachExtra();
    throw;
  }
  sqlite3_finalize(st);
  detachExtra();
  return rows;
}

