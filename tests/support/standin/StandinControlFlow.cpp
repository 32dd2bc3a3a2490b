#include "StandinControlFlow.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "StandinBatchParser.h"
#include "StandinBatchRunner.h"
#include "StandinCursors.h"
#include "StandinDates.h"
#include "StandinMerge.h"
#include "StandinPhrasing.h"
#include "StandinScript.h"
#include "StandinStatements.h"
#include "StandinSyntaxCheck.h"
#include "StandinVariables.h"

namespace standin_batch {

// Declares the parameters sp_executesql gives the batch and sets their values.
void Runner::declareParameters(const std::vector<BatchParameter>& parameters) {
  for (const BatchParameter& p : parameters) {
    const QString declaration = QStringLiteral("DECLARE ") + p.declaration;
    const Tokens d = Significant(Tokenize(declaration));
    vars.declare(d, 0, int(d.size()));
    if (p.given || !p.supplied) {
      try {
        vars.set(p.name, p.value);
      } catch (const StandinError& e) {
        // SQL Server names the argument's type (8114), which its value no longer tells here.
        if (e.isRefusal()) throw;
        throw StandinError::unsupported(
            QStringLiteral("an argument that does not convert to its parameter's type (error %1 here)").arg(e.number()),
            declaration);
      }
      continue;
    }
    // Not given: its default, a constant.
    for (int k = 0; k < d.size(); ++k)
      if (d[k].isOp("=")) {
        Tokens q{SynthToken(QStringLiteral("SELECT"))};
        q += d.mid(k + 1);
        vars.set(p.name, query(q, declaration).value(0).value(0));
        break;
      }
  }
}

void Runner::run(const std::vector<BatchNode>& nodes, bool stream, std::vector<BatchParameter>* parameters) {
  for (const BatchNode& node : nodes) compile(node, &node == &nodes.front());
  checkLabels(nodes);
  try {
    precompile(nodes);
    runList(nodes, true, stream);
  } catch (...) {
    dropTables();
    throw;
  }
  dropTables();
  if (module && module->trigger && doomedNow() && !aborted) {
    errors.push_back(StandinError::unsupported(
        QStringLiteral("a trigger ending with its transaction uncommittable, its own CATCH having taken an error: "
                       "what SQL Server raises then is not told"),
        module->shown));
    aborted = true;
  }
  if (host.batchDepth == 1 && doomedNow()) {
    // An uncommittable transaction left open at the end of the outermost batch is rolled back.
    host.rollbackTransaction();
    host.doomed = false;
    StandinError atEnd(3998, QStringLiteral("25000"),
                       QStringLiteral("Uncommittable transaction is detected at the end of the batch. "
                                      "The transaction is rolled back."));
    atEnd.setSetsBefore(host.resultSets());
    errors.push_back(atEnd);
  }
  if (parameters)
    for (BatchParameter& p : *parameters)
      if (p.output) p.value = vars.value(p.name);
  if (errors.empty()) return;
  StandinError head = errors.front();
  for (size_t k = 1; k < errors.size(); ++k) head.addFollowing(errors[k]);
  head.setBatchRanOn(!aborted);
  throw head;
}

// A statement or condition starts running.
void Runner::running(int b, int e, bool counts) {
  runningFrom = b;
  runningTo = e;
  ranBefore = ran;
  ran |= counts;
  host.statementStarts();
}

// Whether [b, e) reads variables, ERROR_NUMBER() and the like: written in before it runs.
bool Runner::readsValues(int b, int e) const {
  for (int k = b; k < e; ++k)
    if (s[k].kind == TokKind::Variable ||
        (s[k].kind == TokKind::Word && (s[k].value.startsWith(QLatin1String("ERROR_"), Qt::CaseInsensitive) ||
                                        s[k].is("XACT_STATE") || s[k].is("CURSOR_STATUS"))))
      return true;
  return false;
}

// SELECT CASE WHEN condition THEN 1 ELSE 0 END: how an IF or WHILE tests its condition.
Tokens Runner::conditionQuery(const BatchNode& node) const {
  Tokens q{SynthToken(QStringLiteral("SELECT")), SynthToken(QStringLiteral("CASE")),
           SynthToken(QStringLiteral("WHEN"))};
  q += vars.substitute(s, node.begin, node.end, false);
  q << SynthToken(QStringLiteral("THEN")) << SynthToken(QStringLiteral("1"), TokKind::Number)
    << SynthToken(QStringLiteral("ELSE")) << SynthToken(QStringLiteral("0"), TokKind::Number)
    << SynthToken(QStringLiteral("END"));
  return q;
}

// DECLARE, SET @v = ..., SELECT @v = ...: run by the batch's variables.
bool Runner::assigns(int b, int e) const {
  if (s[b].is("DECLARE")) return true;
  if (s[b].is("SET")) return b + 1 < e && s[b + 1].kind == TokKind::Variable;
  if (!s[b].is("SELECT")) return false;
  int i = b + 1;
  if (i < e && s[i].is("TOP")) i = i + 1 < e && s[i + 1].kind == TokKind::LParen ? MatchingParen(s, i + 1) + 1 : i + 2;
  return i > 0 && i + 1 < e && s[i].kind == TokKind::Variable && s[i + 1].kind == TokKind::Op &&
         s[i + 1].text.endsWith(u'=');
}

// Runs a list of statements; a GOTO to one of its labels goes on from there.
Flow Runner::runList(const std::vector<BatchNode>& nodes, bool top, bool stream) {
  for (size_t k = 0; k < nodes.size(); ++k) {
    const Flow f = exec(nodes[k], top && k == 0, stream && k + 1 == nodes.size());
    if (f == Flow::Goto) {
      const int at = labelIn(nodes, gotoLabel);
      if (at < 0) return f;
      checkCancel();
      k = size_t(at);
      continue;
    }
    if (f != Flow::Next) return f;
  }
  return Flow::Next;
}

// An endless WHILE or GOTO runs until the client cancels, as on SQL Server.
void Runner::checkCancel() const {
  if (host.cancelRequested()) throw StandinError::cancelled();
}

Flow Runner::after() const {
  if (pending) return Flow::Catch;
  return aborted ? Flow::Return : Flow::Next;
}

// SQL Server compiles the statements after a USE in its database even where the USE's
// block does not run; in which database they then run no page says.
void Runner::refuseSkippedUse(const BatchNode& skipped) const {
  if (skipped.kind == BatchNode::Kind::Statement) {
    if (skipped.begin < skipped.end && s[skipped.begin].is("USE"))
      throw StandinError::unsupported(QStringLiteral("a USE in a block that does not run"),
                                      WrittenText(text, s, skipped.begin, skipped.end));
    return;
  }
  for (const BatchNode& b : skipped.body) refuseSkippedUse(b);
}

Flow Runner::exec(const BatchNode& node, bool first, bool stream) {
  switch (node.kind) {
    case BatchNode::Kind::Statement:
      statement(node.begin, node.end, first, stream);
      break;
    case BatchNode::Kind::Block:
      return runList(node.body, false, false);
    case BatchNode::Kind::If: {
      const bool yes = condition(node);
      if (after() != Flow::Next) return after();
      if (!yes) refuseSkippedUse(node.body[0]);
      if (yes && node.body.size() > 1) refuseSkippedUse(node.body[1]);
      if (yes) return exec(node.body[0], false, false);
      if (node.body.size() > 1) return exec(node.body[1], false, false);
      break;
    }
    case BatchNode::Kind::While:
      for (;;) {
        checkCancel();
        const bool yes = condition(node);
        if (after() != Flow::Next) return after();
        if (!yes) break;
        const Flow f = exec(node.body[0], false, false);
        if (f == Flow::Break) break;
        if (f == Flow::Return || f == Flow::Catch || f == Flow::Goto) return f;
      }
      break;
    case BatchNode::Kind::Break:
      return Flow::Break;
    case BatchNode::Kind::Continue:
      return Flow::Continue;
    case BatchNode::Kind::Return: {
      // A procedure's value is its return status; elsewhere a value the
      // batch's compile did not bind is bound as it runs, going nowhere.
      const bool procedure = module && !module->trigger;
      if (node.begin + 1 < node.end &&
          (procedure || compiledAs.value(node.begin, CompiledAs::Unknown) != CompiledAs::Compiled)) {
        const QVariant value = returnValue(node);
        if (after() != Flow::Next) return after();
        if (procedure) host.returned = value;
      }
      return Flow::Return;
    }
    case BatchNode::Kind::Label:
      break;
    case BatchNode::Kind::Goto:
      gotoLabel = s[node.begin].value;
      return Flow::Goto;
    case BatchNode::Kind::Try:
      return tryCatch(node);
  }
  return after();
}

void Runner::updateSystemValues() {
  vars.setSystemValue(QStringLiteral("@@ERROR"), lastError);
  vars.setSystemValue(QStringLiteral("@@TRANCOUNT"), host.transactionCount());
  // A statement whose @@ROWCOUNT no page tells (OPEN) leaves it unknown.
  if (host.rowCount() < 0)
    vars.dropSystemValue(QStringLiteral("@@ROWCOUNT"));
  else
    vars.setSystemValue(QStringLiteral("@@ROWCOUNT"), host.rowCount());
  vars.setSystemValue(QStringLiteral("@@IDENTITY"), host.lastIdentity());
  vars.setSystemValue(QStringLiteral("@@DATEFIRST"), CurrentDateFirst());
  updateCursorValues();
}

QVector<QVariantList> Runner::query(const Tokens& select, const QString& original) {
  return host.query(withErrorFunctions(select), original);
}

bool Runner::condition(const BatchNode& node) {
  try {
    line = lineAt(text, s[node.begin - 1].pos);
    running(node.begin, node.end, true);
    updateSystemValues();
    const QVector<QVariantList> rows = query(conditionQuery(node), WrittenText(text, s, node.begin - 1, node.end));
    lastError = 0;  // IF and WHILE set @@ERROR as any statement does
    return !rows.isEmpty() && rows.first().value(0).toLongLong() == 1;
  } catch (const StandinError& e) {
    failed(e);
    return false;
  }
}

QVariant Runner::returnValue(const BatchNode& node) {
  try {
    line = lineAt(text, s[node.begin].pos);
    running(node.begin, node.end, true);
    updateSystemValues();
    Tokens q{SynthToken(QStringLiteral("SELECT"))};
    q += vars.substitute(s, node.begin + 1, node.end, false);
    try {
      return query(q, WrittenText(text, s, node.begin, node.end)).value(0).value(0);
    } catch (const StandinError& error) {
      throw unboundValue(error, node.begin, node.end);
    }
  } catch (const StandinError& e) {
    failed(e);
  }
  return QVariant();
}

bool Runner::writes(const Token& f) {
  return f.is("INSERT") || f.is("UPDATE") || f.is("DELETE") || f.is("CREATE") || f.is("ALTER") || f.is("DROP") ||
         f.is("TRUNCATE") || f.is("COMMIT") || f.is("MERGE") || f.is("GRANT") || f.is("DENY") || f.is("REVOKE");
}

void Runner::statement(int b, int e, bool first, bool stream) {
  try {
    line = lineAt(text, s[b].pos);
    const Token& f = s[b];
    running(b, e, !(f.is("DECLARE") || (f.is("SET") && b + 1 < e && s[b + 1].is("NOCOUNT"))));
    updateSystemValues();
    if (f.is("RAISERROR")) {
      const Tokens t = vars.substitute(s, b, e, true);  // its arguments are constants
      const std::optional<StandinError> raised = RaiseErrorStatement(t, 0, int(t.size()), host.majorVersion());
      lastError = raised ? raised->number() : 0;
      host.setRowCount(0);
      if (raised) failed(*raised, Origin::Raised);
      return;
    }
    if (f.is("THROW")) return throwStatement(b, e);
    CheckMergeTerminated(s, b, e, host.majorVersion());
    if (doomedNow() && (f.is("SAVE") || (f.is("ROLLBACK") && b + 2 < e)))
      throw StandinError::unsupported(
          QStringLiteral("SAVE TRANSACTION or ROLLBACK naming a transaction or savepoint in an uncommittable "
                         "transaction, whose error for a savepoint SQL Server's pages do not number"),
          WrittenText(text, s, b, e));
    if (doomedNow() && writes(f))
      throw StandinError(3930, QStringLiteral("25000"),
                         QStringLiteral("The current transaction cannot be committed and cannot support operations "
                                        "that write to the log file. Roll back the transaction."));
    if (f.is("PRINT")) {
      if (b + 1 >= e) throw StandinError::syntax(TokenAt(s, b + 1), QStringLiteral("expression expected"));
      // The message goes nowhere; its expression still has to hold ('a' + 1
      // fails as anywhere else), NULL among its values ("PRINT": any string_expr).
      for (int k = b + 1; k < e; ++k)
        if (s[k].is("SELECT")) throw printedSubquery(b, e);
      const Tokens t = withErrorFunctions(vars.substitute(s, b, e, false));
      Tokens q{SynthToken(QStringLiteral("SELECT"))};
      q += t.mid(1);
      try {
        query(q, WrittenText(text, s, b, e));
      } catch (const StandinError& error) {
        throw unboundValue(error, b, e);
      }
      lastError = 0;
      host.setRowCount(0);
      return;
    }
    if (IsCursorStatement(s, b, e)) {
      cursorStatement(b, e);
      lastError = 0;
      return;
    }
    if (f.is("DECLARE") && declaresTable(b, e)) {
      lastError = 0;
      return;
    }
    if (const int x = insertedExec(b, e); x >= 0) {
      insertExec(b, x, e);
      lastError = 0;
      return;
    }
    if (executesSql(b, e)) {
      executeSql(b, e);
      lastError = 0;
      return;
    }
    if (const int at = procedureNameAt(b, e, first); at >= 0) {
      callProcedure(b, at, e);
      lastError = 0;
      return;
    }
    const bool module = DefinesModule(s, b, e);
    // An assignment sets @@ROWCOUNT to the rows its query read (1 for SET @v = ...).
    qint64 read = -1;
    const BatchQuery counted = [this, &read](const Tokens& q, const QString& o) {
      QVector<QVariantList> rows = query(q, o);
      read = rows.size();
      return rows;
    };
    if (!module && vars.run(s, b, e, counted)) {
      lastError = 0;
      if (read >= 0) host.setRowCount(read);
      return;
    }
    if (!module && readsValues(b, e)) {
      const Tokens t = withErrorFunctions(vars.substitute(s, b, e, calls(b, first)));
      host.runStatement(t, 0, int(t.size()), text, first, stream);
    } else {
      host.runStatement(s, b, e, text, first, stream);
    }
    doomedNow();
    lastError = 0;
  } catch (const StandinError& e) {
    failed(e);
  }
}

// DECLARE @t [AS] TABLE (...): its table, made once for the batch.
bool Runner::declaresTable(int b, int e) {
  if (!(b + 2 < e && s[b + 1].kind == TokKind::Variable)) return false;
  int k = b + 2;
  if (s[k].is("AS")) ++k;
  if (!(k < e && s[k].is("TABLE"))) return false;
  const QString name = vars.tableName(s[b + 1].text);
  if (std::find(tables.begin(), tables.end(), name) != tables.end()) return true;
  if (host.rowCallLevels > 0)
    throw StandinError::unsupported(QStringLiteral("a table variable of a function called per row"),
                                    WrittenText(text, s, b, e));
  Tokens t{SynthToken(QStringLiteral("CREATE")), SynthToken(QStringLiteral("TABLE")),
           SynthToken(name)};
  for (Token& x : t) x.pos = s[b].pos;
  t += s.mid(k + 1, e - k - 1);
  host.runStatement(t, 0, int(t.size()), text, false, false);
  tables.push_back(name);
  host.keepRowsThroughRollback(name, true);
  return true;
}

void Runner::dropTables() {
  for (const QString& name : tables) {
    host.keepRowsThroughRollback(name, false);
    Tokens t{SynthToken(QStringLiteral("DROP")), SynthToken(QStringLiteral("TABLE")),
             SynthToken(name)};
    try {
      host.runStatement(t, 0, int(t.size()), QStringLiteral("DROP TABLE ") + name, false, false);
    } catch (const StandinError&) {
    }
  }
  tables.clear();
}

}  // namespace standin_batch

using standin_batch::Runner;

void RunBatch(const QString& text, BatchHost& host, bool stream, std::vector<BatchParameter>* parameters) {
  std::optional<ModuleBody> module = std::exchange(host.moduleBodyNext, std::nullopt);
  const StandinError* inherited = std::exchange(host.handledNext, nullptr);
  const bool function = std::exchange(host.functionBodyNext, false);
  struct Depth {
    BatchHost& host;
    explicit Depth(BatchHost& h) : host(h) { ++host.batchDepth; }
    ~Depth() {
      if (--host.batchDepth == 0) host.doomed = false;
    }
  } depth(host);
  try {
    Tokens sig;
    try {
      sig = Significant(Tokenize(text));
    } catch (const StandinError& e) {
      // SQL Server's 105 and the error after it assume valid T-SQL before the quotation mark.
      if (e.number() == 105 && e.at() >= 0 && InvalidBeforeUnclosedString(text, e.at(), host.majorVersion()))
        throw StandinError::unsupported(QStringLiteral("an unclosed quotation mark after T-SQL SQL Server's parser "
                                                       "fails at first: the order of its errors is not known here"),
                                        text.trimmed());
      throw;
    }
    // Each marker carries its parameter's type for the rewrite to type it by.
    int marker = 0;
    for (Token& k : sig)
      if (k.kind == TokKind::Param) k.value = host.parameterType(marker++);
    const std::vector<BatchNode> nodes = ParseBatch(sig, host.majorVersion());
    CheckBatchSyntax(sig, nodes, text, host.majorVersion(), TakesCreateOrAlter(host.productVersion()));
    Runner runner(text, sig, host, std::move(module), inherited);
    runner.function = function;
    if (parameters) runner.declareParameters(*parameters);
    runner.run(nodes, stream, parameters);
  } catch (StandinError& e) {
    // However the outermost batch ends, SQL Server rolls an uncommittable transaction back.
    if (host.batchDepth == 1 && host.doomed && host.transactionCount() > 0) host.rollbackTransaction();
    if (e.batchRanOn() == -1) e.setBatchRanOn(false);  // refused as it was compiled: nothing of it ran
    throw PhrasedFor(e, text, host.majorVersion());
  }
}
