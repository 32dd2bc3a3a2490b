#include "sqlserver/CatalogRows.h"

void CatalogRowTable::SetColumns(const QStringList& pNames) {
  auto columns = std::make_shared<CatalogColumns>();
  columns->Set(pNames);
  m_columns = columns;
  m_keyIndexes.clear();
  for (const QStringList& keys : m_groupings) {
    QList<int> indexes;
    for (const QString& k : keys) indexes << m_columns->byName.value(k.toLower(), -1);
    m_keyIndexes << indexes;
  }
}

void CatalogRowTable::Append(QVariantList pRow) {
  m_rows.push_back(std::make_unique<QVariantList>(std::move(pRow)));
  const QVariantList* row = m_rows.back().get();
  for (qsizetype g = 0; g < m_keyIndexes.size(); ++g) {
    const QList<int>& k = m_keyIndexes[g];
    const qint32 a = k.value(0, -1) >= 0 ? row->value(k[0]).toInt() : 0;
    const qint32 b = k.value(1, -1) >= 0 ? row->value(k[1]).toInt() : 0;
    m_groups[g][Key(a, b)].append(row);
  }
}

HeldRows CatalogRowTable::Rows(qint32 plngKey1, qint32 plngKey2, int g) const {
  if (g < 0 || g >= m_groups.size()) return HeldRows(m_columns, {});
  return HeldRows(m_columns, m_groups[g].value(Key(plngKey1, plngKey2)));
}
