#include "StandinSyntaxCheck.h"

#include <algorithm>

#include "StandinError.h"
#include "StandinPhrasing.h"
#include "StandinStatements.h"
#include "StandinSyntaxHeads.h"
#include "StandinSyntaxWords.h"

using namespace syntax_words;

namespace {

// A form the checker does not read (FOR XML, PIVOT's clause, OUTPUT, a
// function of its own syntax ...): the statement's run answers it.
struct Unknown {};

// A reserved keyword met as a name, where SQL Server may take it as one.
struct Doubtful {
  QString word;
};

// Invalid T-SQL whose error SQL Server's parser names at a token not known here.
struct Refused {
  QString why;
};

class Checker {
public:
  Checker(const Tokens& s, int begin, int end, int major, bool prefix)
      : s(s), n(int(s.size())), b(begin), e(end), major(major), prefix(prefix), i(begin) {}

  // The statement at begin; one of a kind not read here is left alone.
  void statement() {
    if (word("WITH")) {
      commonTableExpressions();
    }
    if (word("SELECT")) {
      queryExpression();
    } else if (word("INSERT")) {
      insert();
    } else if (word("UPDATE")) {
      update();
    } else if (word("DELETE")) {
      remove();
    } else if (word("SET") && kindAt(i + 1, TokKind::Variable)) {
      setVariable();
    } else if (word("DECLARE") && i == b) {
      declare();
    } else {
      return;
    }
    if (i < e) unexpected();
  }

  void condition() {
    orTerm();
    if (i < e) unexpected();
  }


private:
  const Tokens& s;
  const int n, b, e, major;
  const bool prefix;  // the T-SQL before an unclosed quotation mark: its end is no error
  int i;

  bool more() const { return i < e; }
  bool word(const char* w) const { return i < e && s[i].is(w); }
  bool wordAt(int k, const char* w) const { return k < e && s[k].is(w); }
  bool kind(TokKind k) const { return i < e && s[i].kind == k; }
  bool kindAt(int k, TokKind kd) const { return k < e && s[k].kind == kd; }
  bool op(const char* o) const { return i < e && s[i].isOp(o); }

  bool reserved(const Token& t) const {
    return t.kind == TokKind::Word && ReservedKeyword(t.text, major) && !t.is("PRECISION");
  }
  bool grammar(const Token& t) const { return reserved(t) && grammarWord(t); }
  // A reserved keyword SQL Server may take as a name.
  bool doubtful(const Token& t) const { return reserved(t) && !grammarWord(t); }
  [[noreturn]] void refuse(const Token& t) const { throw Doubtful{t.text}; }
  // A name: quoted, or a word that is no reserved keyword of the version.
  bool identifier(const Token& t) const {
    if (t.kind == TokKind::Quoted) return true;
    if (t.kind != TokKind::Word || reserved(t)) return false;
    // "Reserved Keywords (Transact-SQL)" lists WITHIN GROUP since STRING_AGG (14.0).
    if (major >= 14 && t.is("WITHIN")) refuse(t);
    return true;
  }
  bool identifierHere() const { return i < e && identifier(s[i]); }

  // SQL Server's parser stops at the token at i: past the statement's end,
  // at the next statement's first word or the batch's last token.
  [[noreturn]] void fail() const {
    if (i < e) throw StandinError::syntax(s[i]);
    if (prefix) throw Unknown{};
    if (e >= n) throw StandinError::syntax(s[n - 1]);
    const Token& next = s[e];
    if (next.kind == TokKind::Semicolon || IsStatementStart(next, major) || next.is("END") || next.is("ELSE"))
      throw StandinError::syntax(next);
    throw Unknown{};
  }

  // Something else was expected at i: the error is certain at a token no form
  // goes on with (a constant, a name, a keyword that continues nothing here).
  [[noreturn]] void unexpected() {
    if (i >= e) fail();
    const Token& t = s[i];
    switch (t.kind) {
      case TokKind::RParen:
      case TokKind::Semicolon:
      case TokKind::Number:
      case TokKind::String:
      case TokKind::Binary:
      case TokKind::Variable:
      case TokKind::Param:
        fail();
      default:
        break;
    }
    if (reserved(t)) {
      if (mayGoOn(t)) throw Unknown{};
      if (doubtful(t)) refuse(t);
      fail();
    }
    if (identifier(t) && !(t.kind == TokKind::Word && wordGoesOn(t))) fail();
    throw Unknown{};
  }

  void expect(TokKind k) {
    if (!kind(k)) unexpected();
    ++i;
  }
  void expectWord(const char* w) {
    if (!word(w)) unexpected();
    ++i;
  }

  // ( ... ) whose inside is not read here.
  void skipParens() {
    const int close = MatchingParen(s, i);
    if (close < 0 || close >= e) throw Unknown{};
    i = close + 1;
  }

  // ---- queries

  void commonTableExpressions() {
    ++i;  // WITH
    if (word("XMLNAMESPACES") || word("CHANGE_TRACKING_CONTEXT")) throw Unknown{};
    for (;;) {
      if (!identifierHere()) unexpected();
      ++i;
      if (kind(TokKind::LParen)) names();
      expectWord("AS");
      if (!kind(TokKind::LParen)) unexpected();
      parenQuery();
      if (!kind(TokKind::Comma)) break;
      ++i;
    }
    if (word("MERGE")) throw Unknown{};
  }

  // (name, ...)
  void names() {
    ++i;
    for (;;) {
      if (!identifierHere()) unexpected();
      ++i;
      if (kind(TokKind::Comma)) {
        ++i;
        continue;
      }
      expect(TokKind::RParen);
      return;
    }
  }

  // ( query ) at i.
  void parenQuery() {
    ++i;
    if (word("WITH")) throw Unknown{};
    if (!word("SELECT") && !kind(TokKind::LParen)) unexpected();
    queryExpression();
    expect(TokKind::RParen);
  }

  void queryExpression() {
    queryTerm();
    while (word("UNION") || word("EXCEPT") || word("INTERSECT")) {
      const bool unionAll = word("UNION") && wordAt(i + 1, "ALL");
      i += unionAll ? 2 : 1;
      queryTerm();
    }
    if (word("ORDER")) orderBy();
    if (word("FOR") || word("COMPUTE")) throw Unknown{};
    if (word("OPTION")) {
      ++i;
      if (!kind(TokKind::LParen)) unexpected();
      skipParens();
    }
  }

  void queryTerm() {
    if (kind(TokKind::LParen)) {
      parenQuery();
      return;
    }
    if (!word("SELECT")) unexpected();
    querySpecification();
  }

  void querySpecification() {
    ++i;  // SELECT
    if (word("ALL") || word("DISTINCT")) ++i;
    if (word("TOP")) top();
    for (;;) {
      selectItem();
      if (!kind(TokKind::Comma)) break;
      ++i;
    }
    if (word("INTO")) {
      ++i;
      objectName();
    }
    if (word("FROM")) {
      ++i;
      tableSources();
    }
    if (word("WHERE")) {
      ++i;
      orTerm();
    }
    if (word("GROUP")) {
      ++i;
      expectWord("BY");
      groupBy();
    }
    if (word("HAVING")) {
      ++i;
      orTerm();
    }
  }

  void top() {
    ++i;
    if (kind(TokKind::LParen)) {
      ++i;
      value();
      expect(TokKind::RParen);
    } else if (kind(TokKind::Number) || kind(TokKind::Variable) || kind(TokKind::Param)) {
      ++i;
    } else {
      unexpected();
    }
    if (word("PERCENT")) ++i;
    if (word("WITH") && wordAt(i + 1, "TIES")) i += 2;
  }

  void selectItem() {
    if (op("*")) {
      ++i;
      return;
    }
    // @v = expression, alias = expression
    const bool assigns = kindAt(i + 1, TokKind::Op) &&
                         (s[i + 1].isOp("=") || s[i + 1].isOp("+=") || s[i + 1].isOp("-=") || s[i + 1].isOp("*=") ||
                          s[i + 1].isOp("/="));
    if (assigns && (kind(TokKind::Variable) || kind(TokKind::String) || identifierHere())) {
      i += 2;
      value(true);
      noPredicate();
    } else {
      value(true);
      noPredicate();
      alias(true);
      noPredicate();
    }
    if (i < e && reserved(s[i]) && neverAfterItem(s[i])) fail();
  }

  // [AS] alias after an item (a string too) or a table.
  void alias(bool item) {
    if (word("AS")) {
      ++i;
      if (identifierHere() || (item && kind(TokKind::String))) {
        ++i;
        return;
      }
      if (i < e && doubtful(s[i])) refuse(s[i]);
      fail();
    }
    if (i >= e) return;
    if (word("WITHIN") && !wordAt(i + 1, "GROUP")) {
      if (identifierHere()) ++i;
      return;
    }
    if (word("AT") && wordAt(i + 1, "TIME")) throw Unknown{};
    if (doubtful(s[i]) && !mayGoOn(s[i])) refuse(s[i]);
    if (identifierHere() || (item && kind(TokKind::String))) ++i;
  }

  void objectName() {
    if (kind(TokKind::Variable)) {
      ++i;
      return;
    }
    if (!identifierHere()) unexpected();
    dottedName(false);
  }

  // a.b.c or a..b, at its first name; with `star`, t.* too.
  void dottedName(bool star) {
    ++i;
    while (kind(TokKind::Dot)) {
      while (kind(TokKind::Dot)) ++i;
      if (star && op("*")) {
        ++i;
        return;
      }
      if (!identifierHere()) throw Unknown{};
      ++i;
    }
    if (op("::")) throw Unknown{};
  }

  void tableSources() {
    for (;;) {
      tableSource();
      if (!kind(TokKind::Comma)) return;
      ++i;
    }
  }

  void tableSource() {
    tablePrimary();
    joins();
    pivot();
  }

  void joins() {
    for (;;) {
      if (word("CROSS") && wordAt(i + 1, "JOIN")) {
        i += 2;
        tablePrimary();
        continue;
      }
      if ((word("CROSS") || word("OUTER")) && wordAt(i + 1, "APPLY")) {
        i += 2;
        tablePrimary();
        continue;
      }
      bool join = false;
      if (word("INNER")) {
        ++i;
        join = true;
      } else if (word("LEFT") || word("RIGHT") || word("FULL")) {
        ++i;
        if (word("OUTER")) ++i;
        join = true;
      }
      if ((word("LOOP") || word("HASH") || word("MERGE") || word("REMOTE")) && wordAt(i + 1, "JOIN")) ++i;
      if (!word("JOIN")) {
        if (join) unexpected();
        return;
      }
      ++i;
      tablePrimary();
      joins();
      expectWord("ON");
      orTerm();
    }
  }

  void tablePrimary() {
    if (i >= e) fail();
    const Token& t = s[i];
    if (t.kind == TokKind::LParen) {
      if (wordAt(i + 1, "SELECT")) {
        parenQuery();
      } else if (wordAt(i + 1, "VALUES")) {
        i += 2;
        rows();
        expect(TokKind::RParen);
      } else {
        throw Unknown{};
      }
      alias(false);
      if (kind(TokKind::LParen)) names();
      pivot();
      afterTable();
      return;
    }
    if (t.kind == TokKind::Variable) {
      ++i;
      if (kind(TokKind::Dot)) throw Unknown{};
    } else if (identifier(t)) {
      dottedName(false);
      if (kind(TokKind::LParen)) skipParens();  // a function's arguments, or hints written without WITH
    } else if (grammar(t) && !opensOperand(t)) {
      fail();
    } else if (doubtful(t) && !opensOperand(t)) {
      refuse(t);
    } else if (t.kind == TokKind::Comma || t.kind == TokKind::RParen || t.kind == TokKind::Number ||
               t.kind == TokKind::String || t.kind == TokKind::Semicolon) {
      fail();
    } else {
      throw Unknown{};
    }
    if (word("HOLDLOCK")) throw Unknown{};  // a hint written without WITH ( )
    alias(false);
    if (kind(TokKind::LParen)) skipParens();
    if (word("WITH") && kindAt(i + 1, TokKind::LParen)) {
      ++i;
      skipParens();
    }
    pivot();
    if (word("TABLESAMPLE") || word("FOR")) throw Unknown{};
    afterTable();
  }

  void afterTable() const {
    if (i < e && reserved(s[i]) && neverAfterTable(s[i])) fail();
  }

  // PIVOT ( ... ) or UNPIVOT ( ... ) after a table (reserved from 9.0, so no alias there).
  void pivot() {
    if (!(word("PIVOT") || word("UNPIVOT")) || !reserved(s[i])) return;
    ++i;
    if (kind(TokKind::LParen)) throw Unknown{};
    fail();
  }

  void groupBy() {
    if (word("ALL")) ++i;
    for (;;) {
      if ((word("ROLLUP") || word("CUBE")) && kindAt(i + 1, TokKind::LParen)) {
        ++i;
        skipParens();
      } else if (word("GROUPING") && wordAt(i + 1, "SETS")) {
        i += 2;
        if (!kind(TokKind::LParen)) unexpected();
        skipParens();
      } else if (kind(TokKind::LParen) && kindAt(i + 1, TokKind::RParen)) {
        i += 2;
      } else {
        value();
        noPredicate();
      }
      if (!kind(TokKind::Comma)) break;
      ++i;
    }
    if (word("WITH") && (wordAt(i + 1, "ROLLUP") || wordAt(i + 1, "CUBE"))) i += 2;
  }

  void orderBy() {
    ++i;
    expectWord("BY");
    for (;;) {
      value();
      noPredicate();
      if (word("ASC") || word("DESC")) ++i;
      if (!kind(TokKind::Comma)) break;
      ++i;
    }
    if (word("OFFSET")) throw Unknown{};
  }

  // VALUES (...), (...) after VALUES.
  void rows() {
    for (;;) {
      expect(TokKind::LParen);
      for (;;) {
        if (word("DEFAULT")) {
          ++i;
        } else {
          value();
          noPredicate();
        }
        if (!kind(TokKind::Comma)) break;
        ++i;
      }
      expect(TokKind::RParen);
      if (!kind(TokKind::Comma)) return;
      ++i;
    }
  }

  // ---- data statements

  void target() {
    if (kind(TokKind::LParen) || word("OPENQUERY") || word("OPENROWSET") || word("OPENDATASOURCE")) throw Unknown{};
    objectName();
    if (word("WITH") && kindAt(i + 1, TokKind::LParen)) {
      ++i;
      skipParens();
    }
  }

  void insert() {
    ++i;
    if (word("TOP")) top();
    if (word("INTO")) ++i;
    target();
    if (kind(TokKind::LParen)) {
      if (wordAt(i + 1, "SELECT") || wordAt(i + 1, "WITH")) throw Unknown{};
      ++i;
      for (;;) {
        if (!identifierHere()) unexpected();
        dottedName(false);
        if (!kind(TokKind::Comma)) break;
        ++i;
      }
      expect(TokKind::RParen);
    }
    if (word("OUTPUT")) throw Unknown{};
    if (word("VALUES")) {
      ++i;
      rows();
    } else if (word("DEFAULT") && wordAt(i + 1, "VALUES")) {
      i += 2;
    } else if (word("SELECT") || kind(TokKind::LParen)) {
      queryExpression();
    } else if (word("EXEC") || word("EXECUTE") || word("WITH")) {
      throw Unknown{};
    } else {
      unexpected();
    }
  }

  void update() {
    ++i;
    if (word("STATISTICS")) throw Unknown{};
    if (word("TOP")) top();
    target();
    expectWord("SET");
    for (;;) {
      if (kind(TokKind::Variable)) {
        ++i;
        if (!assignment()) unexpected();
        ++i;
        if (identifierHere() && kindAt(i + 1, TokKind::Op) && s[i + 1].isOp("=")) i += 2;  // @v = column = value
        value();
        noPredicate();
      } else if (identifierHere()) {
        dottedName(false);
        if (kind(TokKind::LParen) || kind(TokKind::Dot)) throw Unknown{};  // column.WRITE, xml modify()
        if (!assignment()) unexpected();
        ++i;
        if (word("DEFAULT")) {
          ++i;
        } else {
          value();
          noPredicate();
        }
      } else {
        operandMissing();
      }
      if (!kind(TokKind::Comma)) break;
      ++i;
    }
    afterTarget();
  }

  // SET @v = value (SET @c = CURSOR ... and a method's call are not read here).
  void setVariable() {
    i += 2;
    if (!(op("=") || op("+=") || op("-=") || op("*=") || op("/=")) || wordAt(i + 1, "CURSOR")) throw Unknown{};
    ++i;
    value();
    noPredicate();
  }

  // DECLARE @v [AS] type [= value], ... (a table or cursor is not read here).
  void declare() {
    ++i;
    for (;;) {
      if (!kind(TokKind::Variable)) throw Unknown{};
      ++i;
      if (word("AS")) ++i;
      if (word("TABLE") || word("CURSOR") || i >= e || !(s[i].kind == TokKind::Word || s[i].kind == TokKind::Quoted))
        throw Unknown{};
      while (i < e && (s[i].kind == TokKind::Word || s[i].kind == TokKind::Quoted || s[i].kind == TokKind::Dot)) ++i;
      if (kind(TokKind::LParen)) skipParens();
      if (op("=")) {
        ++i;
        value();
        noPredicate();
      }
      if (!kind(TokKind::Comma)) return;
      ++i;
    }
  }

  bool assignment() const {
    return op("=") || op("+=") || op("-=") || op("*=") || op("/=") || op("%") || op("&") || op("|") || op("^");
  }

  void remove() {
    ++i;
    if (word("TOP")) top();
    if (word("FROM")) ++i;
    target();
    afterTarget();
  }

  // [OUTPUT ...] [FROM ...] [WHERE ...] [OPTION (...)] of UPDATE and DELETE.
  void afterTarget() {
    if (word("OUTPUT")) throw Unknown{};
    if (word("FROM")) {
      ++i;
      tableSources();
    }
    if (word("WHERE")) {
      ++i;
      if (word("CURRENT")) throw Unknown{};
      orTerm();
    }
    if (word("OPTION")) {
      ++i;
      if (!kind(TokKind::LParen)) unexpected();
      skipParens();
    }
  }

  // ---- expressions

  void orTerm() {
    andTerm();
    while (word("OR")) {
      ++i;
      andTerm();
    }
  }

  void andTerm() {
    predicate();
    while (word("AND")) {
      ++i;
      predicate();
    }
  }

  bool comparison() const {
    return op("=") || op("<>") || op("!=") || op("<") || op(">") || op("<=") || op(">=") || op("!<") || op("!>");
  }

  void predicate() {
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

  // After an expression where T-SQL takes no predicate (a select item, an
  // ORDER BY or GROUP BY item, a value set, inserted or passed to a function):
  // a comparison, IS, LIKE, BETWEEN, IN, AND or OR there is no operator of an
  // expression, and the parser stops at it.
  void noPredicate() {
    if (i >= e) return;
    if (op("=") || op("+=") || op("-=") || op("*=") || op("/="))
      throw Refused{QStringLiteral("%1 after an expression").arg(s[i].text)};
    if (comparison() || word("IS") || word("LIKE") || word("BETWEEN") || word("IN") || word("AND") || word("OR") ||
        (word("NOT") && (wordAt(i + 1, "LIKE") || wordAt(i + 1, "BETWEEN") || wordAt(i + 1, "IN"))))
      fail();
  }

  bool arithmetic() const {
    return op("+") || op("-") || op("*") || op("/") || op("%") || op("&") || op("|") || op("^");
  }

  // An expression of values; `star`: an item of a select list (t.* there);
  // `condition`: inside a condition, where ( ) may hold a condition.
  void value(bool star = false, bool condition = false) {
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

  // An operand was expected at i and is not there.
  [[noreturn]] void operandMissing() {
    if (i >= e) fail();
    const Token& t = s[i];
    if (t.kind == TokKind::Comma || t.kind == TokKind::RParen || t.kind == TokKind::Semicolon) fail();
    if (grammar(t) && !opensOperand(t)) fail();
    if (doubtful(t) && !opensOperand(t)) refuse(t);
    throw Unknown{};
  }

  void primary(bool star, bool condition) {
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

  // (arguments) of a function at i, and its OVER (...).
  void call(const Token& name) {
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

  void cast() {
    i += 2;
    value();
    if (!word("AS")) throw Unknown{};  // an expression without AS: which token SQL Server names is not told
    ++i;
    typeThenClose();
  }

  // A type name up to the ) that closes the call.
  void typeThenClose() {
    if (i >= e || !(s[i].kind == TokKind::Word || s[i].kind == TokKind::Quoted)) operandMissing();
    while (i < e && (s[i].kind == TokKind::Word || s[i].kind == TokKind::Quoted || s[i].kind == TokKind::Dot)) ++i;
    if (kind(TokKind::LParen)) skipParens();
    expect(TokKind::RParen);
  }

  void convert() {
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

  void caseExpression() {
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
};

void checkStatement(const Tokens& s, int b, int e, int major, bool prefix, bool condition, const QString& batch) {
  if (!condition) CheckStatementHead(s, b, e, major, prefix, batch);
  Checker c(s, b, e, major, prefix);
  try {
    if (condition) {
      c.condition();
    } else {
      c.statement();
    }
  } catch (const Unknown&) {
  } catch (const Refused& r) {
    if (prefix) throw StandinError::syntaxUnplaced(r.why);
    throw StandinError::unsupported(
        QStringLiteral("%1: which token SQL Server's parser names is not known here").arg(r.why),
        WrittenText(batch, s, b, e));
  } catch (const Doubtful& d) {
    if (prefix) throw StandinError::syntaxUnplaced(QStringLiteral("a reserved keyword as a name"));
    throw StandinError::unsupported(
        QStringLiteral("the reserved keyword %1 unquoted where a name stands: whether SQL Server's parser takes "
                       "it as one is not known here")
            .arg(d.word),
        WrittenText(batch, s, b, e));
  }
}

// `limit`: with `prefix`, the index after the last token written (the rest closes blocks).
void checkNodes(const Tokens& s, const std::vector<BatchNode>& nodes, const QString& batch, int major, bool prefix,
                int limit) {
  for (const BatchNode& node : nodes) {
    const int end = std::min(node.end, limit);
    if (node.begin < end && node.kind == BatchNode::Kind::Statement)
      checkStatement(s, node.begin, end, major, prefix, false, batch);
    if (node.begin < end && (node.kind == BatchNode::Kind::If || node.kind == BatchNode::Kind::While))
      checkStatement(s, node.begin, end, major, prefix, true, batch);
    checkNodes(s, node.body, batch, major, prefix, limit);
  }
}

}  // namespace

void CheckBatchSyntax(const Tokens& s, const std::vector<BatchNode>& nodes, const QString& batch, int major) {
  // A date part is checked as the batch is parsed, in the order written.
  const std::optional<StandinError> part = UnknownDatePart(s, major, batch);
  try {
    checkNodes(s, nodes, batch, major, false, int(s.size()));
  } catch (const StandinError& e) {
    if (!part || (e.at() >= 0 && e.at() < part->at())) throw;
    throw StandinError::unsupported(QStringLiteral("an unknown date part and invalid T-SQL after it: which errors "
                                                   "SQL Server's parser sends for both is not known here"),
                                    batch.trimmed());
  }
  if (part) throw *part;
}

bool InvalidBeforeUnclosedString(const QString& batch, int quote, int major) {
  const QString before = batch.left(quote);
  try {
    Tokens s = Significant(Tokenize(before));
    // The string or quoted name the quotation mark opens, in its place.
    Token opened;
    opened.kind = batch[quote] == u'[' || batch[quote] == u'"' ? TokKind::Quoted : TokKind::String;
    opened.text = batch.mid(quote);
    opened.value = opened.text;
    opened.pos = quote;
    s.push_back(opened);
    const int written = int(s.size());
    // BEGIN ... END blocks the quotation mark leaves open are closed after it.
    std::vector<BatchNode> nodes;
    for (int ends = 0;; ++ends) {
      try {
        nodes = ParseBatch(s, major);
        break;
      } catch (const StandinError&) {
        if (ends == 8) return false;  // what the batch's run answers
      }
      s.push_back(SynthToken(QStringLiteral("END")));
      s.last().pos = int(batch.size());
    }
    checkNodes(s, nodes, before, major, true, written);
  } catch (const StandinError& e) {
    return e.isSyntax() || e.number() == StandinError::kUnsupported;
  }
  return false;
}
