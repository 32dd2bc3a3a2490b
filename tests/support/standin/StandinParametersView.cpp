#include "StandinParametersView.h"

#include "StandinCatalogColumns.h"
#include "StandinCatalogGaps.h"
#include "StandinCollation.h"
#include "StandinColumnNumbers.h"
#include "StandinDatabase.h"
#include "StandinDdl.h"
#include "StandinError.h"
#include "StandinModel.h"
#include "StandinProcedures.h"
#include "StandinRewrite.h"
#include "StandinUserTypes.h"

namespace {

// The type from `b` to `e`: a system type (as sp_addtype reads it), sysname,
// or an alias type ([schema.]name).
bool readType(const SiDatabaseModel& m, const Tokens& t, int b, int e, SiColumn* out) {
  if (b >= e) return false;
  QStringList parts;
  bool dotted = true;
  for (int k = b; k < e; ++k) {
    if ((k - b) % 2 == 0) dotted &= t[k].isName();
    else dotted &= t[k].kind == TokKind::Dot;
    if ((k - b) % 2 == 0) parts << t[k].value;
  }
  dotted &= (e - b) % 2 == 1;
  if (dotted && parts.size() == 1 && parts[0].compare(QLatin1String("sysname"), Qt::CaseInsensitive) == 0) {
    out->type.name = QStringLiteral("sysname");
    out->type.length = 128;
    out->typeName = QStringLiteral("sysname");
    return true;
  }
  QString text;
  for (int k = b; k < e; ++k) text += (k > b ? QStringLiteral(" ") : QString()) + (t[k].isName() ? t[k].value : t[k].text);
  if (ParseSystemTypeText(text, &out->type)) {
    out->typeName = out->type.name;
    return true;
  }
  if (!dotted) return false;
  const SiUserType* alias = FindUserType(m, parts);
  if (!alias) return false;
  out->type = alias->base;
  out->typeName = alias->name;
  out->userTypeId = alias->id;
  return true;
}

// @name [AS] type [= default] [OUT | OUTPUT], from `b` to `e`: where its
// type is written; false for a kind not read here.
bool typeSpan(const Tokens& t, int b, int e, int* typeFrom, int* typeTo, bool* output) {
  if (e - b < 2 || t[b].kind != TokKind::Variable) return false;
  *typeFrom = b + 1;
  if (t[*typeFrom].is("AS")) ++*typeFrom;
  int end = e;
  *output = end - 1 > *typeFrom && (t[end - 1].is("OUTPUT") || t[end - 1].is("OUT"));
  if (*output) --end;
  *typeTo = *typeFrom;
  while (*typeTo < end && !t[*typeTo].isOp("=")) ++*typeTo;
  // VARYING (a cursor), READONLY (a table type), NULL / NOT NULL (natively
  // compiled modules) are not read here.
  for (int k = *typeFrom; k < *typeTo; ++k)
    if (t[k].is("VARYING") || t[k].is("READONLY") || t[k].is("NULL") || t[k].is("NOT") || t[k].is("CURSOR"))
      return false;
  if (*typeTo < end && end - *typeTo < 2) return false;  // "=" with no default
  for (int k = *typeTo; k < end; ++k)
    if (t[k].is("READONLY")) return false;
  return true;
}

// @name [AS] type READONLY [= default], from `b` to `e`: where its type is written.
bool readOnlyParameter(const Tokens& t, int b, int e, int* typeFrom, int* typeTo) {
  if (e - b < 3 || t[b].kind != TokKind::Variable) return false;
  *typeFrom = t[b + 1].is("AS") ? b + 2 : b + 1;
  *typeTo = *typeFrom;
  while (*typeTo < e && !t[*typeTo].is("READONLY")) ++*typeTo;
  return *typeTo < e;
}

bool readParameter(const SiDatabaseModel& m, const Tokens& t, int b, int e, ModuleParameter* out) {
  int typeFrom = 0, typeTo = 0;
  if (!typeSpan(t, b, e, &typeFrom, &typeTo, &out->output)) return false;
  out->name = t[b].text;
  return readType(m, t, typeFrom, typeTo, &out->column);
}

// The parameter list of a procedure's or function's text: its tokens and where it lies.
bool parameterList(const SiModule& mod, Tokens* t, int* b, int* e) {
  if (mod.xtype == QLatin1String("P")) {
    QString definitions, body;
    if (!ReadProcedure(mod.text, &definitions, &body)) return false;
    *t = Significant(Tokenize(definitions));
    *b = 0;
    *e = int(t->size());
    return true;
  }
  *t = Significant(Tokenize(mod.text));
  int i = 0;
  while (i < t->size() && !(*t)[i].is("FUNCTION")) ++i;
  while (i < t->size() && (*t)[i].kind != TokKind::LParen) ++i;
  const int close = i < t->size() ? MatchingParen(*t, i) : -1;
  if (close < 0 || close + 1 >= t->size() || !(*t)[close + 1].is("RETURNS")) return false;
  *b = i + 1;
  *e = close;
  return true;
}

// The comma-separated parameters between `b` and `e`.
bool readList(const SiDatabaseModel& m, const Tokens& t, int b, int e, QVector<ModuleParameter>* out) {
  for (int k = b, from = b, depth = 0; k <= e; ++k) {
    if (k < e && t[k].kind == TokKind::LParen) ++depth;
    if (k < e && t[k].kind == TokKind::RParen) --depth;
    if (k < e && (t[k].kind != TokKind::Comma || depth > 0)) continue;
    if (k == from && k == e && out->isEmpty()) return true;  // none
    ModuleParameter p;
    if (!readParameter(m, t, from, k, &p)) return false;
    *out << p;
    from = k + 1;
  }
  return true;
}

}  // namespace

bool ModuleParameters(const SiDatabaseModel& m, const SiModule& mod, QVector<ModuleParameter>* out) {
  Tokens t;
  int b = 0, e = 0;
  if (!parameterList(mod, &t, &b, &e)) return false;
  QVector<ModuleParameter> list;
  if (!readList(m, t, b, e, &list)) return false;
  if (mod.xtype == QLatin1String("FN")) {
    int to = e + 2;
    while (to < t.size() && !t[to].is("AS") && !t[to].is("WITH")) ++to;
    ModuleParameter returned;
    returned.output = true;  // "1 = Parameter is OUTPUT or RETURN"
    if (!readType(m, t, e + 2, to, &returned.column)) return false;
    *out << returned;
  }
  *out += list;
  return true;
}

void RefuseUnknownParameterTypes(const SiDatabaseModel& m, const SiModule& mod) {
  Tokens t;
  int b = 0, e = 0;
  if (!parameterList(mod, &t, &b, &e)) return;
  int position = 0;
  for (int k = b, from = b, depth = 0; k <= e; ++k) {
    if (k < e && t[k].kind == TokKind::LParen) ++depth;
    if (k < e && t[k].kind == TokKind::RParen) --depth;
    if (k < e && (t[k].kind != TokKind::Comma || depth > 0)) continue;
    const int start = from, to = k;
    from = k + 1;
    if (start == to) continue;  // none
    ++position;
    int typeFrom = 0, typeTo = 0;
    bool output = false;
    SiColumn column;
    if (readOnlyParameter(t, start, to, &typeFrom, &typeTo)) {
      // A table type: none can be made here, so a name of a type that exists is not one.
      QStringList parts;
      if (m.major >= 9 && ReadNameParts(t, typeFrom, typeTo, &parts) == typeTo && parts.size() <= 2 &&
          !readType(m, t, typeFrom, typeTo, &column))
        throw CannotFindDataType(position, parts.join(u'.'));
      throw StandinError::unsupported(QStringLiteral("a READONLY parameter"), TokenText(t, start, to));
    }
    if (!typeSpan(t, start, to, &typeFrom, &typeTo, &output) || readType(m, t, typeFrom, typeTo, &column)) continue;
    // Only a name ([schema.]type) that names no type; CLR system types are not held here.
    QStringList parts;
    if (ReadNameParts(t, typeFrom, typeTo, &parts) != typeTo || parts.size() > 2) continue;
    if (parts.size() == 1)
      for (const char* clr : {"hierarchyid", "geography", "geometry"})
        if (parts[0].compare(QLatin1String(clr), Qt::CaseInsensitive) == 0) return;
    if (m.major < 9)
      throw StandinError::unsupported(QStringLiteral("a parameter of a type SQL Server 2000 does not have"),
                                      TokenText(t, start, to));
    throw CannotFindDataType(position, parts.join(u'.'));
  }
}

bool HasParameters(const SiModule& mod) {
  return mod.xtype == QLatin1String("P") || mod.xtype == QLatin1String("FN") || mod.xtype == QLatin1String("IF") ||
         mod.xtype == QLatin1String("TF");
}

CatalogTypeIds CatalogTypeIdsOf(const SiColumn& c, int rowVersionType) {
  CatalogTypeIds ids;
  const SqlTypeInfo* ti = c.type.info();
  const bool rowVersion = rowVersionType && c.type.name == QLatin1String("timestamp");
  static const SqlTypeInfo* binary = FindSqlType(QStringLiteral("binary"));
  ids.systemTypeId = rowVersion ? binary->xtype : (ti ? ti->xtype : 0);
  ids.userTypeId = rowVersion       ? rowVersionType
                   : c.userTypeId   ? c.userTypeId
                   : c.typeName == QLatin1String("sysname") ? 256
                                    : (ti ? ti->xtype : 0);
  ids.maxLength = c.type.bytes();
  if (ti && ti->numericBased()) {
    ids.precision = c.type.prec();
    ids.scale = c.type.scaleValue().toInt();
  }
  return ids;
}

QStringList SysParametersColumns(int major) {
  QStringList c = {CatalogColumn("object_id", "int"),          CatalogColumn("name", "%N"),
                   CatalogColumn("parameter_id", "int"),       CatalogColumn("system_type_id", "tinyint"),
                   CatalogColumn("user_type_id", "int"),       CatalogColumn("max_length", "smallint"),
                   CatalogColumn("precision", "tinyint"),      CatalogColumn("scale", "tinyint"),
                   CatalogColumn("is_output", "bit"),          CatalogColumn("is_cursor_ref", "bit"),
                   CatalogColumn("has_default_value", "bit"),  CatalogColumn("is_xml_document", "bit"),
                   CatalogColumn("default_value", "sql_variant"), CatalogColumn("xml_collection_id", "int")};
  if (major >= 10) c << CatalogColumn("is_readonly", "bit");
  if (major == 11 || major == 12)
    c << UnsettledColumn("is_nullable", "bit", "object_id",
                         "sys.parameters.is_nullable, which SQL Server 2012 and 2014 may not list");
  if (major >= 13)
    c << CatalogColumn("is_nullable", "bit") << CatalogColumn("encryption_type", "int")
      << CatalogColumn("encryption_type_desc", "nvarchar(64) COLLATE SQLCI") << CatalogColumn("encryption_algorithm_name", "%N")
      << CatalogColumn("column_encryption_key_id", "int") << CatalogColumn("column_encryption_key_database_name", "%N");
  return c;
}

QVector<QVariantList> ParameterRows(const SiDatabaseModel& m, int rowVersionType) {
  QVector<QVariantList> rows;
  for (const SiModule& mod : m.modules) {
    QVector<ModuleParameter> list;
    if (!HasParameters(mod) || !ModuleParameters(m, mod, &list)) continue;  // refused when read
    int id = list.value(0).name.isEmpty() && mod.xtype == QLatin1String("FN") ? 0 : 1;
    for (const ModuleParameter& p : list) {
      const CatalogTypeIds ids = CatalogTypeIdsOf(p.column, rowVersionType);
      QVariantList r = {mod.id, p.name, id++, ids.systemTypeId, ids.userTypeId, ids.maxLength, ids.precision,
                        ids.scale, p.output ? 1 : 0, 0, 0, 0, QVariant(), 0};
      if (m.major >= 10) r << 0;                                                       // is_readonly
      if (m.major >= 13) r << 1 << QVariant() << QVariant() << QVariant() << QVariant() << QVariant();
      rows << r;
    }
  }
  return rows;
}

QStringList InfoParametersColumns() {
  QStringList c = {CatalogColumn("SPECIFIC_CATALOG", "%N"), CatalogColumn("SPECIFIC_SCHEMA", "%N"), CatalogColumn("SPECIFIC_NAME", "%N"),
                   CatalogColumn("ORDINAL_POSITION", "int"),
                   CatalogColumn("PARAMETER_MODE",
                          "nvarchar(10) COLLATE SQLCI AS (standin_parameter_mode(SPECIFIC_CATALOG, SPECIFIC_SCHEMA, "
                          "SPECIFIC_NAME, ORDINAL_POSITION))"),
                   CatalogColumn("IS_RESULT", "nvarchar(10) COLLATE SQLCI"),
                   CatalogColumn("AS_LOCATOR", "nvarchar(10) COLLATE SQLCI"),
                   CatalogColumn("PARAMETER_NAME", "%N"), CatalogColumn("DATA_TYPE", "%N"),
                   CatalogColumn("CHARACTER_MAXIMUM_LENGTH", "int"), CatalogColumn("CHARACTER_OCTET_LENGTH", "int"),
                   CatalogColumn("COLLATION_CATALOG", "%N"), CatalogColumn("COLLATION_SCHEMA", "%N"), CatalogColumn("COLLATION_NAME", "%N"),
                   CatalogColumn("CHARACTER_SET_CATALOG", "%N"), CatalogColumn("CHARACTER_SET_SCHEMA", "%N"),
                   CatalogColumn("CHARACTER_SET_NAME", "%N"),
                   CatalogColumn("NUMERIC_PRECISION", "tinyint"), CatalogColumn("NUMERIC_PRECISION_RADIX", "smallint"),
                   CatalogColumn("NUMERIC_SCALE", "tinyint"),
                   CatalogColumn("DATETIME_PRECISION",
                          "smallint AS (CASE WHEN DATA_TYPE = 'datetime' THEN 3 WHEN DATA_TYPE = 'smalldatetime' THEN 0 "
                          "WHEN DATA_TYPE IN ('date', 'time', 'datetime2', 'datetimeoffset') THEN "
                          "standin_unsettled(ORDINAL_POSITION, 'INFORMATION_SCHEMA.PARAMETERS.DATETIME_PRECISION of a "
                          "date, time, datetime2 or datetimeoffset') END)"),
                   CatalogColumn("INTERVAL_TYPE", "nvarchar(30) COLLATE SQLCI"), CatalogColumn("INTERVAL_PRECISION", "smallint")};
  for (const char* n : {"USER_DEFINED_TYPE_CATALOG", "USER_DEFINED_TYPE_SCHEMA", "USER_DEFINED_TYPE_NAME",
                        "SCOPE_CATALOG", "SCOPE_SCHEMA", "SCOPE_NAME"})
    c << CatalogColumn(n, "%N");
  return c;
}

QVector<QVariantList> InfoParameterRows(const SiDatabaseModel& m, const QString& catalog) {
  QVector<QVariantList> rows;
  for (const SiModule& mod : m.modules) {
    QVector<ModuleParameter> list;
    if (!HasParameters(mod) || !ModuleParameters(m, mod, &list)) continue;  // refused when read
    const QString schema = m.schemaName(mod.schemaId);
    int position = list.value(0).name.isEmpty() && mod.xtype == QLatin1String("FN") ? 0 : 1;
    for (const ModuleParameter& p : list) {
      const TypeSpec& t = p.column.type;
      const InfoNumbers n = InfoNumbersOf(t);
      const bool result = position == 0;
      // "System-supplied data type": an alias type's base, sysname's nvarchar (as COLUMNS gives them).
      const QString type = t.name == QLatin1String("sysname") ? QStringLiteral("nvarchar") : t.name;
      // AS_LOCATOR: T-SQL declares no locators.
      QVariantList r = {catalog, schema, mod.name, position++, result ? QStringLiteral("YES") : QStringLiteral("NO"),
                        QStringLiteral("NO"), result ? QVariant() : QVariant(p.name), type, n.charMax, n.octet,
                        QVariant(), QVariant(),
                        n.charset.isValid() ? QVariant(QLatin1String(kDefaultCollationName)) : QVariant(),
                        n.charsetCatalog, QVariant(), n.charset, n.precision, n.radix, n.scale};
      // INTERVAL_*, USER_DEFINED_TYPE_* and SCOPE_*: "NULL. Reserved for future use."
      for (int k = 0; k < 8; ++k) r << QVariant();
      rows << r;
    }
  }
  return rows;
}

bool ParameterModeOf(const SiDatabaseModel& m, const QString& schema, const QString& name, int position,
                     QString* mode, QString* why) {
  const SiSchema* s = m.schema(schema);
  for (const SiModule& mod : m.modules) {
    if (!s || mod.schemaId != s->id || mod.name.compare(name, Qt::CaseInsensitive) != 0) continue;
    QVector<ModuleParameter> list;
    if (!HasParameters(mod) || !ModuleParameters(m, mod, &list)) break;
    const int first = list.value(0).name.isEmpty() && mod.xtype == QLatin1String("FN") ? 0 : 1;
    if (position < first || position - first >= list.size()) break;
    const ModuleParameter& p = list[position - first];
    if (p.name.isEmpty()) {
      *why = QStringLiteral("INFORMATION_SCHEMA.PARAMETERS.PARAMETER_MODE of a function's return value");
      return false;
    }
    if (p.output) {
      *why = QStringLiteral("INFORMATION_SCHEMA.PARAMETERS.PARAMETER_MODE of an OUTPUT parameter, OUT or INOUT");
      return false;
    }
    *mode = QStringLiteral("IN");
    return true;
  }
  *why = QStringLiteral("INFORMATION_SCHEMA.PARAMETERS.PARAMETER_MODE of a parameter the database no longer holds");
  return false;
}

void RefuseUnreadParameters(const ConnectionResolver& host, const QString& original) {
  for (const char* schema : {"sys", "INFORMATION_SCHEMA"}) {
    const bool info = qstrcmp(schema, "sys") != 0;
    const char* view = info ? "INFORMATION_SCHEMA.PARAMETERS" : "sys.parameters";
    for (StandinDatabase* db : host.catalogTableDatabases(info ? "PARAMETERS" : "parameters", schema))
      for (const SiModule& mod : db->model().modules) {
        QVector<ModuleParameter> list;
        if (HasParameters(mod) && !ModuleParameters(db->model(), mod, &list))
          throw StandinError::unsupported(
              QStringLiteral("a read of %1 where the parameters of %2 are of a kind the stand-in does not list")
                  .arg(QLatin1String(view), mod.name),
              original);
        if (info && (mod.xtype == QLatin1String("IF") || mod.xtype == QLatin1String("TF")))
          throw StandinError::unsupported(
              QStringLiteral("a read of INFORMATION_SCHEMA.PARAMETERS in a database with a table-valued function "
                             "(whether it lists a row for its return value is not settled here)"),
              original);
      }
  }
}
