#include "compare/CompareAllLists.h"

#include "core/mdlMain.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/modConstraints.h"
#include "sqlserver/modSchema.h"
#include "sqlserver/modSqlConnection.h"

namespace {

QString SchemaNameKey(const QString& schema, const QString& name) {
  return schema.toLower() + QChar(0x1f) + name.toLower();
}

QString TypePredicate(qint32 type) {
  switch (type) {
    case 10: return QStringLiteral("OBJECTPROPERTY(id, N'IsProcedure') = 1");
    case 20:
      return QStringLiteral("(OBJECTPROPERTY(id, N'IsInlineFunction') = 1 or OBJECTPROPERTY(id, N'IsScalarFunction') = 1 "
                            " or OBJECTPROPERTY(id, N'IsTableFunction') = 1)");
    case 30: return QStringLiteral("OBJECTPROPERTY(id, N'IsView') = 1");
    case 40: return QStringLiteral("OBJECTPROPERTY(id, N'IsTrigger') = 1");
    case 50: return QStringLiteral("OBJECTPROPERTY(id, N'IsUserTable') = 1");
    default: return QString();
  }
}

}  // namespace

QString CompareAllListSql(qint32 penmObjectType, qint32 penmServerIndex, const QString& pstrObjectName) {
  if (penmObjectType == 60)
    return QStringLiteral(
        "SELECT so.name AS name, so.refdate AS refdate, so.id AS id FROM sysreferences sr "
        "INNER JOIN sysobjects so ON sr.constid = so.id "
        "INNER JOIN sysobjects sof ON sof.id = sr.fkeyid "
        "INNER JOIN sysobjects sor ON sor.id = sr.rkeyid "
        "INNER JOIN syscolumns scf ON scf.id = sof.id AND scf.colid = sr.fkey1 "
        "INNER JOIN syscolumns scr ON scr.id = sor.id AND scr.colid = sr.rkey1 "
        "ORDER BY so.name");
  if (penmObjectType == 80) return GetPKIndexSql(QString());
  QString condition = TypePredicate(penmObjectType);
  if (gblnIgnoreSysObjects) condition += QStringLiteral(" and xtype <> 'S' ");
  if (!pstrObjectName.isEmpty())
    condition += QStringLiteral(" and name = '") + QString(pstrObjectName).replace(u'\'', QStringLiteral("''")) +
                 QStringLiteral("' ");
  QString join;
  QString schemaCondition;
  if (GetSchemaFilter(penmObjectType, gblnIgnoreSysObjects, QString(), QString(), penmServerIndex, join,
                      schemaCondition))
    return QStringLiteral("select name, refdate, id from sysobjects ") + join + QStringLiteral(" where ") + condition +
           schemaCondition + QStringLiteral(" order by name");
  return QStringLiteral("select name, refdate, id from sysobjects where ") + condition + QStringLiteral(" order by name");
}

bool ReadObjectSchemas(const AdoConnectionPtr& pcn, qint32 plngNumVersion, QHash<qint32, QString>& pSchemas) {
  pSchemas.clear();
  const QString sql =
      plngNumVersion >= 9
          ? QStringLiteral("SELECT o.object_id AS id, s.name AS schema_name FROM sys.objects o "
                           "INNER JOIN sys.schemas s ON o.schema_id = s.schema_id")
          : QStringLiteral("SELECT so.id AS id, su.name AS schema_name FROM sysobjects so "
                           "INNER JOIN sysusers su ON so.uid = su.uid");
  AdoRecordsetPtr rs;
  if (GetAdoRS_FAST(pcn, 1, sql, rs) == -1 || !rs) return false;
  try {
    if (rs->State() == adStateOpen)
      for (; !rs->IsEOF(); rs->MoveNext())
        pSchemas.insert(rs->Fields(0).Value().toInt(), rs->Fields(1).Value().toString());
  } catch (const AdoError&) {
    CloseRecordset(rs);
    return false;
  }
  CloseRecordset(rs);
  return true;
}

bool ReadCompareAllObjects(const AdoConnectionPtr& pcn, qint32 penmObjectType, qint32 penmServerIndex,
                           qint32 plngNumVersion, const QHash<qint32, QString>& pSchemas,
                           QList<CompareAllObject>& parrObjects) {
  parrObjects.clear();
  AdoRecordsetPtr rs;
  if (GetAdoRS_FAST(pcn, 1, CompareAllListSql(penmObjectType, penmServerIndex), rs) == -1 || !rs) return false;
  try {
    if (rs->State() == adStateOpen) {
      for (; !rs->IsEOF(); rs->MoveNext()) {
        CompareAllObject o;
        o.name = rs->Fields(0).Value().toString();
        o.id = rs->Fields(2).Value().toInt();
        o.schema = pSchemas.value(o.id);
        o.listedName = o.name;
        parrObjects.append(o);
      }
    }
  } catch (const AdoError&) {
    CloseRecordset(rs);
    return false;
  }
  CloseRecordset(rs);
  // Names that repeat across schemas are shown qualified, as the main window lists them.
  if (plngNumVersion >= 9) {
    QHash<QString, qint32> seen;
    for (const CompareAllObject& o : parrObjects) ++seen[o.name.toLower()];
    for (CompareAllObject& o : parrObjects)
      if (seen.value(o.name.toLower()) > 1 && !o.schema.isEmpty()) o.listedName = o.schema + u'.' + o.name;
  }
  return true;
}

CompareAllIndex::CompareAllIndex(const QList<CompareAllObject>& objects) {
  for (qint32 i = 0; i < objects.size(); ++i) {
    m_bySchemaName.insert(SchemaNameKey(objects[i].schema, objects[i].name), i);
    m_byName[objects[i].name.toLower()].append(i);
  }
}

qint32 CompareAllIndex::Partner(const CompareAllObject& obj, qint32 plngNamesakesOwnSide, bool pblnSchemaStrict) const {
  const auto exact = m_bySchemaName.constFind(SchemaNameKey(obj.schema, obj.name));
  if (exact != m_bySchemaName.constEnd()) return exact.value();
  if (pblnSchemaStrict || plngNamesakesOwnSide != 1) return -1;
  const QList<qint32> rows = m_byName.value(obj.name.toLower());
  return rows.size() == 1 ? rows.first() : -1;
}
