#pragma once
// The object lists a compare-all run walks, read on the run's own connection
// of each side, and the lookup that pairs an object with its partner on the
// other side by schema and name.
#include "platform/ado/AdoConnection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

struct CompareAllObject {
  QString listedName;  // schema.name where the name repeats in the database (2005 on)
  QString name;        // the bare name
  QString schema;      // schema (owner before 2005); "" when the catalog had none
  qint32 id = 0;       // object id; for constraints (80) the id of the key's table
};

// The list query of a type (10, 20, 30, 40, 50, 60, 80) for side 0 or 1:
// columns name, refdate, id ordered by name, under the side's schema filter;
// types 10 to 50 restricted to one name when pstrObjectName is given.
QString CompareAllListSql(qint32 penmObjectType, qint32 penmServerIndex, const QString& pstrObjectName = QString());

// The schema of every object of the database, in one query: id -> schema.
bool ReadObjectSchemas(const AdoConnectionPtr& pcn, qint32 plngNumVersion, QHash<qint32, QString>& pSchemas);

// The objects of the type on the side's open connection, in list order. Names
// that repeat (2005 on) are listed as schema.name. False when the query failed.
bool ReadCompareAllObjects(const AdoConnectionPtr& pcn, qint32 penmObjectType, qint32 penmServerIndex,
                           qint32 plngNumVersion, const QHash<qint32, QString>& pSchemas,
                           QList<CompareAllObject>& parrObjects);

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
