#pragma once
// The objects a compare-all run walks, taken from a side's object list, and
// the lookup that pairs an object with its partner on the other side by schema
// and name.
#include "core/TwoStr.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

struct CompareAllObject {
  QString listedName;  // schema.name where the name repeats or lies outside dbo (2005 on)
  QString name;        // the bare name
  QString schema;      // schema (owner before 2005); "" when the catalog had none
  qint32 id = 0;       // object id; for constraints (80) the id of the key's table
  // The name reports and results give it: one name per object (ObjectReportName).
  QString displayName;
  // Its database compares names with regard to letter case (as far as known;
  // CompareAllSelection::MatchCase finds out when it matters).
  bool caseSensitiveNames = true;
  // As lists named it before names outside dbo carried their schema (bare
  // unless repeated): what lists saved by earlier versions hold.
  QString earlierListedName;
};

// The first plngCount entries of a side's list (LoadObjects_ToArray) in list
// order, each with its schema from pSchemas (id -> schema).
QList<CompareAllObject> CompareAllObjectsFromList(const QList<TwoStr>& parrList, qint32 plngCount,
                                                  const QHash<qint32, QString>& pSchemas);

// The objects of one side of one type, looked up by schema and name or by
// name alone (letter case disregarded).
class CompareAllIndex {
 public:
  explicit CompareAllIndex(const QList<CompareAllObject>& objects);
  // The row of the same schema and name. Failing that, unless pblnSchemaStrict,
  // the one row of that name when the name is unique on both sides
  // (plngNamesakesOwnSide: how many objects of this name the asking side has).
  // -1 when none: namesakes in other schemas are never paired.
  qint32 Partner(const CompareAllObject& obj, qint32 plngNamesakesOwnSide, bool pblnSchemaStrict) const;
  qint32 Namesakes(const QString& pstrName) const { return qint32(m_byName.value(pstrName.toLower()).size()); }

 private:
  QHash<QString, qint32> m_bySchemaName;
  QHash<QString, QList<qint32>> m_byName;
};

// The row of a saved single-object comparison among a side's objects: the
// row of the saved id when it bears the saved name (as listed, bare, or
// qualified); else the row listed under the saved name (a bare listing
// first); else the saved name read as schema and name ("[dbo].[Order
// Details]", "dbo.Order Details"); else a bare name as the object of schema
// dbo or the one object of that name. A listed name is never split when a
// row bears it. -1 when none does.
qint32 FindSavedObject(const QList<CompareAllObject>& objects, const QString& pstrSavedName, qint32 plngSavedId);

// The objects of a selective run: the names picked in either list, looked up
// once per object in a hash. An object takes part when its listed name, its
// schema and name ("sales.Dup", as the other side lists a repeated name), or
// its exact entry (SelectionEntry) was picked; letter case counts where the
// object's database compares names so (caseSensitiveNames). Not selective:
// every named object takes part; selective with either list empty: none.
class CompareAllSelection {
 public:
  CompareAllSelection(bool pblnSelective, const QStringList& parrSource, const QStringList& parrTarget);
  bool Includes(const CompareAllObject& obj) const;
  // A side's objects: when a picked name differs from one of them in letter
  // case alone, its database's collation decides (pCaseSensitive, asked then
  // only) and the objects are marked with it.
  void MatchCase(QList<CompareAllObject>& objects, const std::function<bool()>& pCaseSensitive) const;
  // The picked entries that select no object of either side's list, once
  // each, in the order picked: a saved selection whose object is gone (or
  // renamed) compared less than it names.
  QStringList Unmatched(const QList<CompareAllObject>& source, const QList<CompareAllObject>& target) const;

 private:
  bool m_selective = false;
  bool m_empty = false;
  QStringList m_entries;
  QSet<QString> m_names;
  QSet<QString> m_exact;  // schema, 0x1f, name
  QSet<QString> m_namesFolded, m_exactFolded;  // the same in lower case
  bool IncludesExactly(const CompareAllObject& obj, bool folded) const;
};

// "\r\n3 objects selected in Source database" and the picked names, for a selective comparison's report.
QString SelectionLine(qint32 count, const QStringList& names, const QString& side);
