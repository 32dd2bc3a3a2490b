// What SQL Server checks of a batch as it compiles it, before any of it runs.
#include "StandinControlFlow.h"

#include <algorithm>
#include <functional>

#include "StandinBatchRunner.h"
#include "StandinCursors.h"
#include "StandinRewrite.h"
#include "StandinScript.h"
#include "StandinStatements.h"
#include "StandinThrow.h"

bool IsBindError(int number) {
  switch (number) {
    case 207:   // unknown column
    case 209:   // ambiguous column
    case 243:   // CAST or CONVERT to no system type
    case 240:   // a recursive member's column of another type than its anchor's
    case 271:   // computed column written
    case 272:   // timestamp column updated
    case 273:   // timestamp column given a value
    case 8102:  // identity column updated
    case 334:   // OUTPUT without INTO on a table with triggers
    case 213:   // values not as many as the table's columns
    case 109:   // VALUES not as many as the column list
    case 110:
    case 120:   // a select list not as many as the column list
    case 121:
    case 8155:  // a derived table's or common table expression's column without a name
    case 8156:  // a derived table's or common table expression's column list: a name twice
    case 8158:  // ... of another length than its query's
    case 8159:
    case 4121:  // a schema's function that is not there
    case 313:   // a function's arguments too few
    case 8144:  // ... too many
    case 145:   // ORDER BY of a SELECT DISTINCT naming no item
    case 4112:  // ROW_NUMBER without ORDER BY
    case 108:   // ORDER BY position past the select list
    case 408:   // ORDER BY a constant
    case 1013:  // two tables of one exposed name
    case 1062:  // TOP ... WITH TIES without ORDER BY
    case 10741:  // TOP with OFFSET
    case 10742:  // a negative OFFSET
    case 10743:  // an OFFSET of no integer
    case 10744:  // a FETCH of no rows
      return true;
    default:
      return false;
  }
}

bool IsCompileError(int number) {
  switch (number) {
    case 102:  // syntax
    case 156:
    case 170:  // syntax, SQL Server 2000
    case 319:
    case 137:  // variable not declared
    case 178:  // RETURN with a value outside a procedure
    case 208:  // unknown object
      return true;
    default:
      return IsBindError(number);
  }
}

void CheckCallArguments(const Tokens& s, int b, int e, const QString& original) {
  int i = b;
  if (s[i].is("EXEC") || s[i].is("EXECUTE")) ++i;
  if (i >= e || s[i].kind == TokKind::LParen || s[i].kind == TokKind::String || s[i].is("AS")) return;
  if (s[i].kind == TokKind::Variable && i + 1 < e && s[i + 1].isOp("=")) i += 2;  // @status = procedure
  if (i >= e) return;
  if (s[i].kind == TokKind::Variable) {
    ++i;  // a variable holding the procedure's name
  } else {
    QStringList parts;
    try {
      i = ReadNameParts(s, i, e, &parts);
    } catch (const StandinError&) {
      return;  // its run answers
    }
  }
  int depth = 0, from = i;
  for (int k = i; k <= e; ++k) {
    if (k < e && s[k].kind == TokKind::LParen) ++depth;
    if (k < e && s[k].kind == TokKind::RParen) --depth;
    const bool with = k < e && depth == 0 && s[k].is("WITH");  // WITH RECOMPILE, RESULT SETS ...
    if (k < e && !with && !(depth == 0 && s[k].kind == TokKind::Comma)) continue;
    int a = from, z = k;
    if (z - a > 2 && s[a].kind == TokKind::Variable && s[a + 1].isOp("=")) a += 2;
    if (z - a > 1 && (s[z - 1].is("OUTPUT") || s[z - 1].is("OUT"))) --z;
    const TokKind kind = a < z ? s[a].kind : TokKind::Space;
    const bool single = z - a == 1 && (kind == TokKind::String || kind == TokKind::Number || kind == TokKind::Binary ||
                                       kind == TokKind::Variable || kind == TokKind::Param || s[a].isName());
    const bool signedNumber = z - a == 2 && (s[a].isOp("-") || s[a].isOp("+")) && s[a + 1].kind == TokKind::Number;
    if (z > a && !single && !signedNumber)
      throw StandinError::unsupported(
          QStringLiteral("a procedure's argument that is no constant, variable or name, which SQL Server refuses "
                         "as it parses the batch"),
          original);
    if (with) return;
    from = k + 1;
  }
}

bool EndsStatementOnly(int number) {
  switch (number) {
    case 515:   // NULL not allowed
    case 544:   // identity value with IDENTITY_INSERT OFF
    case 545:   // identity value missing with IDENTITY_INSERT ON
    case 547:   // foreign key or check
    case 2601:  // duplicate row of a unique index
    case 2627:  // duplicate key of a constraint
    case 2628:  // string or binary data would be truncated (naming the column)
    case 8152:  // string or binary data would be truncated
    case 220:   // arithmetic overflow (tinyint, smallint)
    case 8115:  // arithmetic overflow
    case 8134:  // divide by zero
    case 3623:  // an invalid floating point operation (LOG of 0)
    case 512:   // a subquery of more than one value
    case 8101:  // identity value without a column list
    case 8107:  // IDENTITY_INSERT already ON for another table
    case 2714:  // object exists
    case 1801:  // database exists
    case 3701:  // cannot drop: does not exist
    case 3702:  // cannot drop: in use
    case 5011:  // ALTER DATABASE of an unknown database
    case 3902:  // COMMIT without a transaction
    case 3903:  // ROLLBACK without a transaction
    case 1505:  // a unique index over a key held twice
    case 4901:  // a NOT NULL column added to a table with rows
    case 4712:  // TRUNCATE TABLE of a table a foreign key references
    case 1222:  // lock request time out: the statement is cancelled, its transaction kept
    case 530:   // MAXRECURSION exhausted: "The statement terminated."
    case 8672:  // a MERGE's target row matched twice
    case 16905:  // a cursor already open
    case 16915:  // a cursor's name taken
    case 16916:  // no cursor of that name
    case 16917:  // a cursor not open
    case 16924:  // FETCH INTO variables not as many as the columns
      return true;
    default:
      return false;
  }
}


namespace standin_batch {

// SQL Server compiles the whole batch before it runs any of it, the
// statements of blocks that may not run too: a compile error ends it with
// none run. A statement naming a table not there yet is compiled as it runs.
void Runner::precompile(const std::vector<BatchNode>& nodes) {
  BatchCompile done;
  struct Ended {
    BatchHost& host;
    BatchCompile& done;
    ~Ended() { host.compileEnded(done); }
  } ended{host, done};
  updateSystemValues();
  bool first = true;
  int depth = 0, catches = 0;
  std::function<void(const BatchNode&)> visit = [&](const BatchNode& node) {
    const bool isFirst = first;
    first = false;
    const bool condition = node.kind == BatchNode::Kind::If || node.kind == BatchNode::Kind::While;
    done.nested = depth > 0;
    if (node.kind == BatchNode::Kind::Statement && s[node.begin].is("THROW"))
      compiling(node.begin, [&] {
        CheckThrow(s, node.begin, node.end, vars, catches > 0, WrittenText(text, s, node.begin, node.end));
      });
    else if (condition || node.kind == BatchNode::Kind::Statement || node.kind == BatchNode::Kind::Return)
      precompileOne(node, condition, isFirst, done);
    ++depth;
    for (size_t k = 0; k < node.body.size(); ++k) {
      const bool handler = node.kind == BatchNode::Kind::Try && k == 1;  // the CATCH block
      catches += handler;
      visit(node.body[k]);
      catches -= handler;
    }
    --depth;
  };
  for (const BatchNode& node : nodes) visit(node);
}

// Runs a check of the batch's compile: its error ends the batch before it runs.
template <typename Check>
void Runner::compiling(int at, Check check) {
  try {
    check();
  } catch (const StandinError& error) {
    StandinError compiled = error;
    compiled.setLine(lineAt(text, s[at].pos));
    throw compiled;
  }
}

// The SELECTs SQL Server compiles of a statement, a condition or a RETURN's
// value, variables written in as they stand: a variable is bound by its
// declared type, a table variable's table is made by then.
QVector<Tokens> Runner::compiledForms(const BatchNode& node, bool condition, bool first) const {
  const int b = node.begin, e = node.end;
  auto select = [&](int from) {
    Tokens q{SynthToken(QStringLiteral("SELECT"))};
    q += withErrorFunctions(vars.substitute(s, from, e, false));
    return q;
  };
  if (condition) return {conditionQuery(node)};
  if (node.kind == BatchNode::Kind::Return) return b + 1 < e ? QVector<Tokens>{select(b + 1)} : QVector<Tokens>{};
  if (s[b].is("PRINT"))
    return b + 1 < e && !literalsOnly(vars.substitute(s, b, e, false)) ? QVector<Tokens>{select(b + 1)}
                                                                       : QVector<Tokens>{};
  if (const int where = currentOfAt(b, e); where >= 0) {  // compiled as the same change of no row
    Tokens t = withErrorFunctions(vars.substitute(s, b, where + 1, false));
    t << SynthToken(QStringLiteral("1"), TokKind::Number) << SynthToken(QStringLiteral("="), TokKind::Op)
      << SynthToken(QStringLiteral("0"), TokKind::Number);
    return {t};
  }
  if (assigns(b, e)) {
    QVector<Tokens> forms = vars.queries(s, b, e);
    for (Tokens& q : forms) q = withErrorFunctions(q);
    return forms;
  }
  return {readsValues(b, e) ? withErrorFunctions(vars.substitute(s, b, e, calls(b, first))) : s.mid(b, e - b)};
}

void Runner::precompileOne(const BatchNode& node, bool condition, bool first, BatchCompile& done) {
  const int b = node.begin, e = node.end;
  const bool statement = !condition && node.kind == BatchNode::Kind::Statement;
  if (statement && DefinesModule(s, b, e)) return;  // a module's body is its own
  // A cursor's query is checked as its DECLARE runs; a positioned change compiles as its statement.
  if (statement && IsCursorStatement(s, b, e) && currentOfAt(b, e) < 0) return;
  if (statement && s[b].is("RAISERROR")) {
    Tokens t;
    try {
      t = vars.substitute(s, b, e, true);
    } catch (const StandinError&) {
      return;  // its run answers
    }
    compiling(b, [&] { CheckRaiseErrorStatement(t, 0, int(t.size()), host.majorVersion()); });
    compiledAs.insert(b, CompiledAs::Compiled);
    return;
  }
  // A procedure's call (a word alone first in the batch may be a statement the stand-in does not know).
  if (statement && (s[b].is("EXEC") || s[b].is("EXECUTE") || procedureNameAt(b, e, first) >= 0))
    compiling(b, [&] { CheckCallArguments(s, b, e, WrittenText(text, s, b, e)); });
  if (statement && s[b].is("DECLARE")) {
    // A table variable's table is there for the batch's compile.
    try {
      declaresTable(b, e);
    } catch (const StandinError&) {
      // its DECLARE answers as it runs
    }
  }
  // A table variable whose table could not be made is not compiled here.
  for (int k = b; k < e; ++k)
    if (s[k].kind == TokKind::Variable && !s[k].text.startsWith(QLatin1String("@@")) && vars.declared(s[k].text)) {
      const QString table = vars.tableName(s[k].text);
      if (!table.isEmpty() && std::find(tables.begin(), tables.end(), table) == tables.end()) return;
    }
  QVector<Tokens> forms;
  try {
    forms = compiledForms(node, condition, first);
  } catch (const StandinError&) {
    return;  // its run answers
  }
  const bool printed = statement && s[b].is("PRINT");
  const bool valueOnly = printed || node.kind == BatchNode::Kind::Return;
  if (printed)
    for (int k = b + 1; k < e; ++k)
      if (s[k].is("SELECT")) compiling(b, [&] { throw printedSubquery(b, e); });
  CompiledAs found = CompiledAs::Compiled;
  for (const Tokens& t : forms) {
    if (t.isEmpty()) continue;
    compiling(condition ? b - 1 : b, [&] {
      try {
        const CompiledAs c = host.compileStatement(t, first, done);
        if (c == CompiledAs::Unknown || found == CompiledAs::Compiled) found = c;
      } catch (const StandinError& error) {
        if (valueOnly) throw unboundValue(error, b, e);
        throw;
      }
    });
    if (found == CompiledAs::Unknown) return;
  }
  compiledAs.insert(b, found);
}

// PRINT's and RETURN's values bind names otherwise than a SELECT does (SQL
// Server takes no column there): which error it raises is not told here.
StandinError Runner::unboundValue(const StandinError& error, int b, int e) const {
  if (!IsBindError(error.number())) return error;
  return StandinError::unsupported(
      QStringLiteral("a name in %1's value (error %2 here)").arg(s[b].text.toUpper()).arg(error.number()),
      WrittenText(text, s, b, e));
}

// A subquery in PRINT, which SQL Server does not take there.
StandinError Runner::printedSubquery(int b, int e) const {
  return StandinError::unsupported(QStringLiteral("a subquery in PRINT"), WrittenText(text, s, b, e));
}

// Only literals: a PRINT's message is told, no query needed.
bool Runner::literalsOnly(const Tokens& t) {
  bool literals = true;
  for (qsizetype k = 1; k < t.size(); ++k)
    literals &= t[k].kind == TokKind::String || t[k].kind == TokKind::Number || t[k].isOp("+") ||
                t[k].kind == TokKind::LParen || t[k].kind == TokKind::RParen || t[k].is("NULL");
  return literals;
}

// A procedure called by name: EXEC proc, or proc alone as the batch's first statement.
bool Runner::calls(int b, bool first) const {
  return s[b].is("EXEC") || s[b].is("EXECUTE") ||
         (first && s[b].isName() && !IsStatementStart(s[b]) && !s[b].is("WITH") && !s[b].is("THROW"));
}

// What SQL Server checks as it compiles the batch: each variable declared before it is read.
void Runner::compile(const BatchNode& node, bool first) {
  switch (node.kind) {
    case BatchNode::Kind::Statement:
      if (DefinesModule(s, node.begin, node.end)) return;
      if (s[node.begin].is("DECLARE") && IsCursorStatement(s, node.begin, node.end))
        vars.checkDeclared(s, node.begin + 2, node.end, false);  // the variables its query reads
      else if (s[node.begin].is("DECLARE"))
        vars.declare(s, node.begin, node.end);
      else if (const int x = insertedExec(node.begin, node.end); x >= 0) {
        vars.checkDeclared(s, node.begin, x, false);
        vars.checkDeclared(s, x, node.end, true);  // its arguments
      } else
        vars.checkDeclared(s, node.begin, node.end, calls(node.begin, first));
      return;
    case BatchNode::Kind::If:
    case BatchNode::Kind::While:
      vars.checkDeclared(s, node.begin, node.end, false);
      break;
    case BatchNode::Kind::Return:
      vars.checkDeclared(s, node.begin, node.end, false);
      if (node.begin + 1 < node.end && !module) {
        StandinError e = compileError(178, QStringLiteral("A RETURN statement with a return value cannot be used in "
                                                          "this context."));
        e.setLine(lineAt(text, s[node.begin].pos));
        throw e;
      }
      return;
    default:
      break;
  }
  for (const BatchNode& child : node.body) compile(child, false);
}

// Labels are unique in a batch (132) and every GOTO names one (133). A GOTO
// here goes to a label of its own list of statements or of one around it.
void Runner::checkLabels(const std::vector<BatchNode>& nodes) {
  QHash<QString, int> labels;
  std::function<void(const std::vector<BatchNode>&)> collect = [&](const std::vector<BatchNode>& list) {
    for (const BatchNode& node : list) {
      if (node.kind == BatchNode::Kind::Label) {
        const QString name = s[node.begin].value.toLower();
        if (labels.contains(name))
          throw compileError(132, QStringLiteral("The label '%1' has already been declared. Label names must be "
                                                 "unique within a query batch or stored procedure.")
                                      .arg(s[node.begin].value));
        labels.insert(name, 1);
      }
      collect(node.body);
    }
  };
  collect(nodes);
  std::vector<const std::vector<BatchNode>*> around;
  std::function<void(const std::vector<BatchNode>&)> check;
  std::function<void(const BatchNode&)> visit = [&](const BatchNode& node) {
    if (node.kind == BatchNode::Kind::Block) return check(node.body);
    if (node.kind == BatchNode::Kind::Goto) {
      const QString name = s[node.begin].value;
      if (!labels.contains(name.toLower()))
        throw compileError(133, QStringLiteral("A GOTO statement references the label '%1' but the label has not "
                                               "been declared.")
                                    .arg(name));
      bool reachable = false;
      for (const std::vector<BatchNode>* l : around) reachable |= labelIn(*l, name) >= 0;
      if (!reachable)
        throw StandinError::unsupported(QStringLiteral("GOTO into a block"),
                                        TokenText(s, node.begin - 1, node.begin + 1));
    }
    for (const BatchNode& child : node.body) visit(child);
  };
  check = [&](const std::vector<BatchNode>& list) {
    around.push_back(&list);
    for (const BatchNode& node : list) visit(node);
    around.pop_back();
  };
  check(nodes);
}

int Runner::labelIn(const std::vector<BatchNode>& list, const QString& name) const {
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k].kind == BatchNode::Kind::Label && s[list[k].begin].value.compare(name, Qt::CaseInsensitive) == 0)
      return int(k);
  return -1;
}

}  // namespace standin_batch
