#include "sqlserver/ObjectList.h"

QVector<QStringList> ObjectListRows(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                                    const QString& pstrDbName) {
  QVector<QStringList> rows;
  const qint32 n = qMin(plngCount, qint32(parrItems.size()));
  rows.reserve(n);
  for (qint32 i = 0; i < n; ++i) {
    const TwoStr& t = parrItems[i];
    rows << QStringList{pblnAppend ? pstrDbName + u'.' + t.Str1 : t.Str1, t.Str2.toUpper(), QString::number(t.Lng1)};
  }
  return rows;
}

void ObjectRowsList::LoadListView(const QList<TwoStr>& parrItems, qint32 plngCount, bool pblnAppend,
                                  const QString& pstrDbName) {
  const QVector<QStringList> loaded = ObjectListRows(parrItems, plngCount, pblnAppend, pstrDbName);
  if (pblnAppend)
    rows += loaded;
  else
    rows = loaded;
}
