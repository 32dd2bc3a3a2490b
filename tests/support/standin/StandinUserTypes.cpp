#include "StandinUserTypes.h"

#include <QRegularExpression>

#include "StandinDatabase.h"
#include "StandinError.h"
#include "StandinRewrite.h"

bool ParseSystemTypeText(const QString& textIn, TypeSpec* out) {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z_0-9]*(?:\s+(?:precision|varying))?)\s*(?:\(\s*(\d+|max)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(textIn);
  if (!m.hasMatch()) return false;
  QString name = m.captured(1).simplified().toLower();
  // The synonyms SQL Server accepts for its type names.
  static const QHash<QString, QString> synonyms = {
      {QStringLiteral("dec"), QStringLiteral("decimal")},
      {QStringLiteral("integer"), QStringLiteral("int")},
      {QStringLiteral("double precision"), QStringLiteral("float")},
      {QStringLiteral("character"), QStringLiteral("char")},
      {QStringLiteral("char varying"), QStringLiteral("varchar")},
      {QStringLiteral("character varying"), QStringLiteral("varchar")},
      {QStringLiteral("rowversion"), QStringLiteral("timestamp")},
  };
  name = synonyms.value(name, name);
  const SqlTypeInfo* info = FindSqlType(name);
  if (!info || name == QLatin1String("sysname")) return false;
  TypeSpec t;
  t.name = name;
  const QString a = m.captured(2), b = m.captured(3);
  if (info->kind == SqlTypeInfo::Decimal) {
    t.precision = a.isEmpty() ? 18 : a.toInt();
    t.scale = b.toInt();
    if (t.precision < 1 || t.precision > 38 || t.scale > t.precision) return false;
  } else if (t.hasFractionScale()) {
    t.scale = a.isEmpty() ? 7 : a.toInt();
    if (t.scale > 7 || !b.isEmpty()) return false;
  } else if (info->kind != SqlTypeInfo::Fixed) {
    if (!b.isEmpty()) return false;
    t.length = a.isEmpty() ? 1 : (a.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ? -1 : a.toInt());
  } else if (name == QLatin1String("float") && !a.isEmpty()) {
    if (a.toInt() < 1 || a.toInt() > 53 || !b.isEmpty()) return false;
    if (a.toInt() <= 24) t.name = QStringLiteral("real");
  } else if (!a.isEmpty()) {
    return false;  // int(4) and the like
  }
  *out = t;
  return true;
}

const SiUserType* FindUserType(const SiDatabaseModel& m, const QStringList& parts) {
  if (parts.isEmpty() || parts.size() > 2) return nullptr;
  const SiSchema* schema = parts.size() == 2 ? m.schema(parts[0]) : nullptr;
  if (parts.size() == 2 && !schema) return nullptr;
  for (const SiUserType& t : m.userTypes)
    if (t.name.compare(parts.last(), Qt::CaseInsensitive) == 0 && (!schema || schema->id == t.schemaId)) return &t;
  return nullptr;
}

namespace {

StandinError typeExists(const SiDatabaseModel& m, const QString& name) {
  if (m.major < 9)
    return {15029, QStringLiteral("42000"),
            QStringLiteral("The data type '%1' already exists, or you do not own a data type with that name.").arg(name)};
  return {219, QStringLiteral("42000"),
          QStringLiteral("The type '%1' already exists, or you do not have permission to create it.").arg(name)};
}


}  // namespace

StandinError CannotFindDataType(int position, const QString& name) {
  return {2715, QStringLiteral("42000"),
          QStringLiteral("Column, parameter, or variable #%1: Cannot find data type %2.").arg(position).arg(name)};
}

namespace {

void addType(StandinDatabase& db, const QString& name, int schemaId, const TypeSpec& base, bool nullable) {
  SiDatabaseModel& m = db.model();
  if (FindUserType(m, {name}) || FindSqlType(name)) throw typeExists(m, name);
  SiUserType t;
  t.id = m.nextUserTypeId++;
  t.name = name;
  t.schemaId = schemaId;
  t.base = base;
  t.nullable = nullable;
  m.userTypes.push_back(t);
  db.catalogChanged();
}

}  // namespace

void AddUserType(StandinDatabase& db, const QString& name, const QString& physical, const QString& nullType,
                 const QString& owner) {
  SiDatabaseModel& m = db.model();
  if (name.isEmpty() || physical.isEmpty())
    throw StandinError(201, QStringLiteral("42000"),
                       QStringLiteral("Procedure or function 'sp_addtype' expects parameter '%1', which was not "
                                      "supplied.")
                           .arg(name.isEmpty() ? QStringLiteral("@typename") : QStringLiteral("@phystype")));
  TypeSpec base;
  if (!ParseSystemTypeText(physical, &base) || base.name == QLatin1String("timestamp")) {
    if (m.major < 9)
      throw StandinError(15036, QStringLiteral("42000"), QStringLiteral("The data type '%1' does not exist.").arg(physical));
    throw CannotFindDataType(1, physical);
  }
  // Without a null type the session's default applies; ODBC connections
  // run with ANSI_NULL_DFLT_ON, so NULL, except for bit.
  bool nullable = base.name != QLatin1String("bit");
  const QString n = nullType.simplified().toUpper();
  if (n == QLatin1String("NULL")) nullable = true;
  else if (n == QLatin1String("NOT NULL") || n == QLatin1String("NONULL")) nullable = false;
  else if (!n.isEmpty())
    // sp_addtype's own wording of a null type it does not know is not known here.
    throw StandinError::unsupported(QStringLiteral("sp_addtype with the null type %1").arg(nullType),
                                    QStringLiteral("sp_addtype"));
  int schemaId = 1;
  if (!owner.isEmpty()) {
    const SiSchema* s = m.schema(owner);
    if (!s) throw StandinError::notValidLogin(owner);
    schemaId = s->id;
  }
  addType(db, name, schemaId, base, nullable);
}

void CreateUserType(StandinDatabase& db, const Tokens& s, int i, int end) {
  SiDatabaseModel& m = db.model();
  if (m.major < 9)
    throw StandinError(343, QStringLiteral("42000"),
                       QStringLiteral("Unknown object type 'TYPE' used in a CREATE, DROP, or ALTER statement."), 15);
  QStringList parts;
  i = ReadNameParts(s, i, end, &parts);
  if (parts.size() > 2) throw StandinError::syntaxUnplaced(QStringLiteral("type name expected"));
  int schemaId = 1;
  if (parts.size() == 2) {
    const SiSchema* sc = m.schema(parts[0]);
    if (!sc)
      throw StandinError(2760, QStringLiteral("42000"),
                         QStringLiteral("The specified schema name \"%1\" either does not exist or you do not have "
                                        "permission to use it.")
                             .arg(parts[0]));
    schemaId = sc->id;
  }
  if (i >= end || !s[i].is("FROM"))
    throw StandinError::unsupported(QStringLiteral("CREATE TYPE other than an alias type (FROM base type)"),
                                    TokenText(s, i, end));
  ++i;
  // The base type runs up to NULL / NOT NULL or the end.
  int typeEnd = i;
  while (typeEnd < end && !s[typeEnd].is("NULL") && !s[typeEnd].is("NOT")) ++typeEnd;
  QString written;
  for (int k = i; k < typeEnd; ++k) written += (k > i && s[k].isName() && s[k - 1].isName() ? QStringLiteral(" ") : QString()) + s[k].value;
  TypeSpec base;
  if (!ParseSystemTypeText(written, &base) || base.name == QLatin1String("timestamp")) throw CannotFindDataType(1, written);
  bool nullable = true;
  if (typeEnd < end && s[typeEnd].is("NOT")) {
    if (typeEnd + 1 >= end || !s[typeEnd + 1].is("NULL")) throw StandinError::syntax(s[typeEnd], QStringLiteral("NULL expected"));
    nullable = false;
    typeEnd += 2;
  } else if (typeEnd < end) {
    ++typeEnd;
  }
  if (typeEnd < end) throw StandinError::syntax(s[typeEnd], QString());
  addType(db, parts.last(), schemaId, base, nullable);
}
