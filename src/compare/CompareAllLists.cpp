#include "compare/CompareAllLists.h"

#include "core/mdlMain_Names.h"
#include "sqlserver/RunnerSupport.h"

namespace {

QString SchemaNameKey(const QString& schema, const QString& name) {
  return schema.toLower() + QChar(0x1f) + name.toLower();
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsSchemaAndName(const CompareAllObject& o, const QString& schema, const QString& name) {
  return !o.schema.isEmpty() && SameName(o.schema, schema) && SameName(o.name, name);
}

// The saved name read as schema and name: "[s].[n]", or split at any "."
// ("dbo.Order Details", and "a.b.c" as a.[b.c] or [a.b].c).
bool NamesAsQualified(const CompareAllObject& o, const QString& saved) {
  QString schema, name;
  if (ParseSelectionEntry(saved, schema, name)) return IsSchemaAndName(o, schema, name);
  for (qsizetype dot = saved.indexOf(u'.'); dot > 0; dot = saved.indexOf(u'.', dot + 1))
    if (IsSchemaAndName(o, saved.left(dot), saved.mid(dot + 1))) return true;
  return false;
}

}  // namespace

qint32 FindSavedObject(const QList<CompareAllObject>& objects, const QString& pstrSavedName, qint32 plngSavedId) {
  const QString& saved = pstrSavedName;
  if (saved.isEmpty()) return -1;
  const qint32 n = qint32(objects.size());
  const auto first = [&](const auto& test) {
    for (qint32 i = 0; i < n; ++i)
      if (!objects[i].listedName.isEmpty() && test(objects[i])) return i;
    return qint32(-1);
  };
  // The saved id, while it still names a table of the saved name.
  if (plngSavedId >= 1) {
    const qint32 byId = first([&](const CompareAllObject& o) {
      return o.id == plngSavedId && (SameName(o.listedName, saved) || SameName(o.name, saved) || NamesAsQualified(o, saved));
    });
    if (byId >= 0) return byId;
  }
  // As listed: a row listed bare names its own name, before a qualified listing that reads the same.
  for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
    qint32 row = first([&](const CompareAllObject& o) {
      return o.listedName.compare(saved, cs) == 0 && o.name.compare(saved, cs) == 0;
    });
    if (row < 0) row = first([&](const CompareAllObject& o) { return o.listedName.compare(saved, cs) == 0; });
    if (row >= 0) return row;
  }
  const qint32 qualified = first([&](const CompareAllObject& o) { return NamesAsQualified(o, saved); });
  if (qualified >= 0) return qualified;
  // A bare name, saved before its namesake came: the one in dbo, else the only one.
  const qint32 inDbo =
      first([&](const CompareAllObject& o) { return SameName(o.name, saved) && SameName(o.schema, QStringLiteral("dbo")); });
  if (inDbo >= 0) return inDbo;
  qint32 only = -1;
  for (qint32 i = 0; i < n; ++i) {
    if (objects[i].listedName.isEmpty() || !SameName(objects[i].name, saved)) continue;
    if (only >= 0) return -1;
    only = i;
  }
  return only;
}

QList<CompareAllObject> CompareAllObjectsFromList(const QList<TwoStr>& parrList, qint32 plngCount,
                                                  const QHash<qint32, QString>& pSchemas) {
  QList<CompareAllObject> objects;
  const qint32 n = qMin(plngCount, qint32(parrList.size()));
  objects.reserve(n);
  const auto bareOf = [](const TwoStr& t) { return t.Str3.isEmpty() ? t.Str1 : t.Str1.mid(t.Str3.size() + 1); };
  QHash<QString, qint32> uses;
  for (qint32 i = 0; i < n; ++i) ++uses[bareOf(parrList[i])];
  for (qint32 i = 0; i < n; ++i) {
    const TwoStr& item = parrList[i];
    CompareAllObject o;
    o.listedName = item.Str1;
    // A qualified name is listed as schema.name, with that schema in Str3.
    o.name = bareOf(item);
    o.earlierListedName = uses.value(o.name) > 1 ? o.listedName : o.name;
    o.id = item.Lng1;
    o.schema = item.Schema.isEmpty() ? pSchemas.value(o.id) : item.Schema;
    o.displayName = ObjectReportName(o.schema, o.name, !item.Str3.isEmpty());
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
      m_namesFolded.insert(name.toLower());
      QString schema, bare;
      if (ParseSelectionEntry(name, schema, bare)) {
        m_exact.insert(schema + QChar(0x1f) + bare);
        m_exactFolded.insert((schema + QChar(0x1f) + bare).toLower());
      }
    }
}

QStringList CompareAllSelection::Unmatched(const QList<CompareAllObject>& source,
                                           const QList<CompareAllObject>& target) const {
  if (!m_selective || m_empty) return {};
  // What the objects answer to: as written, and in lower case where their database disregards case.
  QSet<QString> answers, folded;
  for (const QList<CompareAllObject>* list : {&source, &target})
    for (const CompareAllObject& o : *list) {
      if (o.listedName.isEmpty()) continue;
      QSet<QString>& into = o.caseSensitiveNames ? answers : folded;
      const auto add = [&](const QString& text) { into.insert(o.caseSensitiveNames ? text : text.toLower()); };
      add(o.listedName);
      add(o.earlierListedName);
      if (o.schema.isEmpty()) continue;
      add(o.schema + u'.' + o.name);
      add(SelectionEntry(o.schema, o.name));
    }
  QStringList unmatched;
  for (const QString& entry : m_entries) {
    QString schema, name;
    const QString asEntry = ParseSelectionEntry(entry, schema, name) ? SelectionEntry(schema, name) : entry;
    if (answers.contains(asEntry) || folded.contains(asEntry.toLower())) continue;
    unmatched << entry;
  }
  return unmatched;
}

bool CompareAllSelection::IncludesExactly(const CompareAllObject& obj, bool folded) const {
  const auto fold = [folded](const QString& t) { return folded ? t.toLower() : t; };
  const QSet<QString>& names = folded ? m_namesFolded : m_names;
  if (names.contains(fold(obj.listedName))) return true;
  if (!obj.earlierListedName.isEmpty() && names.contains(fold(obj.earlierListedName))) return true;
  if (obj.schema.isEmpty()) return false;
  return (folded ? m_exactFolded : m_exact).contains(fold(obj.schema + QChar(0x1f) + obj.name)) ||
         names.contains(fold(obj.schema + u'.' + obj.name));
}

bool CompareAllSelection::Includes(const CompareAllObject& obj) const {
  if (obj.listedName.isEmpty()) return false;
  if (!m_selective) return true;
  if (m_empty) return false;
  return IncludesExactly(obj, false) || (!obj.caseSensitiveNames && IncludesExactly(obj, true));
}

void CompareAllSelection::MatchCase(QList<CompareAllObject>& objects, const std::function<bool()>& pCaseSensitive) const {
  if (!m_selective || m_empty) return;
  bool caseAlone = false;
  for (const CompareAllObject& o : objects)
    if (!o.listedName.isEmpty() && !IncludesExactly(o, false) && IncludesExactly(o, true)) {
      caseAlone = true;
      break;
    }
  if (!caseAlone || pCaseSensitive()) return;
  for (CompareAllObject& o : objects) o.caseSensitiveNames = false;
}

QString SelectionLine(qint32 count, const QStringList& names, const QString& side) {
  if (count == 1) {
    QString line = kCrLf + QStringLiteral("1 object selected in ") + side + QStringLiteral(" database");
    if (!names.value(0).isEmpty()) line += QStringLiteral(" (") + names.value(0) + u')';
    return line;
  }
  QString line = kCrLf + QString::number(count) + QStringLiteral(" objects selected in ") + side +
                 QStringLiteral(" database");
  const QString joined = names.join(QStringLiteral(", "));
  if (!joined.isEmpty()) line += kCrLf + QStringLiteral("    (") + joined + u')';
  return line;
}
