// A batch's calls: EXEC of the database's procedures and of sp_executesql,
// their arguments bound to the parameters and OUTPUT ones read back.
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "StandinBatchRunner.h"
#include "StandinProcedures.h"
#include "StandinRewrite.h"
#include "StandinStatements.h"

namespace standin_batch {

// EXEC sp_executesql statement [, definitions [, values ...]]
bool Runner::executesSql(int b, int e) const {
  if (!(s[b].is("EXEC") || s[b].is("EXECUTE")) || b + 1 >= e || !s[b + 1].isName()) return false;
  QStringList parts;
  ReadNameParts(s, b + 1, e, &parts);
  return parts.last().compare(QLatin1String("sp_executesql"), Qt::CaseInsensitive) == 0;
}

QVariant Runner::argumentValue(int from, int to) {
  if (to - from == 1 && s[from].kind == TokKind::String) return s[from].value;
  // A name without quotes is its own text (sp_addtype birthday, datetime).
  if (to - from == 1 && s[from].isName() && !s[from].is("NULL")) return s[from].value;
  Tokens q{SynthToken(QStringLiteral("SELECT"))};
  q += vars.substitute(s, from, to, false);
  return query(q, WrittenText(text, s, from, to)).value(0).value(0);
}

// Whether [from, to) is Unicode text: N'...', or a variable of nchar / nvarchar.
bool Runner::unicodeArgument(int from, int to) const {
  if (to - from != 1) return false;
  if (s[from].kind == TokKind::String) return s[from].national;
  if (s[from].kind == TokKind::Variable) {
    const Tokens t = vars.substitute(s, from, to, true);
    return t.size() == 1 && (t[0].national || t[0].is("NULL"));
  }
  return false;
}

// The arguments of a call, [args, e): [@name =] value [OUTPUT], ...
std::vector<Runner::Argument> Runner::callArguments(int args, int e) const {
  std::vector<Argument> list;
  int depth = 0, start = args;
  for (int i = args; i <= e && args < e; ++i) {
    if (i < e && s[i].kind == TokKind::LParen) ++depth;
    if (i < e && s[i].kind == TokKind::RParen) --depth;
    if (i < e && !(depth == 0 && s[i].kind == TokKind::Comma)) continue;
    if (start >= i) throw StandinError::syntax(TokenAt(s, i), QString());
    Argument a{QString(), start, i};
    if (s[a.from].kind == TokKind::Variable && a.from + 2 < a.to && s[a.from + 1].isOp("=")) {
      a.name = s[a.from].text;
      a.from += 2;
    }
    if (a.to - a.from > 1 && (s[a.to - 1].is("OUTPUT") || s[a.to - 1].is("OUT"))) {
      a.output = true;
      --a.to;
    }
    list.push_back(a);
    start = i + 1;
  }
  return list;
}

// Gives the parameters the arguments' values, by position from `first` or by name;
// the names of OUTPUT arguments' variables in `outputs`.
void Runner::bindArguments(const std::vector<Argument>& list, size_t first, const QString& procedure,
                   std::vector<BatchParameter>& parameters, std::vector<QString>& outputs) {
  outputs.assign(parameters.size(), QString());
  for (size_t k = first; k < list.size(); ++k) {
    const Argument& a = list[k];
    size_t at = k - first;
    if (!a.name.isEmpty()) {
      at = parameters.size();
      for (size_t j = 0; j < parameters.size(); ++j)
        if (parameters[j].name.compare(a.name, Qt::CaseInsensitive) == 0) at = j;
      if (at == parameters.size())
        throw StandinError(8145, QStringLiteral("42000"),
                           QStringLiteral("%1 is not a parameter for procedure %2.").arg(a.name, procedure));
    }
    if (at >= parameters.size())
      throw StandinError(8144, QStringLiteral("42000"),
                         QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(procedure));
    BatchParameter& p = parameters[at];
    // A parameter given twice: SQL Server's error there is not settled here.
    if (p.given)
      throw StandinError::unsupported(QStringLiteral("a parameter given more than once, %1").arg(p.name), procedure);
    // DEFAULT: the parameter's own default.
    if (a.to - a.from == 1 && s[a.from].is("DEFAULT")) continue;
    p.value = argumentValue(a.from, a.to);
    p.supplied = true;
    p.given = true;
    if (a.output && p.output && a.to - a.from == 1 && s[a.from].kind == TokKind::Variable) outputs[at] = s[a.from].text;
  }
}

void Runner::runWithParameters(const QString& statement, std::vector<BatchParameter>& parameters,
                       const std::vector<QString>& outputs) {
  try {
    host.runNested(statement, &parameters);
  } catch (const StandinError& e) {
    // A CATCH around the call takes the error: no page says whether the
    // OUTPUT arguments got the values the body had set by then.
    const bool caught = !e.isRefusal() && host.tryLevels > 0 && e.severity() > 10 && e.severity() < 20;
    if (caught && std::any_of(outputs.begin(), outputs.end(), [](const QString& v) { return !v.isEmpty(); }))
      throw StandinError::unsupported(QStringLiteral("an OUTPUT argument of a call whose error a CATCH takes"),
                                      WrittenText(text, s, runningFrom, runningTo));
    readOutputs(parameters, outputs);
    throw;
  } catch (...) {
    readOutputs(parameters, outputs);
    throw;
  }
  readOutputs(parameters, outputs);
}

void Runner::executeSql(int b, int e) {
  QStringList parts;
  const int args = ReadNameParts(s, b + 1, e, &parts);
  const std::vector<Argument> list = callArguments(args, e);
  auto wrongType = [](const char* parameter) {
    return StandinError(214, QStringLiteral("42000"),
                        QStringLiteral("Procedure expects parameter '%1' of type 'ntext/nchar/nvarchar'.")
                            .arg(QLatin1String(parameter)));
  };
  if (list.empty())
    throw StandinError(201, QStringLiteral("42000"),
                       QStringLiteral("Procedure or function 'sp_executesql' expects parameter '@statement', which "
                                      "was not supplied."));
  if (!unicodeArgument(list[0].from, list[0].to)) throw wrongType("@statement");
  const QString statement = argumentValue(list[0].from, list[0].to).toString();
  QString definitions;
  if (list.size() > 1) {
    if (!unicodeArgument(list[1].from, list[1].to)) throw wrongType("@params");
    definitions = argumentValue(list[1].from, list[1].to).toString();
  }
  std::vector<BatchParameter> parameters = DeclaredParameters(definitions);
  std::vector<QString> outputs;
  bindArguments(list, 2, QStringLiteral("sp_executesql"), parameters, outputs);
  for (const BatchParameter& p : parameters)
    if (!p.supplied)
      throw StandinError(8178, QStringLiteral("42000"),
                         QStringLiteral("The parameterized query '(%1)%2' expects the parameter '%3', which was not "
                                        "supplied.")
                             .arg(definitions, statement, p.name));
  runWithParameters(statement, parameters, outputs);
}

// EXEC [@status =] {[schema.]procedure | @name} args, or the procedure named
// alone as the batch's first statement: a procedure of the database, its body
// run as a batch of its own with its parameters (StandinProcedures.h).
int Runner::procedureNameAt(int b, int e, bool first) const {
  int at = s[b].is("EXEC") || s[b].is("EXECUTE") ? b + 1 : first ? b : -1;
  if (at == b + 1 && at + 2 < e && s[at].kind == TokKind::Variable && s[at + 1].isOp("=")) at += 2;
  if (at < 0 || at >= e || (at == b && IsStatementStart(s[b]))) return -1;
  if (!s[at].isName() && !(at > b && s[at].kind == TokKind::Variable)) return -1;
  int args = 0;
  const QStringList parts = procedureName(at, e, &args);
  return parts.isEmpty() || host.procedureText(parts).isEmpty() ? -1 : at;
}

// The procedure named at `at`, by its name or a variable holding it
// ("EXECUTE": @module_name_var); `*args` where its arguments begin. None
// where the name cannot be read.
QStringList Runner::procedureName(int at, int e, int* args) const {
  QStringList parts;
  try {
    if (s[at].kind != TokKind::Variable) {
      *args = ReadNameParts(s, at, e, &parts);
      return parts;
    }
    if (s[at].text.startsWith(QLatin1String("@@")) || !vars.declared(s[at].text)) return {};
    const Tokens name = Significant(Tokenize(vars.value(s[at].text).toString()));
    if (name.isEmpty() || !name[0].isName() || ReadNameParts(name, 0, int(name.size()), &parts) != int(name.size()))
      return {};
    *args = at + 1;
    return parts;
  } catch (const StandinError&) {
    return {};
  }
}

void Runner::callProcedure(int b, int at, int e) {
  int args = 0;
  const QStringList parts = procedureName(at, e, &args);
  // EXEC @status = ...: the status its RETURN gives ("RETURN", "EXECUTE").
  const QString status = at == b + 3 ? s[b + 1].text : QString();
  // "EXECUTE": the status goes to an integer variable; what another type does is not settled here.
  if (!status.isEmpty() && vars.declared(status) && vars.typeOf(status).name != QLatin1String("int"))
    throw StandinError::unsupported(QStringLiteral("a return status kept in a variable of other than int"),
                                    WrittenText(text, s, b, e));
  QString definitions, body;
  const QString procedureText = host.procedureText(parts);
  if (!ReadProcedure(procedureText, &definitions, &body))
    throw StandinError::unsupported(QStringLiteral("procedure %1, whose text is not read").arg(parts.last()),
                                    WrittenText(text, s, at, e));
  // "EXECUTE": WITH RECOMPILE only makes a new plan; RESULT SETS reshapes the results, not followed here.
  int end = e;
  for (int k = args, depth = 0; k < e; ++k) {
    if (s[k].kind == TokKind::LParen) ++depth;
    if (s[k].kind == TokKind::RParen) --depth;
    if (depth != 0 || !s[k].is("WITH")) continue;
    if (k + 2 != e || !s[k + 1].is("RECOMPILE"))
      throw StandinError::unsupported(QStringLiteral("EXECUTE's WITH options other than RECOMPILE"),
                                      WrittenText(text, s, b, e));
    end = k;
  }
  const std::vector<Argument> list = callArguments(args, end);
  std::vector<BatchParameter> parameters = DeclaredParameters(definitions);
  std::vector<QString> outputs;
  bindArguments(list, 0, parts.last(), parameters, outputs);
  for (const BatchParameter& p : parameters)
    if (!p.supplied)
      throw StandinError(201, QStringLiteral("42000"),
                         QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not supplied.")
                             .arg(parts.last(), p.name));
  const QString schema =
      parts.size() >= 2 && !parts[parts.size() - 2].isEmpty() ? parts[parts.size() - 2] : QStringLiteral("dbo");
  const ModuleBody module{ModuleNameShown(host.majorVersion(), schema, parts.last()), procedureText, body};
  host.moduleBodyNext = module;
  host.handledNext = handled();
  // "Rollbacks and Commits in Stored Procedures and Triggers": a procedure ending
  // with @@TRANCOUNT other than it found raises 266, whose words, and whether
  // the batch goes on after it, are not followed here.
  const int countBefore = host.transactionCount();
  const auto countMismatch = [&] {
    return StandinError::unsupported(
        QStringLiteral("a procedure that ends with @@TRANCOUNT other than it began with (SQL Server's 266)"),
        WrittenText(text, s, at, e));
  };
  std::optional<QVariant> returned;
  const std::optional<QVariant> callers = std::exchange(host.returned, std::nullopt);
  try {
    runWithParameters(body, parameters, outputs);
    returned = std::exchange(host.returned, callers);
  } catch (const StandinError& error) {
    host.returned = callers;
    if (!error.isRefusal() && EndsStatementOnly(error.number()) && !host.xactAbort() &&
        host.transactionCount() != countBefore)
      throw countMismatch();
    // What status a procedure that met an error gives is not on SQL Server's pages.
    if (!status.isEmpty() && !error.isRefusal())
      throw StandinError::unsupported(QStringLiteral("the return status of a procedure that met an error"),
                                      WrittenText(text, s, b, e));
    throw FromModule(error, module.shown, module.text, module.body);
  }
  if (host.transactionCount() != countBefore) throw countMismatch();
  if (!status.isEmpty()) vars.set(status, returnStatus(returned, WrittenText(text, s, b, e)));
}

// RETURN's value as the status: 0 without one, and for NULL, which RETURN
// cannot give ("RETURN": a warning and 0); an integer type's value as it is.
// Another type's conversion to int is not settled here.
QVariant Runner::returnStatus(const std::optional<QVariant>& returned, const QString& original) {
  if (!returned || returned->isNull()) return 0;
  const int type = returned->typeId();
  const qint64 v = returned->toLongLong();
  if ((type != QMetaType::Int && type != QMetaType::LongLong) || v < INT_MIN || v > INT_MAX)
    throw StandinError::unsupported(QStringLiteral("a return status of other than an int value"), original);
  return int(v);
}

// EXEC of sp_executesql, of a procedure of the database, or of what the
// session runs itself (a string, sp_helptext).
void Runner::call(int b, int e) {
  if (executesSql(b, e)) return executeSql(b, e);
  if (const int at = procedureNameAt(b, e, false); at >= 0) return callProcedure(b, at, e);
  if (!readsValues(b, e)) return host.runStatement(s, b, e, text, false, false);
  const Tokens t = withErrorFunctions(vars.substitute(s, b, e, true));
  host.runStatement(t, 0, int(t.size()), text, false, false);
}

// INSERT ... [(columns)] EXEC[UTE] ...: its EXEC's token; -1 for an INSERT of
// VALUES, a query or DEFAULT VALUES.
int Runner::insertedExec(int b, int e) const {
  if (!s[b].is("INSERT")) return -1;
  for (int k = b + 1, depth = 0; k < e; ++k) {
    if (s[k].kind == TokKind::LParen) ++depth;
    if (s[k].kind == TokKind::RParen) --depth;
    if (depth != 0) continue;
    if (s[k].is("SELECT") || s[k].is("VALUES") || s[k].is("DEFAULT")) return -1;
    if (s[k].is("EXEC") || s[k].is("EXECUTE")) return k;
  }
  return -1;
}

void Runner::insertExec(int b, int x, int e) {
  const Tokens head = vars.substitute(s, b, x, false);
  host.insertExec(head, WrittenText(text, s, b, e), [&] { call(x, e); });
}

void Runner::readOutputs(const std::vector<BatchParameter>& parameters, const std::vector<QString>& outputs) {
  for (size_t k = 0; k < parameters.size(); ++k)
    if (!outputs[k].isEmpty()) vars.set(outputs[k], parameters[k].value);
}

}  // namespace standin_batch
