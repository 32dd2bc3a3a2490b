// Procedures, functions, views and triggers: CREATE, ALTER and CREATE OR ALTER.
#include "StandinDdlRunner.h"

#include "StandinAlterTable.h"
#include "StandinCollation.h"
#include "StandinScopes.h"
#include "StandinComputed.h"
#include "StandinDdl.h"
#include "StandinFunctionRuns.h"
#include "StandinParametersView.h"
#include "StandinRowLocks.h"
#include "StandinServer.h"
#include "StandinSqlite.h"
#include "StandinStatements.h"
#include "StandinUserTypes.h"
#include "StandinValues.h"

#include <QSet>

namespace {

// The nullability of the column `name` among the table columns a view reads:
// 1 nullable, 0 NOT NULL, -1 not one column (none, or two tables' that differ).
int readColumnNullable(SiDatabaseModel& m, const QVector<QPair<int, QString>>& reads, const QString& name) {
  int out = -1;
  for (const auto& [tableId, column] : reads) {
    if (column.compare(name, Qt::CaseInsensitive) != 0) continue;
    const SiTable* t = m.tableById(tableId);
    const SiColumn* c = t ? t->column(column) : nullptr;
    if (!c) continue;
    const int one = c->nullable ? 1 : 0;
    if (out >= 0 && out != one) return -1;
    out = one;
  }
  return out;
}

// The items of the first SELECT's list in [from, to), each as its tokens'
// text joined by blanks; empty where the list is not read here.
QStringList TopSelectItems(const Tokens& s, int from, int to) {
  int k = from;
  while (k < to && s[k].kind == TokKind::LParen) ++k;
  if (k >= to || !s[k].is("SELECT")) return {};
  ++k;
  if (k < to && (s[k].is("DISTINCT") || s[k].is("ALL"))) ++k;
  if (k < to && s[k].is("TOP")) {
    if (k + 1 >= to) return {};
    k = s[k + 1].kind == TokKind::LParen ? MatchingParen(s, k + 1) + 1 : k + 2;
    if (k <= 0) return {};
    if (k < to && s[k].is("PERCENT")) ++k;
    if (k + 1 < to && s[k].is("WITH") && s[k + 1].is("TIES")) k += 2;
  }
  QStringList items;
  QStringList item;
  for (; k < to; ++k) {
    const Token& t = s[k];
    if (t.kind == TokKind::LParen) {
      const int close = MatchingParen(s, k);
      if (close < 0 || close >= to) return {};
      for (int j = k; j <= close; ++j) item << s[j].text;
      k = close;
      continue;
    }
    if (t.kind == TokKind::RParen || t.kind == TokKind::Semicolon || t.is("FROM") || t.is("INTO") || t.is("WHERE") ||
        t.is("GROUP") || t.is("ORDER") || t.is("HAVING") || t.is("UNION") || t.is("EXCEPT") || t.is("INTERSECT") ||
        t.is("OPTION") || t.is("FOR"))
      break;
    if (t.kind == TokKind::Comma) {
      items << item.join(u' ');
      item.clear();
      continue;
    }
    item << t.text;
  }
  if (!item.isEmpty()) items << item.join(u' ');
  return items;
}

}  // namespace

namespace ddl_runner {

// Whether a module of catalog type `xtype` is of the kind a statement names.
bool DdlRunner::ofKind(const QString& xtype, const QString& kind) {
  if (kind == QLatin1String("PROCEDURE")) return xtype == QLatin1String("P");
  if (kind == QLatin1String("VIEW")) return xtype == QLatin1String("V");
  if (kind == QLatin1String("TRIGGER")) return xtype == QLatin1String("TR");
  return xtype == QLatin1String("FN") || xtype == QLatin1String("IF") || xtype == QLatin1String("TF");
}

// "CREATE VIEW": an ORDER BY without TOP, OFFSET or FOR XML is invalid in a
// view; WITH SCHEMABINDING needs two-part names and no `*`; "SELECT - ORDER
// BY Clause": OFFSET is not supported in a view WITH CHECK OPTION. SQL
// Server's errors for them are not told here: refused, never taken.
// WITH EXECUTE AS of a procedure, function or trigger: CALLER, the default,
// changes nothing; under another user the module's USER_NAME() and the like
// would answer for that user, which is not followed here.
void DdlRunner::refuseExecuteAsOther(int from) const {
  const Tokens& s = c.s;
  for (int k = from, depth = 0; k + 1 < c.end; ++k) {
    if (s[k].kind == TokKind::LParen) ++depth;
    if (s[k].kind == TokKind::RParen) --depth;
    if (depth != 0 || !s[k].is("AS") || k == 0) continue;
    const Token& before = s[k - 1];
    if (before.is("EXECUTE") || before.is("EXEC")) {
      if (!s[k + 1].is("CALLER"))
        throw StandinError::unsupported(QStringLiteral("EXECUTE AS %1 of a module").arg(s[k + 1].text),
                                        statementText());
    } else if (before.kind != TokKind::Variable) {
      return;  // the body's AS
    }
  }
}

void DdlRunner::refuseViewForms(int from, bool schemaBound) const {
  const Tokens& s = c.s;
  int depth = 0;
  bool top = false, orderBy = false, offset = false;
  for (int k = from; k < c.end; ++k) {
    const Token& t = s[k];
    offset |= t.is("OFFSET");
    if (offset && t.is("CHECK") && k + 1 < c.end && s[k + 1].is("OPTION"))
      throw StandinError::unsupported(QStringLiteral("OFFSET in a view WITH CHECK OPTION"), statementText());
    if (t.kind == TokKind::LParen) ++depth;
    else if (t.kind == TokKind::RParen) --depth;
    if (depth == 0 && (t.is("TOP") || t.is("OFFSET") || (t.is("FOR") && k + 1 < c.end && s[k + 1].is("XML"))))
      top = true;
    if (depth == 0 && t.is("ORDER") && k + 1 < c.end && s[k + 1].is("BY")) orderBy = true;
    if (!schemaBound) continue;
    const Token* before = k > from ? &s[k - 1] : nullptr;
    if (t.isOp("*") && before && (before->is("SELECT") || before->is("DISTINCT") || before->kind == TokKind::Comma ||
                                  before->kind == TokKind::Dot))
      throw StandinError::unsupported(QStringLiteral("* in a view WITH SCHEMABINDING"), statementText());
    if (before && (before->is("FROM") || before->is("JOIN")) && t.isName() &&
        !(k + 1 < c.end && s[k + 1].kind == TokKind::Dot))
      throw StandinError::unsupported(QStringLiteral("a one-part name in a view WITH SCHEMABINDING"), statementText());
  }
  if (orderBy && !top) throw StandinError::unsupported(QStringLiteral("ORDER BY in a view without TOP"), statementText());
}

void DdlRunner::createModule(ModuleChange how) {
  bool altering = how == ModuleChange::Alter;
  QString kind;
  QString xtype;
  if (c.accept("PROC") || c.accept("PROCEDURE")) {
    kind = QStringLiteral("PROCEDURE");
    xtype = QStringLiteral("P");
  } else if (c.accept("FUNCTION")) {
    kind = QStringLiteral("FUNCTION");
  } else if (c.accept("VIEW")) {
    kind = QStringLiteral("VIEW");
    xtype = QStringLiteral("V");
  } else if (c.accept("TRIGGER")) {
    kind = QStringLiteral("TRIGGER");
    xtype = QStringLiteral("TR");
  } else {
    throw StandinError::unsupported(QStringLiteral("CREATE/ALTER form"), statementText());
  }
  QStringList parts = c.qname();
  // name;n: the n-th procedure of a group kept under one name ("CREATE
  // PROCEDURE": numbered procedures), which the stand-in does not keep apart;
  // the group's first (;1) is the procedure itself.
  if (xtype == QLatin1String("P") && c.i + 1 < c.end && c.s[c.i].kind == TokKind::Semicolon &&
      c.s[c.i + 1].text != QLatin1String("1"))
    throw StandinError::unsupported(QStringLiteral("a numbered procedure after the first of its group (name;number)"),
                                    statementText());
  refuseExecuteAsOther(c.i);
  int parent = 0;
  QString returnType;
  int viewSelect = -1;
  ObjName n;
  if (kind == QLatin1String("TRIGGER")) {
    // A trigger lives in its table's schema.
    c.expect("ON");
    const ObjName tn = objectName(db, c.qname());
    SiTable* t = m.table(tn.schemaId, tn.name);
    SiModule* v = t ? nullptr : m.module(tn.schemaId, tn.name);
    if (!t && !(v && v->xtype == QLatin1String("V")))
      throw StandinError::unsupported(QStringLiteral("a trigger on a table that is not there (%1)").arg(tn.name),
                                      statementText());
    parent = t ? t->id : v->id;
    n.schemaId = tn.schemaId;
    n.schema = tn.schema;
    n.name = parts.last();
  } else {
    n = objectName(db, parts);
  }
  if (kind == QLatin1String("FUNCTION")) {
    if (c.peek().kind != TokKind::LParen) throw StandinError::syntax(c.peek(), QStringLiteral("( expected"));
    c.i = c.close() + 1;
    c.expect("RETURNS");
    if (c.accept("TABLE")) {
      xtype = QStringLiteral("IF");
    } else if (c.peek().kind == TokKind::Variable) {
      xtype = QStringLiteral("TF");
    } else {
      xtype = QStringLiteral("FN");
      QString declared;
      returnType = parseType(c, &declared).name;
    }
    // SQL Server 2000's functions take WITH ENCRYPTION and SCHEMABINDING only.
    for (int k = c.i, depth = 0; m.major < 9 && k < c.end && !(depth == 0 && c.s[k].is("AS")); ++k) {
      depth += c.s[k].kind == TokKind::LParen ? 1 : c.s[k].kind == TokKind::RParen ? -1 : 0;
      if (depth == 0 && (c.s[k].is("INPUT") || c.s[k].is("EXECUTE") || c.s[k].is("EXEC")))
        throw notOn2000(QStringLiteral("a function's RETURNS NULL ON NULL INPUT, CALLED ON NULL INPUT or EXECUTE AS"));
    }
    if (xtype != QLatin1String("IF")) {
      int as = c.i, depth = 0;
      for (; as < c.end && !(depth == 0 && c.s[as].is("AS") && !c.s[as - 1].is("EXECUTE") && !c.s[as - 1].is("EXEC"));
           ++as) {
        if (c.s[as].kind == TokKind::LParen) ++depth;
        if (c.s[as].kind == TokKind::RParen) --depth;
      }
      if (as < c.end)
        if (const QString why = BodyRefusedAtCreate(c.s, as + 1, c.end, m.major); !why.isEmpty())
          throw StandinError::unsupported(
              QStringLiteral("a function body SQL Server refuses as it is made (%1; 443 and 444's texts by version "
                             "are not known here)")
                  .arg(why),
              statementText());
    }
  }
  bool schemaBound = false;
  QStringList columnList;
  if (kind == QLatin1String("VIEW")) {
    if (c.peek().kind == TokKind::LParen) {
      const int close = c.close();
      for (int k = c.i + 1; k < close; ++k)
        if (c.s[k].isName()) columnList << c.s[k].value;
      c.i = close + 1;
    }
    while (!c.done() && !c.peek().is("AS")) schemaBound |= c.s[c.i++].is("SCHEMABINDING");
    c.expect("AS");
    viewSelect = c.i;
    refuseViewForms(viewSelect, schemaBound);
  }
  // A view's columns are derived before anything changes: a SELECT they cannot be derived from refuses the view.
  QVector<SiColumn> viewCols;
  QString viewSqlite;
  QVector<QPair<int, QString>> viewReads;
  QVector<QPair<int, QString>> viewsRead;
  if (viewSelect >= 0) viewCols = viewColumns(viewSelect, n.name, columnList, &viewSqlite, &viewReads, &viewsRead);
  QVector<SiModule::ColumnRead> columnsRead;
  for (const auto& [tableId, column] : viewReads)
    if (const SiTable* t = m.tableById(tableId))
      if (const SiColumn* col = t->column(column)) columnsRead.push_back({tableId, col->name, col->type.display()});
  if (xtype == QLatin1String("P") || xtype == QLatin1String("FN") || xtype == QLatin1String("IF") ||
      xtype == QLatin1String("TF")) {
    SiModule made;
    made.xtype = xtype;
    made.text = batch;
    RefuseUnknownParameterTypes(m, made);
  }
  SiModule* mod = m.module(n.schemaId, n.name);
  if (how == ModuleChange::CreateOrAlter) altering = mod && !mod->xtype.isEmpty();
  if (altering) {
    // Named as written, schema and all ("Invalid object name 'dbo.p'.").
    if (!mod || mod->xtype.isEmpty()) throw StandinError::invalidObject(parts.join(u'.'));
    // Whether the trigger ALTER TRIGGER writes again stays disabled is not settled here.
    if (mod->disabled)
      throw StandinError::unsupported(QStringLiteral("ALTER of disabled trigger %1").arg(n.name), n.name);
    if (!ofKind(mod->xtype, kind))
      throw StandinError(2010, QStringLiteral("42000"),
                         QStringLiteral("Cannot perform alter on '%1' because it is an incompatible object type.")
                             .arg(n.name));
  } else {
    if (m.nameTaken(n.schemaId, n.name)) throw objectExists(n.name);
    SiModule fresh;
    fresh.id = m.newObjectId();
    fresh.name = n.name;
    fresh.schemaId = n.schemaId;
    fresh.created = m.tick();
    m.modules.push_back(fresh);
    mod = &m.modules.back();
  }
  mod->xtype = xtype;
  mod->parentId = parent;
  mod->text = batch;
  mod->returnType = returnType;
  mod->schemaBound = schemaBound;
  mod->boundColumns = schemaBound ? viewReads : QVector<QPair<int, QString>>();
  if (viewSelect >= 0) {
    mod->sqliteSelect = viewSqlite;
    mod->columns = viewCols;
    mod->viewsRead = viewsRead;
    mod->columnsRead = columnsRead;
  }
}

// Columns of a view, from its SELECT as SQLite prepares it: each column
// that comes straight from a table column takes that column's definition.
// `reads` gets every table column the SELECT reads, `viewsRead` every view
// (its id and SELECT) read as its query. A SELECT
// the rewrite refuses fails as it would alone; one SQLite cannot prepare
// after it is refused plainly: a view without its columns is no view.
QVector<SiColumn> DdlRunner::viewColumns(int from, const QString& viewName, const QStringList& columnList, QString* sqliteSelect,
                                         QVector<QPair<int, QString>>* reads,
                                         QVector<QPair<int, QString>>* viewsRead) {
  QVector<SiColumn> cols;
  int to = c.end;
  if (to - from >= 3 && c.s[to - 1].is("OPTION") && c.s[to - 2].is("CHECK") && c.s[to - 3].is("WITH")) to -= 3;
  sqlite3* conn = db.admin();
  // A view over views reads each of them as the SELECT its columns came from.
  ConnectionResolver host(*db.server(), &db, conn, nullptr);
  host.readViewsAsQueries();
  QVector<SelectItemType> items;
  const QString sql = RewriteStatement(c.s, from, to, host, nullptr, QString(), nullptr, &items);
  sqlite3_stmt* st = nullptr;
  const QByteArray u = sql.toUtf8();
  // SQLite's authorizer is asked for each column the SELECT reads, * expanded.
  struct Reads {
    SiDatabaseModel& m;
    QVector<QPair<int, QString>>* out;
  } collect{m, reads};
  sqlite3_set_authorizer(
      conn,
      [](void* p, int action, const char* table, const char* column, const char* schema, const char*) {
        auto* r = static_cast<Reads*>(p);
        if (action != SQLITE_READ || !table || !column || !schema) return SQLITE_OK;
        const SiSchema* s = r->m.schema(QString::fromUtf8(schema));
        const SiTable* t = s ? r->m.table(s->id, QString::fromUtf8(table)) : nullptr;
        const QPair<int, QString> read{t ? t->id : 0, QString::fromUtf8(column)};
        if (t && !r->out->contains(read)) r->out->push_back(read);
        return SQLITE_OK;
      },
      &collect);
  const int prepared = sqlite3_prepare_v2(conn, u.constData(), static_cast<int>(u.size()), &st, nullptr);
  ResumeRowLockWatch(conn);
  *viewsRead = host.viewsRead();
  if (prepared != SQLITE_OK) {
    const QString why = QString::fromUtf8(sqlite3_errmsg(conn));
    sqlite3_finalize(st);
    QStringList written;
    for (int k = from; k < to; ++k) written << c.s[k].text;
    throw StandinError::unsupported(QStringLiteral("view whose columns are not derived: %1").arg(why),
                                    written.join(u' '));
  }
  const int count = sqlite3_column_count(st);
  if (items.size() != count) items.clear();
  // Under a set operation a column is of its branches' type by precedence,
  // nullable when any branch's is; under an outer join a column of the
  // side it may fill with NULL is nullable.
  bool setOperation = false;
  bool outerJoin = false;
  for (int k = from, depth = 0; k < to; ++k) {
    if (c.s[k].kind == TokKind::LParen) ++depth;
    else if (c.s[k].kind == TokKind::RParen) --depth;
    else if (depth == 0 && (c.s[k].is("UNION") || c.s[k].is("EXCEPT") || c.s[k].is("INTERSECT"))) setOperation = true;
    outerJoin |= c.s[k].is("LEFT") || c.s[k].is("RIGHT") || c.s[k].is("FULL");
  }
  QStringList written;
  for (int k = from; k < to; ++k) written << c.s[k].text;
  const auto refuse = [&](const QString& why) {
    sqlite3_finalize(st);
    throw StandinError::unsupported(why, written.join(u' '));
  };
  // CREATE VIEW v (a, b): the list names the columns.
  if (!columnList.isEmpty() && columnList.size() != count)
    refuse(QStringLiteral("a view's column list of %1 names for %2 columns").arg(columnList.size()).arg(count));
  if (columnList.isEmpty() && !items.isEmpty()) {
    QStringList names;
    int nameless = -1;
    for (int k = 0; k < count; ++k) {
      if (!items[k].named && nameless < 0) nameless = k;
      if (items[k].named) names << QString::fromUtf8(sqlite3_column_name(st, k)).toLower();
    }
    if (nameless >= 0) {
      // Which SQL Server reports first beside a name given twice, and whether
      // a column in parentheses or under COLLATE keeps its name, is not told here.
      const QStringList list = TopSelectItems(c.s, from, to);
      const bool plain = list.size() == count && !list[nameless].contains(QLatin1String("COLLATE"), Qt::CaseInsensitive) &&
                         !list[nameless].startsWith(u'(');
      if (!plain || QSet<QString>(names.begin(), names.end()).size() != names.size())
        refuse(QStringLiteral("a view column without a name (column %1)").arg(nameless + 1));
      sqlite3_finalize(st);
      throw StandinError(4511, QStringLiteral("42000"),
                         QStringLiteral("Create View or Function failed because no column name was specified for "
                                        "column %1.")
                             .arg(nameless + 1),
                         16);
    }
  }
  const QStringList spelled = WrittenColumnNames(c.s, from, to, count);
  for (int k = 0; k < count; ++k) {
    SiColumn col;
    col.name = columnList.isEmpty() ? ResultColumnName(spelled, k, QString::fromUtf8(sqlite3_column_name(st, k)))
                                    : columnList[k];
    col.colid = k + 1;
    const SelectItemType* item = items.isEmpty() ? nullptr : &items[k];
    const char* schema = sqlite3_column_database_name(st, k);
    const char* table = sqlite3_column_table_name(st, k);
    const char* origin = sqlite3_column_origin_name(st, k);
    const SiColumn* src = nullptr;
    if (schema && table && origin) {
      const SiSchema* s = m.schema(QString::fromUtf8(schema));
      const SiTable* t = s ? m.table(s->id, QString::fromUtf8(table)) : nullptr;
      src = t ? t->column(QString::fromUtf8(origin)) : nullptr;
    }
    if (src && !setOperation) {
      // A table's column: its definition.
      col.type = src->type;
      col.typeName = src->typeName;
      col.userTypeId = src->userTypeId;
      col.nullable = src->nullable;
      col.collation = src->collation;
      if (outerJoin && !col.nullable)
        refuse(QStringLiteral("a NOT NULL column %1 under an outer join in a view").arg(col.name));
    } else if (const SiColumn* viewed = items.isEmpty() ? host.viewReadColumn(col.name) : nullptr;
               viewed && !src && !(schema && table && origin)) {
      // SELECT * of a view: the view's column.
      const QString name = col.name;
      col = *viewed;
      col.name = name;
      col.colid = k + 1;
    } else if (src || !(schema && table && origin)) {
      // An expression, or a set operation's column: the type the rewrite gives it.
      const TypeSpec type = item ? ParseDeclType(item->decl) : TypeSpec();
      const SqlTypeInfo* info = type.info();
      if (!info || ((type.isText() || info->kind == SqlTypeInfo::Binary) && type.length == 0 && type.name != "text" &&
                    type.name != "ntext"))
        refuse(QStringLiteral("a view column whose type is not known here (%1)").arg(col.name));
      if (type.isText() && !item->collationKnown)
        refuse(QStringLiteral("a view column whose collation is not known here (%1)").arg(col.name));
      if (src && (!src->nullable || type.display() != src->type.display() || type.isText()))
        refuse(QStringLiteral("a set operation's column %1 in a view").arg(col.name));
      col.type = type;
      col.typeName = type.name;
      // An expression's nullability as SQL Server derives it (a set operation's column: nullable, as checked above).
      if (!src) {
        const SiColumn* viewed = host.viewReadColumn(col.name);
        const QString& n = item->nullability;
        if (n.isEmpty() && viewed && !setOperation) {
          col.nullable = viewed->nullable;  // a column of a view it reads: that column's
        } else if (n.contains(u':')) {
          // ISNULL(x, c) is NOT NULL where c is; c COLLATE name nullable where c is (else not settled).
          const int nullable = readColumnNullable(m, *reads, n.section(u':', 1));
          if (nullable < 0 || (n.startsWith(QLatin1String("collate")) && nullable == 0))
            refuse(QStringLiteral("a view column whose nullability is not known here (%1)").arg(col.name));
          col.nullable = nullable == 1;
        } else {
          if (n.isEmpty()) refuse(QStringLiteral("a view column whose nullability is not known here (%1)").arg(col.name));
          col.nullable = n != QLatin1String("not");
        }
      }
      if (type.isText() && item->collation.compare(QLatin1String(kDefaultCollationName), Qt::CaseInsensitive) != 0)
        col.collation = item->collation;
    } else {
      // A catalog view's column: its declared type.
      const char* decl = sqlite3_column_decltype(st, k);
      col.type = decl ? ParseDeclType(QString::fromUtf8(decl)) : ParseDeclType(QStringLiteral("int"));
      if (!col.type.info()) col.type = ParseDeclType(QStringLiteral("nvarchar(4000)"));
      col.typeName = col.type.name;
    }
    for (const SiColumn& other : cols)
      if (other.name.compare(col.name, Qt::CaseInsensitive) == 0) {
        sqlite3_finalize(st);
        throw StandinError(4506, QStringLiteral("42000"),
                           QStringLiteral("Column names in each view or function must be unique. Column name '%1' in "
                                          "view or function '%2' is specified more than once.")
                               .arg(col.name, viewName));
      }
    cols.push_back(col);
  }
  sqlite3_finalize(st);
  *sqliteSelect = sql;
  if (!columnList.isEmpty()) {
    // Named by the list for the views over this one.
    QStringList names;
    for (const SiColumn& col : cols) names << QuoteSqliteName(col.name);
    *sqliteSelect = QStringLiteral("WITH \"__view\"(%1) AS (%2) SELECT * FROM \"__view\"").arg(names.join(u','), sql);
  }
  return cols;
}
}  // namespace ddl_runner
