#include "sqlserver/modConstraints.h"

#include "sqlserver/CatalogSelection.h"
#include "sqlserver/RunnerSupport.h"

QString GetPKIndexSql(const QString& pstrIndexName, qint32 plngTableId) {
  const bool all = pstrIndexName.isEmpty();
  // The list has one row per key (not per key column), and only an index that
  // is the key's own: a table's clustered index under a non-clustered key is no key.
  QString sql = QStringLiteral("SELECT ") + (all ? QStringLiteral("DISTINCT ") : QString()) +
                QStringLiteral("si.name as [name], so2.refdate AS refdate, so2.id AS id, ") +
                (all ? QString() : QStringLiteral("sc.name AS [column], ")) +
                QStringLiteral("sk.indid, so2.name as [tablename] ") +
                QStringLiteral("FROM sysobjects so INNER JOIN sysindexkeys sk ON so.parent_obj = sk.id ") +
                QStringLiteral("INNER JOIN sysindexes si ON sk.id = si.id AND sk.indid = si.indid ") +
                QStringLiteral("INNER JOIN syscolumns sc ON sk.id = sc.id AND sk.colid = sc.colid ") +
                QStringLiteral("INNER JOIN sysobjects so2 ON so.parent_obj = so2.id ") +
                QStringLiteral("WHERE si.indid = 1 AND so.xtype = 'PK' AND so.name = si.name AND ") +
                QStringLiteral("INDEXPROPERTY(si.id, si.name, 'IsStatistics') = 0 AND ") +
                QStringLiteral("INDEXPROPERTY(si.id, si.name, 'IsHypothetical') = 0 ");
  if (all) return sql + QStringLiteral("ORDER BY si.name");
  if (plngTableId >= 1)
    sql += QStringLiteral("AND so2.id = ") + QString::number(plngTableId) + QStringLiteral(" AND si.name = '") +
           QuoteLiteral(CatalogBareName(pstrIndexName)) + QStringLiteral("' ");
  else
    sql += QStringLiteral("AND so.id = ") + CatalogObjectIdSql(pstrIndexName, 0, QStringLiteral("'PK'")) + u' ';
  return sql + QStringLiteral("ORDER BY sk.keyno");
}
