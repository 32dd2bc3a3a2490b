#pragma once
// The catalog queries the program sends, built exactly as the program builds
// them (same pieces, same blanks), so the stand-in is tested on the real texts.
#include <QString>
#include <QStringList>

namespace q {

inline QString Quote(QString s) { return s.replace(u'\'', QStringLiteral("''")); }

inline QString ServerVersion() { return QStringLiteral("SELECT serverproperty('ProductVersion') AS ServerVer"); }

inline QString Procedure(const QString& name) {
  return "SELECT text FROM syscomments sc INNER JOIN sysobjects so ON sc.id = so.id WHERE so.name = '" + Quote(name) +
         "' ORDER BY sc.colid";
}

inline QString ViewIndexes(const QString& name) {
  return QStringLiteral("SELECT si.name AS [index], sk.indid, sc.[name] AS [column] FROM sysindexkeys sk ") +
         "INNER JOIN sysindexes si ON sk.id = si.id AND sk.indid = si.indid " +
         "INNER JOIN syscolumns sc ON sk.id = sc.id AND sk.colid = sc.colid " +
         "INNER JOIN sysobjects so ON so.id = sk.id " + "WHERE so.[name] = '" + Quote(name) + "' ORDER BY sk.indid";
}

inline QString TableColumns(const QString& table, int objId) {
  const QString selection =
      objId >= 1 ? "WHERE sco.id = " + QString::number(objId) + " " : "WHERE sob.name = '" + Quote(table) + "' ";
  return QStringLiteral("SELECT sco.[name] AS [column], sco.autoval, sco.isnullable, ") +
         "sco.length, CASE WHEN sco.xtype IN (34, 35, 99) THEN NULL ELSE sco.prec END AS prec, " +
         "sco.scale, sty.[name] AS datatype, " + "ident_seed('" + Quote(table) +
         "') AS identityseed, ident_incr('" + Quote(table) + "') AS identityincrement, " +
         "isID=case when sco.status&128=0 then '' else 'Y' end " + ", sco.cdefault, sob.[id] AS [table_id], sco.[colid] AS [col_id] " +
         "FROM sysobjects sob INNER JOIN syscolumns sco ON sob.id = sco.id " +
         "INNER JOIN systypes sty ON sco.xtype = sty.xtype AND sco.xusertype = sty.xusertype " + selection +
         "ORDER BY sco.colorder";
}

inline QString DefaultValue(int tableId, int colId) {
  return "SELECT [ctext] FROM syscomments WHERE id IN (SELECT cdefault FROM syscolumns " + QStringLiteral("WHERE id = ") +
         QString::number(tableId) + " AND colid = " + QString::number(colId) + " AND cdefault > 0)";
}

inline QString DefaultConstraintName(int tableId, int defaultId) {
  return "SELECT [name] FROM sys.objects WHERE parent_object_id = " + QString::number(tableId) +
         " AND object_id = " + QString::number(defaultId) + " AND type_desc LIKE 'DEFAULT_CONSTRAINT'";
}

inline QString Indexes(const QString& table, bool clusteredOnly) {
  const QString filter = clusteredOnly ? QStringLiteral("si.indid = 1 AND ") : QStringLiteral("si.indid BETWEEN 1 AND 254 AND ");
  return QStringLiteral("SELECT DISTINCT sc.name AS [column], si.name as [index], sk.indid, sk.keyno, ") +
         "CASE WHEN EXISTS (SELECT 1 FROM sysobjects sopk " +
         "WHERE sopk.xtype = 'PK' AND sopk.parent_obj = so2.id AND sopk.name = si.name) " +
         "THEN 1 ELSE 0 END AS IsPKConstraint " + "FROM sysobjects so INNER JOIN sysindexkeys sk ON so.parent_obj = sk.id " +
         "INNER JOIN sysindexes si ON sk.id = si.id AND sk.indid = si.indid " +
         "INNER JOIN syscolumns sc ON sk.id = sc.id AND sk.colid = sc.colid " +
         "INNER JOIN sysobjects so2 ON so.parent_obj = so2.id " + "WHERE so2.name = '" + Quote(table) + "' AND " + filter +
         "INDEXPROPERTY(si.id, si.name, 'IsStatistics') = 0 AND " + "INDEXPROPERTY(si.id, si.name, 'IsHypothetical') = 0 " +
         "ORDER BY sk.indid, sk.keyno";
}

inline QString TableConstraints(const QString& table) {
  return QStringLiteral("SELECT so.name AS [constraint], sc.text AS [default], sl.name as [column] ") +
         "FROM sysobjects so INNER JOIN syscomments sc ON so.id = sc.id " +
         "INNER JOIN syscolumns sl ON so.parent_obj = sl.id AND so.id = sl.cdefault " +
         "WHERE so.parent_obj IN (SELECT id FROM sysobjects WHERE name = '" + Quote(table) + "') ORDER BY sl.colid";
}

inline QString ForeignKey(const QString& name) {
  return QStringLiteral("SELECT so.name AS foreignkey, scf.name AS foreigncolumn, ") +
         "sor.name AS referencedtable, scr.name AS referencedcolumn, " + "sof.name AS tablename " +
         "FROM sysreferences sr " + "INNER JOIN sysobjects so ON sr.constid = so.id " +
         "INNER JOIN sysobjects sof ON sof.id = sr.fkeyid " + "INNER JOIN sysobjects sor ON sor.id = sr.rkeyid " +
         "INNER JOIN syscolumns scf ON scf.id = sof.id AND scf.colid = sr.fkey1 " +
         "INNER JOIN syscolumns scr ON scr.id = sor.id AND scr.colid = sr.rkey1 " + "WHERE so.name = '" + Quote(name) +
         "' " + "ORDER BY scf.name";
}

inline QString TableForeignKeys(const QString& table) {
  return QStringLiteral("SELECT so.name AS foreignkey, scf.name AS foreigncolumn, ") +
         "sor.name AS referencedtable, scr.name AS referencedcolumn " + "FROM sysreferences sr " +
         "INNER JOIN sysobjects so ON sr.constid = so.id " + "INNER JOIN sysobjects sof ON sof.id = sr.fkeyid " +
         "INNER JOIN sysobjects sor ON sor.id = sr.rkeyid " +
         "INNER JOIN syscolumns scf ON scf.id = sof.id AND scf.colid = sr.fkey1 " +
         "INNER JOIN syscolumns scr ON scr.id = sor.id AND scr.colid = sr.rkey1 " + "WHERE sof.name = '" + Quote(table) +
         "' " + "ORDER BY so.name";
}

inline QString PrimaryKeys(const QString& indexName) {
  QString s = QStringLiteral("SELECT ") + (indexName.isEmpty() ? QStringLiteral("DISTINCT ") : QString()) +
              "si.name as [name], so2.refdate AS refdate, so2.id AS id, " +
              "sc.name AS [column], sk.indid, so2.name as [tablename] " +
              "FROM sysobjects so INNER JOIN sysindexkeys sk ON so.parent_obj = sk.id " +
              "INNER JOIN sysindexes si ON sk.id = si.id AND sk.indid = si.indid " +
              "INNER JOIN syscolumns sc ON sk.id = sc.id AND sk.colid = sc.colid " +
              "INNER JOIN sysobjects so2 ON so.parent_obj = so2.id " + "WHERE si.indid = 1 AND so.xtype = 'PK' AND " +
              "INDEXPROPERTY(si.id, si.name, 'IsStatistics') = 0 AND " +
              "INDEXPROPERTY(si.id, si.name, 'IsHypothetical') = 0 ";
  return s + (indexName.isEmpty() ? QStringLiteral("ORDER BY si.name") : "AND si.name = '" + Quote(indexName) + "' ");
}

// The object list of one type, with the optional name filter and schema filter.
inline QString ObjectList(int type, bool ignoreSys, const QString& filter = QString(), const QString& schemas = QString()) {
  QString cond;
  switch (type) {
    case 10: cond = QStringLiteral("OBJECTPROPERTY(id, N'IsProcedure') = 1"); break;
    case 20:
      cond = QStringLiteral("(OBJECTPROPERTY(id, N'IsInlineFunction') = 1 or OBJECTPROPERTY(id, N'IsScalarFunction') = 1  "
                            "or OBJECTPROPERTY(id, N'IsTableFunction') = 1)");
      break;
    case 30: cond = QStringLiteral("OBJECTPROPERTY(id, N'IsView') = 1"); break;
    case 40: cond = QStringLiteral("OBJECTPROPERTY(id, N'IsTrigger') = 1"); break;
    case 50: cond = QStringLiteral("OBJECTPROPERTY(id, N'IsUserTable') = 1"); break;
  }
  if (ignoreSys) cond += QStringLiteral(" and xtype <> 'S' ");
  if (!filter.isEmpty()) cond += " and [name] " + filter;
  if (schemas.isEmpty()) return "select name, refdate, id from sysobjects where " + cond + " order by name";
  const QString list = "'" + schemas.split(u',').join(QStringLiteral("','")) + "'";
  QString join, condition;
  if (type == 10 || type == 20) {
    join = QStringLiteral("LEFT JOIN INFORMATION_SCHEMA.ROUTINES ON INFORMATION_SCHEMA.ROUTINES.ROUTINE_NAME = [name]");
    condition = "AND INFORMATION_SCHEMA.ROUTINES.ROUTINE_SCHEMA IN (" + list + ")";
  } else if (type == 30) {
    join = QStringLiteral("LEFT JOIN INFORMATION_SCHEMA.VIEWS ON INFORMATION_SCHEMA.VIEWS.TABLE_NAME = [name]");
    condition = "AND INFORMATION_SCHEMA.VIEWS.TABLE_SCHEMA IN (" + list + ")";
  } else {
    join = QStringLiteral("LEFT JOIN INFORMATION_SCHEMA.TABLES ON INFORMATION_SCHEMA.TABLES.TABLE_NAME = [name]");
    condition = "AND INFORMATION_SCHEMA.TABLES.TABLE_SCHEMA IN (" + list + ")";
  }
  return "select name, refdate, id from sysobjects " + join + " where " + cond + condition + " order by name";
}

inline QString Relationships() {
  return QStringLiteral("SELECT so.name AS name, so.refdate AS refdate, so.id AS id FROM sysreferences sr ") +
         "INNER JOIN sysobjects so ON sr.constid = so.id " + "INNER JOIN sysobjects sof ON sof.id = sr.fkeyid " +
         "INNER JOIN sysobjects sor ON sor.id = sr.rkeyid " +
         "INNER JOIN syscolumns scf ON scf.id = sof.id AND scf.colid = sr.fkey1 " +
         "INNER JOIN syscolumns scr ON scr.id = sor.id AND scr.colid = sr.rkey1 " + "ORDER BY so.name";
}

inline QString Permissions(bool ignoreSys) {
  return QStringLiteral("SELECT b.object_id, b.[type_desc], c.[name] AS schema_name, b.[name], a.[minor_id],") +
         " CASE WHEN a.[minor_id] > 0 THEN" + " (SELECT NAME" + "    FROM sys.Columns" + "    WHERE object_id = a.major_id" +
         "    AND column_id = a.minor_id)" + " ELSE ''" + " END AS minor_name," +
         " a.[state_desc], a.[permission_name], b.[type] as object_type, *" + " FROM sys.database_permissions a" +
         " LEFT JOIN sys.objects b ON b.object_id = a.major_id" + " INNER JOIN sys.schemas c ON b.schema_id = c.schema_id " +
         (ignoreSys ? QStringLiteral("WHERE major_id > 0 ") : QString()) + " ORDER BY b.[type_desc], schema_name, b.[name] ";
}

inline QString Columns() {
  return QStringLiteral("SELECT COLUMN_NAME, TABLE_NAME, ORDINAL_POSITION FROM INFORMATION_SCHEMA.COLUMNS");
}

inline QString Databases() { return QStringLiteral("SELECT name FROM sysdatabases ORDER BY name"); }

inline QString Owner(const QString& object, const QString& xtype) {
  return QStringLiteral("SELECT so.name AS ObjectName, su.name AS Owner ") +
         "FROM sysobjects so INNER JOIN sysusers su ON so.uid = su.uid " + "WHERE so.name = '" + Quote(object) +
         "' AND so.xtype = '" + xtype + "'";
}

inline QString AllOwners(bool ordered) {
  return QStringLiteral("SELECT DISTINCT su.name AS Owner ") + "FROM sysobjects so INNER JOIN sysusers su ON so.uid = su.uid " +
         (ordered ? QStringLiteral("ORDER BY su.name") : QString());
}

inline QString Schemas() {
  return QStringLiteral("SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.schemata ") + "WHERE SCHEMA_NAME NOT IN " +
         "('INFORMATION_SCHEMA', 'sys', 'db_owner', 'db_accessadmin', 'db_securityadmin', " +
         "'db_ddladmin', 'db_backupoperator', 'db_datareader', 'db_datawriter', " +
         "'db_denydatareader', 'db_denydatawriter', 'guest') " + "ORDER BY SCHEMA_NAME";
}

inline QString SchemaOfObject(int type, const QString& name) {
  if (type == 10 || type == 20)
    return "SELECT ROUTINE_SCHEMA FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME = '" + Quote(name) + "'";
  if (type == 30) return "SELECT TABLE_SCHEMA FROM INFORMATION_SCHEMA.VIEWS WHERE TABLE_NAME = '" + Quote(name) + "'";
  return "SELECT TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = '" + Quote(name) + "'";
}

inline QString SchemaById(int id, bool objectSchemaName) {
  if (objectSchemaName)
    return QStringLiteral("SELECT OBJECT_SCHEMA_NAME([object_id]) ") + "FROM sys.objects " + "WHERE [object_id] = " +
           QString::number(id);
  return QStringLiteral("SELECT USER_NAME(uid) ") + "FROM sysobjects " + "WHERE [id] = " + QString::number(id);
}

inline QString RecordCount(const QString& bracketedTable) {
  return "SELECT COUNT_BIG(*) AS RecsCount FROM " + bracketedTable;
}

// BuildExecWrapper with a database name: the statement runs nested in that database.
inline QString ExecWrapper(const QString& text, const QString& db) {
  QString t = text;
  const qsizetype at = t.indexOf(QLatin1String("create"), 0, Qt::CaseInsensitive);
  if (at >= 0) t = t.mid(at);
  t.replace(u'\'', QStringLiteral("''''"));
  QString name = db;
  name.replace(u']', QStringLiteral("]]")).replace(u'\'', QStringLiteral("''"));
  return "EXEC ('USE [" + name + "] EXEC (''" + t + "'')')";
}

}  // namespace q
