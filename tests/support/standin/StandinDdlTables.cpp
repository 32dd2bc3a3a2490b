// CREATE TABLE and ALTER TABLE: columns, keys, checks, defaults and foreign keys.
#include <QRegularExpression>

#include "StandinDdlRunner.h"

#include "StandinAlterTable.h"
#include "StandinClock.h"
#include "StandinCollationConflict.h"
#include "StandinComputed.h"
#include "StandinUserFunctions.h"
#include "StandinDdl.h"
#include "StandinServer.h"
#include "StandinSqlite.h"
#include "StandinStatements.h"
#include "StandinTriggerSwitch.h"
#include "StandinUserTypes.h"
#include "StandinValues.h"

namespace ddl_runner {

namespace {

// The type of a DEFAULT written as a constant, a clock call, CAST or
// CONVERT (in parentheses or not); empty where it is not told here.
QString defaultTypeName(const Tokens& s, int from, int to) {
  while (to - from >= 2 && s[from].kind == TokKind::LParen && MatchingParen(s, from) == to - 1) {
    ++from;
    --to;
  }
  if (to - from == 2 && s[from].isOp("-")) ++from;
  if (to - from == 1 && s[from].kind == TokKind::Number) {
    const QString& n = s[from].text;
    if (n.startsWith(u'$')) return QStringLiteral("money");
    if (n.contains(u'e', Qt::CaseInsensitive)) return QStringLiteral("float");
    return n.contains(u'.') ? QStringLiteral("numeric") : QStringLiteral("int");
  }
  if (to - from == 1 && s[from].kind == TokKind::String) return QStringLiteral("varchar");
  if (to - from == 1 && s[from].is("CURRENT_TIMESTAMP")) return QStringLiteral("datetime");
  if (to - from == 3 && s[from + 1].kind == TokKind::LParen && s[from + 2].kind == TokKind::RParen) {
    if (s[from].is("GETDATE") || s[from].is("GETUTCDATE")) return QStringLiteral("datetime");
    if (s[from].is("SYSDATETIME") || s[from].is("SYSUTCDATETIME")) return QStringLiteral("datetime2");
    if (s[from].is("SYSDATETIMEOFFSET")) return QStringLiteral("datetimeoffset");
  }
  if (to - from >= 4 && s[from + 1].kind == TokKind::LParen && MatchingParen(s, from + 1) == to - 1) {
    if (s[from].is("CONVERT") && s[from + 2].kind == TokKind::Word) return s[from + 2].text.toLower();
    if (s[from].is("CAST"))
      for (int k = from + 2, depth = 0; k + 1 < to; ++k) {
        if (s[k].kind == TokKind::LParen) ++depth;
        if (s[k].kind == TokKind::RParen) --depth;
        if (depth == 0 && s[k].is("AS") && s[k + 1].kind == TokKind::Word) return s[k + 1].text.toLower();
      }
  }
  return QString();
}

// A name SQL Server makes for a constraint declared without one: the kind,
// the table's name and, for a default, check or foreign key of a column,
// the column's, each after two underscores, and a suffix of hex digits of
// its own choosing (8; from 2008 16 for keys). Scripted pubs shows how much
// of the names is kept: the table's first 9 characters, the column's first
// 14 less those (DF__employee__hire_d__, FK__roysched__title___,
// DF__jobs__job_desc__); a key from 2008 keeps 8 of the table's
// (PK__Customer__...). The suffix here is the object id.
QString generatedName(const char* prefix, const QString& table, const QString& column, int id, int major) {
  const bool key = column.isEmpty() && (qstrcmp(prefix, "PK") == 0 || qstrcmp(prefix, "UQ") == 0);
  const QString tablePart = table.left(key && major >= 10 ? 8 : column.isEmpty() ? 16 : 9);
  QString n = QLatin1String(prefix) + QStringLiteral("__") + tablePart + QStringLiteral("__");
  if (!column.isEmpty()) n += column.left(14 - int(tablePart.size())) + QStringLiteral("__");
  const QString hex = QString::number(id, 16).toUpper().rightJustified(8, u'0');
  return n + (key && major >= 10 ? QStringLiteral("00000000") + hex : hex);
}

// End of a DEFAULT expression: a parenthesized group, a call, a signed number or one token.
int expressionEnd(const Cur& c) {
  const Tokens& s = c.s;
  int i = c.i;
  if (i >= c.end) throw StandinError::syntax(c.here(), QStringLiteral("expression expected"));
  if (s[i].kind == TokKind::LParen) return MatchingParen(s, i) + 1;
  if (s[i].kind == TokKind::Word && i + 1 < c.end && s[i + 1].kind == TokKind::LParen)
    return MatchingParen(s, i + 1) + 1;
  if ((s[i].isOp("-") || s[i].isOp("+")) && i + 1 < c.end) return i + 2;
  return i + 1;
}

}  // namespace

// 8111 then 1750: a primary key over a column that allows nulls.
StandinError DdlRunner::nullablePrimaryKey(const SiTable& t) {
  StandinError e(8111, QStringLiteral("42000"),
                 QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table '%1'.").arg(t.name));
  e.addFollowing(StandinError(1750, QStringLiteral("42000"),
                              QStringLiteral("Could not create constraint or index. See previous errors.")));
  return e;
}

void DdlRunner::createTable() {
  const ObjName n = objectName(db, c.qname());
  if (m.nameTaken(n.schemaId, n.name)) throw objectExists(n.name);
  SiTable t;
  t.id = m.newObjectId();
  t.name = n.name;
  t.schemaId = n.schemaId;
  t.created = m.tick();
  if (c.peek().kind != TokKind::LParen) {
    if (c.done()) throw StandinError::syntax(c.here(), QStringLiteral("( expected"));
    throw StandinError::unsupported(QStringLiteral("CREATE TABLE ... %1").arg(c.peek().text), statementText());  // AS FILETABLE
  }
  const int close = c.close();
  ++c.i;
  while (c.i < close) {
    element(t, close, false);
    if (!c.acceptKind(TokKind::Comma) && c.i < close)
      throw StandinError::unsupported(QStringLiteral("table element with %1").arg(c.peek().text), statementText());
  }
  c.i = close + 1;
  skipStorageOptions(c, c.end);
  for (const SiCheck& chk : t.checks) checkColumnsOf(t, chk);
  for (const SiForeignKey& fk : t.foreignKeys) {
    const SiTable* target = fk.refTableId == t.id ? &t : nullptr;
    for (const SiTable& x : m.tables)
      if (x.id == fk.refTableId) target = &x;
    if (target) CheckForeignKeyColumns(t, *target, fk, m.major, statementText());
  }
  m.tables.push_back(t);
  db.ensureSchemaFile(n.schema);
  CreateSqliteTable(db, m.tables.back());
}

bool DdlRunner::constraintStart() const {
  return c.peek().is("CONSTRAINT") || c.peek().is("PRIMARY") || c.peek().is("UNIQUE") || c.peek().is("CHECK") ||
         c.peek().is("FOREIGN") || c.peek().is("DEFAULT");
}

void DdlRunner::element(SiTable& t, int stop, bool altering) {
  // INDEX name (...) and PERIOD FOR SYSTEM_TIME (...): table elements of later versions, no columns.
  if (c.peek().is("INDEX") || (c.peek().is("PERIOD") && c.peek(1).is("FOR")))
    throw StandinError::unsupported(QStringLiteral("table element %1").arg(c.peek().text), statementText());
  if (constraintStart()) {
    tableConstraint(t, stop, altering);
  } else {
    column(t, stop, altering);
  }
}

void DdlRunner::column(SiTable& t, int stop, bool altering) {
  SiColumn col;
  col.name = c.name();
  if (t.column(col.name))
    throw StandinError(2705, QStringLiteral("42S21"),
                       QStringLiteral("Column names in each table must be unique. Column name '%1' in table '%2' is "
                                      "specified more than once.")
                           .arg(col.name, t.name));
  if (c.accept("AS")) computedColumn(t, col, stop);
  else columnType(col, int(t.columns.size()) + 1);
  col.colid = t.columns.isEmpty() ? 1 : t.columns.last().colid + 1;
  bool explicitNull = false;
  struct Pending {
    enum Kind { Key, Check, Foreign } kind = Key;
    QString name;
    char keyType = 0;
    int clustered = -1;
    int exprBegin = 0, exprEnd = 0;
    QStringList ref;
    QStringList refCols;
    ReferentialActions actions;
    IndexOptions options;
  };
  QVector<Pending> pending;
  while (c.i < stop && c.peek().kind != TokKind::Comma) {
    QString cname;
    if (c.accept("CONSTRAINT")) cname = c.name();
    if (c.accept("COLLATE")) {
      col.collation = c.name();
      ClauseCollation(col.collation, m.major);  // an unknown name fails as SQL Server fails it
    } else if (c.accept("IDENTITY")) {
      col.identity = true;
      col.nullable = false;
      if (c.acceptKind(TokKind::LParen)) {
        col.seed = c.signedNumber();
        c.expectKind(TokKind::Comma, ",");
        col.increment = c.signedNumber();
        c.expectKind(TokKind::RParen, ")");
      }
    } else if (c.accept("NOT")) {
      if (c.accept("FOR")) {
        c.expect("REPLICATION");
      } else {
        c.expect("NULL");
        col.nullable = false;
      }
    } else if (c.accept("NULL")) {
      col.nullable = true;
      explicitNull = true;
      this->explicitNull << col.name;
    } else if (c.accept("ROWGUIDCOL") || c.accept("SPARSE")) {
    } else if (c.accept("DEFAULT")) {
      const int from = c.i;
      const int to = expressionEnd(c);
      setDefault(t, col, cname, from, to);
      c.i = to;
      // WITH VALUES: a nullable column added gives the rows there its default, not NULL.
      if (altering && c.peek().is("WITH") && c.peek(1).is("VALUES")) {
        c.i += 2;
        withValues << col.name;
      }
    } else if (const bool primary = c.accept("PRIMARY"); primary || c.accept("UNIQUE")) {
      if (primary) c.expect("KEY");
      Pending p;
      p.kind = Pending::Key;
      p.name = cname;
      p.keyType = primary ? 'P' : 'U';
      p.clustered = c.accept("CLUSTERED") ? 1 : c.accept("NONCLUSTERED") ? 0 : -1;
      skipStorageOptions(c, stop, &p.options);
      pending << p;
      if (primary && !explicitNull) col.nullable = false;
    } else if (c.accept("CHECK")) {
      if (c.accept("NOT")) {
        c.expect("FOR");
        c.expect("REPLICATION");
      }
      Pending p;
      p.kind = Pending::Check;
      p.name = cname;
      p.exprBegin = c.i;
      p.exprEnd = c.close() + 1;
      c.i = p.exprEnd;
      pending << p;
    } else if (c.peek().is("FOREIGN") || c.peek().is("REFERENCES")) {
      if (c.accept("FOREIGN")) c.expect("KEY");
      c.expect("REFERENCES");
      Pending p;
      p.kind = Pending::Foreign;
      p.name = cname;
      p.ref = c.qname();
      if (c.peek().kind == TokKind::LParen) p.refCols = columnList(c);
      p.actions = referentialActions();
      pending << p;
    } else {
      throw StandinError::unsupported(QStringLiteral("column attribute %1").arg(c.peek().text), statementText());
    }
  }
  for (const Pending& p : pending)
    if (p.kind == Pending::Key && p.keyType == 'P' && col.nullable) throw nullablePrimaryKey(t);
  t.columns.push_back(col);
  for (const Pending& p : pending) {
    if (p.kind == Pending::Key) addKey(t, p.keyType, p.name, p.clustered, {col.name}, {false}, p.options);
    if (p.kind == Pending::Check) addCheck(t, p.name, p.exprBegin, p.exprEnd, col.colid, col.name);
    if (p.kind == Pending::Foreign) addForeignKey(t, p.name, {col.name}, p.ref, p.refCols, p.actions);
  }
}

// What SQL Server 2000 words 2715 as is not known here.
StandinError DdlRunner::unknownTypeOn2000() const {
  return StandinError::unsupported(QStringLiteral("a column of a type SQL Server 2000 does not have"),
                                   statementText());
}

// A system type, or an alias type ([schema.]name) with its nullability.
void DdlRunner::columnType(SiColumn& col, int position) {
  if (c.peek().isName() && !FindSqlType(c.peek().value) && !c.peek().is("dec") && !c.peek().is("integer") &&
      !c.peek().is("double") && !c.peek().is("rowversion")) {
    const QStringList parts = c.qname();
    if (const SiUserType* ut = FindUserType(m, parts)) {
      col.type = ut->base;
      col.typeName = ut->name;
      col.userTypeId = ut->id;
      col.nullable = ut->nullable;
      return;
    }
    // System types of SQL Server's (CLR types from 10.0) that the stand-in does not hold.
    for (const char* clr : {"hierarchyid", "geography", "geometry"})
      if (parts.size() == 1 && parts[0].compare(QLatin1String(clr), Qt::CaseInsensitive) == 0 && m.major >= 10)
        throw StandinError::unsupported(QStringLiteral("a column of type %1").arg(parts[0]), statementText());
    if (m.major < 9) throw unknownTypeOn2000();
    throw CannotFindDataType(position, parts.join(u'.'));
  }
  const int at = c.i;
  col.type = parseType(c, &col.typeName);
  // A type newer than the server (datetimeoffset before 2008) is unknown to it.
  if (const SqlTypeInfo* ti = col.type.info(); ti && ti->minMajor > m.major && m.major < 9) throw unknownTypeOn2000();
  if (const SqlTypeInfo* ti = col.type.info(); ti && ti->minMajor > m.major)
    throw CannotFindDataType(position, c.s[at].value);
}

// ON DELETE / ON UPDATE {NO ACTION | CASCADE | SET NULL | SET DEFAULT} [NOT FOR REPLICATION];
// SQL Server 2000 knows only the first two.
ReferentialActions DdlRunner::referentialActions() {
  ReferentialActions a;
  while (c.peek().is("ON") && (c.peek(1).is("DELETE") || c.peek(1).is("UPDATE"))) {
    SiForeignKey::Action& action = c.peek(1).is("DELETE") ? a.onDelete : a.onUpdate;
    c.i += 2;
    if (c.accept("NO")) {
      c.expect("ACTION");
      action = SiForeignKey::NoAction;
    } else if (c.accept("CASCADE")) {
      action = SiForeignKey::Cascade;
    } else if (c.peek().is("SET") && m.major >= 9) {
      ++c.i;
      action = c.accept("NULL") ? SiForeignKey::SetNull : (c.expect("DEFAULT"), SiForeignKey::SetDefault);
    } else {
      throw StandinError::syntax(c.peek(), QString());  // 156 at SET before 2005
    }
  }
  if (c.peek().is("NOT") && c.peek(1).is("FOR")) c.i += 3;
  return a;
}

// name AS expression [PERSISTED]: typed by a CAST or CONVERT around the
// whole expression, else int (the stand-in does not derive types).
void DdlRunner::computedColumn(const SiTable& t, SiColumn& col, int stop) {
  const Tokens& s = c.s;
  const int from = c.i;
  int to = from, depth = 0;
  for (; to < stop; ++to) {
    if (s[to].kind == TokKind::LParen) ++depth;
    else if (s[to].kind == TokKind::RParen) --depth;
    if (depth < 0 || (depth == 0 && (s[to].kind == TokKind::Comma || s[to].is("PERSISTED") || s[to].is("NOT") ||
                                     s[to].is("NULL") || s[to].is("CONSTRAINT") || s[to].is("PRIMARY") ||
                                     s[to].is("UNIQUE"))))
      break;
  }
  if (to == from) throw StandinError::syntax(s.value(from), QStringLiteral("expression expected"));
  col.computed = true;
  col.computedText = CatalogExpression(s, from, to, m.major, true);
  RefuseLocaleCasing(t, TokenText(s, from, to));
  NoTablesHost host(QStringLiteral("table in a computed column"), m.major, &t);
  const Tokens formula = s.mid(from, to - from);
  const Tokens inlined = InlineUserFunctions(m, formula, TokenText(s, from, to));
  bool readsClock = false;
  col.computedExpr = ClockCallsOfComputedColumn(RewriteStatement(inlined, 0, inlined.size(), host), &readsClock);
  if (readsClock && to < stop && s[to].is("PERSISTED"))
    throw StandinError(4936, QStringLiteral("42000"),
                       QStringLiteral("Computed column '%1' in table '%2' cannot be persisted because the column is "
                                      "non-deterministic.")
                           .arg(col.name, t.name));
  bool nullable = true;
  const bool typed = ComputedFormulaType(m, t, formula, &col.type, &nullable);
  col.nullable = nullable;
  int open = from;
  while (open < to && s[open].kind == TokKind::LParen && MatchingParen(s, open) == to - 1 - (open - from)) ++open;
  const bool cast = (s[open].is("CAST") || s[open].is("CONVERT")) && open + 1 < to &&
                    s[open + 1].kind == TokKind::LParen && MatchingParen(s, open + 1) == to - 1 - (open - from);
  if (cast && open + 1 < to && s[open + 1].kind == TokKind::LParen) {
    const int close = MatchingParen(s, open + 1);
    const int saved = c.i;
    if (s[open].is("CONVERT")) {
      c.i = open + 2;
      col.type = parseType(c, &col.typeName);
    } else {
      int d = 0;
      for (int k = open + 2; k < close; ++k) {
        if (s[k].kind == TokKind::LParen) ++d;
        if (s[k].kind == TokKind::RParen) --d;
        if (d == 0 && s[k].is("AS")) {
          c.i = k + 1;
          col.type = parseType(c, &col.typeName);
          break;
        }
      }
    }
    c.i = saved;
  }
  // A type guessed would differ from SQL Server's in the catalog and in results.
  if (!typed && !cast)
    throw StandinError::unsupported(QStringLiteral("a computed column whose type is not derived here"),
                                    TokenText(s, from, to));
  col.typeName = col.type.name;
  c.i = to;
  col.persisted = c.accept("PERSISTED");
}

void DdlRunner::refuseClockKeys(const QVector<SiColumn>& columns, const QStringList& keys) const {
  for (const SiColumn& col : columns)
    if (col.computed && keys.contains(col.name, Qt::CaseInsensitive) && ComputedColumnReadsClock(col.computedExpr))
      throw StandinError::unsupported(QStringLiteral("a key on a computed column that reads the clock"), col.name);
}

void DdlRunner::setDefault(SiTable& t, SiColumn& col, const QString& cname, int from, int to) {
  if (col.defaultId)
    throw StandinError(1781, QStringLiteral("42000"),
                       QStringLiteral("Column already has a DEFAULT bound to it."));
  // The default's value is written as the column keeps a value of its type:
  // where that is not SQL Server's conversion (`DEFAULT $3.6` into int is 4,
  // `DEFAULT GETDATE()` into varchar `Jan 31 2024  1:45PM`), refused.
  TypeSpec given;
  given.name = defaultTypeName(c.s, from, to);
  if (!given.name.isEmpty() && StoredConversionNotFollowed(given, col.type))
    throw StandinError::unsupported(
        QStringLiteral("a DEFAULT of type %1 for a column of type %2: its conversion is not followed here")
            .arg(given.name, col.type.name),
        statementText());
  col.defaultId = m.newObjectId();
  col.defaultName = cname.isEmpty() ? generatedName("DF", t.name, col.name, col.defaultId, m.major) : cname;
  col.defaultSystemNamed = cname.isEmpty();
  col.defaultText = CatalogExpression(c.s, from, to, m.major, false);
  NoTablesHost host(QStringLiteral("table in a default"), m.major);
  col.defaultExpr = RewriteStatement(c.s, from, to, host);
}

bool DdlRunner::declaredLater(const QString& column, int stop) const {
  for (int k = c.i, depth = 0; k + 1 < stop; ++k) {
    if (c.s[k].kind == TokKind::LParen) ++depth;
    if (c.s[k].kind == TokKind::RParen) --depth;
    if (depth == 0 && c.s[k].kind == TokKind::Comma && c.s[k + 1].isName() &&
        c.s[k + 1].value.compare(column, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

void DdlRunner::tableConstraint(SiTable& t, int stop, bool altering) {
  QString name;
  if (c.accept("CONSTRAINT")) name = c.name();
  if (c.accept("PRIMARY") || c.peek().is("UNIQUE")) {
    const char type = c.accept("UNIQUE") ? 'U' : (c.expect("KEY"), 'P');
    const int clustered = c.accept("CLUSTERED") ? 1 : c.accept("NONCLUSTERED") ? 0 : -1;
    QVector<bool> desc;
    const QStringList cols = columnList(c, &desc);
    IndexOptions options;
    skipStorageOptions(c, stop, &options);
    // A column of a new table takes NOT NULL from its primary key unless it says NULL; one already there must be NOT
    // NULL.
    if (type == 'P')
      for (SiColumn& col : t.columns)
        if (cols.contains(col.name, Qt::CaseInsensitive)) {
          if (col.nullable && (altering || explicitNull.contains(col.name, Qt::CaseInsensitive)))
            throw nullablePrimaryKey(t);
          col.nullable = false;
        }
    // A key before its column in CREATE TABLE's list, which the grammar lets
    // stand in any order: whether its NOT NULL and ids follow as here is not
    // known, so refused rather than SQLite's missing column.
    if (!altering)
      for (const QString& col : cols)
        if (!t.column(col) && declaredLater(col, stop))
          throw StandinError::unsupported(QStringLiteral("a key before its column %1 in CREATE TABLE").arg(col),
                                          statementText());
    const SiIndex& idx = addKey(t, type, name, clustered, cols, desc, options);
    if (altering) createSqliteIndex(t, idx);
  } else if (c.accept("CHECK")) {
    if (c.accept("NOT")) {
      c.expect("FOR");
      c.expect("REPLICATION");
    }
    const int from = c.i;
    const int to = c.close() + 1;
    c.i = to;
    addCheck(t, name, from, to, 0, QString());
  } else if (c.accept("FOREIGN")) {
    c.expect("KEY");
    const QStringList cols = columnList(c);
    c.expect("REFERENCES");
    const QStringList ref = c.qname();
    QStringList refCols;
    if (c.peek().kind == TokKind::LParen) refCols = columnList(c);
    addForeignKey(t, name, cols, ref, refCols, referentialActions());
  } else if (c.accept("DEFAULT")) {
    const int from = c.i;
    const int to = expressionEnd(c);
    c.i = to;
    c.expect("FOR");
    const QString colName = c.name();
    SiColumn* col = nullptr;
    for (SiColumn& x : t.columns)
      if (x.name.compare(colName, Qt::CaseInsensitive) == 0) col = &x;
    if (!col)
      throw StandinError::unsupported(QStringLiteral("a DEFAULT for a column the table lacks (%1)").arg(colName),
                                      statementText());
    setDefault(t, *col, name, from, to);
    if (c.accept("WITH")) c.expect("VALUES");
    // SQLite keeps a column's default in the table's own definition.
    if (altering) {
      const SiTable after = t;
      RebuildSqliteTable(db, t, after);
    }
  } else {
    throw StandinError::unsupported(QStringLiteral("table element %1").arg(c.peek().text), statementText());
  }
}

const SiIndex& DdlRunner::addKey(SiTable& t, char type, const QString& name, int clustered, const QStringList& cols,
                                 const QVector<bool>& desc, const IndexOptions& options) {
  refuseClockKeys(t.columns, cols);
  bool hasClustered = false;
  QString clusteredName;
  for (const SiIndex& i : t.indexes)
    if (i.clustered) {
      hasClustered = true;
      clusteredName = i.name;
    }
  // A primary key is clustered unless asked otherwise or a clustered index exists.
  const bool wantClustered = clustered == 1 || (clustered == -1 && type == 'P' && !hasClustered);
  if (wantClustered && hasClustered)
    throw MoreThanOneClustered(QStringLiteral("table"), t.name, clusteredName);
  if (type == 'P')
    for (const SiIndex& i : t.indexes)
      if (i.constraintType == 'P')
        throw StandinError(1779, QStringLiteral("42000"),
                           QStringLiteral("Table '%1' already has a primary key defined on it.").arg(t.name));
  SiIndex idx;
  idx.constraintType = type;
  idx.constraintId = m.newObjectId();
  idx.name = name.isEmpty() ? generatedName(type == 'P' ? "PK" : "UQ", t.name, QString(), idx.constraintId, m.major) : name;
  idx.systemNamed = name.isEmpty();
  if (m.nameTaken(t.schemaId, idx.name)) throw objectExists(idx.name);
  idx.unique = true;
  idx.clustered = wantClustered;
  idx.indid = t.nextIndid(wantClustered);
  idx.columns = cols;
  idx.descending = desc;
  options.applyTo(idx);
  for (const QString& col : cols)
    if (!t.column(col)) {
      StandinError e = MissingIndexColumn(col, m.major, statementText());
      if (e.number() == 1911)
        e.addFollowing(StandinError(1750, QStringLiteral("42000"),
                                    QStringLiteral("Could not create constraint or index. See previous errors.")));
      throw e;
    }
  t.indexes.push_back(idx);
  return t.indexes.last();
}

void DdlRunner::addCheck(SiTable& t, const QString& name, int from, int to, int colid, const QString& column) {
  SiCheck chk;
  chk.id = m.newObjectId();
  chk.name = name.isEmpty() ? generatedName("CK", t.name, column, chk.id, m.major) : name;
  chk.systemNamed = name.isEmpty();
  chk.text = CatalogExpression(c.s, from, to, m.major, true);
  chk.colid = colid;
  bool whole = false;  // within CREATE TABLE a later column may be the one it names
  for (const SiTable& x : m.tables) whole |= x.id == t.id;
  if (whole) checkColumnsOf(t, chk);
  t.checks.push_back(chk);
}

// A CHECK naming a column the table lacks: SQL Server refuses it (its error
// there is not settled here), and the stand-in cannot enforce it. Its kept
// text names columns in brackets; a type in CONVERT, a schema and a function
// are bracketed too, and are not columns.
void DdlRunner::checkColumnsOf(const SiTable& t, const SiCheck& chk) const {
  const Tokens k = Significant(Tokenize(chk.text));
  for (int i = 0; i < k.size(); ++i) {
    if (k[i].kind != TokKind::Quoted) continue;
    if ((i > 0 && k[i - 1].kind == TokKind::Dot) ||
        (i + 1 < k.size() && (k[i + 1].kind == TokKind::Dot || k[i + 1].kind == TokKind::LParen)) ||
        (i > 1 && k[i - 1].kind == TokKind::LParen && k[i - 2].is("CONVERT")))
      continue;
    if (!t.column(k[i].value))
      throw StandinError::unsupported(QStringLiteral("a CHECK naming a column the table lacks (%1)").arg(k[i].value),
                                      statementText());
  }
}

void DdlRunner::addForeignKey(SiTable& t, const QString& name, const QStringList& cols, const QStringList& ref,
                              QStringList refCols, const ReferentialActions& actions) {
  // "CREATE TABLE", temporary tables: a FOREIGN KEY there is skipped, with a
  // warning (a message, no path here). Added by ALTER TABLE, or in a table
  // variable's declaration, what SQL Server does is not on that page.
  if (t.name.startsWith(u'#')) {
    static const QRegularExpression tableVariable(QStringLiteral("^#[0-9A-F]{8}(_+[0-9A-F]{12})?$"));
    bool made = false;
    for (const SiTable& x : m.tables) made |= x.id == t.id;
    if (made || tableVariable.match(t.name).hasMatch())
      throw StandinError::unsupported(QStringLiteral("a FOREIGN KEY of a table variable, or added to a temporary table"),
                                      wholeStatement());
    return;
  }
  const ObjName rn = objectName(db, ref);
  const SiTable* target = nullptr;
  if (rn.schemaId == t.schemaId && rn.name.compare(t.name, Qt::CaseInsensitive) == 0) target = &t;
  else target = m.table(rn.schemaId, rn.name);
  SiForeignKey fk;
  fk.id = m.newObjectId();
  fk.name = name.isEmpty() ? generatedName("FK", t.name, cols.value(0), fk.id, m.major) : name;
  fk.systemNamed = name.isEmpty();
  if (!target)
    throw StandinError(1767, QStringLiteral("42000"),
                       QStringLiteral("Foreign key '%1' references invalid table '%2'.").arg(fk.name, ref.join(u'.')));
  if (refCols.isEmpty())
    for (const SiIndex& i : target->indexes)
      if (i.constraintType == 'P') refCols = i.columns;
  if (refCols.size() != cols.size())
    throw StandinError::unsupported(QStringLiteral("a foreign key whose referenced key does not match its columns"),
                                    statementText());
  fk.columns = cols;
  fk.refTableId = target->id;
  fk.refColumns = refCols;
  fk.onDelete = actions.onDelete;
  fk.onUpdate = actions.onUpdate;
  // Within CREATE TABLE a later element may add a column or the key this one
  // names: its columns are checked once the table is whole.
  bool whole = false;
  for (const SiTable& x : m.tables) whole |= x.id == t.id;
  if (whole) CheckForeignKeyColumns(t, *target, fk, m.major, statementText());
  for (const QString& name : cols) {
    const SiColumn* col = t.column(name);
    if (!col) continue;
    if ((fk.onDelete == SiForeignKey::SetNull || fk.onUpdate == SiForeignKey::SetNull) && !col->nullable)
      throw StandinError(1761, QStringLiteral("42000"),
                         QStringLiteral("Cannot create the foreign key \"%1\" with the SET NULL referential action, "
                                        "because one or more referencing columns are not nullable.")
                             .arg(fk.name));
    if ((fk.onDelete == SiForeignKey::SetDefault || fk.onUpdate == SiForeignKey::SetDefault) && !col->nullable &&
        !col->defaultId)
      throw StandinError(1760, QStringLiteral("42000"),
                         QStringLiteral("Cannot create the foreign key \"%1\" with the SET DEFAULT referential "
                                        "action, because one or more referencing not-nullable columns lack a default "
                                        "constraint.")
                             .arg(fk.name));
  }
  CheckCascadePaths(m, t, fk, wholeStatement());
  t.foreignKeys.push_back(fk);
}

void DdlRunner::alterTable() {
  const QStringList written = c.qname();
  const ObjName n = objectName(db, written);
  SiTable* t = m.table(n.schemaId, n.name);
  if (!t) throw MissingObject(4902, written, m.major, statementText());
  int with = -1;  // WITH CHECK 1, WITH NOCHECK 0, neither -1
  if (c.accept("WITH")) with = c.accept("CHECK") ? 1 : (c.expect("NOCHECK"), 0);
  if (c.peek().is("CHECK") || c.peek().is("NOCHECK")) {
    const bool enable = c.accept("CHECK") || (c.expect("NOCHECK"), false);
    c.expect("CONSTRAINT");
    QStringList names;
    if (!c.accept("ALL")) {
      do names << c.name();
      while (c.acceptKind(TokKind::Comma));
    }
    SetConstraintsEnforced(db, *t, names, enable, with == 1);
    return;
  }
  if (with < 0 && (c.peek().is("ENABLE") || c.peek().is("DISABLE")) && c.peek(1).is("TRIGGER")) {
    const bool disable = c.accept("DISABLE") || (c.expect("ENABLE"), false);
    c.expect("TRIGGER");
    QStringList names;
    if (!c.accept("ALL")) {
      do names << c.name();
      while (c.acceptKind(TokKind::Comma));
    }
    if (!c.done()) throw StandinError::syntax(c.here(), QStringLiteral("end of statement expected"));
    SwitchTableTriggers(db, *t, names, disable, wholeStatement());
    return;
  }
  if (c.accept("ALTER")) return alterColumn(*t);
  // SET (LOCK_ESCALATION = ...), as a table designer writes it (2008 on): kept for sys.tables only.
  if (m.major >= 10 && c.peek().is("SET") && c.peek(1).kind == TokKind::LParen && c.peek(2).is("LOCK_ESCALATION") &&
      c.peek(3).isOp("=") && (c.peek(4).is("TABLE") || c.peek(4).is("AUTO") || c.peek(4).is("DISABLE")) &&
      c.peek(5).kind == TokKind::RParen && c.i + 6 == c.end) {
    t->lockEscalation = c.peek(4).is("DISABLE") ? 1 : c.peek(4).is("AUTO") ? 2 : 0;
    return;
  }
  if (c.accept("ADD")) {
    do {
      const int before = t->columns.size();
      const int fksBefore = t->foreignKeys.size();
      const int checksBefore = t->checks.size();
      const int indexesBefore = t->indexes.size();
      element(*t, c.end, true);
      if (t->columns.size() > before) addColumn(*t, n.schema, indexesBefore);
      if (t->checks.size() > checksBefore) {
        addedWith(with, t->checks, [&](const SiCheck& k) { CheckCheckRows(db, *t, k); });
        DropCheckTriggers(db, *t, t->checks.last());  // a column added by remaking the table has them
        CreateCheckTriggers(db, *t, t->checks.last());
      }
      if (t->foreignKeys.size() > fksBefore) {
        addedWith(with, t->foreignKeys, [&](const SiForeignKey& k) { CheckForeignKeyRows(db, *t, k); });
        DropForeignKeyTriggers(db, *t, t->foreignKeys.last());
        CreateForeignKeyTriggers(db, *t, t->foreignKeys.last());
      }
    } while (c.acceptKind(TokKind::Comma));
    return;
  }
  if (c.accept("DROP")) return dropItems(*t, n.schema);
  throw StandinError::unsupported(QStringLiteral("ALTER TABLE form"), statementText());
}

// The column just added to the model, in SQLite: ALTER TABLE ADD COLUMN
// where SQLite can, else the table made again with it (an identity or row
// version column, a NOT NULL one without default, a default SQLite takes
// for no constant). Then the indexes of its UNIQUE or PRIMARY KEY.
void DdlRunner::addColumn(SiTable& t, const QString& schema, int indexesBefore) {
  const SiColumn col = t.columns.last();
  const QString table = QuoteSqliteName(schema) + u'.' + QuoteSqliteName(t.name);
  const bool rowVersion = col.typeName.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0;
  if (!col.nullable && col.defaultExpr.isEmpty() && !col.identity && !rowVersion && !col.computed &&
      !SqliteQuery(db.admin(), QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)).isEmpty())
    throw StandinError(4901, QStringLiteral("42000"),
                       QStringLiteral("ALTER TABLE only allows columns to be added that can contain nulls, or have a "
                                      "DEFAULT definition specified, or the column being added is an identity or "
                                      "timestamp column, or alternatively if none of the previous conditions are "
                                      "satisfied the table must be empty to allow addition of this column. Column "
                                      "'%1' cannot be added to non-empty table '%2' because it does not satisfy these "
                                      "conditions.")
                           .arg(col.name, t.name));
  // A nullable column with a default gives the rows there NULL unless WITH
  // VALUES (SQLite would give them the default): added bare, then the table
  // made again with the default for the rows to come.
  const bool nullsThere = col.nullable && !col.defaultExpr.isEmpty() && !withValues.contains(col.name, Qt::CaseInsensitive) &&
                          !SqliteQuery(db.admin(), QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)).isEmpty();
  if (nullsThere) {
    SiColumn bare = col;
    bare.defaultExpr.clear();
    SqliteExec(db.admin(), QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, sqliteColumn(bare)));
    const SiTable after = t;
    t.indexes.resize(indexesBefore);
    RebuildSqliteTable(db, t, after);
    return;
  }
  bool added = false;
  if (!col.identity && !rowVersion) {
    try {
      SqliteExec(db.admin(), QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, sqliteColumn(col)));
      added = true;
    } catch (const StandinError& e) {
      if (!e.message().contains(QLatin1String("Cannot add a"))) throw;
    }
  }
  if (added) {
    // SQLite reads a computed column's formula only when a statement reads the column.
    if (col.computed)
      SqliteQuery(db.admin(), QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(QuoteSqliteName(col.name), table));
    CreateValueTriggers(db, t);
    for (int k = indexesBefore; k < t.indexes.size(); ++k) createSqliteIndex(t, t.indexes[k]);
    return;
  }
  // Made again with the new column: its unique indexes come with the table.
  const SiTable after = t;
  t.columns.removeLast();
  t.indexes.resize(indexesBefore);
  RebuildSqliteTable(db, t, after);
}

// DROP { [CONSTRAINT] [IF EXISTS] name | COLUMN [IF EXISTS] name } [, ...]: a name after a comma is
// of the kind before it; IF EXISTS came with SQL Server 2016 (156 before).
void DdlRunner::dropItems(SiTable& t, const QString& schema) {
  bool columns = false;
  bool ifExists = false;  // for the names of its kind after it
  QStringList dropped;
  do {
    if (c.peek().is("COLUMN") || c.peek().is("CONSTRAINT")) ifExists = false;
    if (c.accept("COLUMN")) columns = true;
    else if (c.accept("CONSTRAINT")) columns = false;
    if (c.peek().is("IF") && c.peek(1).is("EXISTS")) {
      if (m.major < 13) throw KeywordSyntax(c.peek());
      c.i += 2;
      ifExists = true;
    }
    const QString name = c.name();
    if (columns) {
      if (!ifExists || t.column(name)) dropped << name;
      continue;
    }
    if (c.peek().is("WITH") && c.peek(1).kind == TokKind::LParen) {  // WITH (ONLINE = ON ...): how, not what
      ++c.i;
      c.i = c.close() + 1;
    }
    dropConstraint(t, schema, name, ifExists);
  } while (c.acceptKind(TokKind::Comma));
  if (!c.done()) throw StandinError::unsupported(QStringLiteral("DROP with %1").arg(c.peek().text), statementText());
  if (!dropped.isEmpty()) DropColumns(db, t, dropped, false);
}

void DdlRunner::dropConstraint(SiTable& t, const QString& schema, const QString& name, bool ifExists) {
  for (int k = 0; k < t.indexes.size(); ++k)
    if (t.indexes[k].constraintType && t.indexes[k].name.compare(name, Qt::CaseInsensitive) == 0) {
      SqliteExec(db.admin(), QStringLiteral("DROP INDEX IF EXISTS %1.%2")
                                 .arg(QuoteSqliteName(schema), QuoteSqliteName(t.name + u'.' + t.indexes[k].name)));
      t.indexes.remove(k);
      return;
    }
  for (int k = 0; k < t.foreignKeys.size(); ++k)
    if (t.foreignKeys[k].name.compare(name, Qt::CaseInsensitive) == 0) {
      DropForeignKeyTriggers(db, t, t.foreignKeys[k]);
      t.foreignKeys.remove(k);
      return;
    }
  for (int k = 0; k < t.checks.size(); ++k)
    if (t.checks[k].name.compare(name, Qt::CaseInsensitive) == 0) {
      DropCheckTriggers(db, t, t.checks[k]);
      t.checks.remove(k);
      return;
    }
  for (SiColumn& col : t.columns)
    if (col.defaultId && col.defaultName.compare(name, Qt::CaseInsensitive) == 0) {
      col.defaultId = 0;
      col.defaultName.clear();
      col.defaultText.clear();
      col.defaultExpr.clear();
      // SQLite keeps a column's default in the table's own definition.
      const SiTable after = t;
      RebuildSqliteTable(db, t, after);
      return;
    }
  if (ifExists) return;
  StandinError e(3728, QStringLiteral("42000"), QStringLiteral("'%1' is not a constraint.").arg(name));
  e.addFollowing(StandinError(3727, QStringLiteral("42000"), QStringLiteral("Could not drop constraint. See previous errors.")));
  throw e;
}

// ALTER COLUMN name type [COLLATE name] [NULL | NOT NULL]: without NOT NULL
// the column allows nulls (an alias type: its own nullability), and
// without COLLATE it takes the database's collation, as on SQL Server.
void DdlRunner::alterColumn(SiTable& t) {
  c.expect("COLUMN");
  SiColumn col;
  col.name = c.name();
  // ALTER COLUMN c ADD | DROP {ROWGUIDCOL | PERSISTED | NOT FOR REPLICATION | SPARSE | MASKED ...}
  if (c.peek().is("ADD") || c.peek().is("DROP"))
    throw StandinError::unsupported(QStringLiteral("ALTER COLUMN ... %1").arg(c.peek().text), statementText());
  int position = 1;
  for (const SiColumn& x : t.columns)
    if (x.name.compare(col.name, Qt::CaseInsensitive) == 0) position = x.colid;
  col.nullable = true;
  columnType(col, position);
  while (!c.done()) {
    if (c.accept("COLLATE")) {
      col.collation = c.name();
      ClauseCollation(col.collation, m.major);
    } else if (c.accept("NOT")) {
      c.expect("NULL");
      col.nullable = false;
    } else if (c.accept("NULL")) {
      col.nullable = true;
    } else {
      throw StandinError::unsupported(QStringLiteral("ALTER COLUMN with %1").arg(c.peek().text), statementText());
    }
  }
  AlterColumn(db, t, col);
}
}  // namespace ddl_runner
