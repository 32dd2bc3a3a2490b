#include "compare/CompareAllLists.h"

#include "core/mdlMain_Names.h"

namespace {

QString SchemaNameKey(const QString& schema, const QString& name) {
  return schema.toLower() + QChar(0x1f) + name.toLower();
}

}  // namespace

QList<CompareAllObject> CompareAllObjectsFromList(const QList<TwoStr>& parrList, qint32 plngCount,
                                                  const QHash<qint32, QString>& pSchemas) {
  QList<CompareAllObject> objects;
  const qint32 n = qMin(plngCount, qint32(parrList.size()));
  objects.reserve(n);
  for (qint32 i = 0; i < n; ++i) {
    const TwoStr& item = parrList[i];
    CompareAllObject o;
    o.listedName = item.Str1;
    // A repeated name is listed as schema.name, with that schema in Str3.
    o.name = item.Str3.isEmpty() ? item.Str1 : item.Str1.mid(item.Str3.size() + 1);
    o.id = item.Lng1;
    o.schema = pSchemas.value(o.id);
    objects.append(o);
  }
  return objects;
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

CompareAllSelection::CompareAllSelection(bool pblnSelective, const QStringList& parrSource,
                                         const QStringList& parrTarget)
    : m_selective(pblnSelective), m_empty(parrSource.isEmpty() || parrTarget.isEmpty()) {
  if (!m_selective) return;
  for (const QStringList* list : {&parrSource, &parrTarget})
    for (const QString& name : *list) {
      if (!m_names.contains(name)) m_entries << name;
      m_names.insert(name);
      QString schema, bare;
      if (ParseSelectionEntry(name, schema, bare)) m_exact.insert(schema + QChar(0x1f) + bare);
    }
}

QStringList CompareAllSelection::Unmatched(const QList<CompareAllObject>& source,
                                           const QList<CompareAllObject>& target) const {
  if (!m_selective || m_empty) return {};
  QSet<QString> listed, qualified, exact;
  for (const QList<CompareAllObject>* list : {&source, &target})
    for (const CompareAllObject& o : *list) {
      if (o.listedName.isEmpty()) continue;
      listed.insert(o.listedName);
      if (o.schema.isEmpty()) continue;
      qualified.insert(o.schema + u'.' + o.name);
      exact.insert(o.schema + QChar(0x1f) + o.name);
    }
  QStringList unmatched;
  for (const QString& entry : m_entries) {
    if (listed.contains(entry) || qualified.contains(entry)) continue;
    QString schema, name;
    if (ParseSelectionEntry(entry, schema, name) && exact.contains(schema + QChar(0x1f) + name)) continue;
    unmatched << entry;
  }
  return unmatched;
}

bool CompareAllSelection::Includes(const CompareAllObject& obj) const {
  if (obj.listedName.isEmpty()) return false;
  if (!m_selective) return true;
  if (m_empty) return false;
  if (m_names.contains(obj.listedName)) return true;
  if (obj.schema.isEmpty()) return false;
  return m_exact.contains(obj.schema + QChar(0x1f) + obj.name) || m_names.contains(obj.schema + u'.' + obj.name);
}
