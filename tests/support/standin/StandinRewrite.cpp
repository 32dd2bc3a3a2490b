#include "StandinRewrite.h"

#include <cmath>
#include <limits>

#include "StandinGroupingSets.h"
#include "StandinStarItems.h"
#include "StandinQueryClauses.h"
#include "StandinRewriter.h"
#include "StandinColumnCounts.h"
#include "StandinScalarSubquery.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include "StandinCollation.h"
#include "StandinParse.h"
#include "StandinBuiltins.h"
#include "StandinCollationConflict.h"
#include "StandinConcat.h"
#include "StandinDataLength.h"
#include "StandinWindows.h"
#include "StandinError.h"
#include "StandinFreeTexts.h"
#include "StandinPivot.h"
#include "StandinQuantified.h"
#include "StandinModel.h"
#include "StandinMoreBuiltins.h"
#include "StandinPhrasing.h"
#include "StandinLike.h"
#include "StandinSqlite.h"
#include "StandinStatements.h"
#include "StandinStoredValues.h"
#include "StandinStringSplit.h"
#include "StandinUserFunctions.h"
#include "StandinValueConstructors.h"
#include "StandinValues.h"

namespace statement_rewrite {

bool isWordToken(const Token& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (t.is(w)) return true;
  return false;
}

}  // namespace statement_rewrite

using namespace statement_rewrite;

namespace {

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

// "CAST and CONVERT (Transact-SQL)": the target is a system-supplied type,
// alias types cannot be used; a name that is none on the server's version
// (date before SQL Server 2008, xml before 2005) fails with 243. A type
// written otherwise than as one word, one the stand-in does not hold, and
// (max) on SQL Server 2000 are refused.
void checkCastType(const Tokens& s, int from, int to, int major, const QString& original) {
  if (major <= 0) major = 99;
  const Token& f = s[from];
  const QString w = f.value.toLower();
  const bool dotted = from + 1 < to && s[from + 1].kind == TokKind::Dot;
  if (major < 9)
    for (int k = from + 1; k < to; ++k)
      if (s[k].is("MAX")) throw StandinError::unsupported(QStringLiteral("(max) on SQL Server 2000"), original);
  static const QSet<QString> synonyms = {QStringLiteral("dec"), QStringLiteral("integer"), QStringLiteral("double"),
                                         QStringLiteral("rowversion"), QStringLiteral("character"),
                                         QStringLiteral("national")};
  const SqlTypeInfo* info = FindSqlType(w);
  if (!dotted && ((info && info->minMajor <= major) || synonyms.contains(w))) return;
  static const QSet<QString> clr = {QStringLiteral("hierarchyid"), QStringLiteral("geometry"),
                                    QStringLiteral("geography")};
  if (f.kind != TokKind::Word || dotted || (clr.contains(w) && major >= 10))
    throw StandinError::unsupported(QStringLiteral("a CAST or CONVERT to %1").arg(TokenText(s, from, to)), original);
  StandinError e(243, QStringLiteral("42000"), QStringLiteral("Type %1 is not a defined system type.").arg(f.text));
  e.setAt(f.pos, f.text);
  throw e;
}

// The SQLite type of a CAST; its value keeps the T-SQL type as written,
// with its length or precision (varchar(2), decimal(5,2)).
Token castType(const Tokens& s, int from, int to, int major, const QString& original) {
  checkCastType(s, from, to, major, original);
  QString written = s[from].value;
  for (int k = from + 1; k < to; ++k) written += s[k].text;
  const TypeSpec type = ParseDeclType(written);
  if (type.hasFractionScale() && type.scale > 7)
    for (int k = from + 1; k < to; ++k)
      if (s[k].kind == TokKind::Number) throw InvalidScale(type.scale, s[k]);
  return CastTypeToken(written);
}

// Index after a type written as name [ ( a [, b] ) ] (the name maybe in
// brackets, as the catalog keeps it); -1 for a type written otherwise.
int skipType(const Tokens& s, int at, int end) {
  if (at >= end || !s[at].isName()) return -1;
  ++at;
  if (at < end && s[at].kind == TokKind::LParen) {
    const int close = MatchingParen(s, at);
    if (close < 0 || close >= end) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced parenthesis"));
    at = close + 1;
  }
  return at;
}

}  // namespace

namespace statement_rewrite {

Token CastTypeToken(const QString& tsqlType) {
  Token t = SynthToken(sqliteCastType(tsqlType.section(u'(', 0, 0).trimmed()));
  t.value = tsqlType;
  return t;
}

QString Rewriter::run(int* params, QStringList* itemTypes) {
  if (const SiDatabaseModel* m = host.userFunctions()) t = InlineUserFunctions(*m, t, original, host.functionRunner());
  rejectVariables();
  RewriteNiladicFunctions(t);
  RewriteRandCalls(t, original, host.serverMajor(), host.functionRunner() != nullptr);
  RewriteStringSplit(t, original, host.serverMajor());
  RewriteGroupingSets(t, original, host.serverMajor());
  RefuseUnfollowedFunctions(t, original, host.serverMajor());
  RewriteTrimFrom(t, original, host.serverMajor());
  RewritePivots(t, original, host);
  RewriteQuantifiedComparisons(t, original);
  // FOR XML, FOR JSON and FOR BROWSE shape a result in ways not followed here.
  for (int k = 0; k + 1 < t.size(); ++k)
    if (t[k].is("FOR") && (t[k + 1].is("XML") || t[k + 1].is("JSON") || t[k + 1].is("BROWSE")))
      throw StandinError::unsupported(QStringLiteral("FOR %1").arg(t[k + 1].text.toUpper()), original);
  RewriteChoiceCalls(t, original);
  RewriteStringAggCalls(t, original);
  CheckWindows(t, host.serverMajor(), original);
  replicateTypes();
  convertFunctions();
  collations();
  RewriteValueConstructors(t, host, original);
  offsetFetch();
  moveTop();
  selectAliases();
  CheckQueryClauses(t, host.serverMajor(), original);
  ExpandStarItems(t, host);
  RewriteColumnLists(t, original);
  commonTableExpressions();
  deleteFrom();
  qualifyTables();
  schemaQualifiedColumns();
  TypeStringSplitColumns(t, host, tableRefs, original);
  CheckUngroupedColumns(t, host, tableRefs, original);
  CheckImplicitConversions(t, host, tableRefs, original);
  TypeInsertedRows(t, host, tableRefs, original);
  collateOperands();
  replicateColumns();
  expressionCollations();
  localeCasing();
  TypeDataLengths(t, host, tableRefs, original);
  PrepareBuiltinCalls(t, host);
  if (items) SelectItemDeclarations(t, host, tableRefs, items);
  if (nulls) *nulls = SelectItemNullability(t, host, tableRefs);
  MarkConcatenations(t, host, tableRefs, itemTypes);
  binaryKeys();
  realLiterals();
  datetimeMeetsDatetime2();
  temporalCasts();
  literalComparisons();
  likes();
  CheckScalarSubqueries(t);
  topRowCounts();
  pageCountsStandAlone();
  splitTies();
  SpellingTieAggregates(t);
  const QString sql = sqliteText(t, params);
  aliasesOutsideTheirPlace();
  return sql;
}

// A select list's alias that SQLite would read where SQL Server sees none:
// with the aliases renamed, what SQLite no longer finds is a column SQL
// Server does not find either (207).
void Rewriter::aliasesOutsideTheirPlace() {
  QStringList names;
  const QVector<int> at = SelectAliasTokens(t, tableRefs, &names);
  if (at.isEmpty()) return;
  Tokens renamed = t;
  for (int k : at) {
    Token r = SynthToken(QuoteSqliteName(renamed[k].value + QStringLiteral(" (select alias)")), TokKind::Quoted);
    r.value = renamed[k].value + QStringLiteral(" (select alias)");
    renamed[k] = r;
  }
  const QString error = host.preparedError(sqliteText(renamed, nullptr));
  static const QLatin1String kNoColumn("no such column: ");
  if (!error.startsWith(kNoColumn)) return;
  const QString column = error.mid(kNoColumn.size()).trimmed();
  if (names.contains(column, Qt::CaseInsensitive)) throw StandinError::invalidColumn(column);
}

QString Rewriter::sqliteText(const Tokens& toks, int* params) const {
  QStringList out;
  int count = 0;
  for (int i = 0; i < toks.size(); ++i) {
    const Token& k = toks[i];
    switch (k.kind) {
      // A literal without N is varchar of the database's code page: what it lacks is gone before any comparison.
      case TokKind::String: {
        bool known = true;
        out << QuoteSqlString(k.national ? k.value : ToCodePage1252(k.value, &known));
        if (!known) throw StandinError(StandinError::kUnsupported, QStringLiteral("42000"), CodePageRefusal(k.value));
        break;
      }
      case TokKind::Quoted: out << QuoteSqliteName(k.value); break;
      case TokKind::Binary: out << QStringLiteral("X'%1'").arg(k.value.size() % 2 ? u'0' + k.value : k.value); break;
      case TokKind::Param:
        count = numberedParams ? qMax(count, k.text.mid(1).toInt()) : count + 1;
        out << k.text;
        break;
      case TokKind::Number: {
        // A decimal literal of more digits than a double holds goes as text,
        // so a decimal column stores every digit (SQLite keeps such text as it is).
        // A money constant ($12.50) is its number.
        const QString number = k.text.startsWith(u'$') ? k.text.mid(1) : k.text;
        int significant = 0;
        for (QChar c : number) significant += c.isDigit() ? 1 : 0;
        const bool plain = !number.contains(u'e', Qt::CaseInsensitive);
        if (!plain) {
          // A float constant SQLite would read as infinity or a subnormal double.
          const double d = number.toDouble();
          if (!std::isfinite(d) || (d != 0 && std::fabs(d) < std::numeric_limits<double>::min()))
            throw StandinError::unsupported(QStringLiteral("a float constant past float's range"), original);
        }
        if (plain && (significant > 18 || (significant > 15 && number.contains(u'.')))) {
          // A unary minus belongs to the text: "- 'x'" would make a double of it.
          const bool unary = i > 0 && toks[i - 1].isOp("-") &&
                             (i < 2 || toks[i - 2].kind == TokKind::Op || toks[i - 2].kind == TokKind::LParen ||
                              toks[i - 2].kind == TokKind::Comma || toks[i - 2].is("SELECT") || toks[i - 2].is("WHERE") ||
                              toks[i - 2].is("AND") || toks[i - 2].is("OR") || toks[i - 2].is("THEN") || toks[i - 2].is("ELSE") ||
                              toks[i - 2].is("WHEN"));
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

void Rewriter::rejectVariables() {
  for (const Token& k : t)
    if (k.kind == TokKind::Variable) throw StandinError::unsupported(QStringLiteral("variable %1").arg(k.text), original);
}

// NULLIF(a, b) is "CASE WHEN a = b THEN NULL ELSE a END" ("NULLIF
// (Transact-SQL)"), so a and b compare as = compares them: converted by
// type precedence, under the collation, trailing blanks aside.
void Rewriter::nullifAsCase(int at) {
  const int close = MatchingParen(t, at + 1);
  if (close < 0) return;
  int comma = -1;
  for (int k = at + 2; k < close && comma < 0; ++k) {
    if (t[k].kind == TokKind::LParen) k = MatchingParen(t, k);
    else if (t[k].kind == TokKind::Comma) comma = k;
    if (k < 0) return;
  }
  if (comma < 0) return;
  const Tokens a = t.mid(at + 2, comma - at - 2), b = t.mid(comma + 1, close - comma - 1);
  if (a.size() == 1 && a[0].is("NULL"))
    throw StandinError(4151, QStringLiteral("42000"),
                       QStringLiteral("The type of the first argument to NULLIF cannot be the NULL constant because "
                                      "the type of the first argument has to be known."));
  for (const Token& k : a)
    if (k.kind == TokKind::Param)  // written twice it would take two parameters
      throw StandinError::unsupported(QStringLiteral("NULLIF of a parameter"), original);
  const auto grouped = [](const Tokens& x) {
    if (x.size() == 1) return x;
    Tokens g{SynthToken(QStringLiteral("("), TokKind::LParen)};
    g += x;
    g << SynthToken(QStringLiteral(")"), TokKind::RParen);
    return g;
  };
  Tokens out{SynthToken(QStringLiteral("CASE")), SynthToken(QStringLiteral("WHEN"))};
  out += grouped(a);
  out << SynthToken(QStringLiteral("="), TokKind::Op);
  out += grouped(b);
  out << SynthToken(QStringLiteral("THEN")) << SynthToken(QStringLiteral("NULL")) << SynthToken(QStringLiteral("ELSE"));
  out += grouped(a);
  out << SynthToken(QStringLiteral("END"));
  t.remove(at, close - at + 1);
  for (int k = 0; k < out.size(); ++k) t.insert(at + k, out[k]);
}

// COALESCE of NULL constants alone fails with 4127 ("COALESCE (Transact-SQL)").
void Rewriter::coalesceOfNulls(int at) {
  const int close = MatchingParen(t, at + 1);
  if (close < 0) return;
  for (int k = at + 2; k < close; ++k)
    if (!t[k].is("NULL") && t[k].kind != TokKind::Comma) return;
  throw StandinError(4127, QStringLiteral("42000"),
                     QStringLiteral("At least one of the arguments to COALESCE must be an expression that is not the "
                                    "NULL constant."));
}

void Rewriter::convertFunctions() {
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != TokKind::Word || t[i + 1].kind != TokKind::LParen) continue;
    if (t[i].is("PARSE") || t[i].is("TRY_PARSE")) RewriteParseCall(t, i, host.serverMajor(), original);
    // TRY_CAST and TRY_CONVERT: CAST and CONVERT whose failed conversion is NULL.
    if (t[i].is("TRY_CAST") || t[i].is("TRY_CONVERT")) {
      t[i] = SynthToken(QLatin1String(t[i].is("TRY_CAST") ? "CAST" : "CONVERT"));
      t[i].tryCast = true;
    }
    if (t[i].is("NULLIF")) {
      nullifAsCase(i);
    } else if (t[i].is("COALESCE")) {
      coalesceOfNulls(i);
    } else if (t[i].is("ISNULL")) {
      t[i] = SynthToken(QStringLiteral("IFNULL"));
    } else if (t[i].is("OBJECT_ID")) {
      // Whether there is such an object: a catalog view's too (see fnObjectId).
      const int close = MatchingParen(t, i + 1);
      if (close > 0 && close + 2 < t.size() && t[close + 1].is("IS") &&
          (t[close + 2].is("NULL") || (close + 3 < t.size() && t[close + 2].is("NOT") && t[close + 3].is("NULL"))))
        t[i] = SynthToken(QStringLiteral("standin_object_exists"));
    } else if (t[i].is("COUNT_BIG")) {
      // SQLite's count is 64-bit already; the result column is typed bigint by the session.
      t[i] = SynthToken(QStringLiteral("COUNT"));
    } else if (t[i].is("SUBSTRING")) {
      t[i] = SynthToken(QString::fromLatin1(kSubstringFunction));
    } else if ((t[i].is("DATEPART") || t[i].is("DATEDIFF") || t[i].is("DATEDIFF_BIG") || t[i].is("DATENAME")) && i + 3 < t.size() && t[i + 2].kind == TokKind::Word &&
               t[i + 3].kind == TokKind::Comma) {
      // The part is a word in T-SQL, a string for the function here.
      Token part = SynthToken(QuoteSqlString(t[i + 2].text), TokKind::String);
      part.value = t[i + 2].text;
      t[i + 2] = part;
    } else if (t[i].is("CONVERT")) {
      const int close = MatchingParen(t, i + 1);
      if (close < 0) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced CONVERT"));
      const int typeEnd = skipType(t, i + 2, close);
      // CONVERT(int) lacks its expression; [varchar](10) and double precision are types too.
      if (typeEnd == close) throw StandinError::syntax(t[close], QStringLiteral("CONVERT(type, expression) expected"));
      if (typeEnd < 0 || typeEnd > close || t[typeEnd].kind != TokKind::Comma)
        throw StandinError::unsupported(QStringLiteral("CONVERT to a type written so"), original);
      int exprEnd = typeEnd + 1;
      int depth = 0;
      for (; exprEnd < close; ++exprEnd) {
        if (t[exprEnd].kind == TokKind::LParen) ++depth;
        if (t[exprEnd].kind == TokKind::RParen) --depth;
        if (depth == 0 && t[exprEnd].kind == TokKind::Comma) break;  // the style follows
      }
      Token type = castType(t, i + 2, typeEnd, host.serverMajor(), original);
      // A style is a number, maybe in parentheses as the catalog keeps it: (112).
      if (exprEnd + 2 == close && t[exprEnd + 1].kind == TokKind::Number) type.style = t[exprEnd + 1].text.toInt();
      else if (exprEnd + 4 == close && t[exprEnd + 1].kind == TokKind::LParen &&
               t[exprEnd + 2].kind == TokKind::Number && t[exprEnd + 3].kind == TokKind::RParen)
        type.style = t[exprEnd + 2].text.toInt();
      else if (exprEnd < close && !(exprEnd + 2 == close && t[exprEnd + 1].is("NULL")))
        throw StandinError::unsupported(QStringLiteral("CONVERT style that is no constant"), original);
      Tokens repl;
      const bool guid = type.value.compare(QLatin1String("uniqueidentifier"), Qt::CaseInsensitive) == 0;
      if (guid && t[i].tryCast)
        throw StandinError::unsupported(QStringLiteral("TRY_CONVERT to uniqueidentifier"), original);
      repl << SynthToken(guid ? QString::fromLatin1(kGuidTextFunction) : QStringLiteral("CAST"))
           << SynthToken(QStringLiteral("("), TokKind::LParen);
      repl[0].tryCast = t[i].tryCast;
      if (exprEnd + 2 == close && t[exprEnd + 1].is("NULL")) {
        repl << SynthToken(QStringLiteral("NULL"));  // a NULL style gives NULL
      } else {
        for (int k = typeEnd + 1; k < exprEnd; ++k) repl << t[k];
      }
      if (!guid) repl << SynthToken(QStringLiteral("AS")) << type;
      repl << SynthToken(QStringLiteral(")"), TokKind::RParen);
      t.remove(i, close - i + 1);
      for (int k = 0; k < repl.size(); ++k) t.insert(i + k, repl[k]);
    } else if (t[i].is("CAST")) {
      const int close = MatchingParen(t, i + 1);
      if (close < 0) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced CAST"));
      int depth = 0;
      int as = -1;
      for (int k = i + 1; k < close; ++k) {
        if (t[k].kind == TokKind::LParen) ++depth;
        if (t[k].kind == TokKind::RParen) --depth;
        if (depth == 1 && t[k].is("AS")) as = k;
      }
      // CAST(x) and CAST(x AS) fail at their ")"; where else an expression without AS ends is not told here.
      if (as < 0 && close != i + 3) throw StandinError::syntaxUnplaced(QStringLiteral("CAST(x AS type) expected"));
      if (as < 0 || as + 1 >= close) throw StandinError::syntax(t[close], QStringLiteral("CAST(x AS type) expected"));
      const Token type = castType(t, as + 1, close, host.serverMajor(), original);
      if (type.value.compare(QLatin1String("uniqueidentifier"), Qt::CaseInsensitive) == 0) {
        if (t[i].tryCast) throw StandinError::unsupported(QStringLiteral("TRY_CAST to uniqueidentifier"), original);
        // A uniqueidentifier as SQL Server converts one (8169 for text that is
        // none), ordered as one (collateOperands).
        t.remove(as, close - as);
        t[i] = SynthToken(QString::fromLatin1(kGuidTextFunction));
        continue;
      }
      t.remove(as + 1, close - as - 1);
      t.insert(as + 1, type);
    }
  }
}

// expr COLLATE name: sorted and compared under that collation.
void Rewriter::collations() {
  for (int i = 0; i < t.size(); ++i) {
    if (!t[i].is("COLLATE")) continue;
    if (i + 1 < t.size() && t[i + 1].kind == TokKind::Quoted)
      throw StandinError::unsupported(QStringLiteral("a collation name in brackets"), original);
    if (i + 1 >= t.size() || t[i + 1].kind != TokKind::Word)
      throw StandinError::syntax(i + 1 < t.size() ? t[i + 1] : t[i], QStringLiteral("collation name expected"));
    // The name as written stays its value: collation precedence tells two names apart.
    Token name = SynthToken(QString::fromLatin1(ClauseCollation(t[i + 1].text, host.serverMajor())));
    name.value = t[i + 1].value;
    t[i + 1] = name;
  }
}

// The T-SQL type of the expression ending at `last` (a column, a literal,
// CAST/CONVERT, a string function over one of them); "" when not known here.
QString Rewriter::operandType(int last) const {
  if (last < 0) return {};
  const Token& k = t[last];
  if (k.kind == TokKind::String) return k.national ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
  if (k.kind == TokKind::Number) return k.text.contains(u'.') ? QStringLiteral("numeric") : QStringLiteral("int");
  if (k.isName()) {
    if (last + 1 < t.size() && t[last + 1].kind == TokKind::LParen) return {};
    // The column the name binds to (its qualifier's table, else its own query's), as the typing finds it.
    int first = last;
    while (first >= 2 && t[first - 1].kind == TokKind::Dot && t[first - 2].isName()) first -= 2;
    if (const QString bound = TypeOfExpression(t, host, tableRefs, first, last + 1).name; !bound.isEmpty()) return bound;
    return host.columnType(k.value).section(u'(', 0, 0).section(u' ', 0, 0).toLower();
  }
  if (k.kind != TokKind::RParen) return {};
  const int open = MatchingOpenParen(t, last);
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
  for (int depth = 0; end < last; ++end) {
    if (t[end].kind == TokKind::LParen) ++depth;
    if (t[end].kind == TokKind::RParen) --depth;
    if (depth == 0 && t[end].kind == TokKind::Comma) break;
  }
  return operandType(end - 1);
}

// expr COLLATE name takes character expressions only (447). Non-Unicode
// text under a binary collation sorts by its code page's bytes. A
// uniqueidentifier made by CAST or CONVERT sorts as one.
void Rewriter::collateOperands() {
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
    const QString written = t[i + 1].value;
    const bool codePageText = character.contains(type) && !type.startsWith(u'n');
    // Non-Unicode text made of another code page: the stand-in has no table of its characters.
    if (codePageText && written.compare(QLatin1String("database_default"), Qt::CaseInsensitive) != 0 &&
        !CollationCodePage1252(written) && !written.contains(QLatin1String("_UTF8"), Qt::CaseInsensitive))
      throw StandinError::unsupported(
          QStringLiteral("%1 under %2, a collation of a code page other than 1252").arg(type, written), original);
    // Under a SQL collation varchar and nvarchar sort apart, and a binary
    // one orders varchar by its code page: the operand's type says which.
    if (character.contains(type)) {
      const bool databaseDefault = written.compare(QLatin1String("database_default"), Qt::CaseInsensitive) == 0;
      t[i + 1] = SynthToken(QString::fromLatin1(TextCollation(databaseDefault ? QString() : written, !codePageText)));
      t[i + 1].value = written;
    }
  }
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].is(kGuidTextFunction) || t[i + 1].kind != TokKind::LParen) continue;
    const int close = MatchingParen(t, i + 1);
    if (close < 0 || (close + 1 < t.size() && t[close + 1].is("COLLATE"))) continue;
    t.insert(close + 1, SynthToken(QStringLiteral("COLLATE")));
    t.insert(close + 2, SynthToken(QString::fromLatin1(kGuidCollation)));
  }
}

}  // namespace statement_rewrite

int ReadNameParts(const Tokens& sig, int at, int end, QStringList* parts) {
  parts->clear();
  if (at >= end || !sig[at].isName()) throw StandinError::syntax(TokenAt(sig, at), QStringLiteral("name expected"));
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
                         const QString& original, QStringList* itemTypes, QVector<SelectItemType>* items,
                         QStringList* nulls) {
  Tokens part = sig.mid(begin, end - begin);
  QStringList text;
  for (const Token& k : part) text << k.text;
  Rewriter r(part, host, original.isEmpty() ? text.join(u' ') : original);
  r.items = items;
  r.nulls = nulls;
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
    if (i + 1 < e && s[i].is("WITH") && s[i + 1].is("TIES")) i += 2;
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
  return c ? c->type.sqliteDecl() : QString();
}
