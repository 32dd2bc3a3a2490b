#include "StandinStringSplit.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include "StandinCollation.h"
#include "StandinDecimal.h"
#include "StandinError.h"
#include "StandinRewrite.h"

namespace {

// ---- the table SQLite reads: qvx_string_split[_ordinal](text, separator)

struct SplitTable {
  sqlite3_vtab base{};
  bool ordinal = false;
};

struct SplitCursor {
  sqlite3_vtab_cursor base{};
  QVector<QPair<int, int>> parts;  // start from 1, length; (0, 0) OUTER APPLY's row of a NULL text
  int row = 0;  // parts are handed out last first: SQL Server promises no order
  QByteArray input;  // the text, read back by SUBSTRING(input, ...) after APPLY
};

const char* const kPlain = "qvx_string_split";
const char* const kOrdinal = "qvx_string_split_ordinal";
// After APPLY over a column: the split's text as a column of its own, and
// the call the join hands the row's text through (an untyped column met by
// text is refused by the typing; a call of no known type is not).
const char* const kSplitInput = "qvx split input";
const char* const kSplitText = "qvx_split_text";

int splitConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  // Where each substring starts and how long it is: the rewrite takes it
  // out of the text with SUBSTRING, so it is text of the text's kind. The
  // arguments: the separator, whether a NULL text gives a row of NULLs
  // (OUTER APPLY), the text (after APPLY a column's, bound by the join).
  const bool ordinal = aux != nullptr;
  const int rc = sqlite3_declare_vtab(db, ordinal ? "CREATE TABLE x(start INTEGER, length INTEGER, ordinal INTEGER, "
                                                    "separator HIDDEN, keep_null HIDDEN, input HIDDEN)"
                                                  : "CREATE TABLE x(start INTEGER, length INTEGER, separator HIDDEN, "
                                                    "keep_null HIDDEN, input HIDDEN)");
  if (rc != SQLITE_OK) return rc;
  auto* table = new SplitTable;
  table->ordinal = ordinal;
  *out = &table->base;
  return SQLITE_OK;
}

int splitDisconnect(sqlite3_vtab* vtab) {
  delete reinterpret_cast<SplitTable*>(vtab);
  return SQLITE_OK;
}

// The separator and the text are needed (xFilter's first and second
// arguments), keep_null may follow as the third.
int splitBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const int first = reinterpret_cast<SplitTable*>(vtab)->ordinal ? 3 : 2;
  int given[3] = {-1, -1, -1};
  for (int k = 0; k < info->nConstraint; ++k) {
    const auto& c = info->aConstraint[k];
    const int arg = c.iColumn - first;
    if (arg < 0 || arg > 2) continue;
    // The text of a row not yet read (the split taken before the table its column is of): not this plan.
    if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) return SQLITE_CONSTRAINT;
    given[arg] = k;
  }
  if (given[0] < 0 || given[2] < 0) return SQLITE_CONSTRAINT;
  const int order[3] = {1, 3, 2};  // separator, keep_null, input -> argv 0, 2, 1
  for (int arg = 0; arg < 3; ++arg) {
    if (given[arg] < 0) continue;
    info->aConstraintUsage[given[arg]].argvIndex = order[arg];
    info->aConstraintUsage[given[arg]].omit = 1;
  }
  info->estimatedCost = 10;
  info->estimatedRows = 10;
  return SQLITE_OK;
}

int splitOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new SplitCursor)->base;
  return SQLITE_OK;
}

int splitClose(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<SplitCursor*>(cursor);
  return SQLITE_OK;
}

QString textOf(sqlite3_value* v) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// "STRING_SPLIT (Transact-SQL)": a NULL text gives no rows; empty
// substrings between separators are rows of their own. What an empty text
// gives the page does not say: refused.
int splitFilter(sqlite3_vtab_cursor* cursor, int, const char*, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<SplitCursor*>(cursor);
  c->parts.clear();
  c->input.clear();
  const bool keepNull = argc == 3 && sqlite3_value_int(argv[2]) != 0;
  if (argc >= 2 && keepNull && sqlite3_value_type(argv[1]) == SQLITE_NULL) c->parts << qMakePair(0, 0);
  if (argc >= 2 && sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_type(argv[1]) != SQLITE_NULL) {
    c->input = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
    const QString text = textOf(argv[1]);
    if (text.isEmpty()) {
      sqlite3_free(cursor->pVtab->zErrMsg);
      cursor->pVtab->zErrMsg = sqlite3_mprintf("%sSTRING_SPLIT of an empty text", kRefusalMark);
      return SQLITE_ERROR;
    }
    const QString separator = textOf(argv[0]);
    int from = 0;
    for (int at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
      c->parts << qMakePair(from + 1, at - from);
      from = at + int(separator.size());
    }
    c->parts << qMakePair(from + 1, int(text.size()) - from);
  }
  c->row = int(c->parts.size()) - 1;
  return SQLITE_OK;
}

int splitNext(sqlite3_vtab_cursor* cursor) {
  --reinterpret_cast<SplitCursor*>(cursor)->row;
  return SQLITE_OK;
}

int splitEof(sqlite3_vtab_cursor* cursor) { return reinterpret_cast<SplitCursor*>(cursor)->row < 0; }

int splitColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int column) {
  const auto* c = reinterpret_cast<SplitCursor*>(cursor);
  const bool ordinal = reinterpret_cast<SplitTable*>(cursor->pVtab)->ordinal;
  const bool nullRow = c->parts[c->row].first == 0;
  if (nullRow) {
    sqlite3_result_null(ctx);
  } else if (column == 0) {
    sqlite3_result_int(ctx, c->parts[c->row].first);
  } else if (column == 1) {
    sqlite3_result_int(ctx, c->parts[c->row].second);
  } else if (ordinal && column == 2) {
    sqlite3_result_int64(ctx, c->row + 1);
  } else if (column == (ordinal ? 5 : 4)) {
    sqlite3_result_text(ctx, c->input.constData(), int(c->input.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_null(ctx);
  }
  return SQLITE_OK;
}

int splitRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = reinterpret_cast<SplitCursor*>(cursor)->row + 1;
  return SQLITE_OK;
}

sqlite3_module splitModule() {
  sqlite3_module m{};
  m.iVersion = 1;
  m.xConnect = splitConnect;
  m.xBestIndex = splitBestIndex;
  m.xDisconnect = splitDisconnect;
  m.xOpen = splitOpen;
  m.xClose = splitClose;
  m.xFilter = splitFilter;
  m.xNext = splitNext;
  m.xEof = splitEof;
  m.xColumn = splitColumn;
  m.xRowid = splitRowid;
  return m;
}

// ---- the rewrite of a call

// The T-SQL type a STRING_SPLIT argument written so holds: a variable's
// declared type, a string literal's (varchar(n) or nvarchar(n) of its
// length), a CAST's (a variable read as its type); "" for anything else.
QString argumentType(const Tokens& t, int from, int to) {
  if (to - from == 1 && t[from].kind == TokKind::String && !t[from].declared.isEmpty())
    return t[from].declared.toLower().remove(u' ');
  if (to - from == 1 && t[from].kind == TokKind::String) {
    return QStringLiteral("%1varchar(%2)").arg(t[from].national ? QStringLiteral("n") : QString()).arg(t[from].value.size());
  }
  if (to - from < 6 || !t[from].is("CAST") || t[from + 1].kind != TokKind::LParen || MatchingParen(t, from + 1) != to - 1)
    return {};
  int as = -1;
  for (int k = from + 2; k < to - 1; ++k) {
    if (t[k].kind == TokKind::LParen) k = MatchingParen(t, k);
    else if (t[k].is("AS")) as = k;
    if (k < 0) return {};
  }
  QStringList written;
  for (int k = as + 1; as > 0 && k < to - 1; ++k) written << t[k].text;
  return written.join(QString()).toLower();
}

// A word that ends a table source where an alias could stand.
bool endsSource(const Token& k) {
  static const char* const words[] = {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "ON",
                                      "ORDER", "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "OPTION", "FOR",
                                      "WITH", "APPLY", "PIVOT", "UNPIVOT"};
  for (const char* w : words)
    if (k.is(w)) return true;
  return false;
}

// "varchar(20)" -> the character types' base and length; false for another type.
bool characterType(const QString& type, bool* unicode, QString* length) {
  const int open = type.indexOf(u'(');
  const QString base = open < 0 ? type : type.left(open);
  if (base != QLatin1String("varchar") && base != QLatin1String("char") && base != QLatin1String("nvarchar") &&
      base != QLatin1String("nchar"))
    return false;
  *unicode = base.startsWith(u'n');
  *length = open < 0 ? QStringLiteral("1") : type.mid(open + 1, type.size() - open - 2);
  return true;
}

Token word(const char* text) { return SynthToken(QString::fromLatin1(text)); }

}  // namespace

void RegisterStringSplit(sqlite3* db) {
  static const sqlite3_module module = splitModule();
  static int ordinal = 1;
  sqlite3_create_module(db, kPlain, &module, nullptr);
  sqlite3_create_module(db, kOrdinal, &module, &ordinal);
  const auto same = [](sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, argv[0]); };
  sqlite3_create_function(db, kSplitText, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, same, nullptr, nullptr);
}

bool IsStringSplitInput(const QString& column) { return column == QLatin1String(kSplitInput); }

bool IsStringSplitTable(const QString& name) {
  return name.compare(QLatin1String(kPlain), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String(kOrdinal), Qt::CaseInsensitive) == 0;
}

void RewriteStringSplit(Tokens& t, const QString& original, int major) {
  for (int i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].is("STRING_SPLIT") || t[i + 1].kind != TokKind::LParen || (i > 0 && t[i - 1].kind == TokKind::Dot))
      continue;
    // "STRING_SPLIT (Transact-SQL)": below compatibility level 130 the
    // Database Engine does not find the function (the level here is the server's).
    if (major > 0 && major < 13) throw StandinError::invalidObject(t[i].text);
    // After APPLY (the page's examples B and C), its text may be a column of the rows before it.
    const bool apply = i >= 2 && t[i - 1].is("APPLY") && (t[i - 2].is("CROSS") || t[i - 2].is("OUTER"));
    if (!apply && (i == 0 || !(t[i - 1].is("FROM") || t[i - 1].is("JOIN"))))
      throw StandinError::unsupported(QStringLiteral("STRING_SPLIT other than as a table of FROM, JOIN or APPLY"),
                                      original);
    const bool outer = apply && t[i - 2].is("OUTER");
    const int close = MatchingParen(t, i + 1);
    if (close < 0) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced parenthesis"));
    QVector<int> commas;
    for (int k = i + 2; k < close; ++k) {
      if (t[k].kind == TokKind::LParen) k = MatchingParen(t, k);
      else if (t[k].kind == TokKind::Comma) commas << k;
      if (k < 0) return;
    }
    if (commas.size() < 1 || commas.size() > 2)
      throw StandinError::unsupported(QStringLiteral("STRING_SPLIT of other than two or three arguments"), original);
    bool ordinal = false;
    if (commas.size() == 2) {
      // enable_ordinal came with SQL Server 2022: 1 adds the column, 0 or NULL leaves it out.
      const Tokens flag = t.mid(commas[1] + 1, close - commas[1] - 1);
      const bool known = flag.size() == 1 && (flag[0].text == QLatin1String("0") ||
                                              flag[0].text == QLatin1String("1") || flag[0].is("NULL"));
      if (major < 16 || !known)
        throw StandinError::unsupported(
            QStringLiteral("STRING_SPLIT's enable_ordinal other than 0, 1 or NULL written out, or before SQL Server 2022"),
            original);
      ordinal = flag[0].text == QLatin1String("1");
    }
    if (commas[0] == i + 3 && t[i + 2].kind == TokKind::String && t[i + 2].value.isEmpty())
      throw StandinError::unsupported(QStringLiteral("STRING_SPLIT of an empty text"), original);
    const QString separator = argumentType(t, commas[0] + 1, commas.size() > 1 ? commas[1] : close);
    bool textUnicode = false, separatorUnicode = false;
    QString length, separatorLength;
    // A column ([q.]name) after APPLY: typed once its table is known (TypeStringSplitColumns).
    const int textEnd = commas[0];
    const bool column = apply && (textEnd == i + 3 || (textEnd == i + 5 && t[i + 3].kind == TokKind::Dot)) &&
                        t[i + 2].isName() && t[textEnd - 1].isName() && !t[i + 2].is("NULL");
    const bool typed = (column || characterType(argumentType(t, i + 2, textEnd), &textUnicode, &length)) &&
                       characterType(separator, &separatorUnicode, &separatorLength);
    const Token& sep = t[commas[0] + 1];
    // One character, no letter: whether a collation's case rules split on another is not on the page.
    const bool oneCharacter = commas[0] + 2 == (commas.size() > 1 ? commas[1] : close) && sep.kind == TokKind::String &&
                              sep.value.size() == 1 && !sep.value[0].isLetter();
    if (!typed || !oneCharacter)
      throw StandinError::unsupported(
          QStringLiteral("STRING_SPLIT of other than a text, a variable of a character type or (after APPLY) a "
                         "column, split by one written character other than a letter"),
          original);
    // Its page: nvarchar when either argument is, else varchar; the text's
    // length (a column's: max until its type is known).
    const QString valueType = QStringLiteral("%1varchar(%2)")
                                  .arg(textUnicode || separatorUnicode ? QStringLiteral("n") : QString(),
                                       column ? QStringLiteral("max") : length);
    const int after = close + 1;
    const bool aliased = after < t.size() && (t[after].kind == TokKind::Quoted ||
                                              (t[after].kind == TokKind::Word && !endsSource(t[after])));
    const Tokens textArg = t.mid(i + 2, textEnd - i - 2);
    const Token comma = SynthToken(QStringLiteral(","), TokKind::Comma);
    const Token open = SynthToken(QStringLiteral("("), TokKind::LParen);
    const Token shut = SynthToken(QStringLiteral(")"), TokKind::RParen);
    Tokens q;
    q << open << word("SELECT") << word("CAST") << open << word("SUBSTRING") << open;
    if (column) q << word("input");
    else q << textArg;
    q << comma << word("start") << comma << word("length") << shut << word("AS");
    q += Significant(Tokenize(valueType));
    q << shut << word("AS") << word("value");
    if (ordinal)
      q << comma << word("CAST") << open << word("ordinal") << word("AS") << word("bigint") << shut << word("AS")
        << word("ordinal");
    if (column) q << comma << word("input") << word("AS") << SynthToken(QString::fromLatin1(kSplitInput), TokKind::Quoted);
    // qvx_string_split[_ordinal](separator, keep_null[, text]).
    q << word("FROM") << SynthToken(QString::fromLatin1(ordinal ? kOrdinal : kPlain)) << open << sep << comma
      << SynthToken(outer ? QStringLiteral("1") : QStringLiteral("0"), TokKind::Number);
    if (!column) q << comma << textArg;
    q << shut << shut;
    // AS alias, alias, or none (named by the function).
    const int named = aliased && t[after].is("AS") && after + 1 < t.size() ? after + 1 : after;
    const QString alias = !aliased ? t[i].text : t[named].kind == TokKind::Quoted ? t[named].value : t[named].text;
    if (!aliased) q << word("AS") << SynthToken(t[i].text);
    // A column list after the alias names the derived table's columns, the hidden one too.
    const bool listed = aliased && named + 1 < t.size() && t[named + 1].kind == TokKind::LParen;
    if (listed && column)
      throw StandinError::unsupported(QStringLiteral("STRING_SPLIT of a column after APPLY with a column list"), original);
    int from = i, to = close;
    Tokens joined;
    if (apply) {
      // CROSS and OUTER APPLY alike join each row to its split: a NULL text
      // gives OUTER APPLY its one row of NULLs (keep_null), CROSS APPLY none.
      from = i - 2;
      q.prepend(word("JOIN"));
      if (column) {
        // The column reaches the split's text as SQLite binds a table-valued
        // function's argument: an equality on its hidden column.
        joined << word("ON") << SynthToken(alias, TokKind::Quoted) << SynthToken(QStringLiteral("."), TokKind::Dot)
               << SynthToken(QString::fromLatin1(kSplitInput), TokKind::Quoted) << SynthToken(QStringLiteral("="), TokKind::Op)
               << word(kSplitText) << open << textArg << shut;
      } else {
        joined << word("ON") << SynthToken(QStringLiteral("1"), TokKind::Number) << SynthToken(QStringLiteral("="), TokKind::Op)
               << SynthToken(QStringLiteral("1"), TokKind::Number);
      }
    }
    t.remove(from, to - from + 1);
    for (int k = 0; k < q.size(); ++k) t.insert(from + k, q[k]);
    int end = from + int(q.size());
    if (aliased) end += named - after + 1;  // the alias (and its list) stay where they were written
    if (listed) end = MatchingParen(t, end) + 1;
    for (int k = 0; k < joined.size(); ++k) t.insert(end + k, joined[k]);
    i = end + int(joined.size()) - 1;
  }
}

void TypeStringSplitColumns(Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables, const QString& original) {
  int splits = 0, queries = 0;
  for (int k = 0; k + 1 < t.size(); ++k) {
    splits += t[k].kind == TokKind::Word && IsStringSplitTable(t[k].text) ? 1 : 0;
    queries += t[k].kind == TokKind::LParen && t[k + 1].is("SELECT") ? 1 : 0;
  }
  // A * over the split's rows not written out (ExpandStarItems) would show its text column too.
  bool linked = false;
  for (const Token& k : t) linked |= k.is(kSplitText);
  for (int k = 1; linked && k + 1 < t.size(); ++k) {
    const bool exists = k >= 3 && t[k - 1].is("SELECT") && t[k - 2].kind == TokKind::LParen && t[k - 3].is("EXISTS");
    if (t[k].isOp("*") && !exists && (t[k + 1].kind == TokKind::Comma || t[k + 1].is("FROM")))
      throw StandinError::unsupported(QStringLiteral("a * not written out over STRING_SPLIT after APPLY"), original);
  }
  for (int k = 0; k + 1 < t.size(); ++k) {
    if (!t[k].is(kSplitText) || t[k + 1].kind != TokKind::LParen) continue;
    int close = MatchingParen(t, k + 1);
    const int parts = close - k - 2;
    const QString name = t[close - 1].value;
    const QString qualifier = parts == 3 ? t[k + 2].value : QString();
    // The column's table: the one its qualifier names, else the one table
    // having such a column where no other query of the statement could (a
    // derived table's or common table expression's column of that name).
    // Tables of other queries named alike count once where their columns are
    // declared alike.
    QStringList types;
    for (const SiTableRef& r : tables) {
      if (!qualifier.isEmpty() && !r.namedBy(qualifier)) continue;
      const QString type = host.columnTypeIn(r.sqliteName, name);
      QString collation;
      if (type.isEmpty() || !host.columnCollation(r.sqliteName, name, &collation)) continue;
      if (const QString one = type.toLower().remove(u' ') + u' ' + collation; !types.contains(one)) types << one;
    }
    const QString collation = types.size() == 1 ? types[0].section(u' ', 1) : QString();
    const bool otherQueries = queries > splits || (!t.isEmpty() && t[0].is("WITH"));
    bool unicode = false;
    QString length;
    if (types.size() != 1 || (qualifier.isEmpty() && otherQueries) ||
        !characterType(types[0].section(u' ', 0, 0), &unicode, &length) || collation.isEmpty())
      throw StandinError::unsupported(
          QStringLiteral("STRING_SPLIT after APPLY of other than a column of a character type of a table of the "
                         "statement"),
          original);
    // The value's CAST, before the split's own column (RewriteStringSplit).
    for (int j = k; j > 1; --j) {
      if (!t[j - 1].is("AS") || !(t[j].value.startsWith(QLatin1String("varchar(max")) ||
                                  t[j].value.startsWith(QLatin1String("nvarchar(max"))))
        continue;
      const bool n = unicode || t[j].value.startsWith(u'n');
      t[j].value = QStringLiteral("%1varchar(%2)").arg(n ? QStringLiteral("n") : QString(), length);
      // Cut from the column's text: under its collation.
      Token named = SynthToken(QString::fromLatin1(ClauseCollation(collation, host.serverMajor())));
      named.value = collation;
      t.insert(j + 2, named);
      t.insert(j + 2, SynthToken(QStringLiteral("COLLATE")));
      close += 2;
      break;
    }
    k = close;
  }
}
