#include "StandinSystemRows.h"

#include <QRegularExpression>
#include <QSet>

#include "StandinCatalogGaps.h"
#include "StandinConstraintViews.h"
#include "StandinDatabase.h"
#include "StandinDdl.h"
#include "StandinDomainViews.h"
#include "StandinError.h"
#include "StandinModel.h"
#include "StandinParametersView.h"
#include "StandinViewUsage.h"

namespace {

bool named(const Token& t, const char* name) {
  return t.isName() && t.value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool same(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The kinds of SQL Server's own rows: system tables (S), from 9.0 internal
// tables (IT, "sys.internal_tables": in the sys schema of every database)
// and service queues (SQ).
bool ownKind(const QString& v, int major) {
  return same(v, "S") || (major >= 9 && (same(v, "IT") || same(v, "SQ")));
}

bool ownDescription(const QString& v) {
  return same(v, "SYSTEM_TABLE") || same(v, "INTERNAL_TABLE") || same(v, "SERVICE_QUEUE");
}

// The strings of a list `( 'a', 'b' )` opening at `open`; false when an item is no string.
bool stringList(const Tokens& s, int open, int e, QStringList* items) {
  if (open >= e || s[open].kind != TokKind::LParen) return false;
  for (int i = open + 1; i < e; i += 2) {
    if (s[i].kind != TokKind::String) return false;
    *items << s[i].value;
    if (i + 1 < e && s[i + 1].kind == TokKind::RParen) return true;
    if (i + 1 >= e || s[i + 1].kind != TokKind::Comma) return false;
  }
  return false;
}

bool isNumber(const Token& t, int value) { return t.kind == TokKind::Number && t.text == QString::number(value); }

// The aliases (and names) under which the statement reads sysobjects or sys.objects.
QSet<QString> objectAliases(const Tokens& s, int b, int e) {
  QSet<QString> out;
  for (int i = b; i < e; ++i) {
    int after = -1;
    if (named(s[i], "sysobjects")) after = i + 1;
    if (named(s[i], "objects") && i >= 2 && s[i - 1].kind == TokKind::Dot && named(s[i - 2], "sys")) after = i + 1;
    if (after < 0) continue;
    out << s[i].value.toLower();
    if (after < e && s[after].is("AS")) ++after;
    if (after < e && s[after].isName() && !s[after].is("WHERE") && !s[after].is("INNER") && !s[after].is("JOIN") &&
        !s[after].is("LEFT") && !s[after].is("ON") && !s[after].is("ORDER") && !s[after].is("GROUP") &&
        !s[after].is("WITH") && !s[after].is("CROSS") && !s[after].is("RIGHT") && !s[after].is("FULL"))
      out << s[after].value.toLower();
  }
  return out;
}

// A column of the objects' rows: unqualified, or qualified by their alias.
bool objectColumn(const Tokens& s, int b, int i, const QSet<QString>& aliases, const char* name) {
  if (!named(s[i], name)) return false;
  if (i - 2 < b || s[i - 1].kind != TokKind::Dot) return true;
  return aliases.contains(s[i - 2].value.toLower());
}

// A name SQL Server's own objects may have: its system tables are sys...,
// its queues ...Queue and their internal tables queue_messages_...
bool mayBeOwnName(const QString& v) {
  return v.startsWith(QLatin1String("sys"), Qt::CaseInsensitive) || v.contains(QLatin1String("queue"), Qt::CaseInsensitive);
}

// The characters a LIKE pattern starts with before its first wildcard.
QString likeStart(const QString& pattern) {
  static const QRegularExpression wild(QStringLiteral("[%_\\[]"));
  const qsizetype at = pattern.indexOf(wild);
  return (at < 0 ? pattern : pattern.left(at)).trimmed();
}

const char* const kUserProperties[] = {"IsUserTable",  "IsProcedure",    "IsView",         "IsTrigger",
                                       "IsScalarFunction", "IsTableFunction", "IsInlineFunction", "IsConstraint",
                                       "IsPrimaryKey", "IsForeignKey",   "IsCheckCnst",    "IsDefaultCnst",
                                       "IsUniqueCnst"};

// A condition at i naming the objects by id or by a property only the
// user's objects have: OBJECTPROPERTY(id, 'IsMSShipped') = 0, a given
// object or the children of one (not a small positive number: SQL Server's
// own objects have those; not another column).
bool keepsByObject(const Tokens& s, int e, int i) {
  if (i + 1 >= e) return false;
  const bool eq = s[i + 1].isOp("=");
  if (s[i].kind == TokKind::String && i + 3 < e && s[i + 1].kind == TokKind::RParen && s[i + 2].isOp("=")) {
    if (same(s[i].value, "IsMSShipped") && isNumber(s[i + 3], 0)) return true;
    for (const char* p : kUserProperties)
      if (same(s[i].value, p) && isNumber(s[i + 3], 1)) return true;
  }
  if (!(named(s[i], "id") || named(s[i], "object_id") || named(s[i], "parent_obj") ||
        named(s[i], "parent_object_id")))
    return false;
  if (s[i + 1].is("IN") && !(i > 0 && s[i - 1].is("NOT"))) {
    // The ids a subquery gives keep only as far as its own condition does.
    if (i + 3 < e && s[i + 2].kind == TokKind::LParen && s[i + 3].is("SELECT")) return false;
    // A list of numbers: none of them small and positive.
    const bool numbers = i + 3 < e && s[i + 2].kind == TokKind::LParen && s[i + 3].kind == TokKind::Number;
    for (int k = i + 3; numbers && k < e && s[k - 1].kind != TokKind::RParen; k += 2)
      if (s[k].kind == TokKind::Number && s[k].text.toLongLong() > 0 && s[k].text.toLongLong() <= 100) return false;
    return true;
  }
  if (!eq || i + 2 >= e) return false;
  const Token& v = s[i + 2];
  if (v.kind == TokKind::Variable || v.kind == TokKind::Param) return true;
  if (v.kind == TokKind::Number && (v.text.toLongLong() > 100 || v.text.toLongLong() <= 0)) return true;
  return v.isName() && i + 3 < e && s[i + 3].kind == TokKind::LParen;  // OBJECT_ID(...)
}

// Catalog tables whose rows belong to the user's objects only: an inner
// join to them keeps the objects' rows to those.
const char* const kOwnRowsOnly[] = {"syscomments",   "sql_modules",      "sysreferences",       "sysforeignkeys",
                                    "foreign_keys",  "check_constraints", "default_constraints", "key_constraints",
                                    "tables",        "views",            "procedures",          "triggers"};

// A condition starting at i (and ending before e) that keeps the objects'
// rows to the user's own.
bool keepsAt(const Tokens& s, int b, int e, int i, const QSet<QString>& aliases, int major) {
  if (i + 1 >= e) return false;
  const Token& next = s[i + 1];
  const bool eq = next.isOp("=");
  const bool in = next.is("IN") && !(i + 1 > b && s[i].is("NOT"));
  QStringList items;
  if (objectColumn(s, b, i, aliases, "xtype") || objectColumn(s, b, i, aliases, "type")) {
    if (eq && i + 2 < e && s[i + 2].kind == TokKind::String && !ownKind(s[i + 2].value, major)) return true;
    if (in && stringList(s, i + 2, e, &items) &&
        std::none_of(items.begin(), items.end(), [&](const QString& v) { return ownKind(v, major); }))
      return true;
    // Before 9.0 system tables are SQL Server's only rows there.
    if (major < 9 && (next.isOp("<>") || next.isOp("!=")) && i + 2 < e && s[i + 2].kind == TokKind::String &&
        same(s[i + 2].value, "S"))
      return true;
    if (next.is("NOT") && i + 2 < e && s[i + 2].is("IN") && stringList(s, i + 3, e, &items)) {
      bool all = true;
      for (const char* k : {"S", "IT", "SQ"})
        if ((major >= 9 || qstrcmp(k, "S") == 0) &&
            std::none_of(items.begin(), items.end(), [&](const QString& v) { return same(v, k); }))
          all = false;
      if (all) return true;
    }
  }
  // LIKE 'DEFAULT_CONSTRAINT', LIKE 'U%': a written start none of SQL Server's own kinds has.
  if ((objectColumn(s, b, i, aliases, "xtype") || objectColumn(s, b, i, aliases, "type") ||
       objectColumn(s, b, i, aliases, "type_desc")) &&
      next.is("LIKE") && i + 2 < e && s[i + 2].kind == TokKind::String) {
    const QString start = likeStart(s[i + 2].value);
    bool own = start.isEmpty();
    for (const char* k : {"S", "IT", "SQ", "SYSTEM_TABLE", "INTERNAL_TABLE", "SERVICE_QUEUE"})
      own |= QLatin1String(k).startsWith(start, Qt::CaseInsensitive);
    if (!own) return true;
  }
  if (objectColumn(s, b, i, aliases, "type_desc")) {
    if (eq && i + 2 < e && s[i + 2].kind == TokKind::String && !ownDescription(s[i + 2].value)) return true;
    if (in && stringList(s, i + 2, e, &items) && std::none_of(items.begin(), items.end(), ownDescription)) return true;
  }
  if (objectColumn(s, b, i, aliases, "is_ms_shipped") && eq && i + 2 < e && isNumber(s[i + 2], 0)) return true;
  if (keepsByObject(s, e, i)) return true;
  if (objectColumn(s, b, i, aliases, "name")) {
    if (eq && i + 2 < e) {
      const Token& v = s[i + 2];
      if (v.kind == TokKind::Variable || v.kind == TokKind::Param) return true;
      if (v.kind == TokKind::String && !mayBeOwnName(v.value)) return true;
    }
    if (in && stringList(s, i + 2, e, &items) && std::none_of(items.begin(), items.end(), mayBeOwnName)) return true;
    // LIKE 'abc%': a written start none of SQL Server's names has.
    if (next.is("LIKE") && i + 2 < e && s[i + 2].kind == TokKind::String) {
      const QString start = likeStart(s[i + 2].value);
      if (!start.isEmpty() && !mayBeOwnName(start) &&
          !QStringLiteral("sys").startsWith(start, Qt::CaseInsensitive))
        return true;
    }
  }
  return false;
}

bool keepsAnywhere(const Tokens& s, int b, int lo, int hi, const QSet<QString>& aliases, int major) {
  for (int i = lo; i < hi; ++i)
    if (keepsAt(s, b, hi, i, aliases, major)) return true;
  return false;
}

bool conditionKeeps(const Tokens& s, int b, int lo, int hi, const QSet<QString>& aliases, int major);

// One operand of AND: a condition in parentheses, or a plain one. NOT
// before it keeps nothing (it would turn a kept kind into the others).
bool operandKeeps(const Tokens& s, int b, int lo, int hi, const QSet<QString>& aliases, int major) {
  if (lo >= hi || s[lo].is("NOT")) return false;
  if (s[lo].kind == TokKind::LParen && s[hi - 1].kind == TokKind::RParen) {
    int depth = 0, close = -1;
    for (int i = lo; i < hi && close < 0; ++i) {
      if (s[i].kind == TokKind::LParen) ++depth;
      if (s[i].kind == TokKind::RParen && --depth == 0) close = i;
    }
    if (close == hi - 1) return conditionKeeps(s, b, lo + 1, hi - 1, aliases, major);
  }
  return keepsAnywhere(s, b, lo, hi, aliases, major);
}

// A WHERE condition keeps to the user's objects where every side of its OR
// does, and an AND where one of its sides does.
bool conditionKeeps(const Tokens& s, int b, int lo, int hi, const QSet<QString>& aliases, int major) {
  for (const char* word : {"OR", "AND"}) {
    QVector<int> cuts{lo - 1};
    int depth = 0;
    for (int i = lo; i < hi; ++i) {
      if (s[i].kind == TokKind::LParen) ++depth;
      if (s[i].kind == TokKind::RParen) --depth;
      // BETWEEN x AND y is one operand.
      if (depth == 0 && s[i].is(word) && !(i >= lo + 2 && s[i - 2].is("BETWEEN"))) cuts << i;
    }
    if (cuts.size() == 1) continue;
    cuts << hi;
    const bool all = qstrcmp(word, "OR") == 0;
    for (int k = 0; k + 1 < cuts.size(); ++k) {
      const bool keeps = all ? conditionKeeps(s, b, cuts[k] + 1, cuts[k + 1], aliases, major)
                             : operandKeeps(s, b, cuts[k] + 1, cuts[k + 1], aliases, major);
      if (keeps != all) return keeps;
    }
    return all;
  }
  return operandKeeps(s, b, lo, hi, aliases, major);
}

// The WHERE condition of the first read of sysobjects or sys.objects: the
// tokens after its WHERE to the end of its query; {-1, -1} without one.
QPair<int, int> objectsCondition(const Tokens& s, int b, int e) {
  int at = -1;
  for (int i = b; i < e && at < 0; ++i)
    if (named(s[i], "sysobjects") || (named(s[i], "objects") && i >= 2 && s[i - 1].kind == TokKind::Dot &&
                                      named(s[i - 2], "sys")))
      at = i;
  int depth = 0, where = -1;
  for (int i = at + 1; at >= 0 && i < e; ++i) {
    if (s[i].kind == TokKind::LParen) ++depth;
    if (s[i].kind == TokKind::RParen && --depth < 0) return where < 0 ? qMakePair(-1, -1) : qMakePair(where + 1, i);
    if (depth != 0) continue;
    if (where < 0 && s[i].is("WHERE")) where = i;
    else if (where >= 0 && (s[i].is("ORDER") || s[i].is("GROUP") || s[i].is("HAVING") || s[i].is("UNION") ||
                            s[i].is("EXCEPT") || s[i].is("INTERSECT") || s[i].is("OPTION") || s[i].is("FOR") ||
                            s[i].is("SELECT") || s[i].is("ELSE")))
      return qMakePair(where + 1, i);
  }
  return where < 0 ? qMakePair(-1, -1) : qMakePair(where + 1, e);
}

bool readsObjects(const Tokens& s, int lo, int hi) {
  for (int i = lo; i < hi; ++i)
    if (named(s[i], "sysobjects") ||
        (named(s[i], "objects") && i >= 2 && s[i - 1].kind == TokKind::Dot && named(s[i - 2], "sys")))
      return true;
  return false;
}

// An outer join, APPLY or set operation in [lo, hi): rows that an inner
// join to a table of the user's rows would not restrict.
bool rowsBeyondInnerJoins(const Tokens& s, int lo, int hi) {
  for (int i = lo; i < hi; ++i)
    if (s[i].is("LEFT") || s[i].is("RIGHT") || s[i].is("FULL") || s[i].is("CROSS") || s[i].is("OUTER") ||
        s[i].is("APPLY") || s[i].is("UNION") || s[i].is("EXCEPT") || s[i].is("INTERSECT"))
      return true;
  return false;
}

// One query [lo, hi) of the statement beginning at b; `part`: one of a UNION,
// EXCEPT or INTERSECT, which a join of another query does not restrict.
bool queryKeeps(const ConnectionResolver& host, const Tokens& s, int b, int lo, int hi, int major, bool part) {
  const QSet<QString> aliases = objectAliases(s, lo, hi);
  if (!rowsBeyondInnerJoins(s, lo, hi))
    for (const char* t : kOwnRowsOnly)
      if (host.readsCatalogTable(t) &&
          (!part || std::any_of(s.begin() + lo, s.begin() + hi, [&](const Token& k) { return named(k, t); })))
        return true;
  // The rows of another table, each with its object if any: LEFT JOIN sys.objects.
  for (int i = lo; i + 1 < hi; ++i)
    if (s[i].is("LEFT") && (named(s[i + 1], "sysobjects") || named(s[i + 1], "sys") ||
                            (s[i + 1].is("JOIN") && i + 2 < hi && (named(s[i + 2], "sysobjects") || named(s[i + 2], "sys"))) ||
                            (s[i + 1].is("OUTER") && i + 3 < hi && (named(s[i + 3], "sysobjects") || named(s[i + 3], "sys")))))
      return true;
  // The objects' own WHERE decides by its ANDs and ORs; a condition elsewhere
  // (a join's, another query's) as written.
  const QPair<int, int> where = objectsCondition(s, lo, hi);
  if (where.first < 0) return keepsAnywhere(s, b, lo, hi, aliases, major);
  return keepsAnywhere(s, b, lo, where.first - 1, aliases, major) ||
         conditionKeeps(s, b, where.first, where.second, aliases, major) ||
         keepsAnywhere(s, b, where.second, hi, aliases, major);
}

bool idName(const Token& t) {
  return named(t, "id") || named(t, "object_id") || named(t, "parent_obj") || named(t, "parent_object_id");
}

// A subquery tied to its outer query's row by an object's id (`p.id =
// o.parent_obj`): it meets the objects that row names, which the outer
// query's own condition decides.
bool correlatedById(const Tokens& s, int lo, int hi) {
  for (int i = lo; i + 3 < hi; ++i) {
    if (idName(s[i]) && s[i + 1].isOp("=") && s[i + 2].isName() && s[i + 3].kind == TokKind::Dot) return true;
    if (s[i].isName() && s[i + 1].kind == TokKind::Dot && s[i + 2].isName() && i + 4 < hi && s[i + 3].isOp("=") &&
        idName(s[i + 4]) && !(i + 5 < hi && s[i + 5].kind == TokKind::LParen))
      return true;
  }
  return false;
}

bool keepsToOwnObjects(const ConnectionResolver& host, const Tokens& s, int b, int e, int major);

// Every subquery that reads the objects keeps on its own, or is tied to its
// outer row: a condition of the outer query does not reach into it.
bool subqueriesKeep(const ConnectionResolver& host, const Tokens& s, int b, int e, int major) {
  for (int i = b; i + 1 < e; ++i) {
    if (s[i].kind != TokKind::LParen || !s[i + 1].is("SELECT")) continue;
    int depth = 0, close = e;
    for (int k = i; k < e && close == e; ++k) {
      if (s[k].kind == TokKind::LParen) ++depth;
      if (s[k].kind == TokKind::RParen && --depth == 0) close = k;
    }
    if (readsObjects(s, i + 1, close) && !correlatedById(s, i + 1, close) &&
        !keepsToOwnObjects(host, s, i + 1, close, major))
      return false;
  }
  return true;
}

// Every query of a UNION, EXCEPT or INTERSECT that reads the objects must keep to the user's own.
bool keepsToOwnObjects(const ConnectionResolver& host, const Tokens& s, int b, int e, int major) {
  if (!subqueriesKeep(host, s, b, e, major)) return false;
  QVector<int> cuts{b - 1};
  int depth = 0;
  for (int i = b; i < e; ++i) {
    if (s[i].kind == TokKind::LParen) ++depth;
    if (s[i].kind == TokKind::RParen) --depth;
    if (depth == 0 && (s[i].is("UNION") || s[i].is("EXCEPT") || s[i].is("INTERSECT"))) cuts << i;
  }
  if (cuts.size() == 1) return queryKeeps(host, s, b, b, e, major, false);
  cuts << e;
  for (int k = 0; k + 1 < cuts.size(); ++k) {
    int lo = cuts[k] + 1;
    if (lo < e && s[lo].is("ALL")) ++lo;
    if (readsObjects(s, lo, cuts[k + 1]) && !queryKeeps(host, s, b, lo, cuts[k + 1], major, true)) return false;
  }
  return true;
}

// Catalog tables with rows for SQL Server's own objects too, whose set the
// stand-in does not hold: the columns and indexes of its system and internal
// tables ("sys.columns": S and IT have columns), and from 9.0 syscomments'
// text of its system modules.
const char* const kEveryObjectsRows[] = {"syscolumns", "columns",      "sysindexes", "indexes",
                                         "index_columns", "sysindexkeys", "syscomments"};

bool everyObjectsTable(const char* t) {
  return std::any_of(std::begin(kEveryObjectsRows), std::end(kEveryObjectsRows),
                     [&](const char* k) { return qstrcmp(k, t) == 0; });
}

// A read of those tables without sysobjects or sys.objects keeps to the
// user's objects by a given object or a user-only property, by an inner join
// to a table of the user's rows only (sys.tables, sys.sql_modules ...), or to
// columns with a default (SQL Server's own tables have none, as they have no
// default constraints).
bool everyObjectsReadKeeps(const ConnectionResolver& host, const Tokens& s, int b, int e) {
  if (!rowsBeyondInnerJoins(s, b, e))
    for (const char* t : kOwnRowsOnly)
      if (!everyObjectsTable(t) && host.readsCatalogTable(t)) return true;
  for (int i = b; i < e; ++i) {
    if (keepsByObject(s, e, i)) return true;
    if (named(s[i], "cdefault") && i + 2 < e && (s[i + 1].isOp(">") || s[i + 1].isOp("<>") || s[i + 1].isOp("!=")) &&
        isNumber(s[i + 2], 0))
      return true;
  }
  return false;
}

const char* const kOwnerFunctions[] = {"USER_NAME", "SCHEMA_NAME", "OBJECT_SCHEMA_NAME"};

// An owner's name as a select item starting at i: a function of the owner's
// id, or alias.name of sysusers, sys.schemas or sys.database_principals;
// the index past it (and its column alias), or -1.
int ownerItem(const Tokens& s, int i, int e) {
  if (i >= e) return -1;
  int end = -1;
  for (const char* f : kOwnerFunctions)
    if (s[i].is(f) && i + 1 < e && s[i + 1].kind == TokKind::LParen) {
      int depth = 0;
      for (int k = i + 1; k < e; ++k) {
        if (s[k].kind == TokKind::LParen) ++depth;
        if (s[k].kind == TokKind::RParen && --depth == 0) {
          end = k + 1;
          break;
        }
      }
    }
  if (end < 0 && i + 2 < e && s[i].isName() && s[i + 1].kind == TokKind::Dot && named(s[i + 2], "name")) {
    // The alias must be one of the owners' tables.
    const QString alias = s[i].value;
    for (int k = 0; k + 1 < s.size(); ++k) {
      const bool owners = named(s[k], "sysusers") || named(s[k], "schemas") || named(s[k], "database_principals");
      if (!owners) continue;
      int a = k + 1;
      if (a < s.size() && s[a].is("AS")) ++a;
      if (named(s[k], alias.toUtf8().constData()) || (a < s.size() && named(s[a], alias.toUtf8().constData())))
        end = i + 3;
    }
  }
  if (end < 0) return -1;
  if (end < e && s[end].is("AS")) ++end;
  if (end < e && (s[end].kind == TokKind::Quoted || (s[end].isName() && !s[end].is("FROM")))) ++end;
  return end;
}

bool anyOf(const Tokens& s, int b, int e, std::initializer_list<const char*> words) {
  for (int i = b; i < e; ++i)
    for (const char* w : words)
      if (s[i].is(w)) return true;
  return false;
}

// SELECT DISTINCT <owner> FROM ... without WHERE: the owners of all objects.
bool listsOwnersOnly(const Tokens& s, int b, int e) {
  if (b + 2 >= e || !s[b].is("SELECT") || !s[b + 1].is("DISTINCT")) return false;
  const int end = ownerItem(s, b + 2, e);
  if (end < 0 || end >= e || !s[end].is("FROM")) return false;
  return !anyOf(s, end, e, {"WHERE", "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "TOP", "APPLY"});
}

bool hasIncludedColumns(StandinDatabase* db) {
  for (const SiTable& t : db->model().tables)
    for (const SiIndex& i : t.indexes)
      if (!i.included.isEmpty()) return true;
  return false;
}

// The objects whose syscolumns rows the stand-in does not hold: user
// functions ("sys.syscolumns" lists the columns of tables and views and the
// parameters of procedures; whether it lists a function's parameters, a
// scalar function's return value or a table function's columns it does not
// say) and procedures whose parameters the stand-in does not read.
struct UnheldColumnRows {
  QSet<int> ids;
  QSet<QString> names;  // lower case
  QSet<QString> kinds;  // xtype
  bool any() const { return !ids.isEmpty(); }
};

UnheldColumnRows unheldColumnRows(const ConnectionResolver& host) {
  UnheldColumnRows u;
  for (StandinDatabase* db : host.catalogTableDatabases("syscolumns"))
    for (const SiModule& mod : db->model().modules) {
      QVector<ModuleParameter> list;
      const bool procedure = mod.xtype == QLatin1String("P");
      if (!HasParameters(mod) || (procedure && ModuleParameters(db->model(), mod, &list))) continue;
      u.ids << mod.id;
      u.names << mod.name.toLower();
      u.kinds << mod.xtype;
    }
  return u;
}

QString kindDescription(const QString& xtype) {
  if (xtype == QLatin1String("FN")) return QStringLiteral("SQL_SCALAR_FUNCTION");
  if (xtype == QLatin1String("IF")) return QStringLiteral("SQL_INLINE_TABLE_VALUED_FUNCTION");
  if (xtype == QLatin1String("TF")) return QStringLiteral("SQL_TABLE_VALUED_FUNCTION");
  return QStringLiteral("SQL_STORED_PROCEDURE");
}

// Catalog tables of the rows of tables and views only: an inner join to
// one keeps syscolumns to their columns.
const char* const kTableRowsOnly[] = {"sysindexkeys", "sysindexes",         "sysreferences",      "sysforeignkeys",
                                      "foreign_keys", "foreign_key_columns", "key_constraints",   "check_constraints",
                                      "default_constraints", "tables",       "views",             "computed_columns",
                                      "identity_columns", "indexes",         "index_columns",     "triggers"};

// Whether a read of syscolumns keeps to rows other than `u`'s, as written:
// a kind, a given object, a default or a formula that none of them has, or
// an inner join to rows of tables and views only.
bool keepsFromUnheldColumns(const ConnectionResolver& host, const Tokens& s, int b, int e, const UnheldColumnRows& u) {
  if (!rowsBeyondInnerJoins(s, b, e))
    for (const char* t : kTableRowsOnly)
      if (host.readsCatalogTable(t)) return true;
  auto heldKind = [&](const QString& v) {
    const QString k = v.trimmed().toUpper();
    return !u.kinds.contains(k) && std::none_of(u.kinds.begin(), u.kinds.end(), [&](const QString& x) {
      return kindDescription(x) == k;
    });
  };
  const QSet<QString> aliases = readsObjects(s, b, e) ? objectAliases(s, b, e) : QSet<QString>();
  for (int i = b; i + 2 < e; ++i) {
    const Token& next = s[i + 1];
    QStringList items;
    // The objects' name: another object's.
    if (!aliases.isEmpty() && objectColumn(s, b, i, aliases, "name") && next.isOp("=") &&
        s[i + 2].kind == TokKind::String && !u.names.contains(s[i + 2].value.trimmed().toLower()))
      return true;
    if (named(s[i], "xtype") || named(s[i], "type") || named(s[i], "type_desc")) {
      if (next.isOp("=") && s[i + 2].kind == TokKind::String && heldKind(s[i + 2].value)) return true;
      if (next.is("IN") && stringList(s, i + 2, e, &items) && std::all_of(items.begin(), items.end(), heldKind))
        return true;
    }
    if (((named(s[i], "cdefault") || named(s[i], "default_object_id")) &&
         (next.isOp(">") || next.isOp("<>") || next.isOp("!=")) && isNumber(s[i + 2], 0)) ||
        ((named(s[i], "iscomputed") || named(s[i], "is_computed")) && next.isOp("=") && isNumber(s[i + 2], 1)))
      return true;
    // cdefault tied to an object's id (`o.id = c.cdefault`): a column with a default.
    const int before = i >= b + 2 && s[i - 1].kind == TokKind::Dot ? i - 2 : i;
    if (named(s[i], "cdefault") &&
        ((next.isOp("=") && s[i + 2].isName()) || (before - 2 >= b && s[before - 1].isOp("=") && s[before - 2].isName())))
      return true;
    if (!(named(s[i], "id") || named(s[i], "object_id") || named(s[i], "parent_obj") ||
          named(s[i], "parent_object_id")))
      continue;
    if (next.isOp("=") && s[i + 2].kind == TokKind::Number && !u.ids.contains(s[i + 2].text.toInt())) return true;
    // OBJECT_ID(N'[schema].[name]'): an object that is none of them.
    if (next.isOp("=") && s[i + 2].is("OBJECT_ID") && i + 4 < e && s[i + 3].kind == TokKind::LParen &&
        s[i + 4].kind == TokKind::String) {
      QString name = s[i + 4].value.section(u'.', -1).trimmed();
      if (name.startsWith(u'[') && name.endsWith(u']')) name = name.mid(1, name.size() - 2);
      if (!u.names.contains(name.toLower())) return true;
    }
  }
  return false;
}

// Table-valued functions, whose result columns "sys.columns" lists (IF and
// TF) and the stand-in does not derive.
UnheldColumnRows tableFunctionColumnRows(const ConnectionResolver& host) {
  UnheldColumnRows u;
  for (StandinDatabase* db : host.catalogTableDatabases("columns"))
    for (const SiModule& mod : db->model().modules)
      if (mod.xtype == QLatin1String("IF") || mod.xtype == QLatin1String("TF")) {
        u.ids << mod.id;
        u.names << mod.name.toLower();
        u.kinds << mod.xtype;
      }
  return u;
}

}  // namespace

void RefuseReadsOfUnheldRows(const ConnectionResolver& host, const Tokens& s, int b, int e, const QString& original) {
  const int major = host.serverMajor();
  if (host.readsObjectList()) {
    if (AsksForSystemTables(s, b, e, major))
      throw StandinError::unsupported(
          QStringLiteral("a read of sysobjects or sys.objects that asks for SQL Server's own objects"), original);
    // With sys.database_permissions, the objects its rows name: its own
    // guard below decides.
    if (!host.readsCatalogTable("database_permissions") && !keepsToOwnObjects(host, s, b, e, major)) {
      if (!listsOwnersOnly(s, b, e))
        throw StandinError::unsupported(
            QStringLiteral("a read of sysobjects or sys.objects that would meet SQL Server's own objects, a set of "
                           "each version"),
            original);
      // Whether dbo owns some of them (the service queues) is not settled:
      // the list is answered where dbo owns an object anyway.
      if (major >= 9) {
        QVector<StandinDatabase*> dbs = host.catalogTableDatabases("sysobjects") + host.catalogTableDatabases("objects");
        for (StandinDatabase* db : dbs) {
          bool dbo = false;
          for (const SiObjectRow& o : db->model().objects()) dbo |= o.schemaId == 1;
          if (!dbo)
            throw StandinError::unsupported(
                QStringLiteral("the owners of a database's objects where dbo owns none of its own (whether it owns "
                               "some of SQL Server's is not settled here)"),
                original);
        }
      }
    }
  }
  // With sys.database_permissions, the objects its rows name: its own guard below decides.
  if (!host.readsObjectList() && !host.readsCatalogTable("database_permissions"))
    for (const char* t : kEveryObjectsRows)
      if (host.readsCatalogTable(t) && (major >= 9 || qstrcmp(t, "syscomments") != 0) &&
          !everyObjectsReadKeeps(host, s, b, e))
        throw StandinError::unsupported(
            QStringLiteral("a read of %1 that would meet the rows of SQL Server's own objects, a set of each version")
                .arg(QLatin1String(t)),
            original);
  if (host.readsCatalogTable("database_permissions") && AsksForUnlistedPermissions(s, b, e))
    throw StandinError::unsupported(
        QStringLiteral("a read of sys.database_permissions that would meet the rows of SQL Server's own objects"),
        original);
  // "sys.sysindexkeys" does not say whether it lists INCLUDE columns (9.0 on).
  if (major >= 9 && host.readsCatalogTable("sysindexkeys"))
    for (StandinDatabase* db : host.catalogTableDatabases("sysindexkeys"))
      if (hasIncludedColumns(db))
        throw StandinError::unsupported(
            QStringLiteral("a read of sysindexkeys in a database with an index of INCLUDE columns (whether SQL Server "
                           "lists them there is not settled here)"),
            original);
  for (StandinDatabase* db : host.catalogTableDatabases("CONSTRAINT_COLUMN_USAGE", "INFORMATION_SCHEMA"))
    if (HoldsCheckOfUnsettledColumns(db->model()))
      throw StandinError::unsupported(
          QStringLiteral("a read of INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE in a database with a table CHECK "
                         "constraint (which columns SQL Server lists for it is not settled here)"),
          original);
  for (const char* view : {"VIEW_TABLE_USAGE", "VIEW_COLUMN_USAGE"})
    for (StandinDatabase* db : host.catalogTableDatabases(view, "INFORMATION_SCHEMA")) {
      QString why;
      if (!ViewUsageSettled(db->model(), &why))
        throw StandinError::unsupported(
            QStringLiteral("a read of INFORMATION_SCHEMA.%1 where %2 (what SQL Server lists for it is not settled "
                           "here)")
                .arg(QLatin1String(view), why),
            original);
    }
  for (StandinDatabase* db : host.catalogTableDatabases("COLUMN_DOMAIN_USAGE", "INFORMATION_SCHEMA")) {
    QString why;
    if (!ColumnDomainUsageSettled(db->model(), &why))
      throw StandinError::unsupported(
          QStringLiteral("a read of INFORMATION_SCHEMA.COLUMN_DOMAIN_USAGE where %1 (whether SQL Server lists its "
                         "columns is not settled here)")
              .arg(why),
          original);
  }
  if (host.readsCatalogTable("syscolumns")) {
    const UnheldColumnRows unheld = unheldColumnRows(host);
    if (unheld.any() && !keepsFromUnheldColumns(host, s, b, e, unheld))
      throw StandinError::unsupported(
          QStringLiteral("a read of syscolumns that would meet the rows of a user function, which SQL Server's pages "
                         "do not settle, or of a procedure whose parameters are of a kind the stand-in does not list"),
          original);
  }
  if (host.readsCatalogTable("columns")) {
    const UnheldColumnRows unheld = tableFunctionColumnRows(host);
    // Read with sys.database_permissions, the columns its rows name: none of a
    // table function's where no column permission is on one.
    bool permissionsOnly = host.readsCatalogTable("database_permissions");
    for (StandinDatabase* db : host.catalogTableDatabases("columns"))
      for (const SiPermission& p : db->model().permissions)
        if (p.cls == 1 && p.minorId > 0 && unheld.ids.contains(p.majorId)) permissionsOnly = false;
    if (unheld.any() && !permissionsOnly && !keepsFromUnheldColumns(host, s, b, e, unheld))
      throw StandinError::unsupported(
          QStringLiteral("a read of sys.columns that would meet the result columns of a table-valued function, "
                         "which the stand-in does not derive"),
          original);
  }
  RefuseUnreadParameters(host, original);
}
