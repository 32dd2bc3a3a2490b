#include "StandinBuiltins.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cstring>

#include "StandinCollation.h"
#include "StandinConvert.h"
#include "StandinDatabase.h"
#include "StandinDecimal.h"
#include "StandinError.h"
#include "StandinFunctionArgs.h"
#include "StandinLike.h"
#include "StandinMoreBuiltins.h"
#include "StandinOperandTypes.h"
#include "StandinParse.h"
#include "StandinPhrasing.h"
#include "StandinRewrite.h"
#include "StandinRowFailures.h"
#include "StandinServer.h"
#include "StandinSqlite.h"
#include "StandinStoredValues.h"
#include "StandinValues.h"

namespace {

using standinfn::contextOf;
using standinfn::intArgument;
using standinfn::isNull;
using standinfn::refuse;
using standinfn::resultText;
using standinfn::textOf;

void sqlServerError(sqlite3_context* ctx, int number, const QString& message) {
  RaiseExpressionFailure(ctx, QStringLiteral("SQLSERVER|%1|42000|%2").arg(number).arg(message).toUtf8());
}

// CHAR(n): code page 1252, the database's.
void fnChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  const qint64 n = intArgument(argv[0]);
  if (n < 0 || n > 255) return sqlite3_result_null(ctx);
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  const char16_t c = n >= 0x80 && n < 0xA0 ? high[n - 0x80] : char16_t(n);
  resultText(ctx, QString(QChar(c)));
}

// SUBSTRING(s, start, length): the characters from start to start + length - 1 that exist.
void fnSubstring(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
  const qint64 start = sqlite3_value_int64(argv[1]);
  const qint64 length = sqlite3_value_int64(argv[2]);
  if (length < 0) return sqlServerError(ctx, 537, QStringLiteral("Invalid length parameter passed to the LEFT or SUBSTRING function."));
  const qint64 from = qMax<qint64>(start, 1);
  const qint64 to = start + length;  // one past the last
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
    const QByteArray b(static_cast<const char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    const QByteArray part = to <= from || from > b.size() ? QByteArray() : b.mid(from - 1, to - from);
    return sqlite3_result_blob(ctx, part.constData(), int(part.size()), SQLITE_TRANSIENT);
  }
  const QString s = textOf(argv[0]);
  resultText(ctx, to <= from || from > s.size() ? QString() : s.mid(from - 1, to - from));
}

// STUFF(s, start, length, replacement): NULL for a start outside the text or a negative length.
void fnStuff(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
  const QString s = textOf(argv[0]);
  const qint64 start = sqlite3_value_int64(argv[1]);
  const qint64 length = sqlite3_value_int64(argv[2]);
  if (start < 1 || start > s.size() || length < 0) return sqlite3_result_null(ctx);
  const QString replacement = isNull(argv[3]) ? QString() : textOf(argv[3]);
  resultText(ctx, s.left(start - 1) + replacement + s.mid(start - 1 + length));
}

// CONCAT(a, b, ...): NULL is empty text; a number of no known type (a float) is refused.
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  QString out;
  for (int i = 0; i < argc; ++i) {
    switch (sqlite3_value_type(argv[i])) {
      case SQLITE_NULL: break;
      case SQLITE_INTEGER: out += QString::number(sqlite3_value_int64(argv[i])); break;
      case SQLITE_TEXT: out += textOf(argv[i]); break;
      case SQLITE_FLOAT: return refuse(ctx, "CONCAT of a number of no known type");
      default: return refuse(ctx, "CONCAT of a binary value");
    }
  }
  resultText(ctx, out);
}

// LEFT(s, n) and RIGHT(s, n): 536 for a negative n, as SQL Server words it.
template <bool fromLeft>
void fnSide(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  const qint64 n = sqlite3_value_int64(argv[1]);
  if (n < 0)
    return sqlServerError(ctx, 536, QStringLiteral("Invalid length parameter passed to the %1 function.")
                                        .arg(QLatin1String(fromLeft ? "left" : "right")));
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
    const QByteArray b(static_cast<const char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    const QByteArray part = fromLeft ? b.left(n) : b.right(n);
    return sqlite3_result_blob(ctx, part.constData(), int(part.size()), SQLITE_TRANSIENT);
  }
  const QString s = textOf(argv[0]);
  resultText(ctx, fromLeft ? s.left(n) : s.right(n));
}

// SPACE(n): NULL for a negative n.
void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || sqlite3_value_int64(argv[0]) < 0) return sqlite3_result_null(ctx);
  resultText(ctx, QString(qMin<qint64>(sqlite3_value_int64(argv[0]), 8000), u' '));
}

void fnReverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  QString s = textOf(argv[0]);
  std::reverse(s.begin(), s.end());
  resultText(ctx, s);
}

// ASCII(s): the code page 1252 byte of the first character.
void fnAscii(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  const QString s = textOf(argv[0]);
  if (s.isEmpty()) return sqlite3_result_null(ctx);
  bool known = true;
  const QString kept = ToCodePage1252(s.left(s[0].isHighSurrogate() ? 2 : 1), &known);
  if (!known) {
    // Its best fit in code page 1252 is not known here.
    const QByteArray u = (QLatin1String(kConversionFailure) + QString::number(StandinError::kUnsupported) + u'|' +
                          CodePageRefusal(s))
                             .toUtf8();
    return sqlite3_result_error(ctx, u.constData(), int(u.size()));
  }
  sqlite3_result_int(ctx, CodePage1252Byte(kept[0].unicode()));
}

// QUOTENAME(s [, q]): [s], "s", 's', (s), <s>, {s} or `s` with the closing
// character doubled; NULL past 128 characters or for another quote character.
void fnQuoteName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) return sqlite3_result_null(ctx);
  const QString s = textOf(argv[0]);
  const QString q = argc > 1 ? textOf(argv[1]) : QStringLiteral("[");
  if (s.size() > 128) return sqlite3_result_null(ctx);
  if (q.size() != 1) return refuse(ctx, "QUOTENAME with a quote of other than one character");
  QChar open, close;
  if (q == QLatin1String("[") || q == QLatin1String("]")) open = u'[', close = u']';
  else if (q == QLatin1String("\"")) open = close = u'"';
  else if (q == QLatin1String("'")) open = close = u'\'';
  else if (q == QLatin1String("(") || q == QLatin1String(")")) open = u'(', close = u')';
  else if (q == QLatin1String("<") || q == QLatin1String(">")) open = u'<', close = u'>';
  else if (q == QLatin1String("{") || q == QLatin1String("}")) open = u'{', close = u'}';
  else if (q == QLatin1String("`")) open = close = u'`';
  else return sqlite3_result_null(ctx);  // "NULL is returned" for an unacceptable quote character
  // Whether these double their closing character inside is not documented.
  if (open != u'[' && open != u'"' && open != u'\'' && s.contains(close))
    return refuse(ctx, "QUOTENAME of a text holding its closing ), >, } or `");
  resultText(ctx, open + QString(s).replace(close, QString(2, close)) + close);
}

// sqlbytes(x): the bytes of a text as UTF-8 keeps it (a _UTF8 column's varchar).
void fnBytes(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
}

// sqldateadd(part, n, value, type): DATEADD of a value of that type.
void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
  QString out, message;
  int error = 0;
  if (!DateAddValue(textOf(argv[0]), sqlite3_value_int64(argv[1]), textOf(argv[2]), textOf(argv[3]), &out, &error, &message)) {
    if (error == StandinError::kUnsupported) return refuse(ctx, message);
    const QByteArray u = QStringLiteral("SQLSERVER|%1|%2|%3")
                             .arg(error)
                             .arg(QLatin1String(error == 517 ? "22008" : error == 241 ? "22007" : "42000"), message)
                             .toUtf8();
    return RaiseExpressionFailure(ctx, u);
  }
  resultText(ctx, out);
}

// sqldatetrunc(part, value, type): DATETRUNC of a value of that type.
void fnDateTrunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[1])) return sqlite3_result_null(ctx);
  QString out, message;
  int error = 0;
  if (!DateTruncValue(textOf(argv[0]), textOf(argv[1]), textOf(argv[2]), &out, &error, &message)) {
    if (error == StandinError::kUnsupported) return refuse(ctx, message);
    const QByteArray u = QStringLiteral("SQLSERVER|%1|%2|%3")
                             .arg(error)
                             .arg(QLatin1String(error == 241 ? "22007" : error == 9837 ? "22008" : "42000"), message)
                             .toUtf8();
    return RaiseExpressionFailure(ctx, u);
  }
  resultText(ctx, out);
}

// sqldatebucket(part, n, value, [origin,] type): DATE_BUCKET of a value of that type.
void fnDateBucket(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
  const qint64 n = sqlite3_value_int64(argv[1]);
  if (n > 2147483647LL)
    return sqlServerError(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
  QString out, message;
  int error = 0;
  if (argc == 5 && isNull(argv[3])) return sqlite3_result_null(ctx);
  const QString origin = argc == 5 ? textOf(argv[3]) : QString();
  if (!DateBucketValue(textOf(argv[0]), n, textOf(argv[2]), origin, textOf(argv[argc - 1]), &out, &error, &message)) {
    if (error == StandinError::kUnsupported) return refuse(ctx, message);
    return sqlServerError(ctx, error, message);
  }
  resultText(ctx, out);
}

// SCHEMA_ID([name]): the default schema's (dbo) without a name.
void fnSchemaId(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (!fc->current) return sqlite3_result_null(ctx);
  if (argc == 0) return sqlite3_result_int(ctx, 1);
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  const SiSchema* s = fc->current->model().schema(textOf(argv[0]));
  if (!s) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, s->id);
}

// OBJECT_DEFINITION(id): a module's text; NULL for an object without one.
void fnObjectDefinition(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (!fc->current || isNull(argv[0])) return sqlite3_result_null(ctx);
  const int id = sqlite3_value_int(argv[0]);
  const SiModelIndex& index = fc->current->model().index();
  if (const auto m = index.modules.constFind(id); m != index.modules.constEnd()) return resultText(ctx, (*m)->text);
  const auto o = index.objects.constFind(id);
  // A DEFAULT or CHECK constraint: its definition as the catalog views hold it.
  QString text;
  if (o != index.objects.constEnd() && (o->xtype == QLatin1String("D") || o->xtype == QLatin1String("C")) &&
      fc->current->model().constraintDefinition(id, &text))
    return resultText(ctx, text);
  sqlite3_result_null(ctx);
}

SiCollation collationArg(sqlite3_value* v) {
  SiCollation c;
  if (!CollationOfSqliteName(textOf(v), &c)) CollationOfSqliteName(QString::fromLatin1(kCollation), &c);
  return c;
}

// The first place at or after `from` where `find` is in `s` under the
// collation; -1 when none, or when a comparison on the way is undecided (*why).
qsizetype findUnder(const SiCollation& c, const QString& s, const QString& find, qsizetype from, QString* why) {
  const qsizetype n = find.size();
  if (n == 0) return -1;
  for (qsizetype i = from; i + n <= s.size(); ++i) {
    const QStringView part = QStringView(s).mid(i, n);
    // Blanks at the end are not ignored inside a text as they are at its end.
    if (part.back() == u' ' && find.back() != u' ') continue;
    if (part.back() != u' ' && find.back() == u' ') continue;
    if (EqualText(c, part, find, why)) return i;
    if (!why->isEmpty()) return -1;
  }
  return -1;
}

// sqlcharindex(find, s [, start], collation)
void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  if (argc == 4 && isNull(argv[2])) return sqlite3_result_null(ctx);
  const qint64 start = argc == 4 ? qMax<qint64>(1, sqlite3_value_int64(argv[2])) : 1;
  QString why;
  const qsizetype at = findUnder(collationArg(argv[argc - 1]), textOf(argv[1]), textOf(argv[0]), start - 1, &why);
  if (!why.isEmpty()) return refuse(ctx, why);
  sqlite3_result_int64(ctx, at + 1);
}

// sqlreplace(s, find, replacement, collation)
void fnReplace(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
  const SiCollation c = collationArg(argv[3]);
  const QString s = textOf(argv[0]), find = textOf(argv[1]), replacement = textOf(argv[2]);
  QString out;
  qsizetype from = 0;
  QString why;
  for (qsizetype at; (at = findUnder(c, s, find, from, &why)) >= 0; from = at + find.size()) out += s.mid(from, at - from) + replacement;
  if (!why.isEmpty()) return refuse(ctx, why);
  resultText(ctx, out + s.mid(from));
}

// The SQLite collation of a token range: a COLLATE clause, else the first
// text column. *unicode: whether an N'' literal, a Unicode column or a
// function giving nvarchar is there.
QString rangeCollation(const Tokens& t, int from, int to, RewriteHost& host, bool* unicodeOut = nullptr) {
  QString column;
  if (unicodeOut) {
    *unicodeOut = false;
    for (int k = from; k < to; ++k) {
      QString collation;
      bool unicode = false;
      if (t[k].kind == TokKind::String && t[k].national) *unicodeOut = true;
      else if (t[k].kind == TokKind::Word && k + 1 < to && t[k + 1].kind == TokKind::LParen &&
               operand_types::unicodeFunction(t[k].text))
        *unicodeOut = true;
      else if ((t[k].kind == TokKind::Word || t[k].kind == TokKind::Quoted) && (k + 1 >= to || t[k + 1].kind != TokKind::LParen) &&
               host.textColumn(t[k].value, &collation, &unicode) && unicode)
        *unicodeOut = true;
    }
  }
  for (int k = from; k < to; ++k) {
    if (t[k].is("COLLATE") && k + 1 < to) {
      SiCollation c;
      if (CollationOfSqliteName(t[k + 1].text, &c)) return t[k + 1].text;
      return QString::fromLatin1(ClauseCollation(t[k + 1].value, 0));
    }
    QString collation;
    bool unicode = false;
    if (column.isEmpty() && (t[k].kind == TokKind::Word || t[k].kind == TokKind::Quoted) &&
        (k + 1 >= to || t[k + 1].kind != TokKind::LParen) && host.textColumn(t[k].value, &collation, &unicode))
      column = collation;
  }
  return column;
}

// CONCAT's number constants as SQL Server writes them in text: with their
// digits (2.50, not SQLite's 2.5). Money and float constants, and arguments
// of other types, are converted by the rewrite's typing (StandinConcat.h).
void concatArguments(Tokens& t, int open) {
  const int close = MatchingParen(t, open);
  if (close < 0) return;
  for (int k = open + 1; k < close; ++k) {
    if (t[k].kind == TokKind::LParen) {
      k = MatchingParen(t, k);
      if (k < 0) return;
      continue;
    }
    const bool alone = (t[k - 1].kind == TokKind::Comma || k == open + 1) &&
                       (t[k + 1].kind == TokKind::Comma || k + 1 == close);
    if (!alone || t[k].kind != TokKind::Number || t[k].text.startsWith(u'$') ||
        t[k].text.contains(u'e', Qt::CaseInsensitive))
      continue;
    t[k].kind = TokKind::String;
    t[k].value = t[k].text;
  }
}

// How many arguments the call whose parenthesis opens at `open` has.
int topLevelArguments(const Tokens& t, int open) {
  const int close = MatchingParen(t, open);
  if (close < 0 || close == open + 1) return 0;
  int n = 1;
  for (int k = open + 1; k < close && k >= 0; ++k) {
    if (t[k].kind == TokKind::LParen) k = MatchingParen(t, k);
    else if (t[k].kind == TokKind::Comma) ++n;
  }
  return n;
}

// A type name before its length, as in CAST(x AS time(3)), CONVERT(time(0), x),
// a column, variable or parameter declared time(3), CREATE TYPE ... FROM
// time(3); anything else is a call of a function of that name.
bool calledAt(const Tokens& t, int i) {
  if (i == 0) return true;
  const Token& before = t[i - 1];
  if (before.kind == TokKind::Variable || before.kind == TokKind::Quoted) return false;
  if (before.kind == TokKind::Word)
    return ReservedKeyword(before.text, 16) && !before.is("AS") && !before.is("FROM");
  if (before.kind == TokKind::LParen && i >= 2 && (t[i - 2].is("CONVERT") || t[i - 2].is("TRY_CONVERT")))
    return false;
  return true;
}

}  // namespace

QString TextCollationOf(const Tokens& t, int from, int to, RewriteHost& host, bool* unicodeOut) {
  bool unicode = false;
  const QString c = rangeCollation(t, from, to, host, &unicode);
  if (unicodeOut) *unicodeOut = unicode;
  if (!c.isEmpty()) return c;
  // Unicode text on either side makes it nvarchar's comparison: word sort.
  return QString::fromLatin1(unicode ? kUnicodeCollation : kCollation);
}

// A variable's, parameter's or expression's count of OFFSET or FETCH. SQL
// Server's 10742 and 10744 are level 15: whether they end the batch or the
// statement when the value comes as it runs is not told, so a negative
// offset, a FETCH of no rows, NULL or a value of no integer type is refused.
void fnPageRows(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const bool fetch = sqlite3_value_int(argv[1]) != 0;
  if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER)
    return refuse(ctx, fetch ? QStringLiteral("a FETCH count NULL or of no integer type as the statement runs")
                             : QStringLiteral("an OFFSET count NULL or of no integer type as the statement runs"));
  const qint64 n = sqlite3_value_int64(argv[0]);
  if (n < (fetch ? 1 : 0))
    return refuse(ctx, fetch ? QStringLiteral("a FETCH count below 1 as the statement runs")
                             : QStringLiteral("a negative OFFSET count as the statement runs"));
  sqlite3_result_int64(ctx, n);
}

void fnRowBytes(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  QByteArray row;
  for (int i = 0; i < argc; ++i) {
    const int type = sqlite3_value_type(argv[i]);
    row += char(type);
    switch (type) {
      case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(argv[i]);
        row.append(reinterpret_cast<const char*>(&v), sizeof v);
        break;
      }
      case SQLITE_FLOAT: {
        const double v = sqlite3_value_double(argv[i]);
        row.append(reinterpret_cast<const char*>(&v), sizeof v);
        break;
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[i]))
                                                : sqlite3_value_blob(argv[i]);
        const qint32 size = sqlite3_value_bytes(argv[i]);
        row.append(reinterpret_cast<const char*>(&size), sizeof size);
        row.append(static_cast<const char*>(bytes), size);
        break;
      }
      default: break;
    }
  }
  sqlite3_result_blob(ctx, row.constData(), int(row.size()), SQLITE_TRANSIENT);
}

void fnTieCut(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_null(ctx);
  const int leastSize = sqlite3_value_bytes(argv[3]);
  if (leastSize == sqlite3_value_bytes(argv[4]) &&
      memcmp(sqlite3_value_blob(argv[3]), sqlite3_value_blob(argv[4]), size_t(leastSize)) == 0)
    return;
  const qint64 first = sqlite3_value_int64(argv[1]), last = sqlite3_value_int64(argv[2]);
  const qint64 skip = sqlite3_value_int64(argv[5]), take = sqlite3_value_int64(argv[6]);
  auto splits = [&](qint64 cut) { return first <= cut && cut < last; };
  if (!(skip > 0 && splits(skip)) && !(take >= 0 && splits(skip + take))) return;
  switch (sqlite3_value_int(argv[0])) {
    case 0: return refuse(ctx, "a TOP taking some of the rows tied under its ORDER BY, which differ");
    case 1: return refuse(ctx, "a TOP without ORDER BY taking some of rows that differ");
    default: return refuse(ctx, "an OFFSET or FETCH taking some of the rows tied under its ORDER BY, which differ");
  }
}

void RegisterBuiltinFunctions(sqlite3* db, FunctionContext* fc) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "char", 1, flags, nullptr, fnChar, nullptr, nullptr);
  sqlite3_create_function(db, kSubstringFunction, 3, flags, nullptr, fnSubstring, nullptr, nullptr);
  sqlite3_create_function(db, "sqlleft", 2, flags, nullptr, fnSide<true>, nullptr, nullptr);
  sqlite3_create_function(db, "sqlright", 2, flags, nullptr, fnSide<false>, nullptr, nullptr);
  sqlite3_create_function(db, "space", 1, flags, nullptr, fnSpace, nullptr, nullptr);
  sqlite3_create_function(db, kPageRowsFunction, 2, flags, nullptr, fnPageRows, nullptr, nullptr);
  sqlite3_create_function(db, kRowBytesFunction, -1, flags, nullptr, fnRowBytes, nullptr, nullptr);
  sqlite3_create_function(db, kTieCutFunction, 7, flags, nullptr, fnTieCut, nullptr, nullptr);
  sqlite3_create_function(db, "reverse", 1, flags, nullptr, fnReverse, nullptr, nullptr);
  sqlite3_create_function(db, "ascii", 1, flags, nullptr, fnAscii, nullptr, nullptr);
  for (int argc : {1, 2}) sqlite3_create_function(db, "quotename", argc, flags, nullptr, fnQuoteName, nullptr, nullptr);
  sqlite3_create_function(db, "sqlbytes", 1, flags, nullptr, fnBytes, nullptr, nullptr);
  sqlite3_create_function(db, kDateAddFunction, 4, flags, nullptr, fnDateAdd, nullptr, nullptr);
  sqlite3_create_function(db, kDateTruncFunction, 3, flags, nullptr, fnDateTrunc, nullptr, nullptr);
  sqlite3_create_function(db, kDateBucketFunction, -1, flags, nullptr, fnDateBucket, nullptr, nullptr);
  sqlite3_create_function(db, "stuff", 4, flags, nullptr, fnStuff, nullptr, nullptr);
  sqlite3_create_function(db, "concat", -1, flags, nullptr, fnConcat, nullptr, nullptr);
  for (int argc : {3, 4}) sqlite3_create_function(db, "sqlcharindex", argc, flags, nullptr, fnCharIndex, nullptr, nullptr);
  sqlite3_create_function(db, "sqlreplace", 4, flags, nullptr, fnReplace, nullptr, nullptr);
  RegisterTextBuiltins(db);
  RegisterDateBuiltins(db);
  RegisterStringAgg(db);
  RegisterParseFunction(db);
  if (fc->server->majorVersion() >= 9) {
    sqlite3_create_function(db, "schema_id", 0, SQLITE_UTF8, fc, fnSchemaId, nullptr, nullptr);
    sqlite3_create_function(db, "schema_id", 1, SQLITE_UTF8, fc, fnSchemaId, nullptr, nullptr);
    sqlite3_create_function(db, "object_definition", 1, SQLITE_UTF8, fc, fnObjectDefinition, nullptr, nullptr);
  }
}

const char* NiladicFunctionCall(const Token& t) {
  if (t.is("USER") || t.is("SESSION_USER") || t.is("CURRENT_USER")) return "user_name";
  if (t.is("SYSTEM_USER")) return "suser_sname";
  if (t.is("CURRENT_TIMESTAMP")) return "getdate";
  return nullptr;
}

void RewriteNiladicFunctions(Tokens& t) {
  for (int i = int(t.size()) - 1; i >= 0; --i) {
    if (i > 0 && t[i - 1].kind == TokKind::Dot) continue;
    const char* name = NiladicFunctionCall(t[i]);
    if (!name) continue;
    Token call = SynthToken(QLatin1String(name));
    Token open = SynthToken(QStringLiteral("("), TokKind::LParen), close = SynthToken(QStringLiteral(")"), TokKind::RParen);
    call.pos = open.pos = close.pos = t[i].pos;
    t[i] = call;
    t.insert(i + 1, close);
    t.insert(i + 1, open);
  }
}

void RewriteTrimFrom(Tokens& t, const QString& original, int major) {
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].is("TRIM") || t[i + 1].kind != TokKind::LParen || (i > 0 && t[i - 1].kind == TokKind::Dot)) continue;
    const int close = MatchingParen(t, i + 1);
    int from = -1;
    for (int k = i + 2; close > 0 && k < close; ++k) {
      if (t[k].kind == TokKind::LParen) k = MatchingParen(t, k);
      else if (t[k].is("FROM")) from = k;
      if (k < 0 || from >= 0) break;
    }
    if (from < 0) continue;
    int first = i + 2;
    QString name = QStringLiteral("trim");
    if (t[first].is("LEADING") || t[first].is("TRAILING") || t[first].is("BOTH")) {
      if (major > 0 && major < 16)
        throw StandinError::unsupported(QStringLiteral("TRIM with LEADING, TRAILING or BOTH before SQL Server 2022"),
                                        original);
      if (!t[first].is("BOTH")) name = t[first].is("LEADING") ? QStringLiteral("ltrim") : QStringLiteral("rtrim");
      ++first;
    }
    if (first == from || from + 1 == close)
      throw StandinError::unsupported(QStringLiteral("TRIM without its characters or its text"), original);
    Tokens call;
    call << SynthToken(name) << t[i + 1];
    for (int k = from + 1; k < close; ++k) call << t[k];
    call << SynthToken(QStringLiteral(","), TokKind::Comma);
    for (int k = first; k < from; ++k) call << t[k];
    call << t[close];
    t.remove(i, close - i + 1);
    for (int k = 0; k < call.size(); ++k) t.insert(i + k, call[k]);
  }
}

void RewriteRandCalls(Tokens& t, const QString& original, int major, bool runs) {
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].is("RAND") || t[i + 1].kind != TokKind::LParen || (i > 0 && t[i - 1].kind == TokKind::Dot)) continue;
    if (i + 2 >= t.size() || t[i + 2].kind != TokKind::RParen)
      throw StandinError::unsupported(QStringLiteral("RAND with a seed, whose sequence is not documented"), original);
    // SQL Server 2000 drew again for each reference to a derived table's column of RAND().
    if (major > 0 && major < 9)
      throw StandinError::unsupported(QStringLiteral("RAND on SQL Server 2000"), original);
    if (!runs)
      throw StandinError::unsupported(QStringLiteral("RAND in a definition kept to run later"), original);
    // An exponent makes the constant a float; 17 digits give back the double drawn.
    Token value = SynthToken(QString::number(QRandomGenerator::global()->generateDouble(), 'e', 16), TokKind::Number);
    value.pos = t[i].pos;
    t.remove(i, 3);
    t.insert(i, value);
  }
}

void RefuseUnfollowedFunctions(const Tokens& t, const QString& original, int major) {
  // SQL Server's built-ins that SQLite lacks or answers otherwise (DEGREES
  // a float of an int, the trigonometry by another maths library), and that
  // the stand-in does not carry.
  static const QSet<QString> unfollowed = {
      "switchoffset", "todatetimeoffset",
      "string_escape",
      "checksum", "binary_checksum", "checksum_agg", "hashbytes", "compress", "decompress",
      "degrees", "radians", "sin", "cos", "tan", "asin", "acos", "atan",
      "json_value", "json_query", "json_modify", "isjson", "openjson", "newsequentialid", "stdev", "stdevp", "var",
      "varp", "percentile_cont", "percentile_disc", "approx_count_distinct", "grouping", "grouping_id",
      "has_perms_by_name", "is_member", "is_srvrolemember",
      "suser_sid", "host_name", "app_name", "original_login", "session_context", "context_info",
      "rowcount_big", "error_procedure_name", "object_schema_name_ex", "fulltextserviceproperty", "filegroupproperty",
      "fileproperty", "typeproperty", "assemblyproperty", "certencoded", "encryptbykey", "decryptbykey",
      "greatest", "least", "columns_updated", "contains", "freetext", "containstable", "freetexttable", "json_object",
      "json_array", "generate_series", "identity", "atn2", "cot", "suser_id", "index_col",
      "indexkey_property", "databaseproperty", "collationproperty", "cursor_status",
      "formatmessage", "has_dbaccess", "permissions", "crypt_gen_random", "encryptbypassphrase",
      "decryptbypassphrase", "sessionproperty", "connectionproperty", "loginproperty", "min_active_rowversion",
      "file_id", "file_idex", "file_name", "filegroup_id", "fulltextcatalogproperty", "current_request_id",
      "current_transaction_id", "parsename", "original_db_name", "host_id", "is_rolemember", "is_objectsigned",
      "pwdencrypt", "pwdcompare", "cert_id", "certproperty", "asymkey_id", "key_id", "key_guid", "symkeyproperty",
      "encryptbycert", "decryptbycert", "encryptbyasymkey", "decryptbyasymkey", "signbycert", "signbyasymkey",
      "verifysignedbycert", "verifysignedbyasymkey", "eventdata", "trigger_nestlevel", "getansinull",
      "database_principal_id", "sql_variant_property", "stats_date", "applock_mode", "applock_test",
      "current_timezone", "current_timezone_id", "bit_count", "left_shift", "right_shift", "get_bit", "set_bit",
      "textptr", "textvalid", "unistr", "json_path_exists", "json_objectagg", "json_arrayagg", "edit_distance",
      "edit_distance_similarity", "jaro_winkler_distance", "jaro_winkler_similarity", "regexp_like",
      "regexp_replace", "regexp_substr", "regexp_instr", "regexp_count", "regexp_matches",
      "regexp_split_to_table", "product", "approx_percentile_cont", "approx_percentile_disc",
      "get_filestream_transaction_context", "base64_encode", "base64_decode", "filepropertyex",
      "key_name", "certprivatekey", "asymkeyproperty", "decryptbykeyautocert", "decryptbykeyautoasymkey",
      "publishingservername", "tertiary_weights", "object_id_from_node_id", "graph_id_from_node_id",
      "node_id_from_parts", "object_id_from_edge_id", "graph_id_from_edge_id", "edge_id_from_parts",
      "json_contains", "vector_distance", "vector_norm", "vector_normalize", "vectorproperty", "session_id",
      "ai_generate_chunks", "ai_generate_embeddings", "current_date"};
  // SQLite's own functions, which SQL Server has no built-in of (date, time
  // and datetime aside: type names before a length, as in time(3)).
  static const QSet<QString> sqliteOnly = {
      "changes", "glob", "hex", "ifnull", "instr", "last_insert_rowid", "length", "likelihood", "likely", "unlikely",
      "load_extension", "printf", "quote", "random", "randomblob", "substr", "total_changes", "typeof", "unhex",
      "zeroblob", "group_concat", "total", "nth_value", "julianday", "unixepoch", "strftime", "timediff", "ln",
      "log2", "mod", "pow", "trunc", "ceil", "acosh", "asinh", "atanh", "cosh", "sinh", "tanh", "atan2",
      "sqlite_version", "sqlite_source_id", "sqlite_compileoption_get", "sqlite_compileoption_used", "sqlite_offset",
      "json", "json_extract", "json_type", "json_valid", "json_group_array", "json_group_object", "json_insert",
      "json_replace", "json_set", "json_remove", "json_patch", "json_quote", "json_array_length"};
  // Built-ins SQLite has that came to SQL Server with a later version.
  static const QHash<QString, int> since = {{"concat", 11},      {"lag", 11},       {"lead", 11},
                                            {"first_value", 11}, {"last_value", 11}, {"percent_rank", 11},
                                            {"cume_dist", 11},   {"trim", 14},      {"iif", 11},
                                            {"choose", 11},      {"eomonth", 11},   {"datefromparts", 11},
                                            {"datetimefromparts", 11}, {"smalldatetimefromparts", 11},
                                            {"datetime2fromparts", 11}, {"timefromparts", 11}, {"datetimeoffsetfromparts", 11},
                                            {"concat_ws", 14},   {"translate", 14},  {"string_agg", 14},
                                            {"format", 11},      {"sysdatetime", 10}, {"sysutcdatetime", 10},
                                            {"sysdatetimeoffset", 10}, {"datediff_big", 13}, {"datetrunc", 16}, {"date_bucket", 16}};
  // GROUP BY ... WITH ROLLUP and WITH CUBE, the older forms: their rows are
  // not computed here (SQLite has none of them), so the statement is refused
  // on every version. ROLLUP, CUBE and GROUPING SETS left after
  // StandinGroupingSets.h (outside a GROUP BY) are refused alike.
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (i > 0 && t[i - 1].kind == TokKind::Dot) continue;
    const bool grouping = ((t[i].is("ROLLUP") || t[i].is("CUBE")) && t[i + 1].kind == TokKind::LParen) ||
                          (t[i].is("GROUPING") && t[i + 1].is("SETS")) ||
                          (t[i].is("WITH") && (t[i + 1].is("ROLLUP") || t[i + 1].is("CUBE")) &&
                           !(i + 2 < t.size() && (t[i + 2].is("AS") || t[i + 2].kind == TokKind::LParen)));
    if (grouping)
      throw StandinError::unsupported(QStringLiteral("GROUP BY WITH ROLLUP or WITH CUBE, whose groupings' rows "
                                                     "are not computed here"),
                                      original);
  }
  // The table's identity column by its keyword: a column of that name to SQLite.
  for (const Token& k : t)
    if (k.is("IDENTITYCOL"))
      throw StandinError::unsupported(QStringLiteral("IDENTITYCOL"), original);
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != TokKind::Word || t[i + 1].kind != TokKind::LParen) continue;
    if (i > 0 && t[i - 1].kind == TokKind::Dot) continue;  // a user function, dbo.f(...)
    // A table (INSERT INTO Log (...)) or another object named like a function.
    static const QSet<QString> objectWords = {"into", "table", "from", "join", "update", "references", "exec",
                                              "execute", "procedure", "proc", "function", "view", "on", "trigger",
                                              "index", "apply"};
    if (i > 0 && t[i - 1].kind == TokKind::Word && objectWords.contains(t[i - 1].text.toLower())) continue;
    const QString name = t[i].text.toLower();
    if (unfollowed.contains(name))
      throw StandinError::unsupported(QStringLiteral("function %1").arg(t[i].text.toUpper()), original);
    if (sqliteOnly.contains(name) || (major > 0 && major < since.value(name, 0)))
      throw StandinError(StandinError::kUnknownFunction, QStringLiteral("42000"),
                         QStringLiteral("'%1' is not a recognized built-in function name.").arg(t[i].text), 15);
    // LTRIM and RTRIM take the characters to trim from SQL Server 2022 on (SQLite's alike).
    if ((name == QLatin1String("ltrim") || name == QLatin1String("rtrim")) && major > 0 && major < 16) {
      const int close = MatchingParen(t, i + 1);
      for (int k = i + 2; close > 0 && k < close; ++k) {
        if (t[k].kind == TokKind::LParen) k = MatchingParen(t, k);
        else if (t[k].kind == TokKind::Comma)
          throw StandinError::unsupported(QStringLiteral("%1 of two arguments before SQL Server 2022").arg(t[i].text.toUpper()), original);
        if (k < 0) break;
      }
    }
    // SQLite's own forms of SQL Server's names: max(a, b), char(65, 66),
    // round(x) and trim(a, b) answer there; SQL Server takes none of them.
    // date(), time() and datetime() are SQLite's functions, type names in T-SQL.
    const int arguments = topLevelArguments(t, i + 1);
    if ((name == QLatin1String("try_cast") || name == QLatin1String("try_convert")) && major > 0 && major < 11)
      throw StandinError::unsupported(QStringLiteral("%1 before SQL Server 2012").arg(t[i].text.toUpper()), original);
    if (name == QLatin1String("log") && arguments == 2 && major > 0 && major < 11)
      throw StandinError::unsupported(QStringLiteral("LOG with a base before SQL Server 2012"), original);
    const bool sqliteForm =
        ((name == QLatin1String("max") || name == QLatin1String("min") || name == QLatin1String("char") ||
          name == QLatin1String("nchar")) && arguments > 1) ||
        (name == QLatin1String("round") && arguments == 1) || (name == QLatin1String("trim") && arguments > 1) ||
        ((name == QLatin1String("date") || name == QLatin1String("time") || name == QLatin1String("datetime")) &&
         calledAt(t, i));
    if (sqliteForm)
      throw StandinError::unsupported(QStringLiteral("%1 called as SQLite takes it").arg(t[i].text.toUpper()), original);
    // Under compatibility level 110 (SQL Server 2012) on, SOUNDEX follows the whole Soundex rules; before, a subset the page does not give.
    if ((name == QLatin1String("soundex") || name == QLatin1String("difference")) && major > 0 && major < 11)
      throw StandinError::unsupported(QStringLiteral("%1 before SQL Server 2012").arg(t[i].text.toUpper()), original);
    if (name == QLatin1String("concat") && MatchingParen(t, i + 1) == i + 3)
      throw StandinError(189, QStringLiteral("42000"), QStringLiteral("The concat function requires 2 to 254 arguments."));
    if (name == QLatin1String("concat_ws") && topLevelArguments(t, i + 1) < 3)
      throw StandinError(189, QStringLiteral("42000"), QStringLiteral("The concat_ws function requires 3 to 254 arguments."));
  }
}

void PrepareBuiltinCalls(Tokens& t, RewriteHost& host) {
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != TokKind::Word || t[i + 1].kind != TokKind::LParen) continue;
    if (t[i].is("LEFT") || t[i].is("RIGHT")) {
      // Keywords of SQLite's joins: the functions go by other names.
      t[i].text = t[i].is("LEFT") ? QStringLiteral("sqlleft") : QStringLiteral("sqlright");
      continue;
    }
    if (t[i].is("CONCAT") || t[i].is("CONCAT_WS")) {
      concatArguments(t, i + 1);
      continue;
    }
    if (t[i].is("PATINDEX") || t[i].is("TRANSLATE")) {
      // PATINDEX matches as LIKE under the collation of its input, TRANSLATE compares under it.
      const int close = MatchingParen(t, i + 1);
      if (close < 0) continue;
      bool unicode = false;
      const QString collation = TextCollationOf(t, i + 2, close, host, &unicode);
      const bool patIndex = t[i].is("PATINDEX");
      Token name = t[i];
      name.text = name.value = QLatin1String(patIndex ? kPatIndexFunction : kTranslateFunction);
      t[i] = name;
      const QString option = patIndex ? LikeOptionsPrefix(collation.toLatin1().constData(), unicode) : collation;
      Token comma = SynthToken(QStringLiteral(","), TokKind::Comma);
      Token arg = SynthToken(option, TokKind::String);
      t.insert(close, arg);
      t.insert(close, comma);
      continue;
    }
    if ((t[i].is("TRIM") || t[i].is("LTRIM") || t[i].is("RTRIM")) && topLevelArguments(t, i + 1) == 2 &&
        !(i > 0 && t[i - 1].kind == TokKind::Dot)) {
      // The characters to trim, compared under the collation of the arguments (trim(x, characters, collation)).
      const int close = MatchingParen(t, i + 1);
      if (close < 0) continue;
      const QString collation = TextCollationOf(t, i + 2, close, host, nullptr);
      t.insert(close, SynthToken(collation, TokKind::String));
      t.insert(close, SynthToken(QStringLiteral(","), TokKind::Comma));
      continue;
    }
    const bool charIndex = t[i].is("CHARINDEX");
    if (!charIndex && !t[i].is("REPLACE")) continue;
    const int close = MatchingParen(t, i + 1);
    if (close < 0) continue;
    const QString collation = TextCollationOf(t, i + 2, close, host, nullptr);
    Token name = t[i];
    name.text = name.value = charIndex ? QStringLiteral("sqlcharindex") : QStringLiteral("sqlreplace");
    t[i] = name;
    Token comma;
    comma.kind = TokKind::Comma;
    comma.text = comma.value = QStringLiteral(",");
    Token arg;
    arg.kind = TokKind::String;
    arg.text = arg.value = collation;
    t.insert(close, arg);
    t.insert(close, comma);
  }
}
