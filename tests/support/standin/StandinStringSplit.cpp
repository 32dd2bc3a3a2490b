#include "StandinStringSplit.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include "StandinDecimal.h"
#include "StandinError.h"

namespace {

// ---- the table SQLite reads: qvx_string_split[_ordinal](text, separator)

struct SplitTable {
  sqlite3_vtab base{};
  bool ordinal = false;
};

struct SplitCursor {
  sqlite3_vtab_cursor base{};
  QVector<QPair<int, int>> parts;  // start from 1, length
  int row = 0;  // parts are handed out last first: SQL Server promises no order
};

const char* const kPlain = "qvx_string_split";
const char* const kOrdinal = "qvx_string_split_ordinal";

int splitConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  // Where each substring starts and how long it is: the rewrite takes it
  // out of the text with SUBSTRING, so it is text of the text's kind.
  const bool ordinal = aux != nullptr;
  const int rc = sqlite3_declare_vtab(db, ordinal ? "CREATE TABLE x(start INTEGER, length INTEGER, ordinal INTEGER, "
                                                    "input HIDDEN, separator HIDDEN)"
                                                  : "CREATE TABLE x(start INTEGER, length INTEGER, input HIDDEN, "
                                                    "separator HIDDEN)");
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

// Both arguments are needed: the text and its separator, in that order.
int splitBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const int first = reinterpret_cast<SplitTable*>(vtab)->ordinal ? 3 : 2;
  int given[2] = {-1, -1};
  for (int k = 0; k < info->nConstraint; ++k) {
    const auto& c = info->aConstraint[k];
    const int arg = c.iColumn - first;
    if (arg < 0 || arg > 1) continue;
    if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) return SQLITE_CONSTRAINT;
    given[arg] = k;
  }
  if (given[0] < 0 || given[1] < 0) return SQLITE_CONSTRAINT;
  for (int arg = 0; arg < 2; ++arg) {
    info->aConstraintUsage[given[arg]].argvIndex = arg + 1;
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
  if (argc == 2 && sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_type(argv[1]) != SQLITE_NULL) {
    const QString text = textOf(argv[0]);
    if (text.isEmpty()) {
      sqlite3_free(cursor->pVtab->zErrMsg);
      cursor->pVtab->zErrMsg = sqlite3_mprintf("%sSTRING_SPLIT of an empty text", kRefusalMark);
      return SQLITE_ERROR;
    }
    const QString separator = textOf(argv[1]);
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
  if (column == 0) {
    sqlite3_result_int(ctx, c->parts[c->row].first);
  } else if (column == 1) {
    sqlite3_result_int(ctx, c->parts[c->row].second);
  } else if (ordinal && column == 2) {
    sqlite3_result_int64(ctx, c->row + 1);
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
}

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
    if (i == 0 || !(t[i - 1].is("FROM") || t[i - 1].is("JOIN")))
      throw StandinError::unsupported(QStringLiteral("STRING_SPLIT other than as a table of FROM or JOIN"), original);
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
    const QString text = argumentType(t, i + 2, commas[0]);
    const QString separator = argumentType(t, commas[0] + 1, commas.size() > 1 ? commas[1] : close);
    bool textUnicode = false, separatorUnicode = false;
    QString length, separatorLength;
    const bool typed = characterType(text, &textUnicode, &length) &&
                       characterType(separator, &separatorUnicode, &separatorLength);
    const Token& sep = t[commas[0] + 1];
    // One character, no letter: whether a collation's case rules split on another is not on the page.
    const bool oneCharacter = commas[0] + 2 == (commas.size() > 1 ? commas[1] : close) && sep.kind == TokKind::String &&
                              sep.value.size() == 1 && !sep.value[0].isLetter();
    if (!typed || !oneCharacter)
      throw StandinError::unsupported(
          QStringLiteral("STRING_SPLIT of other than a text or a variable of a character type, split by one "
                         "written character other than a letter"),
          original);
    // Its page: nvarchar when either argument is, else varchar; the text's length.
    const QString valueType =
        QStringLiteral("%1varchar(%2)").arg(textUnicode || separatorUnicode ? QStringLiteral("n") : QString(), length);
    const int after = close + 1;
    const bool aliased = after < t.size() && (t[after].kind == TokKind::Quoted ||
                                              (t[after].kind == TokKind::Word && !endsSource(t[after])));
    const Tokens textArg = t.mid(i + 2, commas[0] - i - 2);
    Tokens q;
    q << SynthToken(QStringLiteral("("), TokKind::LParen) << word("SELECT") << word("CAST")
      << SynthToken(QStringLiteral("("), TokKind::LParen) << word("SUBSTRING")
      << SynthToken(QStringLiteral("("), TokKind::LParen) << textArg << SynthToken(QStringLiteral(","), TokKind::Comma)
      << word("start") << SynthToken(QStringLiteral(","), TokKind::Comma) << word("length")
      << SynthToken(QStringLiteral(")"), TokKind::RParen) << word("AS");
    q += Significant(Tokenize(valueType));
    q << SynthToken(QStringLiteral(")"), TokKind::RParen) << word("AS") << word("value");
    if (ordinal)
      q << SynthToken(QStringLiteral(","), TokKind::Comma) << word("CAST") << SynthToken(QStringLiteral("("), TokKind::LParen)
        << word("ordinal") << word("AS") << word("bigint") << SynthToken(QStringLiteral(")"), TokKind::RParen)
        << word("AS") << word("ordinal");
    q << word("FROM") << SynthToken(QString::fromLatin1(ordinal ? kOrdinal : kPlain));
    q << t.mid(i + 1, commas.size() > 1 ? commas[1] - i - 1 : close - i);
    if (commas.size() > 1) q << t[close];
    q << SynthToken(QStringLiteral(")"), TokKind::RParen);
    if (!aliased) q << word("AS") << SynthToken(t[i].text);
    t.remove(i, close - i + 1);
    for (int k = 0; k < q.size(); ++k) t.insert(i + k, q[k]);
    i += int(q.size()) - 1;
  }
}
