// The expressions and conditions of the statement parse (StandinSyntaxChecker.h).
#include "StandinError.h"
#include "StandinSyntaxChecker.h"

using namespace syntax_words;

namespace syntax_check {

void Checker::orTerm() {
  andTerm();
  while (word("OR")) {
    ++i;
    andTerm();
  }
}

void Checker::andTerm() {
  predicate();
  while (word("AND")) {
    ++i;
    predicate();
  }
}

void Checker::predicate() {
  while (word("NOT")) ++i;
  if (word("EXISTS")) {
    ++i;
    if (!kind(TokKind::LParen)) unexpected();
    parenQuery();
    return;
  }
  value(false, true);
  if (comparison()) {
    ++i;
    if (word("ALL") || word("ANY") || word("SOME")) {
      ++i;
      if (!kind(TokKind::LParen)) unexpected();
      parenQuery();
      return;
    }
    value(false, true);
    return;
  }
  const bool negated = word("NOT");
  if (negated) ++i;
  if (word("BETWEEN")) {
    ++i;
    value();
    expectWord("AND");
    value();
  } else if (word("IN")) {
    ++i;
    if (!kind(TokKind::LParen)) unexpected();
    if (wordAt(i + 1, "SELECT") || wordAt(i + 1, "WITH")) {
      parenQuery();
      return;
    }
    ++i;
    for (;;) {
      value();
      if (!kind(TokKind::Comma)) break;
      ++i;
    }
    expect(TokKind::RParen);
  } else if (word("LIKE")) {
    ++i;
    value();
    if (word("ESCAPE")) {
      ++i;
      value();
    }
  } else if (negated) {
    unexpected();
  } else if (word("IS")) {
    ++i;
    if (word("NOT")) ++i;
    if (word("DISTINCT")) throw Unknown{};
    expectWord("NULL");
  }
}

void Checker::noPredicate() {
  if (i >= e) return;
  if (op("=") || op("+=") || op("-=") || op("*=") || op("/="))
    throw Refused{QStringLiteral("%1 after an expression").arg(s[i].text)};
  if (comparison() || word("IS") || word("LIKE") || word("BETWEEN") || word("IN") || word("AND") || word("OR") ||
      (word("NOT") && (wordAt(i + 1, "LIKE") || wordAt(i + 1, "BETWEEN") || wordAt(i + 1, "IN"))))
    fail();
}

void Checker::value(bool star, bool condition) {
  for (;;) {
    while (op("-") || op("+") || op("~")) ++i;
    primary(star, condition);
    for (;;) {
      if (word("COLLATE")) {
        ++i;
        if (!identifierHere()) unexpected();
        ++i;
        continue;
      }
      if (word("AT") && wordAt(i + 1, "TIME")) throw Unknown{};
      break;
    }
    if (!arithmetic()) return;
    ++i;
    star = false;
  }
}

void Checker::operandMissing() {
  if (i >= e) fail();
  const Token& t = s[i];
  if (t.kind == TokKind::Comma || t.kind == TokKind::RParen || t.kind == TokKind::Semicolon) fail();
  if (grammar(t) && !opensOperand(t)) fail();
  if (doubtful(t) && !opensOperand(t)) refuse(t);
  throw Unknown{};
}

void Checker::primary(bool star, bool condition) {
  if (i >= e) fail();
  const Token& t = s[i];
  switch (t.kind) {
    case TokKind::Number:
    case TokKind::String:
    case TokKind::Binary:
    case TokKind::Param:
      ++i;
      return;
    case TokKind::Variable:
      ++i;
      if (kind(TokKind::Dot)) throw Unknown{};  // @x.value(...)
      return;
    case TokKind::LParen:
      if (wordAt(i + 1, "SELECT") || wordAt(i + 1, "WITH")) {
        parenQuery();
        return;
      }
      ++i;
      if (condition) {
        orTerm();
      } else {
        value();
      }
      expect(TokKind::RParen);
      return;
    default:
      break;
  }
  if (!condition && (t.is("NOT") || t.is("EXISTS"))) fail();  // a predicate where an expression stands
  if (t.is("CASE")) return caseExpression();
  if (t.is("NULL")) {
    ++i;
    return;
  }
  if ((t.is("CAST") || t.is("TRY_CAST")) && kindAt(i + 1, TokKind::LParen)) return cast();
  if ((t.is("CONVERT") || t.is("TRY_CONVERT")) && kindAt(i + 1, TokKind::LParen)) return convert();
  if (oneOf(t, {"CURRENT_TIMESTAMP", "CURRENT_USER", "SESSION_USER", "SYSTEM_USER"}) ||
      (t.is("USER") && !kindAt(i + 1, TokKind::LParen))) {
    ++i;
    return;
  }
  if (oneOf(t, {"LEFT", "RIGHT", "COALESCE", "NULLIF"}) && kindAt(i + 1, TokKind::LParen)) {
    ++i;
    return call(t);
  }
  if (reserved(t)) operandMissing();
  if (!identifier(t)) operandMissing();
  if (t.is("NEXT")) throw Unknown{};  // NEXT VALUE FOR
  dottedName(star);
  if (i > 0 && s[i - 1].isOp("*")) return;  // t.*
  if (!kind(TokKind::LParen)) return;
  call(t);
  // Methods of what the call gave: x.value(...).
  while (kind(TokKind::Dot)) {
    ++i;
    if (!identifierHere()) throw Unknown{};
    ++i;
    if (kind(TokKind::LParen)) call(s[i - 1]);
  }
}

void Checker::call(const Token& name) {
  if (ownArgumentSyntax(name)) {
    skipParens();
  } else {
    ++i;
    if (kind(TokKind::RParen)) {
      ++i;
    } else if (op("*") && kindAt(i + 1, TokKind::RParen)) {
      i += 2;
    } else {
      if (word("DISTINCT") || word("ALL")) ++i;
      for (;;) {
        value(false, true);
        if (name.is("IIF")) {
          if (!kind(TokKind::Comma) && !kind(TokKind::RParen)) throw Unknown{};  // its condition, not read here
        } else {
          noPredicate();
        }
        if (kind(TokKind::Comma)) {
          ++i;
          continue;
        }
        expect(TokKind::RParen);
        break;
      }
    }
  }
  if ((word("WITHIN") && wordAt(i + 1, "GROUP")) ||
      ((word("IGNORE") || word("RESPECT")) && wordAt(i + 1, "NULLS")))
    throw Unknown{};
  if (word("OVER")) {
    ++i;
    if (!kind(TokKind::LParen)) throw Unknown{};
    skipParens();
  }
}

void Checker::cast() {
  i += 2;
  value();
  if (!word("AS")) throw Unknown{};  // an expression without AS: which token SQL Server names is not told
  ++i;
  typeThenClose();
}

void Checker::typeThenClose() {
  if (i >= e || !(s[i].kind == TokKind::Word || s[i].kind == TokKind::Quoted)) operandMissing();
  while (i < e && (s[i].kind == TokKind::Word || s[i].kind == TokKind::Quoted || s[i].kind == TokKind::Dot)) ++i;
  if (kind(TokKind::LParen)) skipParens();
  expect(TokKind::RParen);
}

void Checker::convert() {
  i += 2;
  if (i >= e || !(s[i].kind == TokKind::Word || s[i].kind == TokKind::Quoted)) operandMissing();
  while (i < e && (s[i].kind == TokKind::Word || s[i].kind == TokKind::Quoted || s[i].kind == TokKind::Dot)) ++i;
  if (kind(TokKind::LParen)) skipParens();
  expect(TokKind::Comma);
  value();
  if (kind(TokKind::Comma)) {
    ++i;
    value();
  }
  expect(TokKind::RParen);
}

void Checker::caseExpression() {
  ++i;  // CASE
  const bool simple = !word("WHEN");
  if (simple) value();
  if (!word("WHEN")) unexpected();
  while (word("WHEN")) {
    ++i;
    if (simple) {
      value();
    } else {
      orTerm();
    }
    expectWord("THEN");
    value();
  }
  if (word("ELSE")) {
    ++i;
    value();
  }
  expectWord("END");
}

}  // namespace syntax_check
