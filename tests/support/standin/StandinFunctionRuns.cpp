#include "StandinFunctionRuns.h"

#include <initializer_list>
#include <vector>

#include "StandinBatchParser.h"
#include "StandinControlFlow.h"
#include "StandinError.h"
#include "StandinModel.h"
#include "StandinProcedures.h"
#include "StandinStatements.h"
#include "StandinUserFunctions.h"
#include "StandinVariables.h"

namespace {

constexpr int kNestingLimit = 32;  // "@@NESTLEVEL (Transact-SQL)"
constexpr int kMostRuns = 2000;    // bodies one call may run: past it, refused rather than waited on
constexpr int kMostRows = 400;     // a table function's rows written in (SQLite's compound SELECT limit is 500)

const QString kValue = QStringLiteral("@standin_function_value");

[[noreturn]] void refuse(const QString& why, const QString& original) {
  throw StandinError::unsupported(why, original);
}

bool oneOf(const Token& k, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (k.is(w)) return true;
  return false;
}

QString bracketed(const QString& name) { return u'[' + QString(name).replace(u']', QLatin1String("]]")) + u']'; }

// Why the statement [b, e) of a body is not one a function runs here ("" it is).
QString refusedStatement(const Tokens& s, int b, int e) {
  const Token& f = s[b];
  if (f.is("DECLARE")) {
    for (int k = b; k < e; ++k)
      if (s[k].is("CURSOR")) return QStringLiteral("a cursor");
    return {};
  }
  if (f.is("SET")) return b + 1 < e && s[b + 1].kind == TokKind::Variable ? QString() : QStringLiteral("SET of an option");
  int body = b;
  if (f.is("WITH")) {
    body = AfterCommonTableExpressions(s, b);
    if (body < 0 || body >= e) return QStringLiteral("WITH");
  }
  const Token& verb = s[body];
  if (verb.is("SELECT")) {
    int k = body + 1;
    if (k < e && s[k].is("TOP")) k = k + 1 < e && s[k + 1].kind == TokKind::LParen ? MatchingParen(s, k + 1) + 1 : k + 2;
    if (k > 0 && k + 1 < e && s[k].kind == TokKind::Variable && s[k + 1].kind == TokKind::Op &&
        s[k + 1].text.endsWith(u'='))
      return {};
    return QStringLiteral("a SELECT sending rows to the client");
  }
  if (verb.is("INSERT") || verb.is("UPDATE") || verb.is("DELETE")) {
    int k = body + 1;
    if (k < e && (s[k].is("INTO") || s[k].is("FROM"))) ++k;
    if (k < e && s[k].kind == TokKind::Variable) return {};  // the body's own table variable
    return QStringLiteral("%1 of a table").arg(verb.text.toUpper());
  }
  return QStringLiteral("a statement %1").arg(verb.text.toUpper());
}

// Every statement of the body is one it may run; its RETURNs in `returns`.
void checkBody(const Tokens& s, const std::vector<BatchNode>& nodes, const QString& name, const QString& original,
               std::vector<const BatchNode*>* returns) {
  for (const BatchNode& node : nodes) {
    switch (node.kind) {
      case BatchNode::Kind::Statement:
        if (const QString why = refusedStatement(s, node.begin, node.end); !why.isEmpty())
          refuse(QStringLiteral("the user function %1 running %2").arg(name, why), original);
        break;
      case BatchNode::Kind::Try:
      case BatchNode::Kind::Label:
      case BatchNode::Kind::Goto:
        refuse(QStringLiteral("the user function %1 running TRY or GOTO").arg(name), original);
      case BatchNode::Kind::Return: returns->push_back(&node); break;
      default: checkBody(s, node.body, name, original, returns); break;
    }
  }
}

QString refusedAtCreate(const Tokens& s, const std::vector<BatchNode>& nodes) {
  for (const BatchNode& node : nodes) {
    if (node.kind == BatchNode::Kind::Statement) {
      const QString why = refusedStatement(s, node.begin, node.end);
      if (why.startsWith(QLatin1String("a SELECT")) || why.endsWith(QLatin1String(" of a table")) ||
          s[node.begin].is("PRINT") || s[node.begin].is("RAISERROR"))
        return why;
    } else if (const QString why = refusedAtCreate(s, node.body); !why.isEmpty()) {
      return why;
    }
  }
  return {};
}

// The body with each RETURN [x] replaced by `returned(x)` (x "" for none);
// no line is added, so lines count as in the body written.
template <typename Returned>
QString rewrittenBody(BatchHost& host, const QString& body, const QString& name, const QString& original,
                      Returned returned) {
  const Tokens s = Significant(Tokenize(body));
  const std::vector<BatchNode> nodes = ParseBatch(s, host.majorVersion());
  std::vector<const BatchNode*> returns;
  checkBody(s, nodes, name, original, &returns);
  QString out = body;
  for (auto it = returns.rbegin(); it != returns.rend(); ++it) {
    const BatchNode& r = **it;
    const int from = s[r.begin].pos, to = s[r.end - 1].pos + s[r.end - 1].text.size();
    const QString value =
        r.begin + 1 < r.end ? body.mid(s[r.begin + 1].pos, to - s[r.begin + 1].pos) : QString();
    out.replace(from, to - from, QStringLiteral("BEGIN ") + returned(value) + QStringLiteral(" RETURN END"));
  }
  return out;
}

// One more body running, counted against SQL Server's nesting limit; one
// nested in procedures, triggers or other batches, whose levels SQL Server
// counts otherwise (sp_executesql two), is refused where that count decides.
class Level {
public:
  Level(BatchHost& host, const QString& name, const QString& original) : host(host) {
    const int calledAt = host.functionLevels == 0 ? host.batchDepth : host.functionCalledAt;
    const int around = calledAt - 1, level = host.functionLevels + 1;
    if (level + around > kNestingLimit) {
      if (host.transactionCount() > 0)
        refuse(QStringLiteral("nesting past %1 levels in a transaction, which SQL Server ends: how is not followed")
                   .arg(kNestingLimit),
               original);
      StandinError e(217, QStringLiteral("42000"),
                     QStringLiteral("Maximum stored procedure, function, trigger, or view nesting level exceeded "
                                    "(limit 32)."));
      e.setBatchRanOn(false);  // it ends the batch
      throw e;
    }
    if (around > 0 && level + 2 * around > kNestingLimit)
      refuse(QStringLiteral("the user function %1 nested %2 levels inside other modules or batches, whose levels "
                            "SQL Server counts otherwise")
                 .arg(name)
                 .arg(level),
             original);
    if (host.functionLevels == 0) {
      host.functionCalledAt = host.batchDepth;
      host.functionRuns = 0;
    }
    if (++host.functionRuns > kMostRuns)
      refuse(QStringLiteral("a call running user function bodies more than %1 times").arg(kMostRuns), original);
    ++host.functionLevels;
  }
  ~Level() { --host.functionLevels; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

private:
  BatchHost& host;
};

std::vector<BatchParameter> parametersOf(const UserFunctionBody& body, const QVariantList& values) {
  std::vector<BatchParameter> parameters;
  for (int n = 0; n < body.parameters.size(); ++n) {
    BatchParameter p;
    p.name = body.parameters[n].name;
    p.declaration = p.name + u' ' + body.parameters[n].type;
    p.value = values.value(n);
    p.supplied = p.given = true;
    parameters.push_back(p);
  }
  return parameters;
}

QVariantList valuesOf(BatchHost& host, const QVector<Tokens>& values, const QString& original) {
  QVariantList out;
  for (const Tokens& v : values) {
    Tokens q{SynthToken(QStringLiteral("SELECT"))};
    q += v;
    out << host.query(q, original).value(0).value(0);
  }
  return out;
}

// Runs the body; its error as the calling statement's, naming the function
// as ERROR_PROCEDURE does.
void runBody(BatchHost& host, const SiModule& f, const QString& schema, const UserFunctionBody& body,
             const QString& text, std::vector<BatchParameter>* parameters) {
  try {
    host.functionBodyNext = true;
    host.runNested(text, parameters);
  } catch (const StandinError& error) {
    host.functionBodyNext = false;
    if (error.isRefusal() || error.batchRanOn() == -1) throw;
    StandinError e = FromModule(error, ModuleNameShown(host.majorVersion(), schema, f.name), f.text, body.body);
    if (e.number() != 217) e.clearBatchRanOn();
    throw e;
  }
}

}  // namespace

QVariant ScalarFunctionValue(BatchHost& host, const SiModule& f, const QString& schema, const UserFunctionBody& body,
                             const QVariantList& values, const QString& original) {
  // "UserDefinedFunction.ReturnsNullOnNullInput": NULL without calling the function.
  if (body.nullOnNullInput)
    for (const QVariant& v : values)
      if (v.isNull()) return {};
  const QString name = schema + u'.' + f.name;
  const QString text = rewrittenBody(host, body.body, name, original, [&](const QString& value) {
    if (value.isEmpty()) refuse(QStringLiteral("the user function %1 with a RETURN without a value").arg(name), original);
    return QStringLiteral("SET ") + kValue + QStringLiteral(" = ") + value;
  });
  QVariant value;
  host.keepClientCounts([&] {
    std::vector<BatchParameter> parameters = parametersOf(body, values);
    BatchParameter result;
    result.name = kValue;
    result.declaration = kValue + u' ' + body.returnType;
    result.output = true;
    parameters.push_back(result);
    const Level level(host, name, original);
    runBody(host, f, schema, body, text, &parameters);
    value = parameters.back().value;
  });
  return value;
}

Tokens RunScalarFunction(BatchHost& host, const SiModule& f, const QString& schema, const UserFunctionBody& body,
                         const QVector<Tokens>& values, const QString& original) {
  QVariantList given;
  host.keepClientCounts([&] { given = valuesOf(host, values, original); });
  return TypedConstant(ScalarFunctionValue(host, f, schema, body, given, original), body.returnType);
}

Tokens RunTableFunction(BatchHost& host, const SiModule& f, const QString& schema, const UserFunctionBody& body,
                        const QVector<Tokens>& values, const QString& original) {
  const QString name = schema + u'.' + f.name;
  // Its rows' table would be made and dropped while the statement calling per row still reads.
  if (host.rowCallLevels > 0)
    refuse(QStringLiteral("the table function %1 inside a function called per row").arg(name), original);
  QVector<QVariantList> rows;
  host.keepClientCounts([&] {
    std::vector<BatchParameter> parameters = parametersOf(body, valuesOf(host, values, original));
    const Level level(host, name, original);
    // Its rows are copied where the call reads them back: a temporary table of the call's own.
    const QString copy = QStringLiteral("#standin_function_rows_%1").arg(host.functionRuns);
    QStringList columns, definitions;
    for (const auto& c : body.columns) {
      columns << bracketed(c.name);
      definitions << bracketed(c.name) + u' ' + c.type + QStringLiteral(" NULL");
    }
    const QString text =
        QStringLiteral("DECLARE ") + body.tableVariable + u' ' + QString(body.tableDefinition).replace(u'\n', u' ') +
        QStringLiteral("; ") + rewrittenBody(host, body.body, name, original, [&](const QString& value) {
          if (!value.isEmpty())
            refuse(QStringLiteral("the table function %1 with a RETURN of a value").arg(name), original);
          return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
              .arg(copy, columns.join(QStringLiteral(", ")), body.tableVariable);
        });
    auto run = [&](const QString& statement) {
      const Tokens t = Significant(Tokenize(statement));
      host.runStatement(t, 0, int(t.size()), statement, false, false);
    };
    run(QStringLiteral("CREATE TABLE %1 (%2)").arg(copy, definitions.join(QStringLiteral(", "))));
    try {
      // The body's own DECLARE of its table comes first: its lines count from the next.
      runBody(host, f, schema, body, text, &parameters);
      rows = host.query(Significant(Tokenize(
                            QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), copy))),
                        original);
    } catch (...) {
      try {
        run(QStringLiteral("DROP TABLE ") + copy);
      } catch (const StandinError&) {
      }
      throw;
    }
    run(QStringLiteral("DROP TABLE ") + copy);
  });
  if (rows.size() > kMostRows)
    refuse(QStringLiteral("the table function %1 giving more than %2 rows").arg(name).arg(kMostRows), original);
  // ( SELECT CAST(v AS type) AS [c], ... UNION ALL SELECT ... ), none: ( ... WHERE 1 = 0 ).
  Tokens out{SynthToken(QStringLiteral("("), TokKind::LParen)};
  const int count = int(rows.isEmpty() ? 1 : rows.size());
  for (int r = 0; r < count; ++r) {
    if (r > 0) out << SynthToken(QStringLiteral("UNION")) << SynthToken(QStringLiteral("ALL"));
    out << SynthToken(QStringLiteral("SELECT"));
    for (int c = 0; c < body.columns.size(); ++c) {
      if (c > 0) out << SynthToken(QStringLiteral(","), TokKind::Comma);
      out += TypedConstant(rows.isEmpty() ? QVariant() : rows[r].value(c), body.columns[c].type);
      Token alias = SynthToken(body.columns[c].name, TokKind::Quoted);
      alias.text = bracketed(body.columns[c].name);
      out << SynthToken(QStringLiteral("AS")) << alias;
    }
  }
  if (rows.isEmpty()) out += Significant(Tokenize(QStringLiteral("WHERE 1 = 0")));
  out << SynthToken(QStringLiteral(")"), TokKind::RParen);
  return out;
}

QString BodyRefusedAtCreate(const Tokens& s, int b, int e, int major) {
  const Tokens body(s.begin() + b, s.begin() + e);
  return refusedAtCreate(body, ParseBatch(body, major));
}
