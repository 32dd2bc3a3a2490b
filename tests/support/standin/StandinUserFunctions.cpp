#include "StandinUserFunctions.h"

#include <QHash>
#include <QSet>

#include <initializer_list>

#include "StandinCollationConflict.h"
#include "StandinConcat.h"
#include "StandinError.h"
#include "StandinFunctionRows.h"
#include "StandinFunctionRuns.h"
#include "StandinModel.h"
#include "StandinRewrite.h"
#include "StandinStatements.h"
#include "StandinTypes.h"

namespace {

// SQL Server's limit of nested calls; past it the call is refused (a body
// without control flow that calls itself never ends).
constexpr int kNestingLimit = 32;

bool oneOf(const Token& k, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (k.is(w)) return true;
  return false;
}

Token paren(bool open) {
  return open ? SynthToken(QStringLiteral("("), TokKind::LParen) : SynthToken(QStringLiteral(")"), TokKind::RParen);
}

// A type as declared, from its tokens: varchar(10), decimal(5,2).
QString typeText(const Tokens& s, int from, int to) {
  QString out;
  for (int k = from; k < to; ++k) {
    const Token& x = s[k];
    const bool tight = x.kind == TokKind::LParen || x.kind == TokKind::RParen || x.kind == TokKind::Comma ||
                       x.kind == TokKind::Dot ||
                       (k > from && (s[k - 1].kind == TokKind::LParen || s[k - 1].kind == TokKind::Comma ||
                                     s[k - 1].kind == TokKind::Dot));
    if (!out.isEmpty() && !tight) out += u' ';
    out += x.kind == TokKind::Quoted ? x.value : x.text;
  }
  return out;
}

// The kinds of type an implicit conversion is decided by.
enum class Family { None, Number, Text, DateTime, Binary };

Family familyOf(const QString& type) {
  static const QSet<QString> numbers = {"bit",     "tinyint", "smallint",   "int",   "bigint", "decimal",
                                        "numeric", "money",   "smallmoney", "float", "real"};
  static const QSet<QString> texts = {"char", "varchar", "nchar", "nvarchar"};
  static const QSet<QString> dates = {"datetime", "smalldatetime", "date", "time", "datetime2", "datetimeoffset"};
  const QString name = type.section(u'(', 0, 0).trimmed().toLower();
  if (numbers.contains(name)) return Family::Number;
  if (texts.contains(name) || name == QLatin1String("sysname")) return Family::Text;
  if (dates.contains(name)) return Family::DateTime;
  if (name == QLatin1String("binary") || name == QLatin1String("varbinary")) return Family::Binary;
  return Family::None;
}

// Whether SQL Server converts `from` to `to` implicitly with CAST's value
// ("Data type conversion (Database Engine)": numbers and character strings
// both ways, character strings to and from date and time, date and time
// among themselves but for date and time of day, binary among itself).
bool implicitlyConverts(const QString& from, const QString& to) {
  const QString a = from.section(u'(', 0, 0).trimmed().toLower(), b = to.section(u'(', 0, 0).trimmed().toLower();
  const Family fa = familyOf(a), fb = familyOf(b);
  if (fa == Family::None || fb == Family::None) return false;
  if (a == b) return true;
  if (fa == Family::Text || fb == Family::Text) return fa != Family::Binary && fb != Family::Binary;
  if (fa == Family::DateTime && fb == Family::DateTime)
    return a != QLatin1String("time") && b != QLatin1String("time") &&
           !(a == QLatin1String("date") && b == QLatin1String("date"));
  return fa == fb;
}

// CAST((x) AS type), marked as an implicit conversion.
Tokens implicitCast(const Tokens& x, const QString& type) {
  Token cast = SynthToken(QStringLiteral("CAST"));
  cast.implicitCast = true;
  Tokens out{cast, paren(true), paren(true)};
  out += x;
  out << paren(false) << SynthToken(QStringLiteral("AS"));
  out += Significant(Tokenize(type));
  out << paren(false);
  return out;
}

// The type a parameter, local or return value may have here: one whose
// implicit conversions the stand-in follows.
bool followedType(const QString& type) {
  return familyOf(type) != Family::None && ParseDeclType(type.toLower()).info() != nullptr;
}

// [from, to) split at its top-level commas.
QVector<Tokens> splitList(const Tokens& s, int from, int to) {
  QVector<Tokens> parts;
  Tokens part;
  int depth = 0;
  for (int k = from; k < to; ++k) {
    if (s[k].kind == TokKind::LParen) ++depth;
    if (s[k].kind == TokKind::RParen) --depth;
    if (depth == 0 && s[k].kind == TokKind::Comma) {
      parts << part;
      part.clear();
    } else {
      part << s[k];
    }
  }
  if (!part.isEmpty() || !parts.isEmpty()) parts << part;
  return parts;
}

// x with each variable of `values` replaced by its tokens (in parentheses);
// false (with *unknown) when x reads another variable.
bool substitute(const Tokens& x, const QHash<QString, Tokens>& values, Tokens* out, QString* unknown) {
  for (const Token& k : x) {
    if (k.kind != TokKind::Variable) {
      *out << k;
      continue;
    }
    const auto it = values.constFind(k.text.toLower());
    if (it == values.constEnd()) {
      *unknown = k.text;
      return false;
    }
    *out << paren(true) << *it << paren(false);
  }
  return true;
}

bool hasWord(const Tokens& x, const char* word) {
  for (const Token& k : x)
    if (k.is(word)) return true;
  return false;
}

// A statement of a scalar body the stand-in computes.
struct Statement {
  enum Kind { Declare, Assign, Return, If, Block } kind = Block;
  int from = 0, to = 0;  // Declare: its list; Assign: the variable to the value's end; Return: the value; If: the condition
  QVector<Statement> then, otherwise;  // If: its branches; Block: its statements (in `then`)
};

// Reads a scalar body into statements: DECLARE, SET @v = x, SELECT @v = x
// (no FROM), RETURN x, IF ... [ELSE ...] and BEGIN ... END of them.
class BodyReader {
public:
  BodyReader(const Tokens& s, QString* why) : s(s), why(why) {}

  bool sequence(int from, int to, QVector<Statement>* out) {
    int i = from;
    while (true) {
      while (i < to && s[i].kind == TokKind::Semicolon) ++i;
      if (i >= to) return true;
      Statement st;
      if (!statement(&i, to, &st)) return false;
      *out << st;
    }
  }

private:
  const Tokens& s;
  QString* why;

  bool fail(const QString& text) {
    *why = text;
    return false;
  }

  // Where the statement going on at i ends: a statement's first word, ELSE, a block's END or ";" at depth 0.
  int statementEnd(int i, int to) const {
    int depth = 0;
    for (int k = i; k < to; ++k) {
      if (s[k].kind == TokKind::LParen) ++depth;
      if (s[k].kind == TokKind::RParen) --depth;
      if (s[k].is("CASE")) {
        const int end = MatchingEnd(s, k);
        if (end < 0) return to;
        k = end;
        continue;
      }
      if (depth == 0 && (s[k].kind == TokKind::Semicolon ||
                         oneOf(s[k], {"DECLARE", "SET", "SELECT", "RETURN", "IF", "ELSE", "WHILE", "BEGIN", "END",
                                      "EXEC", "EXECUTE", "INSERT", "UPDATE", "DELETE", "GOTO", "WAITFOR", "THROW",
                                      "PRINT", "BREAK", "CONTINUE"})))
        return k;
    }
    return to;
  }

  // The END of the BEGIN at i (CASE ... END inside skipped), or -1.
  int blockEnd(int i, int to) const {
    int depth = 0;
    for (int k = i; k < to; ++k) {
      if (s[k].is("CASE")) {
        k = MatchingEnd(s, k);
        if (k < 0) return -1;
      } else if (s[k].is("BEGIN")) {
        ++depth;
      } else if (s[k].is("END") && --depth == 0) {
        return k;
      }
    }
    return -1;
  }

  bool statement(int* i, int to, Statement* out) {
    const int b = *i;
    const Token& verb = s[b];
    if (verb.is("BEGIN") && !(b + 1 < to && (s[b + 1].is("TRY") || s[b + 1].is("TRAN") || s[b + 1].is("TRANSACTION")))) {
      const int end = blockEnd(b, to);
      if (end < 0) return fail(QStringLiteral("a block the stand-in does not read"));
      out->kind = Statement::Block;
      if (!sequence(b + 1, end, &out->then)) return false;
      *i = end + 1;
      return true;
    }
    if (verb.is("IF")) {
      const int condEnd = statementEnd(b + 1, to);
      if (condEnd == b + 1 || condEnd >= to || s[condEnd].is("ELSE") || s[condEnd].is("END"))
        return fail(QStringLiteral("an IF the stand-in does not read"));
      out->kind = Statement::If;
      out->from = b + 1;
      out->to = condEnd;
      Statement branch;
      int k = condEnd;
      if (!statement(&k, to, &branch)) return false;
      out->then << branch;
      int after = k;
      while (after < to && s[after].kind == TokKind::Semicolon) ++after;
      if (after < to && s[after].is("ELSE")) {
        k = after + 1;
        Statement other;
        if (k >= to || !statement(&k, to, &other)) return k >= to ? fail(QStringLiteral("ELSE without a statement")) : false;
        out->otherwise << other;
      }
      *i = k;
      return true;
    }
    const int e = statementEnd(b + 1, to);
    *i = e;
    out->from = b + 1;
    out->to = e;
    if (verb.is("RETURN")) {
      if (e == b + 1) return fail(QStringLiteral("RETURN without a value"));
      out->kind = Statement::Return;
      return true;
    }
    if (verb.is("DECLARE")) {
      out->kind = Statement::Declare;
      return true;
    }
    if ((verb.is("SET") || verb.is("SELECT")) && b + 3 < e && s[b + 1].kind == TokKind::Variable && s[b + 2].isOp("=")) {
      if (verb.is("SELECT") && (splitList(s, b + 1, e).size() != 1 || hasWord(s.mid(b + 1, e - b - 1), "FROM")))
        return fail(QStringLiteral("SELECT @v = ... of more than one value or FROM"));
      out->kind = Statement::Assign;
      return true;
    }
    return fail(QStringLiteral("a body of %1").arg(verb.text.toUpper()));
  }
};

// The value a body's statements give from `at` on: each IF a CASE of what
// either branch and the statements after it give, each RETURN its value.
class BodyValue {
public:
  BodyValue(const Tokens& s, const QString& returnType, QString* why) : s(s), returnType(returnType), why(why) {}

  struct State {
    QHash<QString, Tokens> values;  // parameters stay variables; locals hold their value
    QHash<QString, QString> types;  // the locals' types
  };

  bool value(const QVector<Statement>& seq, int at, State state, Tokens* out) {
    for (; at < seq.size(); ++at) {
      const Statement& st = seq[at];
      switch (st.kind) {
        case Statement::Block: return value(st.then + seq.mid(at + 1), 0, state, out);
        case Statement::If: {
          Tokens condition, yes, no;
          if (!substituted(s.mid(st.from, st.to - st.from), state, &condition)) return false;
          if (!value(st.then + seq.mid(at + 1), 0, state, &yes) ||
              !value(st.otherwise + seq.mid(at + 1), 0, state, &no))
            return false;
          // A condition that is NULL takes ELSE, as IF does.
          *out = Tokens{SynthToken(QStringLiteral("CASE")), SynthToken(QStringLiteral("WHEN")), paren(true)};
          *out += condition;
          *out << paren(false) << SynthToken(QStringLiteral("THEN"));
          *out += yes;
          *out << SynthToken(QStringLiteral("ELSE"));
          *out += no;
          *out << SynthToken(QStringLiteral("END"));
          if (out->size() > kMostTokens) return fail(QStringLiteral("a body whose branches unfold past %1 tokens").arg(kMostTokens));
          return true;
        }
        case Statement::Return: {
          Tokens x;
          if (!substituted(s.mid(st.from, st.to - st.from), state, &x)) return false;
          *out = implicitCast(x, returnType);
          return true;
        }
        case Statement::Declare:
          for (const Tokens& d : splitList(s, st.from, st.to)) {
            if (d.size() < 2 || d[0].kind != TokKind::Variable) return fail(QStringLiteral("a DECLARE the stand-in does not read"));
            int typeFrom = d[1].is("AS") ? 2 : 1, typeTo = typeFrom;
            while (typeTo < d.size() && !d[typeTo].isOp("=")) ++typeTo;
            const QString type = typeText(d, typeFrom, typeTo);
            if (!followedType(type)) return fail(QStringLiteral("a local of type %1").arg(type));
            const QString name = d[0].text.toLower();
            state.types.insert(name, type);
            state.values.insert(name, implicitCast(Tokens{SynthToken(QStringLiteral("NULL"))}, type));
            if (typeTo < d.size() && !assign(d[0], d.mid(typeTo + 1), &state)) return false;
          }
          break;
        case Statement::Assign:
          if (!assign(s[st.from], s.mid(st.from + 2, st.to - st.from - 2), &state)) return false;
          break;
      }
    }
    return fail(QStringLiteral("a body that does not end with RETURN"));
  }

private:
  static constexpr int kMostTokens = 20000;
  const Tokens& s;
  const QString& returnType;
  QString* why;

  bool fail(const QString& text) {
    *why = text;
    return false;
  }

  bool substituted(const Tokens& x, const State& state, Tokens* out) {
    QString unknown;
    if (substitute(x, state.values, out, &unknown)) return true;
    return fail(QStringLiteral("%1 read before the body declares it").arg(unknown));
  }

  bool assign(const Token& variable, const Tokens& value, State* state) {
    const QString name = variable.text.toLower();
    if (!state->types.contains(name)) return fail(QStringLiteral("an assignment to %1, no local of the body").arg(variable.text));
    Tokens replaced;
    if (value.isEmpty()) return fail(QStringLiteral("an assignment without a value"));
    if (!substituted(value, *state, &replaced)) return false;
    state->values.insert(name, implicitCast(replaced, state->types.value(name)));
    return true;
  }
};

bool readScalarBody(const Tokens& s, int from, int to, UserFunctionBody* out, QString* why) {
  QVector<Statement> statements;
  if (!BodyReader(s, why).sequence(from, to, &statements)) return false;
  BodyValue::State state;
  for (const auto& p : out->parameters) state.values.insert(p.name.toLower(), Tokens{SynthToken(p.name, TokKind::Variable)});
  return BodyValue(s, out->returnType, why).value(statements, 0, state, &out->returned);
}

// WITH options at *i (EXECUTE AS CALLER is one): RETURNS NULL ON NULL INPUT noted.
bool readOptions(const Tokens& s, int* i, UserFunctionBody* out, QString* why) {
  if (!(*i < s.size() && s[*i].is("WITH"))) return true;
  const int options = *i;
  while (*i < s.size() && !(s[*i].is("AS") && !s[*i - 1].is("EXECUTE")) && !s[*i].is("BEGIN") && !s[*i].is("RETURN"))
    ++*i;
  const Tokens written = s.mid(options, *i - options);
  out->nullOnNullInput = hasWord(written, "INPUT") && hasWord(written, "RETURNS");
  // A scalar function's option alone ("CREATE FUNCTION (Transact-SQL)").
  if (out->nullOnNullInput && out->returnType.isEmpty()) {
    *why = QStringLiteral("RETURNS NULL ON NULL INPUT of a table function");
    return false;
  }
  return true;
}

// RETURNS @t TABLE (column type ..., constraints) [WITH ...] [AS] BEGIN ... END at i (@t):
// a body run per call.
bool readTableHeader(const SiModule& f, const Tokens& s, int i, UserFunctionBody* out, QString* why) {
  auto unread = [&](const QString& what) {
    *why = what;
    return false;
  };
  out->tableVariable = s[i].text;
  if (i + 2 >= s.size() || !s[i + 1].is("TABLE") || s[i + 2].kind != TokKind::LParen)
    return unread(QStringLiteral("a definition the stand-in does not read"));
  const int open = i + 2, close = MatchingParen(s, open);
  if (close < 0) return unread(QStringLiteral("a definition the stand-in does not read"));
  for (const Tokens& d : splitList(s, open + 1, close)) {
    if (d.isEmpty()) return unread(QStringLiteral("a definition the stand-in does not read"));
    if (oneOf(d[0], {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "INDEX"})) continue;  // the table's own
    if (!d[0].isName() || d.size() < 2 || d[1].is("AS"))
      return unread(QStringLiteral("a returned table's column the stand-in does not read"));
    int to = 1;
    while (to < d.size() && !oneOf(d[to], {"NOT", "NULL", "PRIMARY", "UNIQUE", "IDENTITY", "DEFAULT", "CHECK",
                                           "COLLATE", "CONSTRAINT", "ROWGUIDCOL", "INDEX", "CLUSTERED",
                                           "NONCLUSTERED"}))
      ++to;
    const QString type = typeText(d, 1, to);
    if (!followedType(type)) return unread(QStringLiteral("a returned column of type %1").arg(type));
    out->columns << UserFunctionBody::Parameter{d[0].value, type, {}};
  }
  out->tableDefinition = f.text.mid(s[i + 1].pos, s[close].pos + 1 - s[i + 1].pos);
  i = close + 1;
  if (!readOptions(s, &i, out, why)) return false;
  if (i < s.size() && s[i].is("AS")) ++i;
  int end = s.size();
  while (end > i && s[end - 1].kind == TokKind::Semicolon) --end;
  if (i >= end || !s[i].is("BEGIN") || !s[end - 1].is("END"))
    return unread(QStringLiteral("a definition the stand-in does not read"));
  out->body = f.text.mid(s[i].pos, s[end - 1].pos + s[end - 1].text.size() - s[i].pos);
  out->runs = true;
  out->why = QStringLiteral("a multi-statement table-valued function");
  return true;
}

}  // namespace

bool ReadUserFunction(const SiModule& f, UserFunctionBody* out, QString* why) {
  const Tokens s = Significant(Tokenize(f.text));
  int i = 0;
  while (i < s.size() && !s[i].is("FUNCTION")) ++i;
  while (i < s.size() && s[i].kind != TokKind::LParen) ++i;
  const int close = i < s.size() ? MatchingParen(s, i) : -1;
  if (close < 0) {
    *why = QStringLiteral("a definition the stand-in does not read");
    return false;
  }
  for (const Tokens& p : splitList(s, i + 1, close)) {
    if (p.size() < 2 || p[0].kind != TokKind::Variable) {
      *why = QStringLiteral("a parameter list the stand-in does not read");
      return false;
    }
    UserFunctionBody::Parameter param;
    param.name = p[0].text;
    int typeFrom = p[1].is("AS") ? 2 : 1, typeTo = typeFrom;
    while (typeTo < p.size() && !p[typeTo].isOp("=") && !p[typeTo].is("READONLY")) ++typeTo;
    param.type = typeText(p, typeFrom, typeTo);
    if (param.type.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0) param.type = QStringLiteral("int");
    if (typeTo < p.size() && p[typeTo].isOp("=")) {
      int end = typeTo + 1;
      while (end < p.size() && !p[end].is("READONLY")) ++end;
      param.defaultValue = p.mid(typeTo + 1, end - typeTo - 1);
    }
    if (!followedType(param.type) || hasWord(p, "READONLY")) {
      *why = QStringLiteral("a parameter of type %1").arg(param.type);
      return false;
    }
    out->parameters << param;
  }
  i = close + 1;
  if (i >= s.size() || !s[i].is("RETURNS")) {
    *why = QStringLiteral("a definition the stand-in does not read");
    return false;
  }
  ++i;
  const bool table = i < s.size() && s[i].is("TABLE");
  if (i < s.size() && s[i].kind == TokKind::Variable) return readTableHeader(f, s, i, out, why);
  const int typeStart = i;
  while (i < s.size() && !s[i].is("AS") && !s[i].is("WITH") && !s[i].is("BEGIN") && !s[i].is("RETURN")) ++i;
  if (!table) out->returnType = typeText(s, typeStart, i);
  if (!readOptions(s, &i, out, why)) return false;
  if (!table && !followedType(out->returnType)) {
    *why = QStringLiteral("a return type %1").arg(out->returnType);
    return false;
  }
  if (i < s.size() && s[i].is("AS")) ++i;
  int end = s.size();
  while (end > i && s[end - 1].kind == TokKind::Semicolon) --end;
  if (table) {
    if (i >= end || !s[i].is("RETURN")) {
      *why = QStringLiteral("a definition the stand-in does not read");
      return false;
    }
    Tokens select = s.mid(i + 1, end - i - 1);
    while (select.size() >= 2 && select.first().kind == TokKind::LParen && MatchingParen(select, 0) == select.size() - 1)
      select = select.mid(1, select.size() - 2);
    if (select.isEmpty() || !select.first().is("SELECT")) {
      *why = QStringLiteral("an inline function whose RETURN is no plain SELECT");
      return false;
    }
    out->returned << paren(true) << select << paren(false);
    return true;
  }
  if (i >= end || !s[i].is("BEGIN") || !s[end - 1].is("END")) {
    *why = QStringLiteral("a definition the stand-in does not read");
    return false;
  }
  out->body = f.text.mid(s[i].pos, s[end - 1].pos + s[end - 1].text.size() - s[i].pos);
  ++i;
  --end;
  while (end > i && s[end - 1].kind == TokKind::Semicolon) --end;
  // Its NULL arguments are no call of the body: it runs per call, which tells them.
  if (out->nullOnNullInput) {
    out->runs = true;
    out->why = QStringLiteral("RETURNS NULL ON NULL INPUT");
    return true;
  }
  if (readScalarBody(s, i, end, out, &out->why)) return true;
  // Not written into the statement: run per call where a batch runs.
  out->returned.clear();
  out->runs = true;
  return true;
}

namespace {

// Whether the name at k stands where a table goes: after FROM, JOIN or
// APPLY, or after a comma of a FROM list.
bool tablePosition(const Tokens& s, int k) {
  if (k == 0) return false;
  if (oneOf(s[k - 1], {"FROM", "JOIN", "APPLY"})) return true;
  if (s[k - 1].kind != TokKind::Comma) return false;
  int depth = 0;
  for (int i = k - 1; i >= 0; --i) {
    if (s[i].kind == TokKind::RParen) {
      ++depth;
    } else if (s[i].kind == TokKind::LParen) {
      if (depth == 0) return false;
      --depth;
    } else if (depth == 0 && s[i].kind == TokKind::Word) {
      if (s[i].is("FROM")) return true;
      if (oneOf(s[i], {"SELECT", "WHERE", "SET", "VALUES", "GROUP", "ORDER", "HAVING", "ON", "INTO", "BY", "UNION",
                       "EXCEPT", "INTERSECT"}))
        return false;
    }
  }
  return false;
}

// An argument whose value needs nothing run: constants, CAST of them.
bool constantArgument(const Tokens& x) {
  for (int k = 0; k < x.size(); ++k) {
    const Token& t = x[k];
    switch (t.kind) {
      case TokKind::Number:
      case TokKind::String:
      case TokKind::Binary:
      case TokKind::LParen:
      case TokKind::RParen:
      case TokKind::Comma: continue;
      case TokKind::Op:
        if (t.isOp("-") || t.isOp("+")) continue;
        return false;
      case TokKind::Word:
        if (oneOf(t, {"CAST", "AS", "NULL", "MAX"}) || FindSqlType(t.text.toLower())) continue;
        return false;
      default: return false;
    }
  }
  return true;
}

bool readsTwiceDiffers(const Tokens& x) {
  for (int k = 0; k + 1 < x.size(); ++k)
    if (x[k + 1].kind == TokKind::LParen &&
        oneOf(x[k], {"NEWID", "NEWSEQUENTIALID", "RAND", "CRYPT_GEN_RANDOM", "GETDATE", "GETUTCDATE", "SYSDATETIME",
                     "SYSUTCDATETIME", "SYSDATETIMEOFFSET"}))
      return true;
  for (const Token& k : x)
    if (k.is("CURRENT_TIMESTAMP")) return true;
  return false;
}

// A value a body run per call may take as an argument: nothing in it reads
// a row or differs from call to call (constants, operators, built-ins).
bool constantValue(const Tokens& x) {
  for (int k = 0; k < x.size(); ++k) {
    const Token& t = x[k];
    switch (t.kind) {
      case TokKind::Number:
      case TokKind::String:
      case TokKind::Binary:
      case TokKind::LParen:
      case TokKind::RParen:
      case TokKind::Comma:
      case TokKind::Op: continue;
      case TokKind::Word:
        if (k + 1 < x.size() && x[k + 1].kind == TokKind::LParen && !readsTwiceDiffers(x.mid(k, 2))) continue;
        // DATEPART(yy, ...): a date part.
        if (k >= 2 && x[k - 1].kind == TokKind::LParen &&
            oneOf(x[k - 2], {"DATEPART", "DATEADD", "DATEDIFF", "DATEDIFF_BIG", "DATENAME"}))
          continue;
        if (oneOf(t, {"CAST", "CONVERT", "AS", "NULL", "MAX", "CASE", "WHEN", "THEN", "ELSE", "END", "AND", "OR",
                      "NOT", "IS", "IN", "LIKE", "BETWEEN"}) ||
            FindSqlType(t.text.toLower()))
          continue;
        return false;
      default: return false;  // a column, a variable, a marker
    }
  }
  return true;
}

// Whether SQL Server certainly calls the function at k of s as s runs: s
// reads no rows and nothing around k may skip it (CASE, but for the test of
// an IF or WHILE, SELECT CASE WHEN test THEN 1 ELSE 0 END; IIF, COALESCE,
// AND, OR ...). Where it may not, the call's error is no answer.
bool certainlyCalled(const Tokens& s, int k) {
  for (int i = 0; i < s.size(); ++i) {
    if (oneOf(s[i], {"FROM", "WHERE", "JOIN", "AND", "OR", "IIF", "COALESCE", "ISNULL", "NULLIF", "CHOOSE", "UNION",
                     "EXCEPT", "INTERSECT", "TOP", "HAVING"}))
      return false;
    if (!s[i].is("CASE")) continue;
    if (!(i == 1 && s[0].is("SELECT") && i + 1 < s.size() && s[i + 1].is("WHEN"))) return false;
    int then = i + 2;
    while (then < s.size() && !s[then].is("THEN") && !s[then].is("CASE")) ++then;
    if (then >= s.size() || s[then].is("CASE") || k <= i + 1 || k >= then) return false;
    i = then;
  }
  return true;
}

// Whether a statement changes rows (INSERT, UPDATE, DELETE, MERGE, after WITH ... too).
bool changesRows(const Tokens& s) {
  int b = 0;
  if (!s.isEmpty() && s[0].is("WITH")) b = AfterCommonTableExpressions(s, 0);
  return b >= 0 && b < s.size() && oneOf(s[b], {"INSERT", "UPDATE", "DELETE", "MERGE"});
}

// Whether a body reads a table (not one of its own table variables).
bool readsTables(const Tokens& s) {
  for (int k = 0; k + 1 < s.size(); ++k)
    if ((s[k].is("FROM") || s[k].is("JOIN")) && s[k + 1].isName()) return true;
  return false;
}

class Inliner {
public:
  Inliner(const SiDatabaseModel& m, const QString& original, BatchHost* runner)
      : m(m), original(original), runner(runner) {}

  Tokens run(const Tokens& s, int depth) {
    if (depth == 0) top = &s;
    Tokens out;
    for (int k = 0; k < s.size(); ++k) {
      const int next = call(s, k, depth, &out);
      if (next < 0) {
        out << s[k];
      } else {
        k = next;
      }
    }
    return out;
  }

private:
  const SiDatabaseModel& m;
  const QString& original;
  BatchHost* runner;
  const Tokens* top = nullptr;  // the statement
  bool certainContext = true;   // the call being read is certainly made (see certainlyCalled)
  static constexpr int kMostCalls = 500;
  static constexpr int kMostTokens = 50000;
  int calls = 0;
  QHash<int, UserFunctionBody> bodies;  // by module id

  [[noreturn]] void refuse(const QString& why) const { throw StandinError::unsupported(why, original); }
  QString fullName(const SiModule& f) const { return m.schemaName(f.schemaId) + u'.' + f.name; }

  // The name as SQL Server's messages give it, which keep what was written;
  // brackets are refused, how they show there not being known here.
  QString written(const Tokens& s, int from, int to) const {
    QStringList parts;
    for (int k = from; k < to; ++k) {
      if (s[k].kind == TokKind::Quoted)
        refuse(QStringLiteral("an error naming the function [%1] written in brackets").arg(s[k].value));
      if (s[k].kind == TokKind::Word) parts << s[k].text;
    }
    return parts.join(u'.');
  }

  // A call at k: its replacement appended to *out, the index of its ")" returned; -1 when k starts none.
  int call(const Tokens& s, int k, int depth, Tokens* out) {
    if (!s[k].isName() || (k > 0 && s[k - 1].kind == TokKind::Dot)) return -1;
    const bool qualified = k + 3 < s.size() && s[k + 1].kind == TokKind::Dot && s[k + 2].isName() &&
                           s[k + 3].kind == TokKind::LParen;
    const bool bare = !qualified && k + 1 < s.size() && s[k + 1].kind == TokKind::LParen;
    if (!qualified && !bare) return -1;
    // An object named before its column list (INSERT INTO t (a, b), REFERENCES t (a)).
    if (k > 0 && oneOf(s[k - 1], {"INTO", "INSERT", "UPDATE", "TABLE", "REFERENCES", "EXEC", "EXECUTE", "PROCEDURE",
                                  "PROC", "FUNCTION", "VIEW", "TRIGGER", "INDEX", "ON", "MERGE", "USING"}))
      return -1;
    const bool inFrom = tablePosition(s, k);
    if (bare && !inFrom) return -1;  // a built-in's name, or 195 as SQL Server words it
    const SiSchema* schema = m.schema(qualified ? s[k].value : QStringLiteral("dbo"));
    if (!schema) return -1;  // a column's method (x.value(...)), which the stand-in does not run
    const QString name = qualified ? s[k + 2].value : s[k].value;
    const int open = qualified ? k + 3 : k + 1;
    const int close = MatchingParen(s, open);
    if (close < 0) return -1;
    auto& model = const_cast<SiDatabaseModel&>(m);
    const SiModule* f = model.module(schema->id, name);
    const bool saved = certainContext;
    certainContext = certainContext && certainlyCalled(s, k);
    if (inFrom) {
      if (!f || (f->xtype != QLatin1String("IF") && f->xtype != QLatin1String("TF"))) return -1;
      *out += inlineTable(*f, s, k, open, close, depth);
      certainContext = saved;
      return close;
    }
    if (!f) {
      if (model.table(schema->id, name) || m.nameTaken(schema->id, name))
        refuse(QStringLiteral("%1 called as a function").arg(name));
      const QString whole = written(s, k, open);
      throw StandinError(4121, QStringLiteral("42000"),
                         QStringLiteral("Cannot find either column \"%1\" or the user-defined function or aggregate "
                                        "\"%2\", or the name is ambiguous.")
                             .arg(written(s, k, k + 1), whole),
                         16);
    }
    if (f->xtype != QLatin1String("FN")) refuse(QStringLiteral("%1, which is no scalar function, as a value").arg(fullName(*f)));
    *out += inlineScalar(*f, s, k, open, close, depth);
    certainContext = saved;
    return close;
  }

  // The arguments in [open, close], counted against the parameters; DEFAULT replaced by the parameter's default.
  QVector<Tokens> arguments(const SiModule& f, const UserFunctionBody& body, const Tokens& s, int k, int open,
                            int close, int depth) {
    QVector<Tokens> args = splitList(s, open + 1, close);
    if (args.size() < body.parameters.size())
      throw StandinError(313, QStringLiteral("42000"),
                         QStringLiteral("An insufficient number of arguments were supplied for the procedure or "
                                        "function %1.")
                             .arg(written(s, k, open)),
                         16);
    if (args.size() > body.parameters.size())
      throw StandinError(8144, QStringLiteral("42000"),
                         QStringLiteral("Procedure or function %1 has too many arguments specified.")
                             .arg(written(s, k, open)),
                         16);
    for (int n = 0; n < args.size(); ++n) {
      if (args[n].isEmpty()) refuse(QStringLiteral("an empty argument of %1").arg(fullName(f)));
      if (args[n].size() == 1 && args[n][0].is("DEFAULT")) {
        if (body.parameters[n].defaultValue.isEmpty())
          refuse(QStringLiteral("DEFAULT for %1 of %2, which has no default").arg(body.parameters[n].name, fullName(f)));
        args[n] = body.parameters[n].defaultValue;
      }
      for (const Token& t : args[n])
        if (t.kind == TokKind::Param)  // the markers are bound in the order written
          refuse(QStringLiteral("a parameter marker passed to the user function %1").arg(fullName(f)));
      args[n] = run(args[n], depth + 1);
    }
    return args;
  }

  UserFunctionBody body(const SiModule& f, int depth) {
    if (depth >= kNestingLimit) refuse(QStringLiteral("user functions nested past %1 calls").arg(kNestingLimit));
    // A body calling itself in two branches doubles each level.
    if (++calls > kMostCalls) refuse(QStringLiteral("more than %1 user function calls in one statement").arg(kMostCalls));
    if (const auto it = bodies.constFind(f.id); it != bodies.constEnd()) return *it;
    UserFunctionBody b;
    QString why;
    if (!ReadUserFunction(f, &b, &why)) refuse(QStringLiteral("the user function %1: %2").arg(fullName(f), why));
    // One calling itself unfolds past any limit written in: it runs per call.
    if (!b.runs && f.xtype == QLatin1String("FN") && callsItself(f)) {
      b.runs = true;
      b.why = QStringLiteral("a function calling itself");
    }
    const Tokens bodyTokens = b.runs ? Significant(Tokenize(b.body)) : Tokens();
    // A table named without its schema binds in the function's schema first, in the statement's here.
    if (f.schemaId != m.schema(QStringLiteral("dbo"))->id)
      for (const Tokens* x : std::initializer_list<const Tokens*>{&b.returned, &bodyTokens})
        for (int k = 0; k < x->size(); ++k)
          if ((*x)[k].isName() && tablePosition(*x, k) && !(k + 1 < x->size() && (*x)[k + 1].kind == TokKind::Dot))
            refuse(QStringLiteral("the user function %1, naming a table without its schema").arg(fullName(f)));
    bodies.insert(f.id, b);
    return b;
  }

  // Why the body's value cannot be written in with these arguments ("" it can).
  QString unbound(const SiModule& f, const UserFunctionBody& b, const QVector<Tokens>& args) const {
    const bool subqueries = hasWord(b.returned, "SELECT");
    for (int n = 0; n < b.parameters.size(); ++n) {
      int uses = 0;
      for (const Token& t : b.returned)
        uses += t.kind == TokKind::Variable && t.text.compare(b.parameters[n].name, Qt::CaseInsensitive) == 0;
      bool names = false;
      for (const Token& t : args[n]) names |= t.kind == TokKind::Word && !constantArgument(Tokens{t});
      // A column written into the body's subquery could bind to the subquery's own table.
      if (subqueries && names)
        return QStringLiteral("a column passed to the user function %1, whose body reads a table").arg(fullName(f));
      if (uses == 0 && !constantArgument(args[n]))
        return QStringLiteral("an argument of %1 its body does not read, which SQL Server still evaluates")
            .arg(fullName(f));
      if (uses > 1 && readsTwiceDiffers(args[n]))
        return QStringLiteral("an argument of %1 read twice that may differ each time").arg(fullName(f));
    }
    return {};
  }

  // The body's value with the arguments for the parameters.
  Tokens bind(const SiModule& f, const UserFunctionBody& b, const QVector<Tokens>& args) const {
    if (const QString why = unbound(f, b, args); !why.isEmpty()) refuse(why);
    QHash<QString, Tokens> values;
    for (int n = 0; n < b.parameters.size(); ++n)
      values.insert(b.parameters[n].name.toLower(), implicitCast(args[n], b.parameters[n].type));
    Tokens bound;
    QString unknown;
    if (!substitute(b.returned, values, &bound, &unknown))
      refuse(QStringLiteral("the user function %1 reading %2").arg(fullName(f), unknown));
    // An argument read many times, nested, grows by that many times each level.
    if (bound.size() > kMostTokens)
      refuse(QStringLiteral("a call of %1 that unfolds past %2 tokens").arg(fullName(f)).arg(kMostTokens));
    return bound;
  }

  // Whether f's body calls f.
  bool callsItself(const SiModule& f) const {
    const Tokens t = Significant(Tokenize(f.text));
    const QString schema = m.schemaName(f.schemaId);
    int k = 0;
    while (k < t.size() && !t[k].is("RETURNS")) ++k;
    for (; k + 3 < t.size(); ++k)
      if (t[k].isName() && t[k + 1].kind == TokKind::Dot && t[k + 2].isName() && t[k + 3].kind == TokKind::LParen &&
          t[k].value.compare(schema, Qt::CaseInsensitive) == 0 && t[k + 2].value.compare(f.name, Qt::CaseInsensitive) == 0)
        return true;
    return false;
  }

  // The call run per call (StandinFunctionRuns.h): its value, or its rows as a derived table.
  // `settled`: run per row, the call's error is the statement's (FunctionRowErrorSettled).
  Tokens runPerCall(const SiModule& f, const UserFunctionBody& b, const QVector<Tokens>& args, bool table,
                    bool settled = false) {
    if (!runner) refuse(QStringLiteral("the user function %1: %2").arg(fullName(f), b.why));
    QVector<Tokens> values;
    bool perRow = false;  // an argument read per row
    for (int n = 0; n < args.size(); ++n) {
      perRow |= !constantValue(args[n]);
      values << implicitCast(args[n], b.parameters[n].type);
    }
    if (perRow && table)
      refuse(QStringLiteral("an argument of %1 that is no constant, its body run per call: %2").arg(fullName(f), b.why));
    // What a body reads of a table the statement is changing is not followed here.
    if (top && changesRows(*top) && readsTables(Significant(Tokenize(b.body))))
      refuse(QStringLiteral("a statement changing rows that calls %1, whose body reads a table").arg(fullName(f)));
    const QString schema = m.schemaName(f.schemaId);
    if (perRow) return FunctionRowCall(f, schema, b, values, settled);
    try {
      return table ? RunTableFunction(*runner, f, schema, b, values, original)
                   : RunScalarFunction(*runner, f, schema, b, values, original);
    } catch (const StandinError& e) {
      if (e.isRefusal() || certainContext) throw;
      refuse(QStringLiteral("error %1 of the user function %2, where SQL Server may not call it: a row not read or "
                            "a branch not taken")
                 .arg(e.number())
                 .arg(fullName(f)));
    }
  }

  Tokens inlineScalar(const SiModule& f, const Tokens& s, int k, int open, int close, int depth) {
    const UserFunctionBody b = body(f, depth);
    const QVector<Tokens> args = arguments(f, b, s, k, open, close, depth);
    const bool settled = depth == 0 && FunctionRowErrorSettled(s, k);
    if (b.runs) return runPerCall(f, b, args, false, settled);
    // Written in, an argument would bind to the body's table or be computed other than once: the body runs.
    if (const QString why = unbound(f, b, args); !why.isEmpty() && runner) {
      UserFunctionBody running = b;
      running.why = why;
      return runPerCall(f, running, args, false, settled);
    }
    Tokens value = run(bind(f, b, args), depth + 1);
    return implicitCast(value, b.returnType);
  }

  Tokens inlineTable(const SiModule& f, const Tokens& s, int k, int open, int close, int depth) {
    const UserFunctionBody b = body(f, depth);
    const QVector<Tokens> args = arguments(f, b, s, k, open, close, depth);
    Tokens derived;
    if (b.runs) {
      derived = runPerCall(f, b, args, true);
    } else {
      for (const Tokens& a : args)
        if (!constantArgument(a))
          refuse(QStringLiteral("an argument of the inline function %1 that is no constant or variable").arg(fullName(f)));
      derived = run(bind(f, b, args), depth + 1);
    }
    // Read under its own name unless an alias follows.
    const bool aliased = close + 1 < s.size() &&
                         (s[close + 1].is("AS") || (s[close + 1].isName() && !oneOf(s[close + 1], {
                                                        "WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS",
                                                        "OUTER", "ON", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT",
                                                        "INTERSECT", "OPTION", "FOR", "WITH", "SELECT", "INSERT",
                                                        "UPDATE", "DELETE", "SET", "DECLARE", "IF", "ELSE", "BEGIN",
                                                        "END", "RETURN", "PRINT", "EXEC", "EXECUTE", "WHILE"})));
    if (!aliased) {
      Token alias = SynthToken(f.name, TokKind::Quoted);
      alias.text = u'[' + f.name + u']';
      derived << SynthToken(QStringLiteral("AS")) << alias;
    }
    return derived;
  }
};

}  // namespace

Tokens InlineUserFunctions(const SiDatabaseModel& m, const Tokens& statement, const QString& original,
                           BatchHost* runner) {
  return Inliner(m, original, runner).run(statement, 0);
}

void CheckImplicitConversions(const Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables,
                              const QString& original) {
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].implicitCast || t[i + 1].kind != TokKind::LParen) continue;
    const int close = MatchingParen(t, i + 1);
    int as = -1;
    for (int k = i + 2, depth = 0; k < close && as < 0; ++k) {
      if (t[k].kind == TokKind::LParen) ++depth;
      if (t[k].kind == TokKind::RParen) --depth;
      if (depth == 0 && t[k].is("AS")) as = k;
    }
    if (as < 0 || as + 1 >= close) continue;
    const QString target = t[as + 1].value;
    // ( NULL ): of every type.
    if (as - i == 5 && t[i + 3].is("NULL")) continue;
    const ExpressionType source = TypeOfExpression(t, host, tables, i + 2, as);
    const QString from = !source.name.isEmpty() ? source.name : source.text ? QStringLiteral("varchar") : QString();
    if (from.isEmpty())
      throw StandinError::unsupported(
          QStringLiteral("a user function's argument or value of a type not known here, converted to %1").arg(target),
          original);
    if (!implicitlyConverts(from, target))
      throw StandinError::unsupported(
          QStringLiteral("a user function's argument or value of type %1 converted to %2").arg(from, target), original);
  }
}
