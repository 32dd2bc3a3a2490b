#include "StandinRewrite.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include "StandinCollation.h"
#include "StandinBuiltins.h"
#include "StandinCollationConflict.h"
#include "StandinConcat.h"
#include "StandinDataLength.h"
#include "StandinError.h"
#include "StandinModel.h"
#include "StandinLike.h"
#include "StandinSqlite.h"
#include "StandinStatements.h"
#include "StandinStoredValues.h"
#include "StandinValues.h"

namespace {

Token synth(const QString& text, TokKind kind = TokKind::Word) {
  Token t;
  t.kind = kind;
  t.text = text;
  t.value = text;
  return t;
}

bool isWordToken(const Token& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (t.is(w)) return true;
  return false;
}

// Words after a table name that cannot be its alias.
bool endsTableRef(const Token& t) {
  return isWordToken(t, {"WHERE", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "ORDER",
                         "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "SET", "VALUES", "SELECT", "DEFAULT",
                         "OUTPUT", "WITH", "FROM", "OPTION", "FOR", "INTO", "USING", "LIMIT"});
}

QString sqliteCastType(const QString& typeName) {
  const QString t = typeName.toLower();
  static const QSet<QString> ints = {QStringLiteral("int"), QStringLiteral("bigint"), QStringLiteral("smallint"),
                                     QStringLiteral("tinyint"), QStringLiteral("bit")};
  static const QSet<QString> reals = {QStringLiteral("float"), QStringLiteral("real")};
  static const QSet<QString> nums = {QStringLiteral("decimal"), QStringLiteral("dec"), QStringLiteral("numeric"), QStringLiteral("money"),
                                     QStringLiteral("smallmoney")};
  static const QSet<QString> blobs = {QStringLiteral("binary"), QStringLiteral("varbinary"), QStringLiteral("image")};
  if (ints.contains(t)) return QStringLiteral("INTEGER");
  if (reals.contains(t)) return QStringLiteral("REAL");
  if (nums.contains(t)) return QStringLiteral("NUMERIC");
  if (blobs.contains(t)) return QStringLiteral("BLOB");
  return QStringLiteral("TEXT");
}

// The SQLite type of a CAST; its value keeps the T-SQL type as written,
// with its length or precision (varchar(2), decimal(5,2)).
Token castType(const Tokens& s, int from, int to) {
  Token t = synth(sqliteCastType(s[from].text));
  t.value = s[from].value;
  for (int k = from + 1; k < to; ++k) t.value += s[k].text;
  return t;
}

// Index after a type written as name [ ( a [, b] ) ].
int skipType(const Tokens& s, int at, int end) {
  if (at >= end || s[at].kind != TokKind::Word) throw StandinError::syntax(at < end ? s[at].text : QString(), QStringLiteral("type expected"));
  ++at;
  if (at < end && s[at].kind == TokKind::LParen) {
    const int close = MatchingParen(s, at);
    if (close < 0 || close >= end) throw StandinError::syntax(s[at].text, QStringLiteral("unbalanced parenthesis"));
    at = close + 1;
  }
  return at;
}

class Rewriter {
public:
  Rewriter(Tokens toks, RewriteHost& host, QString original) : t(std::move(toks)), host(host), original(std::move(original)) {}

  QString run(int* params, QStringList* itemTypes) {
    rejectVariables();
    RefuseUnfollowedFunctions(t, original);
    replicateTypes();
    convertFunctions();
    collations();
    moveTop();
    selectAliases();
    commonTableExpressions();
    deleteFrom();
    qualifyTables();
    collateOperands();
    replicateColumns();
    expressionCollations();
    TypeDataLengths(t, host, tableRefs, original);
    PrepareBuiltinCalls(t, host);
    MarkConcatenations(t, host, itemTypes);
    distinctBinary();
    binaryKeys();
    realLiterals();
    datetimeMeetsDatetime2();
    temporalCasts();
    literalComparisons();
    likes();
    QStringList out;
    int count = 0;
    for (int i = 0; i < t.size(); ++i) {
      const Token& k = t[i];
      switch (k.kind) {
        // A literal without N is varchar of the database's code page: what it lacks is gone before any comparison.
        case TokKind::String: out << QuoteSqlString(k.national ? k.value : ToCodePage1252(k.value)); break;
        case TokKind::Quoted: out << QuoteSqliteName(k.value); break;
        case TokKind::Binary: out << QStringLiteral("X'%1'").arg(k.value.size() % 2 ? u'0' + k.value : k.value); break;
        case TokKind::Param: ++count; out << k.text; break;
        case TokKind::Number: {
          // A decimal literal of more digits than a double holds goes as text,
          // so a decimal column stores every digit (SQLite keeps such text as it is).
          // A money constant ($12.50) is its number.
          const QString number = k.text.startsWith(u'$') ? k.text.mid(1) : k.text;
          int significant = 0;
          for (QChar c : number) significant += c.isDigit() ? 1 : 0;
          const bool plain = !number.contains(u'e', Qt::CaseInsensitive);
          if (plain && (significant > 18 || (significant > 15 && number.contains(u'.')))) {
            // A unary minus belongs to the text: "- 'x'" would make a double of it.
            const bool unary = i > 0 && t[i - 1].isOp("-") &&
                               (i < 2 || t[i - 2].kind == TokKind::Op || t[i - 2].kind == TokKind::LParen ||
                                t[i - 2].kind == TokKind::Comma || t[i - 2].is("SELECT") || t[i - 2].is("WHERE") ||
                                t[i - 2].is("AND") || t[i - 2].is("OR") || t[i - 2].is("THEN") || t[i - 2].is("ELSE") ||
                                t[i - 2].is("WHEN"));
            if (unary && !out.isEmpty()) out.removeLast();
            out << QuoteSqlString(unary ? u'-' + number : number);
          } else {
            out << number;
          }
          break;
        }
        default: out << k.text;
      }
    }
    if (params) *params = count;
    return out.join(u' ');
  }

private:
  Tokens t;
  RewriteHost& host;
  QString original;
  QVector<SiTableRef> tableRefs;  // every table qualified, with its alias
  int body = 0;                   // the statement after its common table expressions
  QStringList cteNames;

  void rejectVariables() {
    for (const Token& k : t)
      if (k.kind == TokKind::Variable) throw StandinError::unsupported(QStringLiteral("variable %1").arg(k.text), original);
  }

  void convertFunctions() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (t[i].kind != TokKind::Word || t[i + 1].kind != TokKind::LParen) continue;
      if (t[i].is("ISNULL")) {
        t[i] = synth(QStringLiteral("IFNULL"));
      } else if (t[i].is("COUNT_BIG")) {
        // SQLite's count is 64-bit already; the result column is typed bigint by the session.
        t[i] = synth(QStringLiteral("COUNT"));
      } else if (t[i].is("SUBSTRING")) {
        t[i] = synth(QString::fromLatin1(kSubstringFunction));
      } else if ((t[i].is("DATEPART") || t[i].is("DATEDIFF")) && i + 3 < t.size() && t[i + 2].kind == TokKind::Word &&
                 t[i + 3].kind == TokKind::Comma) {
        // The part is a word in T-SQL, a string for the function here.
        Token part = synth(QuoteSqlString(t[i + 2].text), TokKind::String);
        part.value = t[i + 2].text;
        t[i + 2] = part;
      } else if (t[i].is("CONVERT")) {
        const int close = MatchingParen(t, i + 1);
        if (close < 0) throw StandinError::syntax(t[i].text, QStringLiteral("unbalanced CONVERT"));
        const int typeEnd = skipType(t, i + 2, close);
        if (typeEnd >= close || t[typeEnd].kind != TokKind::Comma)
          throw StandinError::syntax(t[i].text, QStringLiteral("CONVERT(type, expression) expected"));
        int exprEnd = typeEnd + 1;
        int depth = 0;
        for (; exprEnd < close; ++exprEnd) {
          if (t[exprEnd].kind == TokKind::LParen) ++depth;
          if (t[exprEnd].kind == TokKind::RParen) --depth;
          if (depth == 0 && t[exprEnd].kind == TokKind::Comma) break;  // the style follows
        }
        Token type = castType(t, i + 2, typeEnd);
        if (exprEnd + 2 == close && t[exprEnd + 1].kind == TokKind::Number) type.style = t[exprEnd + 1].text.toInt();
        else if (exprEnd < close && !(exprEnd + 2 == close && t[exprEnd + 1].is("NULL")))
          throw StandinError::unsupported(QStringLiteral("CONVERT style that is no constant"), original);
        Tokens repl;
        const bool guid = type.value.compare(QLatin1String("uniqueidentifier"), Qt::CaseInsensitive) == 0;
        repl << synth(guid ? QString::fromLatin1(kGuidTextFunction) : QStringLiteral("CAST"))
             << synth(QStringLiteral("("), TokKind::LParen);
        if (exprEnd + 2 == close && t[exprEnd + 1].is("NULL")) {
          repl << synth(QStringLiteral("NULL"));  // a NULL style gives NULL
        } else {
          for (int k = typeEnd + 1; k < exprEnd; ++k) repl << t[k];
        }
        if (!guid) repl << synth(QStringLiteral("AS")) << type;
        repl << synth(QStringLiteral(")"), TokKind::RParen);
        t.remove(i, close - i + 1);
        for (int k = 0; k < repl.size(); ++k) t.insert(i + k, repl[k]);
      } else if (t[i].is("CAST")) {
        const int close = MatchingParen(t, i + 1);
        if (close < 0) throw StandinError::syntax(t[i].text, QStringLiteral("unbalanced CAST"));
        int depth = 0;
        int as = -1;
        for (int k = i + 1; k < close; ++k) {
          if (t[k].kind == TokKind::LParen) ++depth;
          if (t[k].kind == TokKind::RParen) --depth;
          if (depth == 1 && t[k].is("AS")) as = k;
        }
        if (as < 0 || as + 1 >= close) throw StandinError::syntax(t[i].text, QStringLiteral("CAST(x AS type) expected"));
        const Token type = castType(t, as + 1, close);
        if (type.value.compare(QLatin1String("uniqueidentifier"), Qt::CaseInsensitive) == 0) {
          // A uniqueidentifier as SQL Server converts one (8169 for text that is
          // none), ordered as one (collateOperands).
          t.remove(as, close - as);
          t[i] = synth(QString::fromLatin1(kGuidTextFunction));
          continue;
        }
        t.remove(as + 1, close - as - 1);
        t.insert(as + 1, type);
      }
    }
  }

  // expr COLLATE name: sorted and compared under that collation.
  void collations() {
    for (int i = 0; i < t.size(); ++i) {
      if (!t[i].is("COLLATE")) continue;
      if (i + 1 >= t.size() || t[i + 1].kind != TokKind::Word)
        throw StandinError::syntax(t[i].text, QStringLiteral("collation name expected"));
      // The name as written stays its value: collation precedence tells two names apart.
      Token name = synth(QString::fromLatin1(ClauseCollation(t[i + 1].text, host.serverMajor())));
      name.value = t[i + 1].value;
      t[i + 1] = name;
    }
  }

  // The T-SQL type of the expression ending at `last` (a column, a literal,
  // CAST/CONVERT, a string function over one of them); "" when not known here.
  QString operandType(int last) const {
    if (last < 0) return {};
    const Token& k = t[last];
    if (k.kind == TokKind::String) return k.national ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
    if (k.kind == TokKind::Number) return k.text.contains(u'.') ? QStringLiteral("numeric") : QStringLiteral("int");
    if (k.isName()) {
      if (last + 1 < t.size() && t[last + 1].kind == TokKind::LParen) return {};
      return host.columnType(k.value).section(u'(', 0, 0).section(u' ', 0, 0).toLower();
    }
    if (k.kind != TokKind::RParen) return {};
    int open = last, depth = 0;
    for (; open >= 0; --open) {
      if (t[open].kind == TokKind::RParen) ++depth;
      if (t[open].kind == TokKind::LParen && --depth == 0) break;
    }
    if (open <= 0) return {};
    const Token& f = t[open - 1];
    if (f.is(kGuidTextFunction)) return QStringLiteral("uniqueidentifier");
    if (f.is("CAST")) {
      for (int as = open + 1; as + 1 < last; ++as)
        if (t[as].is("AS") && t[as + 1].kind == TokKind::Word && as + 2 == last)
          return t[as + 1].value.section(u'(', 0, 0).trimmed().toLower();
      return {};
    }
    static const QSet<QString> firstArgument = {"UPPER", "LOWER", "LTRIM", "RTRIM", "SUBSTR", "SQLSUBSTRING", "LEFT", "RIGHT",
                                                "REVERSE", "REPLICATE", "IFNULL"};
    if (!firstArgument.contains(f.text.toUpper())) return {};
    int end = open + 1;
    for (depth = 0; end < last; ++end) {
      if (t[end].kind == TokKind::LParen) ++depth;
      if (t[end].kind == TokKind::RParen) --depth;
      if (depth == 0 && t[end].kind == TokKind::Comma) break;
    }
    return operandType(end - 1);
  }

  // expr COLLATE name takes character expressions only (447). Non-Unicode
  // text under a binary collation sorts by its code page's bytes. A
  // uniqueidentifier made by CAST or CONVERT sorts as one.
  void collateOperands() {
    static const QSet<QString> character = {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname"};
    static const QSet<QString> other = {"int", "bigint", "smallint", "tinyint", "bit", "decimal", "numeric", "money",
                                        "smallmoney", "float", "real", "date", "datetime", "datetime2",
                                        "smalldatetime", "time", "datetimeoffset", "uniqueidentifier", "binary",
                                        "varbinary", "image", "timestamp", "rowversion", "sql_variant", "xml"};
    for (int i = 1; i + 1 < t.size(); ++i) {
      if (!t[i].is("COLLATE")) continue;
      const QString type = operandType(i - 1);
      if (other.contains(type))
        throw StandinError(447, QStringLiteral("42000"),
                           QStringLiteral("Expression type %1 is invalid for COLLATE clause.").arg(type));
      SiCollation flags;
      if (character.contains(type) && !type.startsWith(u'n') && CollationOfSqliteName(t[i + 1].text, &flags) &&
          flags.binary)
        t[i + 1] = synth(QString::fromLatin1(kBinaryCodePageCollation));
    }
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (!t[i].is(kGuidTextFunction) || t[i + 1].kind != TokKind::LParen) continue;
      const int close = MatchingParen(t, i + 1);
      if (close < 0 || (close + 1 < t.size() && t[close + 1].is("COLLATE"))) continue;
      t.insert(close + 1, synth(QStringLiteral("COLLATE")));
      t.insert(close + 2, synth(QString::fromLatin1(kGuidCollation)));
    }
  }

  // SELECT [ALL|DISTINCT] TOP n|(n) ...  ->  ... LIMIT n at the end of that query.
  void moveTop() {
    struct Pending {
      int depth;
      QString count;
    };
    QVector<Pending> pending;
    int depth = 0;
    for (int i = 0; i < t.size(); ++i) {
      if (t[i].kind == TokKind::LParen) ++depth;
      if (t[i].kind == TokKind::RParen) {
        if (!pending.isEmpty() && pending.last().depth == depth) {
          t.insert(i, synth(QStringLiteral("LIMIT")));
          t.insert(i + 1, synth(pending.last().count, TokKind::Number));
          pending.removeLast();
          i += 2;
        }
        --depth;
        continue;
      }
      if (!t[i].is("SELECT")) continue;
      int j = i + 1;
      if (j < t.size() && (t[j].is("DISTINCT") || t[j].is("ALL"))) ++j;
      if (j >= t.size() || !t[j].is("TOP")) continue;
      int k = j + 1;
      QString count;
      if (k < t.size() && t[k].kind == TokKind::LParen && k + 2 < t.size() && t[k + 2].kind == TokKind::RParen) {
        count = t[k + 1].text;
        k += 3;
      } else if (k < t.size() && (t[k].kind == TokKind::Number || t[k].kind == TokKind::Param)) {
        count = t[k].text;
        k += 1;
      } else {
        throw StandinError::syntax(QStringLiteral("TOP"), QStringLiteral("TOP n expected"));
      }
      if (k < t.size() && (t[k].is("PERCENT") || (t[k].is("WITH") && k + 1 < t.size() && t[k + 1].is("TIES"))))
        throw StandinError::unsupported(QStringLiteral("TOP ... PERCENT / WITH TIES"), original);
      t.remove(j, k - j);
      pending.push_back({depth, count});
    }
    while (!pending.isEmpty()) {
      t << synth(QStringLiteral("LIMIT")) << synth(pending.last().count, TokKind::Number);
      pending.removeLast();
    }
  }

  // SELECT alias = expr, ...  ->  SELECT expr AS alias, ...
  void selectAliases() {
    for (int i = 0; i < t.size(); ++i) {
      if (!t[i].is("SELECT")) continue;
      int k = i + 1;
      if (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL"))) ++k;
      int itemStart = k;
      int depth = 0;
      for (; k <= t.size(); ++k) {
        const bool atEnd = k == t.size();
        if (!atEnd && t[k].kind == TokKind::LParen) ++depth;
        if (!atEnd && t[k].kind == TokKind::RParen) {
          if (depth == 0) {
            fixItem(itemStart, k);
            break;
          }
          --depth;
        }
        if (depth == 0 && (atEnd || t[k].kind == TokKind::Comma || t[k].is("FROM") || t[k].is("INTO") ||
                           t[k].is("WHERE") || t[k].is("UNION") || t[k].is("ORDER") || t[k].is("LIMIT"))) {
          const int before = t.size();
          fixItem(itemStart, k);
          k += t.size() - before;
          if (atEnd || t[k].kind != TokKind::Comma) break;
          itemStart = k + 1;
        }
      }
    }
  }

  void fixItem(int from, int to) {
    if (to - from < 3 || !t[from].isName() || !t[from + 1].isOp("=")) return;
    const Token alias = t[from];
    t.remove(from, 2);
    const int exprEnd = to - 2;
    t.insert(exprEnd, synth(QStringLiteral("AS")));
    t.insert(exprEnd + 1, alias);
  }

  // WITH name [(columns)] AS (query), ... statement: SQLite reads them as
  // written (recursive ones too); their names are no tables to look up.
  void commonTableExpressions() {
    if (t.isEmpty() || !t[0].is("WITH")) return;
    body = AfterCommonTableExpressions(t, 0);
    if (body < 0) throw StandinError::syntax(t[0].text, QStringLiteral("common table expression expected"));
    for (int i = 1; i < body; ++i) {
      if (!t[i].isName()) continue;
      cteNames << t[i].value;
      int k = i + 1;
      if (t[k].kind == TokKind::LParen) k = MatchingParen(t, k) + 1;
      i = MatchingParen(t, k + 1) + 1;  // past AS (query) and its comma
    }
  }

  void deleteFrom() {
    if (body < t.size() && t[body].is("DELETE") && body + 1 < t.size() && !t[body + 1].is("FROM") && t[body + 1].isName())
      t.insert(body + 1, synth(QStringLiteral("FROM")));
  }

  void qualifyTables() {
    QVector<bool> inFrom(1, false);
    int depth = 0;
    bool expect = false;
    bool target = false;  // INSERT/INTO/UPDATE target: "(" after it is a column list
    for (int i = 0; i < t.size(); ++i) {
      const Token k = t[i];
      if (expect) {
        expect = false;
        if (k.isName()) {
          i = qualifyAt(i, target);
          continue;
        }
      }
      if (k.kind == TokKind::LParen) {
        ++depth;
        if (inFrom.size() <= depth) inFrom.resize(depth + 1);
        inFrom[depth] = false;
        continue;
      }
      if (k.kind == TokKind::RParen) {
        if (depth > 0) --depth;
        continue;
      }
      if (k.is("FROM")) {
        inFrom[depth] = true;
        expect = true;
        target = false;
      } else if (k.is("JOIN")) {
        expect = true;
        target = false;
      } else if (k.is("INTO") || (k.is("UPDATE") && i == body) ||
                 (k.is("INSERT") && i + 1 < t.size() && !t[i + 1].is("INTO"))) {
        expect = true;
        target = true;
      } else if (k.kind == TokKind::Comma && inFrom[depth]) {
        expect = true;
        target = false;
      } else if (isWordToken(k, {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "SET",
                                 "VALUES", "LIMIT", "ON"})) {
        inFrom[depth] = false;
        if (k.is("ON")) inFrom[depth] = true;  // ... JOIN b ON x = y, c
      }
    }
  }

  // ---- binary values: SQL Server pads the shorter with 0x00 when comparing

  QHash<QString, bool> binaryNames;
  bool binaryName(const QString& name) {
    const QString key = name.toLower();
    auto it = binaryNames.constFind(key);
    if (it == binaryNames.constEnd()) it = binaryNames.insert(key, host.binaryColumn(name));
    return it.value();
  }

  // Last token of the name chain a.b.c starting at i.
  int chainEnd(int i) const {
    while (i + 2 < t.size() && t[i + 1].kind == TokKind::Dot && t[i + 2].isName()) i += 2;
    return i;
  }
  // First token of the name chain ending at i.
  int chainStart(int i) const {
    while (i >= 2 && t[i - 1].kind == TokKind::Dot && t[i - 2].isName()) i -= 2;
    return i;
  }
  // A column reference from..to (not a function name) of a binary column.
  bool binaryRef(int from, int to) {
    if (from < 0 || to >= t.size() || !t[from].isName() || chainEnd(from) != to) return false;
    if (to + 1 < t.size() && t[to + 1].kind == TokKind::LParen) return false;
    return binaryName(t[to].value);
  }
  void wrap(int from, int to) {
    t.insert(to + 1, synth(QStringLiteral(")"), TokKind::RParen));
    t.insert(from, synth(QStringLiteral("("), TokKind::LParen));
    t.insert(from, synth(QLatin1String(kBinaryKeyFunction)));
  }
  static bool operand(const Token& k) {
    return k.kind == TokKind::Binary || k.kind == TokKind::Param || k.kind == TokKind::String ||
           k.kind == TokKind::Number;
  }
  // Index of the "(" matching the ")" at close, -1 when none.
  int openingParen(int close) const {
    int depth = 0;
    for (int i = close; i >= 0; --i) {
      if (t[i].kind == TokKind::RParen) ++depth;
      if (t[i].kind == TokKind::LParen && --depth == 0) return i;
    }
    return -1;
  }
  // Left operand of the operator at op: its first token, -1 when not one simple operand.
  int leftOperand(int op) const {
    const int last = op - 1;
    if (last < 0) return -1;
    if (operand(t[last])) return last;
    if (t[last].isName()) return chainStart(last);
    if (t[last].kind == TokKind::RParen) {
      int open = openingParen(last);
      if (open > 0 && t[open - 1].isName() && !isWordToken(t[open - 1], {"WHERE", "AND", "OR", "NOT", "ON", "WHEN", "HAVING", "SELECT", "THEN", "ELSE"}))
        open = chainStart(open - 1);
      return open;
    }
    return -1;
  }
  // Right operand of the operator at op: its last token, -1 when not one simple operand.
  int rightOperand(int op) const {
    const int first = op + 1;
    if (first >= t.size()) return -1;
    if (operand(t[first])) return first;
    if (t[first].kind == TokKind::LParen) return MatchingParen(t, first);
    if (t[first].isName()) {
      const int last = chainEnd(first);
      if (last + 1 < t.size() && t[last + 1].kind == TokKind::LParen) return MatchingParen(t, last + 1);
      return last;
    }
    return -1;
  }

  // SELECT DISTINCT a, b FROM ... with a binary column among plain columns
  // -> SELECT a, b FROM ... GROUP BY a, b (binaryKeys wraps the binary ones).
  void distinctBinary() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (!t[i].is("SELECT") || !t[i + 1].is("DISTINCT")) continue;
      QVector<QPair<int, int>> items;
      bool plain = true, binary = false;
      int k = i + 2;
      while (plain) {
        if (k >= t.size() || !t[k].isName()) {
          plain = false;
          break;
        }
        const int last = chainEnd(k);
        items.push_back({k, last});
        binary |= binaryRef(k, last);
        k = last + 1;
        if (k < t.size() && t[k].is("AS")) ++k;
        if (k < t.size() && t[k].isName() && !t[k].is("FROM")) ++k;
        if (k < t.size() && t[k].kind == TokKind::Comma) {
          ++k;
          continue;
        }
        plain = k < t.size() && t[k].is("FROM");
        break;
      }
      if (!plain || !binary) continue;
      int depth = 0, end = k;
      for (; end < t.size(); ++end) {
        if (t[end].kind == TokKind::LParen) ++depth;
        if (t[end].kind == TokKind::RParen && depth-- == 0) break;
        if (depth != 0) continue;
        if (t[end].is("GROUP")) {
          plain = false;
          break;
        }
        if (isWordToken(t[end], {"ORDER", "LIMIT", "UNION", "EXCEPT", "INTERSECT", "FOR", "OPTION"})) break;
      }
      if (!plain) continue;
      Tokens group{synth(QStringLiteral("GROUP")), synth(QStringLiteral("BY"))};
      for (int n = 0; n < items.size(); ++n) {
        if (n) group << synth(QStringLiteral(","), TokKind::Comma);
        for (int x = items[n].first; x <= items[n].second; ++x) group << t[x];
      }
      for (int n = 0; n < group.size(); ++n) t.insert(end + n, group[n]);
      t.remove(i + 1);
    }
  }

  // Two character columns of different collations never meet without
  // COLLATE (468); an expression over a column keeps the column's collation
  // where SQLite would compare or sort it by code point.
  void expressionCollations() {
    const CollationLabeler labeler(t, host, tableRefs, original);
    labeler.refuseConflicts();
    auto ranges = labeler.collatedExpressions();
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.from > b.from; });
    int limit = t.size();  // ranges overlapping one already wrapped stay as they are
    for (const auto& r : ranges) {
      if (r.to > limit) continue;
      t.insert(r.to, synth(QStringLiteral(")"), TokKind::RParen));
      t.insert(r.to + 1, synth(QStringLiteral("COLLATE")));
      t.insert(r.to + 2, synth(QString::fromLatin1(TextCollation(r.collation))));
      t.insert(r.from, synth(QStringLiteral("("), TokKind::LParen));
      limit = r.from;
    }
  }

  // 'a' = 'A': two literals compare under the database's collation, as SQL
  // Server compares them; SQLite would compare them byte by byte.
  void literalComparisons() {
    for (int i = 1; i + 1 < t.size(); ++i) {
      if (!comparison(t[i]) || t[i - 1].kind != TokKind::String || t[i + 1].kind != TokKind::String) continue;
      if (i + 2 < t.size() && t[i + 2].is("COLLATE")) continue;
      t.insert(i + 2, synth(QStringLiteral("COLLATE")));
      t.insert(i + 3, synth(QString::fromLatin1(kCollation)));
    }
  }

  // real = 1.1: an int or decimal literal meeting a real column becomes a
  // real first (real ranks above them), so it finds the value as stored.
  // A column reference from..to of a column whose declared type starts with `type`.
  bool typedRef(int from, int to, const char* type) {
    if (from < 0 || to < 0 || to >= t.size() || !t[from].isName() || chainEnd(from) != to) return false;
    if (to + 1 < t.size() && t[to + 1].kind == TokKind::LParen) return false;
    const QString declared = host.columnType(t[to].value).toLower();
    return declared == QLatin1String(type) || declared.startsWith(QLatin1String(type) + u' ');
  }
  void realLiterals() {
    const auto realRef = [&](int from, int to) { return typedRef(from, to, "real"); };
    const auto plain = [&](int k) {
      return t[k].kind == TokKind::Number && !t[k].text.contains(u'e', Qt::CaseInsensitive) && !t[k].text.startsWith(u'$');
    };
    // A unary minus belongs to the literal: R = -0.1, -0.1 = R.
    const auto signedLiteral = [&](int sign) {
      return sign >= 0 && sign + 1 < t.size() && t[sign].isOp("-") && plain(sign + 1) &&
             (sign == 0 || comparison(t[sign - 1]) || t[sign - 1].kind == TokKind::LParen ||
              isWordToken(t[sign - 1], {"WHERE", "AND", "OR", "ON", "WHEN", "HAVING", "NOT"}));
    };
    for (int i = 1; i + 1 < t.size(); ++i) {
      if (!comparison(t[i])) continue;
      int first = -1, last = -1;
      if (plain(i + 1) && realRef(leftOperand(i), i - 1)) first = last = i + 1;
      else if (signedLiteral(i + 1) && realRef(leftOperand(i), i - 1)) first = i + 1, last = i + 2;
      else if (plain(i - 1) && realRef(i + 1, rightOperand(i))) first = last = i - 1;
      if (first == last && first == i - 1 && signedLiteral(i - 2)) first = i - 2;
      if (first < 0) continue;
      t.insert(last + 1, synth(QStringLiteral(")"), TokKind::RParen));
      t.insert(first, synth(QStringLiteral("("), TokKind::LParen));
      t.insert(first, synth(QLatin1String(kRealFunction)));
      i += 3;
    }
  }

  // CAST(c AS datetime2): a datetime column's .003 becomes .0033333, a
  // datetimeoffset column keeps its own date and time without the offset.
  void temporalCasts() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (!t[i].is("CAST") || t[i + 1].kind != TokKind::LParen) continue;
      const int close = MatchingParen(t, i + 1);
      const int as = close - 2;
      if (close < 0 || as <= i + 2 || !t[as].is("AS")) continue;
      const QString target = t[as + 1].value.toLower();
      const int from = i + 2, to = as - 1;
      const char* fn = nullptr;
      if (target == QLatin1String("datetime2") && typedRef(from, to, "datetime")) fn = kDatetime2Function;
      else if (typedRef(from, to, "datetimeoffset") &&
               (target == QLatin1String("datetime2") || target == QLatin1String("datetime") ||
                target == QLatin1String("smalldatetime") || target == QLatin1String("date") || target == QLatin1String("time")))
        fn = kLocalTimeFunction;
      if (!fn) continue;
      if (fn == kDatetime2Function) {
        insertDatetime2(from, to);
        continue;
      }
      t.insert(to + 1, synth(QStringLiteral(")"), TokKind::RParen));
      t.insert(from, synth(QStringLiteral("("), TokKind::LParen));
      t.insert(from, synth(QLatin1String(fn)));
    }
  }

  // from..to, a datetime, as sqldt2(from..to, exact): the datetime2 it converts
  // to, exactly from SQL Server 2016 (compatibility level 130) on.
  void insertDatetime2(int from, int to) {
    const int major = host.serverMajor();
    t.insert(to + 1, synth(QStringLiteral(")"), TokKind::RParen));
    t.insert(to + 1, synth(major == 0 || major >= 13 ? QStringLiteral("1") : QStringLiteral("0"), TokKind::Number));
    t.insert(to + 1, synth(QStringLiteral(","), TokKind::Comma));
    t.insert(from, synth(QStringLiteral("("), TokKind::LParen));
    t.insert(from, synth(QLatin1String(kDatetime2Function)));
  }

  // datetime = datetime2: the datetime becomes a datetime2 first, its .003
  // being .0033333, so it never equals a datetime2 .003.
  void datetimeMeetsDatetime2() {
    for (int i = 1; i + 1 < t.size(); ++i) {
      if (!comparison(t[i])) continue;
      const int ls = leftOperand(i), re = rightOperand(i);
      int from = -1, to = -1;
      if (typedRef(ls, i - 1, "datetime") && typedRef(i + 1, re, "datetime2")) from = ls, to = i - 1;
      else if (typedRef(ls, i - 1, "datetime2") && typedRef(i + 1, re, "datetime")) from = i + 1, to = re;
      if (from < 0) continue;
      insertDatetime2(from, to);
      i += 5;
    }
  }

  void binaryKeys() {
    int depth = 0;
    int setDepth = -1;  // depth of an UPDATE's SET list, -1 outside it
    for (int i = 0; i < t.size(); ++i) {
      const Token& k = t[i];
      if (k.kind == TokKind::LParen) ++depth;
      if (k.kind == TokKind::RParen) --depth;
      if (k.is("SET")) setDepth = depth;
      if (depth == setDepth && isWordToken(k, {"WHERE", "FROM"})) setDepth = -1;
      if ((k.is("GROUP") || k.is("ORDER")) && i + 1 < t.size() && t[i + 1].is("BY")) {
        i = byList(i + 2);
        continue;
      }
      static const QSet<QString> comparisons = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
      if (k.kind != TokKind::Op || !comparisons.contains(k.text)) continue;
      const int ls = leftOperand(i), re = rightOperand(i);
      if (ls < 0 || re < 0) continue;
      // The = of SET col = value assigns.
      if (depth == setDepth && k.text == QLatin1String("=") && ls > 0 &&
          (t[ls - 1].is("SET") || t[ls - 1].kind == TokKind::Comma))
        continue;
      const bool binary = binaryRef(ls, i - 1) || binaryRef(i + 1, re) ||
                          (ls == i - 1 && t[ls].kind == TokKind::Binary) || (re == i + 1 && t[re].kind == TokKind::Binary);
      if (!binary) continue;
      wrap(i + 1, re);
      wrap(ls, i - 1);
      i = re + 6;
    }
  }

  // Items of a GROUP BY or ORDER BY list from `from`; returns the index of its last token.
  int byList(int from) {
    int i = from;
    while (i < t.size()) {
      if (!t[i].isName()) return i - 1;
      const int last = chainEnd(i);
      const bool item = last + 1 >= t.size() || t[last + 1].kind == TokKind::Comma ||
                        t[last + 1].kind == TokKind::RParen || t[last + 1].is("ASC") || t[last + 1].is("DESC") ||
                        isWordToken(t[last + 1], {"HAVING", "LIMIT", "UNION", "EXCEPT", "INTERSECT", "ORDER", "FOR", "OPTION"});
      if (!item) return i - 1;
      int next = last + 1;
      if (binaryRef(i, last)) {
        wrap(i, last);
        next += 3;
      }
      if (next < t.size() && (t[next].is("ASC") || t[next].is("DESC"))) ++next;
      if (next >= t.size() || t[next].kind != TokKind::Comma) return next - 1;
      i = next + 1;
    }
    return i - 1;
  }

  // ---- REPLICATE: cut at 8,000 bytes unless its text is varchar(max) or nvarchar(max)

  // The arguments [from, to) of the call whose "(" is at `open`.
  QVector<std::pair<int, int>> callArguments(int open) const {
    QVector<std::pair<int, int>> args;
    const int close = MatchingParen(t, open);
    if (close < 0) return args;
    int from = open + 1;
    int depth = 0;
    for (int k = from; k < close; ++k) {
      if (t[k].kind == TokKind::LParen) ++depth;
      if (t[k].kind == TokKind::RParen) --depth;
      if (depth == 0 && t[k].kind == TokKind::Comma) {
        args.push_back({from, k});
        from = k + 1;
      }
    }
    args.push_back({from, close});
    return args;
  }

  void addReplicateLimit(int call, int limit) {
    const int close = MatchingParen(t, call + 1);
    t.insert(close, synth(QString::number(limit), TokKind::Number));
    t.insert(close, synth(QStringLiteral(","), TokKind::Comma));
  }

  // REPLICATE(s, n) -> replicate(s, n, limit): -1 for a max type, else 4000
  // characters of Unicode text or 8000 of other text. Types written in CAST
  // and CONVERT are read here, before they become SQLite affinities.
  void replicateTypes() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (!t[i].is("REPLICATE") || t[i + 1].kind != TokKind::LParen) continue;
      const auto args = callArguments(i + 1);
      if (args.size() != 2) continue;
      int limit = 0;
      for (int k = args[0].first; k < args[0].second; ++k) {
        const bool call = k + 1 < t.size() && t[k + 1].kind == TokKind::LParen;
        if (t[k].is("MAX") && !call) limit = -1;  // MAX( is the aggregate
        else if (limit == 0 && ((t[k].kind == TokKind::String && t[k].national) || t[k].is("NVARCHAR") ||
                                t[k].is("NCHAR") || t[k].is("NTEXT")))
          limit = 4000;
      }
      if (limit != 0) addReplicateLimit(i, limit);
    }
  }

  // The REPLICATE calls the types left open: by the columns of their text.
  void replicateColumns() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (!t[i].is("REPLICATE") || t[i + 1].kind != TokKind::LParen) continue;
      const auto args = callArguments(i + 1);
      if (args.size() != 2) continue;
      int limit = 8000;
      for (int k = args[0].first; k < args[0].second; ++k) {
        if (!t[k].isName() || (k + 1 < t.size() && (t[k + 1].kind == TokKind::LParen || t[k + 1].kind == TokKind::Dot)))
          continue;
        const QString type = host.columnType(t[k].value).toLower();
        if ((type.startsWith(QLatin1String("varchar")) || type.startsWith(QLatin1String("nvarchar"))) &&
            type.endsWith(QLatin1String("(-1)")))
          limit = -1;
        else if (limit > 0 && type.startsWith(u'n'))
          limit = 4000;
      }
      addReplicateLimit(i, limit);
    }
  }

  // ---- LIKE: SQL Server's patterns under the comparison's collation

  struct LikeSide {
    QString explicitCollation;  // a COLLATE clause
    QString columnCollation;    // the first text column named
    bool unicode = false;       // an nchar/nvarchar column or an N'...' literal
  };

  void noteOperand(int from, int to, LikeSide* side) {
    for (int k = from; k < to; ++k) {
      const Token& x = t[k];
      if (x.is("COLLATE") && k + 1 < to) {
        side->explicitCollation = t[++k].text;
      } else if (x.kind == TokKind::String) {
        side->unicode |= x.national;
      } else if (x.isName() && !(k + 1 < t.size() && (t[k + 1].kind == TokKind::LParen || t[k + 1].kind == TokKind::Dot))) {
        QString collation;
        bool unicode = false;
        if (host.textColumn(x.value, &collation, &unicode)) {
          side->unicode |= unicode;
          if (side->columnCollation.isEmpty()) side->columnCollation = collation;
        }
      }
    }
  }

  static bool comparison(const Token& k) {
    static const QSet<QString> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    return k.kind == TokKind::Op && ops.contains(k.text);
  }

  // First token of the left operand of the LIKE at `like` (NOT before it excluded).
  int likeLeftStart(int end) const {
    int k = end - 1;
    for (; k >= 0; --k) {
      const Token& x = t[k];
      if (x.kind == TokKind::RParen) {
        const int open = openingParen(k);
        if (open < 0) break;
        k = open;
        continue;
      }
      if (x.kind == TokKind::LParen || x.kind == TokKind::Comma || x.kind == TokKind::Semicolon || comparison(x) ||
          isWordToken(x, {"WHERE", "AND", "OR", "NOT", "ON", "WHEN", "THEN", "ELSE", "HAVING", "SELECT", "IF",
                          "WHILE", "CHECK", "RETURN", "SET"}))
        break;
    }
    return k + 1;
  }

  // Index after the pattern operand starting at `from`.
  int likePatternEnd(int from) const {
    int k = from;
    for (; k < t.size(); ++k) {
      const Token& x = t[k];
      if (x.kind == TokKind::LParen) {
        const int close = MatchingParen(t, k);
        if (close < 0) return t.size();
        k = close;
        continue;
      }
      if (x.is("CASE")) {
        int depth = 0;
        for (; k < t.size(); ++k) {
          if (t[k].is("CASE")) ++depth;
          if (t[k].is("END") && --depth == 0) break;
        }
        continue;
      }
      if (x.kind == TokKind::RParen || x.kind == TokKind::Comma || x.kind == TokKind::Semicolon || comparison(x) ||
          isWordToken(x, {"AND", "OR", "ESCAPE", "THEN", "WHEN", "ELSE", "END", "ORDER", "GROUP", "HAVING", "UNION",
                          "EXCEPT", "INTERSECT", "FROM", "WHERE", "LIMIT", "NOT", "IS", "AS", "ON", "JOIN", "INNER",
                          "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "FOR", "OPTION", "BEGIN", "SELECT", "INSERT",
                          "UPDATE", "DELETE", "PRINT", "RETURN", "SET", "EXEC", "EXECUTE", "RAISERROR"}))
        break;
    }
    return k;
  }

  // x [NOT] LIKE p [ESCAPE e] -> x [NOT] LIKE p ESCAPE o, o the options of
  // like() (StandinLike.h): the collation of the comparison (a COLLATE clause,
  // else x's column, else p's, else the database's), whether it is Unicode,
  // and the escape character.
  void likes() {
    for (int i = 0; i < t.size(); ++i) {
      if (!t[i].is("LIKE")) continue;
      LikeSide left, right;
      const int leftEnd = i > 0 && t[i - 1].is("NOT") ? i - 1 : i;
      noteOperand(likeLeftStart(leftEnd), leftEnd, &left);
      const int patternEnd = likePatternEnd(i + 1);
      noteOperand(i + 1, patternEnd, &right);
      QString collation = !left.explicitCollation.isEmpty()    ? left.explicitCollation
                          : !right.explicitCollation.isEmpty() ? right.explicitCollation
                          : !left.columnCollation.isEmpty()    ? left.columnCollation
                          : !right.columnCollation.isEmpty()   ? right.columnCollation
                                                               : QString::fromLatin1(kCollation);
      bool unicode = left.unicode || right.unicode;
      Tokens escape;
      int replaceEnd = patternEnd;
      if (patternEnd < t.size() && t[patternEnd].is("ESCAPE")) {
        int e = patternEnd + 1;
        if (e >= t.size()) throw StandinError::syntax(t[patternEnd].text, QStringLiteral("escape character expected"));
        int last = e;
        if (t[e].kind == TokKind::LParen) last = MatchingParen(t, e);
        else if (t[e].isName()) {
          last = chainEnd(e);
          if (last + 1 < t.size() && t[last + 1].kind == TokKind::LParen) last = MatchingParen(t, last + 1);
        }
        if (last < 0) throw StandinError::syntax(t[e].text, QStringLiteral("unbalanced parenthesis"));
        for (int k = e; k <= last; ++k) escape << t[k];
        for (const Token& x : escape) unicode |= x.kind == TokKind::String && x.national;
        replaceEnd = last + 1;
      }
      const QString prefix = LikeOptionsPrefix(collation.toLatin1().constData(), unicode);
      Tokens options{synth(QStringLiteral("ESCAPE"))};
      if (escape.isEmpty()) {
        options << synth(prefix, TokKind::String);
        options.last().value = prefix;
      } else if (escape.size() == 1 && escape[0].kind == TokKind::String) {
        Token s = escape[0];
        s.value = prefix + u':' + s.value;
        options << s;
      } else {
        Token s = synth(prefix + u':', TokKind::String);
        options << synth(QStringLiteral("("), TokKind::LParen) << s << synth(QStringLiteral("||"), TokKind::Op)
                << synth(QStringLiteral("("), TokKind::LParen) << escape << synth(QStringLiteral(")"), TokKind::RParen)
                << synth(QStringLiteral(")"), TokKind::RParen);
      }
      t.remove(patternEnd, replaceEnd - patternEnd);
      for (int k = 0; k < options.size(); ++k) t.insert(patternEnd + k, options[k]);
      i = patternEnd + int(options.size()) - 1;
    }
  }

  // Replaces the name at i with its SQLite form; returns the index of the
  // last token of the reference.
  int qualifyAt(int i, bool target) {
    QStringList parts;
    int next = ReadNameParts(t, i, t.size(), &parts);
    if (parts.size() == 1 && cteNames.contains(parts[0], Qt::CaseInsensitive)) {
      t[i] = synth(QuoteSqliteName(parts[0]));
      return i;
    }
    if (!target && next < t.size() && t[next].kind == TokKind::LParen)
      throw StandinError::unsupported(QStringLiteral("table-valued function %1").arg(parts.join(u'.')), original);
    QString sqliteName;
    try {
      sqliteName = host.qualifyTable(parts);
    } catch (const StandinError& e) {
      if (e.number() != StandinError::kUnsupported) throw;
      throw StandinError::unsupported(parts.join(u'.'), original);
    }
    t.remove(i, next - i);
    t.insert(i, synth(sqliteName));
    tableRefs.push_back({sqliteName, parts.last(), QString()});
    if (target) return i;
    // Optional alias, then table hints.
    int j = i + 1;
    const bool aliased = j < t.size() && (t[j].is("AS") || (t[j].isName() && !endsTableRef(t[j])));
    if (aliased) {
      const int a = t[j].is("AS") ? j + 1 : j;
      if (a < t.size() && t[a].isName()) tableRefs.last().alias = t[a].value;
    }
    // A view read as its query keeps its name for column references.
    if (!aliased && sqliteName.startsWith(u'(')) t[i] = synth(sqliteName + QStringLiteral(" AS ") + QuoteSqliteName(parts.last()));
    if (j < t.size() && t[j].is("AS")) ++j;
    if (j < t.size() && t[j].isName() && !endsTableRef(t[j])) ++j;
    if (j + 1 < t.size() && t[j].is("WITH") && t[j + 1].kind == TokKind::LParen) {
      const int close = MatchingParen(t, j + 1);
      if (close > 0) t.remove(j, close - j + 1);
    }
    return i;
  }
};

}  // namespace

int ReadNameParts(const Tokens& sig, int at, int end, QStringList* parts) {
  parts->clear();
  if (at >= end || !sig[at].isName()) throw StandinError::syntax(at < end ? sig[at].text : QString(), QStringLiteral("name expected"));
  parts->append(sig[at].value);
  int i = at + 1;
  while (i < end && sig[i].kind == TokKind::Dot) {
    if (i + 1 < end && sig[i + 1].kind == TokKind::Dot) {  // a..b: default schema
      parts->append(QString());
      i += 1;
      continue;
    }
    if (i + 1 >= end || !sig[i + 1].isName()) break;
    parts->append(sig[i + 1].value);
    i += 2;
  }
  return i;
}

QString RewriteStatement(const Tokens& sig, int begin, int end, RewriteHost& host, int* params,
                         const QString& original, QStringList* itemTypes) {
  Tokens part = sig.mid(begin, end - begin);
  QStringList text;
  for (const Token& k : part) text << k.text;
  Rewriter r(part, host, original.isEmpty() ? text.join(u' ') : original);
  return r.run(params, itemTypes);
}

QVector<CountKind> SelectCountKinds(const Tokens& s, int b, int e) {
  QVector<CountKind> kinds;
  if (b >= e || !s[b].is("SELECT")) return kinds;
  int i = b + 1;
  if (i < e && (s[i].is("DISTINCT") || s[i].is("ALL"))) ++i;
  if (i < e && s[i].is("TOP")) {
    ++i;
    if (i < e && s[i].kind == TokKind::LParen) i = MatchingParen(s, i) + 1;
    else ++i;
    if (i <= b) return kinds;
    if (i < e && s[i].is("PERCENT")) ++i;
  }
  int start = i, depth = 0;
  auto item = [&](int from, int to) {
    if (from + 1 < to && s[from].isName() && s[from + 1].isOp("=")) from += 2;
    CountKind kind = CountKind::None;
    if (from + 1 < to && (s[from].is("COUNT") || s[from].is("COUNT_BIG")) && s[from + 1].kind == TokKind::LParen) {
      const int close = MatchingParen(s, from + 1);
      const bool whole = close > 0 && (close + 1 == to || s[close + 1].is("AS") ||
                                       (close + 2 == to && s[close + 1].isName()));
      if (whole) kind = s[from].is("COUNT") ? CountKind::Count : CountKind::CountBig;
    }
    kinds << kind;
  };
  for (; i < e; ++i) {
    if (s[i].kind == TokKind::LParen) ++depth;
    else if (s[i].kind == TokKind::RParen) --depth;
    if (depth != 0) continue;
    if (s[i].kind == TokKind::Comma) {
      item(start, i);
      start = i + 1;
    } else if (s[i].is("FROM") || s[i].is("WHERE") || s[i].is("UNION") || s[i].is("ORDER") ||
               s[i].kind == TokKind::Semicolon) {
      break;
    }
  }
  item(start, i);
  return kinds;
}

QString NoTablesHost::qualifyTable(const QStringList& parts) {
  throw StandinError::unsupported(m_what, parts.join(u'.'));
}

QString NoTablesHost::columnType(const QString& name) {
  const SiColumn* c = m_table ? m_table->column(name) : nullptr;
  return c ? c->type.name : QString();
}
