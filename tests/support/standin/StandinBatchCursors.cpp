// A batch's cursors (StandinCursors.h): its statements, its LOCAL cursors and
// cursor variables, which end with it, and the session's GLOBAL ones.
#include "StandinBatchRunner.h"
#include "StandinCursors.h"
#include "StandinStatements.h"
#include "StandinTypes.h"
#include "StandinVariables.h"

namespace standin_batch {

namespace {

StandinError refused(const QString& why, const QString& original) { return StandinError::unsupported(why, original); }

// What a type converts as: number, text, binary, date, guid; "" for one not followed here.
QString family(const QString& type) {
  const QString n = type.section(u'(', 0, 0).trimmed().toLower();
  static const QStringList numbers = {"int",     "bigint", "smallint", "tinyint", "bit",  "decimal",
                                      "numeric", "money",  "smallmoney", "float", "real"};
  static const QStringList texts = {"char", "varchar", "nchar", "nvarchar"};
  static const QStringList dates = {"date", "time", "datetime", "datetime2", "smalldatetime", "datetimeoffset"};
  if (numbers.contains(n)) return QStringLiteral("number");
  if (texts.contains(n)) return QStringLiteral("text");
  if (n == QLatin1String("binary") || n == QLatin1String("varbinary")) return QStringLiteral("binary");
  if (dates.contains(n)) return n == QLatin1String("time") ? QStringLiteral("time") : QStringLiteral("date");
  if (n == QLatin1String("uniqueidentifier")) return QStringLiteral("guid");
  return {};
}

// "FETCH": a variable's type matches its column's or is one the column's
// converts to implicitly. Where the conversion is not allowed SQL Server
// raises 16922, whose type names are not told here: only conversions a SET
// makes alike are taken.
bool fetchConverts(const QString& column, const QString& variable) {
  const QString from = family(column), to = family(variable);
  if (from.isEmpty() || to.isEmpty()) return false;
  if (from == to) return true;
  if (from == QLatin1String("binary") || to == QLatin1String("binary")) return false;
  return from == QLatin1String("text") || to == QLatin1String("text");
}

// The rows a cursor's SELECT gives now are those OPEN read less some of the
// `fetched` it has passed, so every type of cursor gives the same next row:
// a dynamic one goes on from where it stands, a keyset or static one by what
// OPEN read. Any other change (a row added, changed or gone ahead) it may show
// or not, as its type and SQL Server's plan decide.
bool onlyPassedRowsGone(const QVector<QVariantList>& now, const QVector<QVariantList>& read, int fetched) {
  const int ahead = int(read.size()) - fetched;
  const int kept = int(now.size()) - ahead;
  if (kept < 0) return false;
  for (int k = 0; k < ahead; ++k)
    if (now[kept + k] != read[fetched + k]) return false;
  int j = 0;
  for (int k = 0; k < kept; ++k, ++j) {
    while (j < fetched && read[j] != now[k]) ++j;
    if (j >= fetched) return false;
  }
  return true;
}

// A table as written, to tell whether a positioned change names the
// cursor's: its parts without quotes, in lower case.
QString tableKey(const Tokens& name) {
  QStringList parts;
  for (const Token& t : name)
    if (t.kind != TokKind::Dot) parts << (t.kind == TokKind::Quoted ? t.value : t.text).toLower();
  return parts.join(u'.');
}

}  // namespace

void Runner::cursorStatement(int b, int e) {
  const QString original = WrittenText(text, s, b, e);
  const Token& f = s[b];
  try {
    if (f.is("DECLARE")) return declareCursor(b, e, original);
    if (f.is("SET")) return setCursorVariable(b, e, original);
    if (f.is("OPEN")) return openCursor(b, e, original);
    if (f.is("FETCH")) return fetchCursor(b, e, original);
    if (f.is("CLOSE")) return closeCursor(b, e, original);
    if (f.is("DEALLOCATE")) return deallocateCursor(b, e, original);
    return positionedChange(b, e, original);
  } catch (const StandinError& error) {
    // The texts come from the current versions' list; SQL Server 2000's are not known here.
    if (host.majorVersion() < 9 && error.number() > 16900 && error.number() < 17000)
      throw refused(QStringLiteral("error %1, whose SQL Server 2000 text is not known here").arg(error.number()),
                    original);
    throw;
  }
}

// DECLARE name CURSOR ...: a LOCAL cursor is the batch's, a GLOBAL one the
// session's; 16915 where its scope holds that name already.
void Runner::declareCursor(int b, int e, const QString& original) {
  const CursorDeclaration d = ParseCursorDeclaration(s, b, e, false, original);
  const QString name = s[b + 1].value;
  QHash<QString, std::shared_ptr<Cursor>>& scope = d.global ? host.cursors.global : localCursors;
  if (scope.contains(name.toLower())) throw CursorExists(name);
  scope.insert(name.toLower(), madeCursor(d, name, original));
  host.setRowCount(1);  // "@@ROWCOUNT": DECLARE CURSOR and FETCH set it to 1
}

// SET @v = CURSOR ... FOR SELECT: the variable's own cursor, which ends with it.
void Runner::setCursorVariable(int b, int e, const QString& original) {
  const QString name = s[b + 1].text;
  if (!vars.isCursor(name))
    throw refused(QStringLiteral("CURSOR assigned to a variable that is no cursor variable"), original);
  const CursorDeclaration d = ParseCursorDeclaration(s, b, e, true, original);
  std::shared_ptr<Cursor> c = madeCursor(d, name, original);
  c->global = false;
  cursorVariables.insert(name.toLower(), c);
  host.setRowCount(1);  // a simple assignment
}

// "DECLARE CURSOR": variables in the SELECT are read as it is declared.
// SQL Server compiles the SELECT then: one failing there, or naming a table
// not there yet, is refused (when SQL Server fails it is not settled here).
std::shared_ptr<Cursor> Runner::madeCursor(const CursorDeclaration& d, const QString& name, const QString& original) {
  auto c = std::make_shared<Cursor>();
  c->name = name;
  c->global = d.global;
  c->snapshot = d.snapshot;
  c->scroll = d.scroll;
  c->dynamic = d.dynamic;
  c->readOnly = d.readOnly;
  c->updatable = d.updatable;
  c->batch = text;
  c->select = withErrorFunctions(vars.substitute(s, d.selectBegin, d.selectEnd, false));
  if (int from = 0, to = 0; OneTableSelect(c->select, 0, int(c->select.size()), &from, &to)) {
    c->source = c->select.mid(from, to - from);
    c->table = tableKey(c->source);
  }
  BatchCompile done;
  CompiledAs compiled = CompiledAs::Unknown;
  try {
    compiled = host.compileStatement(c->select, false, done);
  } catch (const StandinError& error) {
    host.compileEnded(done);
    if (error.isRefusal()) throw;
    throw refused(QStringLiteral("a cursor whose query fails to compile (error %1 here)").arg(error.number()),
                  original);
  }
  host.compileEnded(done);
  if (compiled == CompiledAs::Deferred)
    throw refused(QStringLiteral("a cursor whose query names a table that is not there"), original);
  // "DECLARE CURSOR": a query SQL Server cannot update makes the cursor
  // READ_ONLY, and a keyset one over a table without a unique index STATIC;
  // what FOR UPDATE then fails with, and when, no page tells.
  if (d.forUpdate && (c->table.isEmpty() || !uniquelyKeyed(*c, original)))
    throw refused(QStringLiteral("FOR UPDATE of a cursor over other than one table with a unique index, which SQL "
                                 "Server may make read-only"),
                  original);
  for (const QString& column : d.updatable)
    if (d.forUpdate && !tableColumns(*c, original).contains(column))
      throw refused(QStringLiteral("FOR UPDATE OF a column its table does not have, whose error no page gives"),
                    original);
  return c;
}

// [GLOBAL] name or @variable at k: the cursor (null where no cursor has the
// name: "OPEN": GLOBAL names the global one, else a local one goes first).
std::shared_ptr<Cursor> Runner::cursorAt(int& k, int e, QString* shown, const QString& original) const {
  if (k >= e) throw StandinError::syntax(TokenAt(s, k), QString());
  if (s[k].kind == TokKind::Variable) {
    const QString name = s[k++].text;
    if (!vars.isCursor(name))
      throw refused(QStringLiteral("a variable that is no cursor variable where a cursor is named"), original);
    const auto it = cursorVariables.constFind(name.toLower());
    if (it == cursorVariables.constEnd())
      throw refused(QStringLiteral("a cursor variable with no cursor allocated to it"), original);
    *shown = name;
    return it.value();
  }
  bool global = false;
  if (s[k].is("GLOBAL") && k + 1 < e && s[k + 1].isName()) {
    global = true;
    ++k;
  }
  if (!s[k].isName()) throw refused(QStringLiteral("a cursor statement the stand-in does not read"), original);
  *shown = s[k].value;
  const QString key = s[k++].value.toLower();
  if (!global && localCursors.contains(key)) return localCursors.value(key);
  return host.cursors.global.value(key);
}

// An updatable cursor over one table reads each row's rowid besides, as the
// last column, kept from its columns: the row WHERE CURRENT OF changes. A
// source that has none (a catalog view) leaves the cursor without them.
CursorRows Runner::readCursor(Cursor& c, const QString& original) {
  const auto read = [&](const Tokens& select) {
    try {
      return host.cursorRows(select, c.batch);
    } catch (const StandinError& error) {
      if (error.isRefusal() || error.isCancel()) throw;
      throw refused(QStringLiteral("a cursor's query failing as it runs (error %1 here): whether OPEN or a FETCH "
                                   "fails depends on the cursor's type and plan")
                        .arg(error.number()),
                    original);
    }
  };
  Tokens keyed = c.select;
  if (int from = 0, to = 0; c.keyed && !c.readOnly && OneTableSelect(keyed, 0, int(keyed.size()), &from, &to)) {
    Token comma = SynthToken(QStringLiteral(","), TokKind::Comma), rowid = SynthToken(QStringLiteral("rowid"));
    comma.pos = rowid.pos = keyed[from - 1].pos;
    keyed.insert(from - 1, rowid);
    keyed.insert(from - 1, comma);
    try {
      CursorRows rows = host.cursorRows(keyed, c.batch);
      rows.types.removeLast();
      rows.columns.removeLast();
      for (QVariantList& row : rows.rows) rows.keys << row.takeLast();
      for (QVariantList& row : rows.shown) row.removeLast();
      if (std::none_of(rows.keys.begin(), rows.keys.end(), [](const QVariant& key) { return key.isNull(); }))
        return rows;
    } catch (const StandinError& error) {
      if (error.isCancel()) throw;
    }
    c.keyed = false;
  }
  return read(c.select);
}

// The cursor `VERB name` at [b, e) names, nothing after the name (16916 where none has it).
std::shared_ptr<Cursor> Runner::namedCursor(int b, int e, QString* shown, const QString& original) const {
  int k = b + 1;
  const std::shared_ptr<Cursor> c = cursorAt(k, e, shown, original);
  if (k != e)
    throw refused(QStringLiteral("%1 as the stand-in does not read it").arg(s[b].text.toUpper()), original);
  if (!c) throw CursorMissing(*shown);
  return c;
}

void Runner::openCursor(int b, int e, const QString& original) {
  QString shown;
  const std::shared_ptr<Cursor> c = namedCursor(b, e, &shown, original);
  if (c->open) throw CursorAlreadyOpen();
  c->read = readCursor(*c, original);
  c->open = true;
  c->position = 0;
  c->lost = false;
  c->current.clear();
  c->changed = false;
  host.cursors.lastOpened = c;
  host.setRowCount(-1);  // "@@ROWCOUNT" does not tell what OPEN leaves
}

// FETCH [NEXT | PRIOR | FIRST | LAST | ABSOLUTE n | RELATIVE n] [FROM]
// cursor [INTO @a, ...]: the row it reaches assigned as SELECT @a = column
// assigns, or without INTO sent as a result of one row ("FETCH").
void Runner::fetchCursor(int b, int e, const QString& original) {
  int k = b + 1;
  const QString move = k < e && (s[k].is("NEXT") || s[k].is("PRIOR") || s[k].is("FIRST") || s[k].is("LAST") ||
                                 s[k].is("ABSOLUTE") || s[k].is("RELATIVE"))
                           ? s[k++].text.toUpper()
                           : QStringLiteral("NEXT");
  int offset = 0;
  if (move == QLatin1String("ABSOLUTE") || move == QLatin1String("RELATIVE")) offset = fetchOffset(k, e, original);
  if (k < e && s[k].is("FROM")) {
    ++k;
  } else if (k > b + 1 && move != QLatin1String("NEXT")) {
    throw refused(QStringLiteral("FETCH as the stand-in does not read it"), original);
  }
  QString shown;
  const std::shared_ptr<Cursor> c = cursorAt(k, e, &shown, original);
  QStringList into;
  const bool intoWritten = k < e && s[k].is("INTO");
  if (intoWritten) {
    for (++k; k < e && s[k].kind == TokKind::Variable; ++k) {
      into << s[k].text;
      if (k + 1 < e && s[k + 1].kind == TokKind::Comma) ++k;
    }
  }
  if (k != e || (intoWritten && into.isEmpty()))
    throw refused(QStringLiteral("FETCH as the stand-in does not read it"), original);
  host.cursors.fetchStatus.reset();
  if (!c) throw CursorMissing(shown);
  // "FETCH": NEXT only from a forward-only cursor (16911, whose words the
  // page gives only as "%hs: The fetch type %hs ..."), no ABSOLUTE from a
  // DYNAMIC one (16925, "The fetch type %hs ...").
  if (move != QLatin1String("NEXT") && !c->scroll)
    throw refused(QStringLiteral("FETCH %1 from a forward-only cursor, whose error 16911 the page gives only as "
                                 "\"%hs: The fetch type %hs ...\"")
                      .arg(move),
                  original);
  if (move == QLatin1String("ABSOLUTE") && c->dynamic)
    throw refused(QStringLiteral("FETCH ABSOLUTE from a DYNAMIC cursor, whose error 16925 the page gives only as "
                                 "\"The fetch type %hs ...\""),
                  original);
  if (!c->open) throw CursorNotOpen();
  if (c->lost) throw refused(QStringLiteral("a FETCH after one that failed: where the cursor stands"), original);
  const int count = int(c->read.rows.size());
  int& at = c->position;
  if (!c->snapshot) {
    const CursorRows now = readCursor(*c, original);
    const bool same = move == QLatin1String("NEXT")
                          ? at != Cursor::kOff && onlyPassedRowsGone(now.rows, c->read.rows, std::min(at, count))
                          : now.rows == c->read.rows && now.keys == c->read.keys;
    if (!same)
      throw refused(QStringLiteral("a FETCH from a cursor that is not STATIC or INSENSITIVE whose rows changed "
                                   "since it opened: which changes it shows depends on its type and plan"),
                    original);
  }
  // Where the move lands: a row from 1, 0 before the first, past the last
  // (count + 1) after NEXT, kOff where a move found no row and no page says
  // where it left the cursor; a move from there is refused.
  const bool off = at == Cursor::kOff || at > count;
  int to = Cursor::kOff;
  if (move == QLatin1String("NEXT")) {
    to = at == Cursor::kOff ? Cursor::kOff : std::min(at + 1, count + 1);
  } else if (move == QLatin1String("FIRST")) {
    to = count > 0 ? 1 : Cursor::kOff;
  } else if (move == QLatin1String("LAST")) {
    to = count > 0 ? count : Cursor::kOff;
  } else if (move == QLatin1String("ABSOLUTE")) {
    const int row = offset > 0 ? offset : count + offset + 1;
    to = offset != 0 && row >= 1 && row <= count ? row : Cursor::kOff;
  } else if (off) {
    throw refused(QStringLiteral("FETCH %1 from where a FETCH that found no row left the cursor, which no page "
                                 "settles")
                      .arg(move),
                  original);
  } else if (move == QLatin1String("PRIOR")) {
    // "If FETCH PRIOR is the first fetch against a cursor, no row is
    // returned and the cursor is left positioned before the first row."
    to = at == 0 ? 0 : at - 1 >= 1 ? at - 1 : Cursor::kOff;
  } else {
    // "If FETCH RELATIVE is specified with n ... set to negative numbers or 0
    // on the first fetch done against a cursor, no rows are returned."
    const int row = at + offset;
    to = (at == 0 && offset <= 0) || row < 1 || row > count ? Cursor::kOff : row;
  }
  if (to == Cursor::kOff && at == Cursor::kOff && move == QLatin1String("NEXT"))
    throw refused(QStringLiteral("FETCH NEXT from where a FETCH that found no row left the cursor, which no page "
                                 "settles"),
                  original);
  const QStringList& types = c->read.types;
  host.setRowCount(1);
  if (to < 1 || to > count) {
    if (!intoWritten)
      throw refused(QStringLiteral("FETCH without INTO finding no row: whether the client gets an empty result, "
                                   "the page does not tell"),
                    original);
    if (into.size() != types.size())
      throw refused(QStringLiteral("FETCH INTO finding no row, its variables not as many as the columns"),
                    original);
    at = to;
    c->current.clear();
    c->changed = false;
    host.cursors.fetchStatus = -1;
    return;
  }
  if (intoWritten && into.size() != types.size()) {
    c->lost = true;
    throw FetchVariablesMismatch();
  }
  const QVariantList row = c->read.rows[to - 1];
  if (!intoWritten) {
    StandinResultSet set;
    set.columns = c->read.columns;
    set.rows << c->read.shown[to - 1];
    host.sendResult(set, original);
  } else {
    assignFetched(*c, row, into, b, original);
  }
  at = to;
  c->current = c->read.keys.isEmpty() ? QVariantList() : baseRow(*c, c->read.keys.value(to - 1), original);
  c->changed = false;
  host.cursors.fetchStatus = 0;
  host.setRowCount(1);
}

// ABSOLUTE and RELATIVE's n at k: "n must be an integer constant and @nvar
// must be smallint, tinyint, or int".
int Runner::fetchOffset(int& k, int e, const QString& original) {
  int sign = 1;
  if (k < e && (s[k].isOp("-") || s[k].isOp("+"))) sign = s[k++].isOp("-") ? -1 : 1;
  if (k < e && s[k].kind == TokKind::Number) {
    bool ok = false;
    const int n = s[k].text.toInt(&ok);
    if (ok) {
      ++k;
      return sign * n;
    }
  } else if (k < e && sign == 1 && s[k].kind == TokKind::Variable && vars.declared(s[k].text)) {
    const QString type = vars.typeOf(s[k].text).name;
    const QVariant value = vars.value(s[k].text);
    if ((type == QLatin1String("int") || type == QLatin1String("smallint") || type == QLatin1String("tinyint")) &&
        !value.isNull()) {
      ++k;
      return value.toInt();
    }
  }
  throw refused(QStringLiteral("a FETCH ABSOLUTE or RELATIVE offset other than an integer or a set int, smallint or "
                               "tinyint variable"),
                original);
}

void Runner::assignFetched(Cursor& c, const QVariantList& row, const QStringList& into, int b,
                           const QString& original) {
  const QStringList& types = c.read.types;
  Tokens q{SynthToken(QStringLiteral("SELECT"))};
  for (int i = 0; i < into.size(); ++i) {
    const TypeSpec variable = vars.typeOf(into[i]);
    if (!vars.declared(into[i]) || vars.isCursor(into[i]) ||
        !fetchConverts(types[i], variable.display()))
      throw refused(QStringLiteral("FETCH of a %1 column into a variable of type %2")
                        .arg(types[i].isEmpty() ? QStringLiteral("not settled") : types[i], variable.display()),
                    original);
    if (i > 0) q << SynthToken(QStringLiteral(","), TokKind::Comma);
    q << SynthToken(into[i], TokKind::Variable) << SynthToken(QStringLiteral("="), TokKind::Op);
    q += TypedConstant(row.value(i), types[i]);
  }
  for (Token& t : q) t.pos = s[b].pos;
  try {
    vars.run(q, 0, int(q.size()), [this](const Tokens& t, const QString& o) { return query(t, o); });
  } catch (const StandinError& error) {
    c.lost = true;
    if (error.isRefusal() || error.isCancel()) throw;
    // Whether FETCH fails as SET does, and where it leaves the cursor, is not told.
    throw refused(QStringLiteral("a FETCH whose value does not convert to its variable (error %1 here)")
                      .arg(error.number()),
                  original);
  }
}

// The whole base row of rowid `key` as it stands (empty where it is gone):
// "OPTIMISTIC" fails a positioned change once the row changed since it was
// read into the cursor, by whatever column.
QVariantList Runner::baseRow(Cursor& c, const QVariant& key, const QString& original) {
  Tokens q{SynthToken(QStringLiteral("SELECT")), SynthToken(QStringLiteral("*"), TokKind::Op),
           SynthToken(QStringLiteral("FROM"))};
  q += c.source;
  q << SynthToken(QStringLiteral("WHERE")) << SynthToken(QStringLiteral("rowid"))
    << SynthToken(QStringLiteral("="), TokKind::Op) << SynthToken(QString::number(key.toLongLong()), TokKind::Number);
  try {
    const QVector<QVariantList> rows = host.query(q, original);
    return rows.isEmpty() ? QVariantList() : rows.first();
  } catch (const StandinError& error) {
    if (error.isCancel()) throw;
    c.read.keys.clear();  // a source read otherwise than as a table: no positioned change
    c.keyed = false;
    return {};
  }
}

// "DECLARE CURSOR": a keyset cursor over a table without a unique index is
// made STATIC, so read-only; a dynamic one may be made keyset as its plan
// needs. A table with one keeps the cursor updatable whatever its plan.
bool Runner::uniquelyKeyed(const Cursor& c, const QString& original) {
  const bool temporary = c.table.startsWith(u'#');
  const QString name = temporary ? QStringLiteral("tempdb..") + c.table : c.table;
  const Tokens q = Significant(Tokenize(
      QStringLiteral("SELECT COUNT(*) FROM %1sys.indexes WHERE object_id = OBJECT_ID(%2) AND is_unique = 1")
          .arg(temporary ? QStringLiteral("tempdb.") : QString(), QuoteSqlString(name))));
  try {
    const QVector<QVariantList> rows = host.query(q, original);
    return !rows.isEmpty() && rows.first().value(0).toInt() > 0;
  } catch (const StandinError& error) {
    if (error.isCancel()) throw;
    return false;
  }
}

// The columns of the cursor's table, in lower case.
QStringList Runner::tableColumns(const Cursor& c, const QString& original) {
  const bool temporary = c.table.startsWith(u'#');
  const QString name = temporary ? QStringLiteral("tempdb..") + c.table : c.table;
  const Tokens q = Significant(Tokenize(QStringLiteral("SELECT name FROM %1sys.columns WHERE object_id = OBJECT_ID(%2)")
                                            .arg(temporary ? QStringLiteral("tempdb.") : QString(), QuoteSqlString(name))));
  QStringList names;
  for (const QVariantList& row : host.query(q, original)) names << row.value(0).toString().toLower();
  return names;
}

// The WHERE of UPDATE or DELETE ... WHERE CURRENT OF at [b, e), else -1.
int Runner::currentOfAt(int b, int e) const {
  if (!s[b].is("UPDATE") && !s[b].is("DELETE")) return -1;
  int depth = 0;
  for (int k = b + 1; k + 2 < e; ++k) {
    if (s[k].kind == TokKind::LParen) ++depth;
    if (s[k].kind == TokKind::RParen) --depth;
    if (depth == 0 && s[k].is("WHERE") && s[k + 1].is("CURRENT") && s[k + 2].is("OF")) return k;
  }
  return -1;
}

// UPDATE table SET ... WHERE CURRENT OF cursor, DELETE [FROM] table WHERE
// CURRENT OF cursor ("UPDATE", "DELETE"): the one row the cursor is on, by
// its rowid, through the statement's own run (triggers, constraints, OUTPUT).
// Refused where SQL Server's answer is an error no page ties to the case: a
// read-only cursor, one over other than one table's rows or over another
// table, a column FOR UPDATE OF does not list, a cursor on no row, a row
// changed since FETCH read it, a second change before the next FETCH.
void Runner::positionedChange(int b, int e, const QString& original) {
  const int where = currentOfAt(b, e);
  if (where < 0) throw refused(QStringLiteral("WHERE CURRENT OF as the stand-in does not read it"), original);
  int k = where + 3;
  QString shown;
  const std::shared_ptr<Cursor> c = cursorAt(k, e, &shown, original);
  if (k != e) throw refused(QStringLiteral("WHERE CURRENT OF as the stand-in does not read it"), original);
  const bool update = s[b].is("UPDATE");
  int target = b + 1;
  if (!update && s[target].is("FROM")) ++target;
  int end = target;
  if (end < where && s[end].kind == TokKind::Variable) {
    ++end;
  } else {
    while (end < where && s[end].isName() && !s[end].is("SET") && !s[end].is("OUTPUT") && !s[end].is("TOP")) {
      ++end;
      if (end < where && s[end].kind == TokKind::Dot) ++end;
    }
  }
  QStringList columns;
  const bool plain = end > target && (update ? end < where && s[end].is("SET") : end == where || s[end].is("OUTPUT"));
  bool from = false;
  int depth = 0;
  for (int j = end; j < where; ++j) {
    if (s[j].kind == TokKind::LParen) ++depth;
    if (s[j].kind == TokKind::RParen) --depth;
    from = from || (depth == 0 && s[j].is("FROM"));
    if (depth == 0 && update && s[j].isName() && j + 1 < where && s[j + 1].kind == TokKind::Op &&
        s[j + 1].text.endsWith(u'=') && (s[j - 1].is("SET") || s[j - 1].kind == TokKind::Comma ||
                                         s[j - 1].kind == TokKind::Dot))
      columns << s[j].value.toLower();
  }
  if (!plain || from)
    throw refused(QStringLiteral("a positioned UPDATE or DELETE other than of one table named, without FROM"),
                  original);
  if (!c) throw CursorMissing(shown);
  if (!c->open) throw CursorNotOpen();
  if (c->readOnly)
    throw refused(QStringLiteral("WHERE CURRENT OF a STATIC, INSENSITIVE, FAST_FORWARD or read-only cursor, whose "
                                 "error SQL Server's pages do not tie to it"),
                  original);
  Tokens head = withErrorFunctions(vars.substitute(s, b, where + 1, false));
  if (c->table.isEmpty() || c->read.keys.isEmpty())
    throw refused(QStringLiteral("WHERE CURRENT OF a cursor over other than one table's rows"), original);
  if (tableKey(head.mid(target - b, end - target)) != c->table)
    throw refused(QStringLiteral("WHERE CURRENT OF a cursor over another table, or its table named otherwise"), original);
  if (!uniquelyKeyed(*c, original))
    throw refused(QStringLiteral("WHERE CURRENT OF a cursor over a table without a unique index, which SQL Server "
                                 "may have made STATIC"),
                  original);
  for (const QString& column : columns)
    if (!c->updatable.isEmpty() && !c->updatable.contains(column))
      throw refused(QStringLiteral("an UPDATE WHERE CURRENT OF of a column its cursor's FOR UPDATE OF does not "
                                   "list, whose error SQL Server's pages do not tie to it"),
                    original);
  const int at = c->position;
  if (c->lost || at < 1 || at > c->read.rows.size())
    throw refused(QStringLiteral("WHERE CURRENT OF a cursor on no row, whose error SQL Server's pages do not tie "
                                 "to it"),
                  original);
  const QVariant key = c->read.keys[at - 1];
  if (c->changed || c->current.isEmpty() || baseRow(*c, key, original) != c->current)
    throw refused(QStringLiteral("WHERE CURRENT OF a row changed or gone since FETCH read it"), original);
  for (Token t : {SynthToken(QStringLiteral("rowid")), SynthToken(QStringLiteral("="), TokKind::Op),
                  SynthToken(QString::number(key.toLongLong()), TokKind::Number)}) {
    t.pos = s[where].pos;
    head << t;
  }
  host.runStatement(head, 0, int(head.size()), text, false, false);
  c->changed = true;
  // The row as the cursor now reads it, for its next FETCH NEXT: still there
  // as changed, or gone as a row it passed.
  const CursorRows now = readCursor(*c, original);
  const int found = int(now.keys.indexOf(key));
  if (found >= 0) {
    c->read.rows[at - 1] = now.rows[found];
    c->read.shown[at - 1] = now.shown[found];
  }
}

void Runner::closeCursor(int b, int e, const QString& original) {
  QString shown;
  const std::shared_ptr<Cursor> c = namedCursor(b, e, &shown, original);
  if (!c->open) throw CursorNotOpen();
  c->open = false;
  c->read = CursorRows();
  host.setRowCount(0);
}

// DEALLOCATE: the name (or the variable's hold) goes, and the cursor with it.
void Runner::deallocateCursor(int b, int e, const QString& original) {
  const int k = b + 1;
  const bool variable = k < e && s[k].kind == TokKind::Variable;
  const bool global = k + 1 < e && s[k].is("GLOBAL") && s[k + 1].isName();
  QString shown;
  const std::shared_ptr<Cursor> c = namedCursor(b, e, &shown, original);
  c->open = false;
  c->read = CursorRows();
  const QString key = shown.toLower();
  if (variable) {
    cursorVariables.remove(key);
  } else if (!global && localCursors.value(key) == c) {
    localCursors.remove(key);
  } else {
    host.cursors.global.remove(key);
  }
  host.setRowCount(0);
}

// CURSOR_STATUS('local' | 'global' | 'variable', 'name') written as its value.
Tokens Runner::withCursorStatus(const Tokens& t) const {
  Tokens out;
  for (int i = 0; i < t.size(); ++i) {
    const bool call = t[i].is("CURSOR_STATUS") && i + 5 < t.size() && t[i + 1].kind == TokKind::LParen &&
                      t[i + 2].kind == TokKind::String && t[i + 3].kind == TokKind::Comma &&
                      t[i + 4].kind == TokKind::String && t[i + 5].kind == TokKind::RParen;
    if (!call) {
      out << t[i];
      continue;
    }
    const int status = cursorStatus(t[i + 2].value, t[i + 4].value, WrittenText(text, s, runningFrom, runningTo));
    for (Token k : TypedConstant(status, QStringLiteral("smallint"))) {  // "CURSOR_STATUS": smallint
      k.pos = t[i].pos;
      out << k;
    }
    i += 5;
  }
  return out;
}

// "CURSOR_STATUS": 1 open with rows, 0 open without, -1 closed, -3 no such
// cursor; a dynamic cursor gives 1 whatever its rows. Refused: an open cursor
// that is not STATIC or INSENSITIVE and had no row as it opened (whether SQL
// Server made it dynamic is its plan's), a declared cursor variable without a
// cursor (the page gives it both -2 and -3) or one DEALLOCATE let go.
int Runner::cursorStatus(const QString& kind, const QString& name, const QString& original) const {
  const QString source = kind.toLower();
  const QString key = name.toLower();
  std::shared_ptr<Cursor> c;
  if (source == QLatin1String("variable")) {
    if (!vars.declared(name)) return -3;
    if (!vars.isCursor(name) || !cursorVariables.contains(key))
      throw refused(QStringLiteral("CURSOR_STATUS of a variable that holds no cursor"), original);
    c = cursorVariables.value(key);
  } else if (source == QLatin1String("local")) {
    c = localCursors.value(key);
  } else if (source == QLatin1String("global")) {
    c = host.cursors.global.value(key);
  } else {
    throw refused(QStringLiteral("CURSOR_STATUS of a source other than local, global or variable"), original);
  }
  if (!c) return -3;
  if (!c->open) return -1;
  if (!c->read.rows.isEmpty()) return 1;
  if (!c->snapshot)
    throw refused(QStringLiteral("CURSOR_STATUS of an open cursor without rows that is not STATIC or INSENSITIVE"),
                  original);
  return 0;
}

// @@FETCH_STATUS (undefined before the session's first FETCH) and
// @@CURSOR_ROWS (0 before any OPEN and once the last cursor opened is closed
// or gone; its rows for a STATIC or INSENSITIVE one, which OPEN fills at once
// while 'cursor threshold' stays -1; any other is refused).
void Runner::updateCursorValues() {
  const SessionCursors& cursors = host.cursors;
  if (cursors.fetchStatus)
    vars.setSystemValue(QStringLiteral("@@FETCH_STATUS"), *cursors.fetchStatus);
  else
    vars.dropSystemValue(QStringLiteral("@@FETCH_STATUS"));
  const std::shared_ptr<Cursor> last = cursors.lastOpened.lock();
  if (!last || !last->open)
    vars.setSystemValue(QStringLiteral("@@CURSOR_ROWS"), 0);
  else if (last->snapshot)
    vars.setSystemValue(QStringLiteral("@@CURSOR_ROWS"), int(last->read.rows.size()));
  else
    vars.dropSystemValue(QStringLiteral("@@CURSOR_ROWS"));
}

}  // namespace standin_batch
