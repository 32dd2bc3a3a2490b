#include "StandinSqlite.h"
#include "StandinFunctionRows.h"
#include "StandinLockWait.h"
#include "StandinRecursion.h"
#include "StandinDuplicateKey.h"
#include "StandinForeignKeys.h"
#include "StandinTemporary.h"

#include <new>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <new>

#include "StandinClock.h"
#include "StandinSessionUser.h"
#include "StandinCatalogGaps.h"
#include "StandinDatabase.h"
#include "StandinBuiltins.h"
#include "StandinDateParts.h"
#include "StandinDecimal.h"
#include "StandinFloat.h"
#include "StandinScalarSubquery.h"
#include "StandinDates.h"
#include "StandinError.h"
#include "StandinFunctionArgs.h"
#include "StandinFunctions.h"
#include "StandinLexer.h"
#include "StandinLike.h"
#include "StandinPropertyFunctions.h"
#include "StandinTriggerProperties.h"
#include "StandinServer.h"
#include "StandinSqliteErrors.h"
#include "StandinStoredValues.h"
#include "StandinStringSplit.h"
#include "StandinValues.h"

#include <algorithm>

using standinfn::contextOf;
using standinfn::resultText;

namespace {

QString fromUtf8(const unsigned char* s, int n) { return QString::fromUtf8(reinterpret_cast<const char*>(s), n); }

// uniqueidentifier as SQL Server orders it; a text that is no
// uniqueidentifier after every one that is.
int collateSqlGuid(void* db, int n1, const void* s1, int n2, const void* s2) {
  QByteArray a, b;
  const bool va = ParseGuidText(QString::fromUtf8(static_cast<const char*>(s1), n1), &a);
  const bool vb = ParseGuidText(QString::fromUtf8(static_cast<const char*>(s2), n2), &b);
  if (!va || !vb) {
    if (va != vb) return va ? -1 : 1;
    QString why;
    const int r = CompareText(SiCollation{}, QString::fromUtf8(static_cast<const char*>(s1), n1),
                              QString::fromUtf8(static_cast<const char*>(s2), n2), &why);
    if (!why.isEmpty()) RefuseComparison(static_cast<sqlite3*>(db), why);
    return r;
  }
  return CompareGuids(a, b);
}

// "2024-02-01", "2024-02-01 10:00", "2024-02-01T10:00:00.5", "20240201" ->
// "2024-02-01 10:00:00.500"; empty when the text is not a date.
QString normalizedDate(const QString& text) {
  QVector<int> parts;
  QString digits;
  int fractionDigits = 0;
  bool inFraction = false;
  for (QChar c : text.trimmed()) {
    if (c.isDigit()) {
      digits += c;
      continue;
    }
    if (digits.isEmpty()) return {};
    if (inFraction) fractionDigits = int(digits.size());
    parts << digits.toInt();
    inFraction = c == u'.' && parts.size() >= 6;
    digits.clear();
    if (c != u'-' && c != u':' && c != u' ' && c != u'T' && c != u'.' && c != u'/') return {};
  }
  if (!digits.isEmpty()) {
    if (parts.isEmpty() && digits.size() == 8) {  // yyyymmdd
      parts << digits.left(4).toInt() << digits.mid(4, 2).toInt() << digits.mid(6, 2).toInt();
    } else {
      if (inFraction) fractionDigits = int(digits.size());
      parts << digits.toInt();
    }
  }
  if (parts.size() < 3 || parts.size() > 7 || parts[0] < 1000 || parts[0] > 9999) return {};  // 20240201 10:00: the other parser
  while (parts.size() < 7) parts << 0;
  int ticks = parts[6];  // 100 ns, as datetime2 keeps them
  for (int d = fractionDigits; d < 7; ++d) ticks *= 10;
  for (int d = fractionDigits; d > 7; --d) ticks /= 10;
  return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
      .arg(parts[0], 4, 10, QLatin1Char('0'))
      .arg(parts[1], 2, 10, QLatin1Char('0'))
      .arg(parts[2], 2, 10, QLatin1Char('0'))
      .arg(parts[3], 2, 10, QLatin1Char('0'))
      .arg(parts[4], 2, 10, QLatin1Char('0'))
      .arg(parts[5], 2, 10, QLatin1Char('0'))
      .arg(ticks, 7, 10, QLatin1Char('0'));
}

}  // namespace

// ISO forms first; then the others SQL Server reads (4/15/98, Apr 15 1998).
// A datetimeoffset's text is its instant: 10:00 +01:00 is 09:00 +00:00.
QString SqlDateKey(const QString& text) {
  static const QRegularExpression offset(QStringLiteral(R"(^(.*\d)\s*([+-])(\d{2}):(\d{2})\s*$)"));
  if (const QRegularExpressionMatch m = offset.match(text); m.hasMatch()) {
    const QString local = normalizedDate(m.captured(1));
    const QDateTime at(QDate::fromString(local.left(10), QStringLiteral("yyyy-MM-dd")),
                       QTime::fromString(local.mid(11, 8), QStringLiteral("hh:mm:ss")), Qt::UTC);
    if (at.isValid()) {
      const int minutes = (m.captured(3).toInt() * 60 + m.captured(4).toInt()) * (m.captured(2) == u"-" ? -1 : 1);
      return at.addSecs(-60LL * minutes).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + local.mid(19);
    }
  }
  QString key = normalizedDate(text);
  SqlDateValue v;
  if (key.isEmpty() && ParseSqlServerDate(text, &v)) key = SqlDateIso(v);
  return key;
}

namespace {

// Date-time columns compare as points in time, whatever text form each side has.
int collateSqlDate(void*, int n1, const void* s1, int n2, const void* s2) {
  const QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
  const QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
  const QString da = SqlDateKey(a);
  const QString db = SqlDateKey(b);
  if (!da.isEmpty() && !db.isEmpty()) return da.compare(db);
  return a.compare(b);
}

// A decimal text as sign, integer digits without leading zeros and fraction
// digits without trailing zeros; false when it is no plain decimal.
bool splitDecimal(const QByteArray& t, bool* negative, QByteArray* whole, QByteArray* fraction) {
  qsizetype i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  *negative = i < t.size() && t[i] == '-';
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  const qsizetype start = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  *whole = t.mid(start, i - start);
  fraction->clear();
  if (i < t.size() && t[i] == '.') {
    const qsizetype f = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    *fraction = t.mid(f, i - f);
  }
  while (i < t.size() && t[i] == ' ') ++i;
  if (i != t.size() || (whole->isEmpty() && fraction->isEmpty())) return false;
  while (whole->startsWith('0')) whole->remove(0, 1);
  while (fraction->endsWith('0')) fraction->chop(1);
  if (whole->isEmpty() && fraction->isEmpty()) *negative = false;
  return true;
}

// Exact numeric columns hold their values as text: compared as numbers, every digit.
int collateSqlDecimal(void*, int n1, const void* s1, int n2, const void* s2) {
  const QByteArray a = QByteArray::fromRawData(static_cast<const char*>(s1), n1);
  const QByteArray b = QByteArray::fromRawData(static_cast<const char*>(s2), n2);
  bool na = false, nb = false;
  QByteArray wa, fa, wb, fb;
  if (!splitDecimal(a, &na, &wa, &fa) || !splitDecimal(b, &nb, &wb, &fb)) {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : a.compare(b));
  }
  if (na != nb) return na ? -1 : 1;
  int c = wa.size() != wb.size() ? (wa.size() < wb.size() ? -1 : 1) : wa.compare(wb);
  if (c == 0) {
    const qsizetype n = qMax(fa.size(), fb.size());
    c = fa.leftJustified(n, '0').compare(fb.leftJustified(n, '0'));
  }
  c = c < 0 ? -1 : (c > 0 ? 1 : 0);
  return na ? -c : c;
}

QString argText(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return {};
  return fromUtf8(sqlite3_value_text(v), sqlite3_value_bytes(v));
}

// A name as object_id() takes it: [db].[schema].[name], schema.name or name.
QStringList nameParts(const QString& text) {
  QStringList parts;
  try {
    const Tokens toks = Significant(Tokenize(text));
    QString cur;
    for (const Token& t : toks) {
      if (t.kind == TokKind::Dot) {
        parts << cur;
        cur.clear();
      } else if (t.isName()) {
        cur = t.value;
      } else {
        return {};
      }
    }
    parts << cur;
  } catch (const StandinError&) {
    return {};
  }
  return parts;
}

struct Resolved {
  StandinDatabase* db = nullptr;
  int schemaId = 0;
  QString name;
};

Resolved resolveName(FunctionContext* fc, const QString& text) {
  Resolved r;
  const QStringList parts = nameParts(text);
  if (parts.isEmpty() || parts.size() > 3 || !fc->current) return r;
  r.db = fc->current;
  if (parts.size() == 3 && !parts[0].isEmpty()) r.db = fc->server->database(parts[0]);
  if (!r.db) return r;
  const QString schema = parts.size() >= 2 && !parts[parts.size() - 2].isEmpty() ? parts[parts.size() - 2]
                                                                                   : QStringLiteral("dbo");
  const SiSchema* s = r.db->model().schema(schema);
  if (!s) {
    r.db = nullptr;
    return r;
  }
  r.schemaId = s->id;
  r.name = parts.last();
  // tempdb..#t: the session's own #t.
  if (r.name.size() > 1 && r.name.startsWith(u'#') && !r.name.startsWith(QLatin1String("##")) &&
      r.db->name().compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0)
    r.name = TemporaryTableName(r.name, fc->temporarySuffix);
  return r;
}

const SiObjectRow* findObject(StandinDatabase* db, int id) {
  if (!db) return nullptr;
  const auto& objects = db->model().index().objects;
  const auto it = objects.constFind(id);
  return it == objects.constEnd() ? nullptr : &it.value();
}

void fnServerProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  const QString p = argText(argv[0]).toLower();
  if (p == QLatin1String("productversion")) return resultText(ctx, fc->server->productVersion());
  if (p == QLatin1String("productlevel")) return resultText(ctx, QStringLiteral("RTM"));
  // The version's parts as properties of their own came with SQL Server 2012: NULL before.
  if ((p == QLatin1String("productmajorversion") || p == QLatin1String("productminorversion")) &&
      fc->server->majorVersion() >= 11)
    return resultText(ctx, fc->server->productVersion().section(u'.', p.contains(QLatin1String("major")) ? 0 : 1,
                                                                  p.contains(QLatin1String("major")) ? 0 : 1));
  // "SERVERPROPERTY (Transact-SQL)": 64-bit builds append " (64-bit)", and
  // SQL Server 2016 on is 64-bit only; before, which build a server is the
  // stand-in does not keep.
  if (p == QLatin1String("edition")) {
    if (fc->server->majorVersion() >= 13) return resultText(ctx, QStringLiteral("Developer Edition (64-bit)"));
    const QByteArray u = QByteArray(kRefusalMark) +
                         "SERVERPROPERTY('Edition') before SQL Server 2016, whose 32-bit and 64-bit builds "
                         "answer apart";
    return sqlite3_result_error(ctx, u.constData(), int(u.size()));
  }
  if (p == QLatin1String("servername") || p == QLatin1String("machinename"))
    return resultText(ctx, fc->server->name());
  if (p == QLatin1String("collation")) return resultText(ctx, QStringLiteral("SQL_Latin1_General_CP1_CI_AS"));
  if (p == QLatin1String("engineedition")) return sqlite3_result_int(ctx, 3);
  if (p == QLatin1String("licensetype")) return resultText(ctx, QStringLiteral("DISABLED"));
  // A property the page lists answers of the instance the stand-in does not
  // keep (its paths, clustering, features, build ...); NULL only for a name it does not list.
  static const QSet<QString> listed = {
      "buildclrversion", "collationid", "comparisonstyle", "computernamephysicalnetbios", "editionid",
      "hadrmanagerstatus", "instancedefaultdatapath", "instancedefaultlogpath", "instancename",
      "isadvancedanalyticsinstalled", "isclustered", "isfulltextinstalled", "ishadrenabled",
      "isintegratedsecurityonly", "islocaldb", "ispolybaseinstalled", "issingleuser", "isxtpsupported", "lcid",
      "processid", "productbuild", "productbuildtype", "productupdatelevel", "productupdatereference",
      "resourcelastupdatedatetime", "resourceversion", "sqlcharset", "sqlcharsetname", "sqlsortorder",
      "sqlsortordername", "filestreamsharename", "filestreamconfiguredlevel", "filestreameffectivelevel"};
  if (listed.contains(p)) {
    const QByteArray u = QByteArray(kRefusalMark) + "SERVERPROPERTY('" + argText(argv[0]).toUtf8() +
                         "'), which the stand-in does not keep";
    return sqlite3_result_error(ctx, u.constData(), int(u.size()));
  }
  sqlite3_result_null(ctx);
}

// OBJECT_ID(name [, type]): "OBJECT_ID (Transact-SQL)": NULL where the object is of another type than asked.
// A catalog view's id is SQL Server's own, a number of each version not
// followed here: the stand-in tells only whether there is one
// (standin_object_exists, which the rewrite puts for OBJECT_ID(...) IS [NOT] NULL).
void objectId(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool existsOnly) {
  FunctionContext* fc = contextOf(ctx);
  const Resolved r = resolveName(fc, argText(argv[0]));
  if (!r.db) return sqlite3_result_null(ctx);
  const bool typed = argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL;
  const QString type = typed ? argText(argv[1]).trimmed().toUpper() : QString();
  const auto& names = r.db->model().index().names;
  const auto it = names.constFind(SiModelIndex::key(r.schemaId, r.name));
  if (it != names.constEnd()) {
    if (typed) {
      const SiObjectRow* o = findObject(r.db, it.value());
      if (!o || o->xtype.trimmed().toUpper() != type) return sqlite3_result_null(ctx);
    }
    return sqlite3_result_int(ctx, it.value());
  }
  // A catalog view named in sys (sys.syscomments), unless the server lacks it.
  if (const SiSchema* sys = r.db->model().schema(QStringLiteral("sys"));
      sys && sys->id == r.schemaId && !fc->server->lacksCatalogView(r.name) && (!typed || type == QLatin1String("V")))
    if (const int id = CatalogViewObjectId(fc->server->majorVersion(), r.name); id != 0) {
      if (existsOnly) return sqlite3_result_int(ctx, id);
      const QByteArray u = QByteArray(kRefusalMark) + "OBJECT_ID of a catalog view, whose id is SQL Server's own";
      return sqlite3_result_error(ctx, u.constData(), int(u.size()));
    }
  sqlite3_result_null(ctx);
}

void fnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** argv) { objectId(ctx, argc, argv, false); }
void fnObjectExists(sqlite3_context* ctx, int argc, sqlite3_value** argv) { objectId(ctx, argc, argv, true); }

// Listed on the OBJECTPROPERTY page, not kept here (full-text, the
// constraints' clustering and replication, determinism, memory-optimized and
// temporal tables, text in row ...).
bool UnkeptObjectProperty(const QString& p) {
  static const QSet<QString> unkept = {
      "cnstisclustkey", "cnstiscolumn", "cnstisnonclustkey", "cnstisnotrepl", "execisstartup",
      "execiswithnativecompilation", "isdeterministic", "isindexable", "isqueue", "issystemverified",
      "tablefulltextmergestatus", "tablefulltextbackgroundupdateindexon", "tablefulltextcatalogid",
      "tablefulltextchangetrackingon", "tablefulltextdocsprocessed", "tablefulltextfailcount",
      "tablefulltextitemcount", "tablefulltextkeycolumn", "tablefulltextpendingchanges",
      "tablefulltextpopulatestatus", "tablehasactivefulltextindex", "tablehasrowguidcol",
      "tablehasvardecimalstorageformat", "tableisfake", "tableislockedonbulkload", "tableismemoryoptimized",
      "tableispinned", "tabletextinrowlimit", "tabletemporaltype", "tablehascolumnset"};
  return unkept.contains(p);
}

void fnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  const SiObjectRow* o = findObject(fc->current, sqlite3_value_int(argv[0]));
  if (!o) return sqlite3_result_null(ctx);
  const QString p = argText(argv[1]).trimmed().toLower();
  QVariant triggerValue;
  QString refusal;
  if (TriggerObjectProperty(fc->current->model(), *o, p, &triggerValue, &refusal)) {
    if (!refusal.isEmpty()) return standinfn::refuse(ctx, refusal);
    if (!triggerValue.isValid()) return sqlite3_result_null(ctx);
    return sqlite3_result_int(ctx, triggerValue.toInt());
  }
  const QString& x = o->xtype;
  auto is = [&](std::initializer_list<const char*> types) {
    for (const char* t : types)
      if (x == QLatin1String(t)) return 1;
    return 0;
  };
  int v = -1;
  if (p == QLatin1String("isprocedure")) v = is({"P"});
  else if (p == QLatin1String("isview")) v = is({"V"});
  else if (p == QLatin1String("istrigger")) v = is({"TR"});
  else if (p == QLatin1String("execistriggerdisabled")) {
    // "OBJECTPROPERTY": 1 for a disabled trigger, 0 for an enabled one, NULL for another object.
    if (!is({"TR"})) return sqlite3_result_null(ctx);
    const SiModule* m = fc->current->model().index().modules.value(o->id);
    v = m && m->disabled ? 1 : 0;
  }
  else if (p == QLatin1String("istable")) v = is({"U", "S"});
  else if (p == QLatin1String("isusertable")) v = is({"U"});
  else if (p == QLatin1String("issystemtable")) v = is({"S"});
  else if (p == QLatin1String("isinlinefunction")) v = is({"IF"});
  else if (p == QLatin1String("isscalarfunction")) v = is({"FN"});
  else if (p == QLatin1String("istablefunction")) v = is({"TF"});
  else if (p == QLatin1String("isconstraint")) v = is({"PK", "UQ", "F", "C", "D"});
  else if (p == QLatin1String("isprimarykey")) v = is({"PK"});
  else if (p == QLatin1String("isforeignkey")) v = is({"F"});
  else if (p == QLatin1String("ischeckcnst")) v = is({"C"});
  else if (p == QLatin1String("isdefaultcnst")) v = is({"D"});
  else if (p == QLatin1String("isuniquecnst")) v = is({"UQ"});
  else if (p == QLatin1String("ismsshipped")) v = o->msShipped ? 1 : 0;
  else if (p == QLatin1String("ownerid")) v = o->schemaId;
  else if (p == QLatin1String("cnstisdeletecascade") || p == QLatin1String("cnstisupdatecascade")) {
    if (!is({"F", "PK", "UQ", "C", "D"})) return sqlite3_result_null(ctx);
    const SiTable* t = fc->current->model().index().tables.value(o->parentId);
    v = 0;
    for (const SiForeignKey& f : t ? t->foreignKeys : QVector<SiForeignKey>())
      if (f.id == o->id)
        v = (p == QLatin1String("cnstisdeletecascade") ? f.onDelete : f.onUpdate) == SiForeignKey::Cascade ? 1 : 0;
  } else if (p == QLatin1String("schemaid")) {
    if (fc->server->majorVersion() < 9) return sqlite3_result_null(ctx);  // came with SQL Server 2005
    v = o->schemaId;
  } else if (p == QLatin1String("execisansinullson") || p == QLatin1String("execisquotedidenton")) {
    // Modules made under the connection defaults, ON (sys.sql_modules).
    if (!is({"P", "FN", "IF", "TF", "TR", "V"})) return sqlite3_result_null(ctx);
    v = 1;
  } else if (p == QLatin1String("cnstisdisabled") || p == QLatin1String("cnstisnottrusted")) {
    // A foreign key's or check's NOCHECK; whether a key or default reads 0 is not settled here.
    if (!is({"F", "C", "PK", "UQ", "D"})) return sqlite3_result_null(ctx);
    const SiTable* t = fc->current->model().index().tables.value(o->parentId);
    const bool disabled = p == QLatin1String("cnstisdisabled");
    for (const SiForeignKey& f : t && is({"F"}) ? t->foreignKeys : QVector<SiForeignKey>())
      if (f.id == o->id) v = (disabled ? f.disabled : f.notTrusted) ? 1 : 0;
    for (const SiCheck& c : t && is({"C"}) ? t->checks : QVector<SiCheck>())
      if (c.id == o->id) v = (disabled ? c.disabled : c.notTrusted) ? 1 : 0;
    if (v < 0) return standinfn::refuse(ctx, QStringLiteral("OBJECTPROPERTY %1 of a key or default").arg(p));
  } else if (p == QLatin1String("isschemabound")) {
    const SiModule* m = fc->current->model().index().modules.value(o->id);
    v = m && m->schemaBound ? 1 : 0;
  } else if (p == QLatin1String("isexecuted")) {
    v = is({"V", "P", "FN", "IF", "TF", "TR"});
  } else if (p == QLatin1String("isansinullson") || p == QLatin1String("isquotedidenton")) {
    v = is({"U", "V", "P", "FN", "IF", "TF", "TR"});  // the defaults of a connection, ON
  } else if (p == QLatin1String("isencrypted") || p == QLatin1String("isdefault") || p == QLatin1String("isrule") ||
             p == QLatin1String("isreplproc") || p == QLatin1String("isextendedproc")) {
    v = 0;
  } else if (p == QLatin1String("isindexed")) {
    const SiModelIndex& ix = fc->current->model().index();
    const SiTable* t = ix.tables.value(o->id);
    const SiModule* m = ix.modules.value(o->id);
    v = (t && !t->indexes.isEmpty()) || (m && !m->indexes.isEmpty()) ? 1 : 0;
  } else if (p.startsWith(QLatin1String("tablehas"))) {
    // Properties of tables: NULL for any other object.
    const SiTable* t = fc->current->model().index().tables.value(o->id);
    if (!t) return sqlite3_result_null(ctx);
    auto anyIndex = [&](auto pred) {
      for (const SiIndex& i : t->indexes)
        if (pred(i)) return 1;
      return 0;
    };
    auto anyColumn = [&](auto pred) {
      for (const SiColumn& c : t->columns)
        if (pred(c)) return 1;
      return 0;
    };
    if (p == QLatin1String("tablehasidentity")) v = t->identityColumn() ? 1 : 0;
    else if (p == QLatin1String("tablehasprimarykey")) v = anyIndex([](const SiIndex& i) { return i.constraintType == 'P'; });
    else if (p == QLatin1String("tablehasuniquecnst")) v = anyIndex([](const SiIndex& i) { return i.constraintType == 'U'; });
    else if (p == QLatin1String("tablehasclustindex")) v = anyIndex([](const SiIndex& i) { return i.indid == 1; });
    else if (p == QLatin1String("tablehasnonclustindex")) v = anyIndex([](const SiIndex& i) { return i.indid > 1; });
    else if (p == QLatin1String("tablehasindex")) v = t->indexes.isEmpty() ? 0 : 1;
    else if (p == QLatin1String("tablehasforeignkey")) v = t->foreignKeys.isEmpty() ? 0 : 1;
    else if (p == QLatin1String("tablehascheckcnst")) v = t->checks.isEmpty() ? 0 : 1;
    else if (p == QLatin1String("tablehasdefaultcnst")) v = anyColumn([](const SiColumn& c) { return c.defaultId != 0; });
    else if (p == QLatin1String("tablehastimestamp"))
      v = anyColumn([](const SiColumn& c) { return c.type.name == QLatin1String("timestamp"); });
    else if (p == QLatin1String("tablehastextimage"))
      v = anyColumn([](const SiColumn& c) {
        return c.type.name == QLatin1String("text") || c.type.name == QLatin1String("ntext") ||
               c.type.name == QLatin1String("image");
      });
    else if (p == QLatin1String("tablehasforeignref")) {
      v = 0;
      for (const SiTable& other : fc->current->model().tables)
        for (const SiForeignKey& f : other.foreignKeys) v |= f.refTableId == t->id ? 1 : 0;
    }
  }
  // Properties "OBJECTPROPERTY (Transact-SQL)" lists that the stand-in does
  // not keep are refused; those SQL Server does not know (IsRelationship
  // among them) are NULL.
  if (v < 0 && UnkeptObjectProperty(p))
    return standinfn::refuse(ctx, QStringLiteral("OBJECTPROPERTY %1, which the stand-in does not keep").arg(p));
  if (v < 0) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, v);
}

// OBJECTPROPERTYEX(id, property): sql_variant. "OBJECTPROPERTYEX": BaseType
// the object's type as char(2); the properties OBJECTPROPERTY has, the same.
void fnObjectPropertyEx(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (argText(argv[1]).trimmed().compare(QLatin1String("BaseType"), Qt::CaseInsensitive) == 0) {
    const SiObjectRow* o = findObject(fc->current, sqlite3_value_int(argv[0]));
    if (!o) return sqlite3_result_null(ctx);
    return resultText(ctx, o->xtype.leftJustified(2, u' '));
  }
  fnObjectProperty(ctx, argc, argv);
}

// COL_LENGTH('table', 'column'): the column's bytes (-1 for max), NULL when either is unknown.
void fnColLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  const Resolved r = resolveName(fc, argText(argv[0]));
  if (!r.db) return sqlite3_result_null(ctx);
  const SiModelIndex& ix = r.db->model().index();
  const int id = ix.names.value(SiModelIndex::key(r.schemaId, r.name));
  const QVector<SiColumn>* columns = nullptr;
  if (const SiTable* t = ix.tables.value(id)) columns = &t->columns;
  else if (const SiModule* m = ix.modules.value(id)) columns = &m->columns;
  const QString column = argText(argv[1]);
  for (const SiColumn& c : columns ? *columns : QVector<SiColumn>())
    if (c.name.compare(column, Qt::CaseInsensitive) == 0) return sqlite3_result_int(ctx, c.type.bytes());
  sqlite3_result_null(ctx);
}

// TYPE_NAME(user type id) and TYPE_ID('name'): system types, then the database's alias types.
void fnTypeName(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const int id = sqlite3_value_int(argv[0]);
  const int major = fc->server->majorVersion();
  for (const SqlTypeInfo& t : SqlTypes())
    if (t.xusertype == id && t.minMajor <= major) return resultText(ctx, QLatin1String(t.name));
  if (fc->current)
    for (const SiUserType& u : fc->current->model().userTypes)
      if (u.id == id) return resultText(ctx, u.name);
  sqlite3_result_null(ctx);
}
void fnTypeId(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  const QStringList parts = nameParts(argText(argv[0]));
  if (parts.isEmpty() || parts.size() > 2) return sqlite3_result_null(ctx);
  const QString& name = parts.last();
  const int major = fc->server->majorVersion();
  if (parts.size() == 1 || parts[0].compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0)
    for (const SqlTypeInfo& t : SqlTypes())
      if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0 && t.minMajor <= major)
        return sqlite3_result_int(ctx, t.xusertype);
  if (fc->current) {
    const SiDatabaseModel& m = fc->current->model();
    for (const SiUserType& u : m.userTypes)
      if (u.name.compare(name, Qt::CaseInsensitive) == 0 &&
          (parts.size() == 1 || m.schemaName(u.schemaId).compare(parts[0], Qt::CaseInsensitive) == 0))
        return sqlite3_result_int(ctx, u.id);
  }
  sqlite3_result_null(ctx);
}

void fnIndexProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (!fc->current) return sqlite3_result_null(ctx);
  const int id = sqlite3_value_int(argv[0]);
  const QString index = argText(argv[1]);
  const QString p = argText(argv[2]).toLower();
  const SiIndex* found = nullptr;
  auto look = [&](const QVector<SiIndex>& list) {
    for (const SiIndex& i : list)
      if (i.name.compare(index, Qt::CaseInsensitive) == 0) found = &i;
  };
  const SiModelIndex& ix = fc->current->model().index();
  if (const SiTable* t = ix.tables.value(id)) look(t->indexes);
  if (const SiModule* m = ix.modules.value(id)) look(m->indexes);
  if (!found) return sqlite3_result_null(ctx);
  if (p == QLatin1String("isstatistics") || p == QLatin1String("ishypothetical") ||
      p == QLatin1String("isautostatistics"))
    return sqlite3_result_int(ctx, 0);
  if (p == QLatin1String("isclustered")) return sqlite3_result_int(ctx, found->clustered ? 1 : 0);
  if (p == QLatin1String("isunique")) return sqlite3_result_int(ctx, found->unique ? 1 : 0);
  if (p == QLatin1String("indexid")) return sqlite3_result_int(ctx, found->indid);
  if (p == QLatin1String("indexfillfactor")) return sqlite3_result_int(ctx, found->fillFactor);
  if (p == QLatin1String("ispadindex")) return sqlite3_result_int(ctx, found->padIndex ? 1 : 0);
  if (p == QLatin1String("isrowlockdisallowed")) return sqlite3_result_int(ctx, found->allowRowLocks ? 0 : 1);
  if (p == QLatin1String("ispagelockdisallowed")) return sqlite3_result_int(ctx, found->allowPageLocks ? 0 : 1);
  // "INDEXPROPERTY (Transact-SQL)"'s others: the depth is the engine's, the
  // rest not kept here.
  static const QSet<QString> unkept = {"indexdepth", "isdisabled", "isfulltextkey", "iscolumnstore",
                                       "isoptimizedforsequentialkey"};
  if (unkept.contains(p))
    return standinfn::refuse(ctx, QStringLiteral("INDEXPROPERTY %1, which the stand-in does not keep").arg(p));
  sqlite3_result_null(ctx);
}

// The table a name argument resolves to and its identity column; no column when either is missing.
struct IdentityOf {
  const Resolved r;
  const SiTable* table = nullptr;
  const SiColumn* column = nullptr;
};
IdentityOf identityNamed(sqlite3_context* ctx, sqlite3_value* name) {
  IdentityOf i{resolveName(contextOf(ctx), argText(name))};
  if (!i.r.db) return i;
  i.table = i.r.db->model().index().tableNames.value(SiModelIndex::key(i.r.schemaId, i.r.name));
  i.column = i.table ? i.table->identityColumn() : nullptr;
  return i;
}

void identity(sqlite3_context* ctx, sqlite3_value** argv, bool seed) {
  const IdentityOf i = identityNamed(ctx, argv[0]);
  if (!i.column) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, seed ? i.column->seed : i.column->increment);
}
void fnIdentSeed(sqlite3_context* ctx, int, sqlite3_value** argv) { identity(ctx, argv, true); }
// The last identity value of the table, whatever session made it; its seed before the first and after TRUNCATE TABLE.
void fnIdentCurrent(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const IdentityOf i = identityNamed(ctx, argv[0]);
  if (!i.column) return sqlite3_result_null(ctx);
  if (i.r.db->identities().reseededUnused(i.table->id))
    return standinfn::refuse(ctx, QStringLiteral("IDENT_CURRENT of a table reseeded before its first row"));
  sqlite3_result_int64(ctx, i.r.db->identities().current(i.table->id).value_or(i.column->seed));
}
void fnIdentIncr(sqlite3_context* ctx, int, sqlite3_value** argv) { identity(ctx, argv, false); }

void fnUserName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (argc == 0) {
    QString why;
    const SiPrincipal* user = SessionUser(*fc, &why);
    return user ? resultText(ctx, user->name) : standinfn::refuse(ctx, why);
  }
  if (!fc->current || sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const SiPrincipal* p = fc->current->model().principal(sqlite3_value_int(argv[0]));
  if (!p) return sqlite3_result_null(ctx);
  resultText(ctx, p->name);
}

void fnObjectSchemaName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  StandinDatabase* db = fc->current;
  if (argc > 1) {
    db = nullptr;
    for (const QString& n : fc->server->databaseNames())
      if (fc->server->database(n)->dbid() == sqlite3_value_int(argv[1])) db = fc->server->database(n);
  }
  if (!db || sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const SiObjectRow* o = findObject(db, sqlite3_value_int(argv[0]));
  if (!o) return sqlite3_result_null(ctx);
  resultText(ctx, db->model().schemaName(o->schemaId));
}

void fnSchemaName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (!fc->current) return sqlite3_result_null(ctx);
  const int id = argc == 0 ? 1 : sqlite3_value_int(argv[0]);
  const SiSchema* s = fc->current->model().schema(id);
  if (!s) return sqlite3_result_null(ctx);
  resultText(ctx, s->name);
}

void fnDbName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (argc == 0) return fc->current ? resultText(ctx, fc->current->name()) : sqlite3_result_null(ctx);
  for (const QString& n : fc->server->databaseNames())
    if (fc->server->database(n)->dbid() == sqlite3_value_int(argv[0])) return resultText(ctx, n);
  sqlite3_result_null(ctx);
}

void fnDbId(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  StandinDatabase* db = argc == 0 ? fc->current : fc->server->database(argText(argv[0]));
  if (!db) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, db->dbid());
}

void fnFilegroupName(sqlite3_context* ctx, int, sqlite3_value** argv) {
  FunctionContext* fc = contextOf(ctx);
  if (!fc->current) return sqlite3_result_null(ctx);
  const QStringList& groups = fc->current->model().filegroups;
  const int id = sqlite3_value_int(argv[0]);
  if (id < 1 || id > groups.size()) return sqlite3_result_null(ctx);
  resultText(ctx, groups.at(id - 1));
}

// UPPER and LOWER change every letter, not only A to Z as SQLite's own do.
// UPPER and LOWER map each character to one (their result is as long as
// their argument, "UPPER (Transact-SQL)"): ß stays ß, not SS.
QString oneToOne(const QString& s, char32_t (*map)(char32_t) noexcept) {
  QList<uint> cps = s.toUcs4();
  for (uint& cp : cps) cp = map(cp);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size());
}

// upper(x, 1), lower(x, 1): x under a Turkish or Azeri collation, whose
// locale maps i to İ and I to ı; whether SQL Server's UPPER and LOWER follow
// it is not documented, so a text holding a letter they would map otherwise
// is refused.
void fnUpper(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const QString s = argText(argv[0]);
  if (argc == 2 && (s.contains(u'i') || s.contains(QChar(0x131))))
    return standinfn::refuse(ctx, QStringLiteral("UPPER of i or ı under a Turkish or Azeri collation"));
  resultText(ctx, oneToOne(s, QChar::toUpper));
}
void fnLower(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const QString s = argText(argv[0]);
  if (argc == 2 && (s.contains(u'I') || s.contains(QChar(0x130))))
    return standinfn::refuse(ctx, QStringLiteral("LOWER of I or İ under a Turkish or Azeri collation"));
  resultText(ctx, oneToOne(s, QChar::toLower));
}

// LEN ignores trailing blanks.
void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  QString s = argText(argv[0]);
  while (s.endsWith(u' ')) s.chop(1);
  sqlite3_result_int(ctx, static_cast<int>(s.size()));
}

// Bytes of the value; text counts as Unicode (two bytes a character).
void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int(ctx, 4);
    case SQLITE_FLOAT: return sqlite3_result_int(ctx, 8);
    case SQLITE_BLOB: return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    default: return sqlite3_result_int(ctx, static_cast<int>(argText(argv[0]).size() * 2));
  }
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  const int start = argc > 2 ? std::max(1, sqlite3_value_int(argv[2])) : 1;
  const qsizetype at = argText(argv[1]).indexOf(argText(argv[0]), start - 1, Qt::CaseInsensitive);
  sqlite3_result_int(ctx, static_cast<int>(at + 1));
}

void fnBinaryKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_BLOB) return sqlite3_result_value(ctx, argv[0]);
  const auto* b = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
  int n = sqlite3_value_bytes(argv[0]);
  while (n > 0 && b[n - 1] == 0) --n;
  static const unsigned char none = 0;
  sqlite3_result_blob(ctx, n ? b : &none, n, SQLITE_TRANSIENT);
}

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**) {
  resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

}  // namespace

void SqliteBind(sqlite3_stmt* st, int index, const QVariant& value) {
  if (!value.isValid() || value.isNull()) {
    sqlite3_bind_null(st, index);
    return;
  }
  switch (value.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(st, index, value.toBool() ? 1 : 0); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: sqlite3_bind_int64(st, index, value.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, index, value.toDouble()); return;
    case QMetaType::QByteArray: {
      const QByteArray b = value.toByteArray();
      sqlite3_bind_blob(st, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      return;
    }
    case QMetaType::QDateTime: {
      const QByteArray u = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
      sqlite3_bind_text(st, index, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
      return;
    }
    case QMetaType::QDate: {
      const QByteArray u = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
      sqlite3_bind_text(st, index, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
      return;
    }
    default: {
      const QByteArray u = value.toString().toUtf8();
      sqlite3_bind_text(st, index, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
      return;
    }
  }
}

QVariant SqliteColumnValue(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT: return sqlite3_column_double(st, col);
    case SQLITE_BLOB:
      return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    case SQLITE_TEXT: return fromUtf8(sqlite3_column_text(st, col), sqlite3_column_bytes(st, col));
    default: return {};
  }
}

namespace {

sqlite3_stmt* prepareOwn(sqlite3* db, const QString& sql, const QVariantList& params) {
  sqlite3_stmt* st = nullptr;
  const QByteArray u = sql.toUtf8();
  if (const int rc = sqlite3_prepare_v2(db, u.constData(), static_cast<int>(u.size()), &st, nullptr); rc != SQLITE_OK) {
    ThrowIfSqliteOutOfMemory(db);
    if ((rc & 0xff) == SQLITE_INTERRUPT) throw StandinError::cancelled();
    if (SqliteBusy(rc) || ((rc & 0xff) == SQLITE_AUTH && LockWaitEnded())) throw LockWaitError(sql);
    throw StandinError::unsupported(QString::fromUtf8(sqlite3_errmsg(db)), sql);
  }
  for (int i = 0; i < params.size(); ++i) SqliteBind(st, i + 1, params[i]);
  return st;
}

// A value that does not convert (a rebuilt table's rows taken by their new
// column types) fails with SQL Server's error, anything else as not run.
[[noreturn]] void stepFailed(sqlite3* db, int rc, const QString& sql) {
  if (SqliteOutOfMemory(rc)) throw std::bad_alloc();
  ThrowIfSqliteOutOfMemory(db);
  if ((rc & 0xff) == SQLITE_INTERRUPT) {
    ThrowIfComparisonRefused(db, sql);
    throw StandinError::cancelled();  // the client's cancel
  }
  if (SqliteBusy(rc) || ((rc & 0xff) == SQLITE_AUTH && LockWaitEnded())) throw LockWaitError(sql);
  const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
  StandinError conversion(0, QString(), QString());
  if (ConversionFailureOf(msg, &conversion)) throw conversion;
  throw StandinError::unsupported(msg, sql);
}

}  // namespace

bool SqliteOutOfMemory(int rc) { return (rc & 0xff) == SQLITE_NOMEM; }

void ThrowIfSqliteOutOfMemory(sqlite3* db) {
  if (SqliteOutOfMemory(sqlite3_errcode(db))) throw std::bad_alloc();
}

void SqliteExec(sqlite3* db, const QString& sql, const QVariantList& params) {
  sqlite3_stmt* st = prepareOwn(db, sql, params);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) stepFailed(db, rc, sql);
  // A comparison refused on its last step, before SQLite looked at the interrupt.
  ThrowIfComparisonRefused(db, sql);
}

QVector<QVariantList> SqliteQuery(sqlite3* db, const QString& sql, const QVariantList& params) {
  sqlite3_stmt* st = prepareOwn(db, sql, params);
  QVector<QVariantList> rows;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    QVariantList row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) row << SqliteColumnValue(st, c);
    rows << row;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) stepFailed(db, rc, sql);
  ThrowIfComparisonRefused(db, sql);
  return rows;
}

void RegisterStandinFunctions(sqlite3* db, FunctionContext* fc) {
  RegisterStandinCollations(db);
  RegisterFunctionRows(db, fc);
  RegisterStandinLike(db);
  sqlite3_create_collation(db, kGuidCollation, SQLITE_UTF8, db, collateSqlGuid);
  sqlite3_create_collation(db, kDateCollation, SQLITE_UTF8, nullptr, collateSqlDate);
  sqlite3_create_collation(db, kDecimalCollation, SQLITE_UTF8, nullptr, collateSqlDecimal);
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  const bool v9 = fc->server->majorVersion() >= 9;
  std::vector<Fn> fns = {
      {"serverproperty", 1, fnServerProperty}, {"object_id", 1, fnObjectId},       {"object_id", 2, fnObjectId},
      {"standin_object_exists", 1, fnObjectExists}, {"standin_object_exists", 2, fnObjectExists},
      {"objectproperty", 2, fnObjectProperty}, {"indexproperty", 3, fnIndexProperty}, {"ident_seed", 1, fnIdentSeed},
      {"objectpropertyex", 2, fnObjectPropertyEx},
      {"ident_incr", 1, fnIdentIncr},         {"ident_current", 1, fnIdentCurrent},         {"user_name", 0, fnUserName},       {"user_name", 1, fnUserName},
      {"db_name", 0, fnDbName},               {"db_name", 1, fnDbName},           {"db_id", 0, fnDbId},
      {"db_id", 1, fnDbId},
      {"len", 1, fnLen},                  {"datalength", 1, fnDataLength},
      {"charindex", 2, fnCharIndex},          {"charindex", 3, fnCharIndex},      {"newid", 0, fnNewId},
      {"filegroup_name", 1, fnFilegroupName}, {"upper", 1, fnUpper},             {"lower", 1, fnLower},
      {"upper", 2, fnUpper},           {"lower", 2, fnLower},
  };
  if (v9) {
    fns.push_back({"schema_name", 0, fnSchemaName});
    fns.push_back({"schema_name", 1, fnSchemaName});
  }
  // OBJECT_SCHEMA_NAME came with SQL Server 2005 SP2 (9.00.3042).
  if (fc->server->hasObjectSchemaName()) {
    fns.push_back({"object_schema_name", 1, fnObjectSchemaName});
    fns.push_back({"object_schema_name", 2, fnObjectSchemaName});
  }
  // What a computed column may use must be deterministic for SQLite too.
  static const QStringList deterministic = {QStringLiteral("upper"), QStringLiteral("lower"), QStringLiteral("len"),
                                            QStringLiteral("datalength"), QStringLiteral("charindex")};
  for (const Fn& f : fns)
    sqlite3_create_function(db, f.name, f.args,
                            SQLITE_UTF8 | (deterministic.contains(QLatin1String(f.name)) ? SQLITE_DETERMINISTIC : 0),
                            fc, f.fn, nullptr, nullptr);
  RegisterDatePartFunctions(db);
  sqlite3_create_function(db, "col_length", 2, SQLITE_UTF8, fc, fnColLength, nullptr, nullptr);
  // TYPE_NAME and TYPE_ID came with SQL Server 2005.
  if (v9) {
    sqlite3_create_function(db, "type_name", 1, SQLITE_UTF8, fc, fnTypeName, nullptr, nullptr);
    sqlite3_create_function(db, "type_id", 1, SQLITE_UTF8, fc, fnTypeId, nullptr, nullptr);
  }
  RegisterMoreFunctions(db, fc);
  RegisterClockFunctions(db, fc);
  RegisterSessionUserFunctions(db, fc);
  RegisterExactFunctions(db);
  RegisterFloatFunctions(db);
  RegisterScalarSubqueryFunction(db);
  RegisterBuiltinFunctions(db, fc);
  RegisterStringSplit(db);
  RegisterIdentityFunctions(db, fc);
  RegisterCatalogGapFunctions(db, fc);
  RegisterPropertyFunctions(db, fc);
  RegisterStoredValueFunctions(db);
  RegisterForeignKeyFunctions(db);
  RegisterDuplicateKeyFunction(db);
  RegisterRecursionFunction(db);
  sqlite3_create_function(db, kBinaryKeyFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnBinaryKey, nullptr,
                          nullptr);
}

sqlite3* OpenStandinConnection(FunctionContext* context) {
  sqlite3* db = nullptr;
  if (const int rc = sqlite3_open(":memory:", &db); rc != SQLITE_OK) {
    sqlite3_close(db);
    if (SqliteOutOfMemory(rc)) throw std::bad_alloc();
    throw StandinError::unsupported(QStringLiteral("cannot open SQLite"), QString());
  }
  InstallLockWait(db);
  // "name" is always a name, never a string as SQLite would otherwise allow.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  RegisterStandinFunctions(db, context);
  // A function or collation left unregistered would later read as unknown.
  if (SqliteOutOfMemory(sqlite3_errcode(db))) {
    sqlite3_close(db);
    throw std::bad_alloc();
  }
  return db;
}
