#include "StandinComputed.h"

#include "StandinError.h"
#include "StandinModel.h"

namespace {

// formula[k] starts schema.name( : that scalar function of the model, else null.
const SiModule* userFunction(const SiDatabaseModel& m, const Tokens& s, int k) {
  if (k + 3 >= s.size() || !s[k].isName() || s[k + 1].kind != TokKind::Dot || !s[k + 2].isName() ||
      s[k + 3].kind != TokKind::LParen)
    return nullptr;
  const SiSchema* schema = m.schema(s[k].value);
  const SiModule* f = schema ? const_cast<SiDatabaseModel&>(m).module(schema->id, s[k + 2].value) : nullptr;
  return f && f->xtype == QLatin1String("FN") ? f : nullptr;
}

struct Body {
  QStringList parameters;  // @names in order
  Tokens returned;         // the RETURN expression
  QString returnType;      // as declared
};

// CREATE FUNCTION name (@a type [= default], ...) RETURNS type [WITH ...] AS [BEGIN] RETURN expr [END]
bool readBody(const SiModule& f, Body* out) {
  const Tokens s = Significant(Tokenize(f.text));
  int i = 0;
  while (i < s.size() && !s[i].is("FUNCTION")) ++i;
  while (i < s.size() && s[i].kind != TokKind::LParen) ++i;
  const int close = MatchingParen(s, i);
  if (close < 0) return false;
  int depth = 0;
  for (int k = i; k < close; ++k) {
    if (s[k].kind == TokKind::LParen) ++depth;
    if (s[k].kind == TokKind::RParen) --depth;
    if (depth == 1 && s[k].kind == TokKind::Variable && (s[k - 1].kind == TokKind::LParen || s[k - 1].kind == TokKind::Comma))
      out->parameters << s[k].text;
  }
  i = close + 1;
  if (i >= s.size() || !s[i].is("RETURNS")) return false;
  const int typeStart = ++i;
  while (i < s.size() && !s[i].is("AS") && !s[i].is("WITH")) ++i;
  out->returnType = TokenText(s, typeStart, i);
  while (i < s.size() && !s[i].is("AS")) ++i;
  ++i;
  int end = s.size();
  while (end > i && s[end - 1].kind == TokKind::Semicolon) --end;
  if (i < end && s[i].is("BEGIN")) {
    if (!s[end - 1].is("END")) return false;
    ++i;
    --end;
    while (end > i && s[end - 1].kind == TokKind::Semicolon) --end;
  }
  if (i >= end || !s[i].is("RETURN")) return false;
  out->returned = s.mid(i + 1, end - i - 1);
  for (const Token& t : out->returned)
    if (t.is("RETURN") || t.is("SELECT") || t.is("DECLARE") || t.is("SET") || t.is("IF")) return false;
  return !out->returned.isEmpty();
}

Token synthetic(TokKind kind, const char* text) {
  Token t;
  t.kind = kind;
  t.text = t.value = QLatin1String(text);
  return t;
}

Tokens inlineCalls(const SiDatabaseModel& m, const Tokens& s, int depth) {
  Tokens out;
  for (int k = 0; k < s.size(); ++k) {
    const SiModule* f = userFunction(m, s, k);
    if (!f) {
      out << s[k];
      continue;
    }
    Body body;
    if (depth > 32 || !readBody(*f, &body))
      throw StandinError::unsupported(QStringLiteral("a computed column calling %1, whose body is more than one RETURN")
                                          .arg(f->name),
                                      TokenText(s, 0, s.size()));
    const int close = MatchingParen(s, k + 3);
    QVector<Tokens> args;
    Tokens arg;
    int level = 0;
    for (int a = k + 4; a < close; ++a) {
      if (s[a].kind == TokKind::LParen) ++level;
      if (s[a].kind == TokKind::RParen) --level;
      if (level == 0 && s[a].kind == TokKind::Comma) {
        args << arg;
        arg.clear();
      } else {
        arg << s[a];
      }
    }
    if (!arg.isEmpty()) args << arg;
    Tokens expanded;
    expanded << synthetic(TokKind::LParen, "(");
    for (const Token& t : body.returned) {
      int p = -1;
      for (int n = 0; t.kind == TokKind::Variable && n < body.parameters.size(); ++n)
        if (body.parameters[n].compare(t.text, Qt::CaseInsensitive) == 0) p = n;
      if (p < 0) {
        expanded << t;
        continue;
      }
      expanded << synthetic(TokKind::LParen, "(") << args.value(p) << synthetic(TokKind::RParen, ")");
    }
    expanded << synthetic(TokKind::RParen, ")");
    out << inlineCalls(m, expanded, depth + 1);
    k = close;
  }
  return out;
}

}  // namespace

Tokens InlineUserFunctions(const SiDatabaseModel& m, const Tokens& formula) { return inlineCalls(m, formula, 0); }

bool ComputedCallType(const SiDatabaseModel& m, const SiTable& t, const Tokens& s, TypeSpec* type) {
  int b = 0, e = s.size();
  while (e - b >= 2 && s[b].kind == TokKind::LParen && MatchingParen(s, b) == e - 1) {
    ++b;
    --e;
  }
  if (b >= e) return false;
  if (const SiModule* f = userFunction(m, s, b)) {
    if (MatchingParen(s, b + 3) != e - 1) return false;
    Body body;
    if (!readBody(*f, &body)) return false;
    *type = ParseDeclType(body.returnType.toLower());
    return type->info() != nullptr;
  }
  if (s[b].kind != TokKind::Word || b + 1 >= e || s[b + 1].kind != TokKind::LParen || MatchingParen(s, b + 1) != e - 1)
    return false;
  if (s[b].is("LEN") || s[b].is("DATEPART") || s[b].is("DATEDIFF") || s[b].is("YEAR") || s[b].is("MONTH") ||
      s[b].is("DAY")) {
    *type = ParseDeclType(QStringLiteral("int"));
    return true;
  }
  if (s[b].is("UPPER") || s[b].is("LOWER") || s[b].is("LTRIM") || s[b].is("RTRIM")) {
    const Tokens argument = s.mid(b + 2, e - b - 3);
    if (argument.size() == 1 && argument[0].isName()) {
      const SiColumn* c = t.column(argument[0].value);
      if (!c || !c->type.isText()) return false;
      *type = c->type;
      return true;
    }
    return ComputedCallType(m, t, argument, type) && type->isText();
  }
  return false;
}
