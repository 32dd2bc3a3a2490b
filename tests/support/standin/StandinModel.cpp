#include "StandinModel.h"

#include <algorithm>

const SiColumn* SiTable::column(const QString& n) const {
  for (const SiColumn& c : columns)
    if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

const SiColumn* SiTable::identityColumn() const {
  for (const SiColumn& c : columns)
    if (c.identity) return &c;
  return nullptr;
}

int SiTable::nextIndid(bool clustered) const {
  if (clustered) return 1;
  int next = 2;
  for (const SiIndex& i : indexes) next = std::max(next, i.indid + 1);
  return next;
}

void SiDatabaseModel::init(const QString& dbName, int dbId, int productMajor) {
  name = dbName;
  dbid = dbId;
  major = productMajor;
  // User objects of database n start at n * 100000 + 1, so ids of one side
  // never match the other side's by accident.
  nextObjectId = dbId * 100000 + 1;
  clock = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
  // Fixed principals and schemas of every database. Ids as SQL Server gives
  // them (sys.database_principals / sys.schemas): public 0, dbo 1, guest 2,
  // INFORMATION_SCHEMA 3, sys 4, fixed roles from 16384 on.
  principals = {
      {0, QStringLiteral("public"), 'R', true, QString()},
      {1, QStringLiteral("dbo"), 'S', true, QStringLiteral("dbo")},
      {2, QStringLiteral("guest"), 'S', true, QStringLiteral("guest")},
      {3, QStringLiteral("INFORMATION_SCHEMA"), 'S', true, QString()},
      {4, productMajor >= 9 ? QStringLiteral("sys") : QStringLiteral("system_function_schema"), 'S', true, QString()},
  };
  static const char* roles[] = {"db_owner",       "db_accessadmin", "db_securityadmin",  "db_ddladmin",
                                "db_backupoperator", "db_datareader", "db_datawriter", "db_denydatareader",
                                "db_denydatawriter"};
  static const int roleIds[] = {16384, 16385, 16386, 16387, 16389, 16390, 16391, 16392, 16393};
  for (int i = 0; i < 9; ++i) principals.push_back({roleIds[i], QLatin1String(roles[i]), 'R', true, QString()});
  schemas = {{1, QStringLiteral("dbo"), 1},
             {2, QStringLiteral("guest"), 2},
             {3, QStringLiteral("INFORMATION_SCHEMA"), 3},
             {4, QStringLiteral("sys"), 4}};
  if (productMajor >= 9) {
    for (int i = 0; i < 9; ++i) schemas.push_back({roleIds[i], QLatin1String(roles[i]), roleIds[i]});
  }
}

int SiDatabaseModel::newObjectId() { return nextObjectId++; }

QDateTime SiDatabaseModel::tick() {
  clock = clock.addSecs(1);
  return clock;
}

const SiSchema* SiDatabaseModel::schema(const QString& n) const {
  for (const SiSchema& s : schemas)
    if (s.name.compare(n, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const SiSchema* SiDatabaseModel::schema(int id) const {
  for (const SiSchema& s : schemas)
    if (s.id == id) return &s;
  return nullptr;
}

const SiPrincipal* SiDatabaseModel::principal(const QString& n) const {
  for (const SiPrincipal& p : principals)
    if (p.name.compare(n, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

const SiPrincipal* SiDatabaseModel::principal(int id) const {
  for (const SiPrincipal& p : principals)
    if (p.id == id) return &p;
  return nullptr;
}

SiTable* SiDatabaseModel::table(int schemaId, const QString& n) {
  for (SiTable& t : tables)
    if (t.schemaId == schemaId && t.name.compare(n, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

SiTable* SiDatabaseModel::tableById(int id) {
  for (SiTable& t : tables)
    if (t.id == id) return &t;
  return nullptr;
}

SiModule* SiDatabaseModel::module(int schemaId, const QString& n) {
  for (SiModule& m : modules)
    if (m.schemaId == schemaId && m.name.compare(n, Qt::CaseInsensitive) == 0) return &m;
  return nullptr;
}

SiModule* SiDatabaseModel::moduleById(int id) {
  for (SiModule& m : modules)
    if (m.id == id) return &m;
  return nullptr;
}

bool SiDatabaseModel::constraintDefinition(int id, QString* text) const {
  for (const SiTable& t : tables) {
    for (const SiColumn& c : t.columns)
      if (c.defaultId == id) {
        *text = c.defaultText;
        return true;
      }
    for (const SiCheck& c : t.checks)
      if (c.id == id) {
        *text = c.text;
        return true;
      }
  }
  return false;
}

bool SiDatabaseModel::nameTaken(int schemaId, const QString& n) const {
  // Called for every CREATE: a walk without building the object list.
  auto same = [&](const QString& name) { return name.size() == n.size() && name.compare(n, Qt::CaseInsensitive) == 0; };
  for (const SiTable& t : tables) {
    if (t.schemaId != schemaId) continue;
    if (same(t.name)) return true;
    for (const SiIndex& i : t.indexes)
      if (i.constraintId && same(i.name)) return true;
    for (const SiForeignKey& f : t.foreignKeys)
      if (same(f.name)) return true;
    for (const SiCheck& c : t.checks)
      if (same(c.name)) return true;
    for (const SiColumn& c : t.columns)
      if (c.defaultId && same(c.defaultName)) return true;
  }
  for (const SiModule& m : modules)
    if (m.schemaId == schemaId && same(m.name)) return true;
  return false;
}

QString SiModelIndex::key(int schemaId, const QString& name) {
  return QString::number(schemaId) + u'/' + name.toCaseFolded();
}

const SiModelIndex& SiDatabaseModel::index() const {
  if (m_index.p) return *m_index.p;
  auto index = std::make_unique<SiModelIndex>();
  for (const SiObjectRow& o : objects()) {
    index->objects.insert(o.id, o);
    const QString k = SiModelIndex::key(o.schemaId, o.name);
    if (!index->names.contains(k)) index->names.insert(k, o.id);  // ordered by id: the lowest wins
  }
  auto self = const_cast<SiDatabaseModel*>(this);
  for (SiTable& t : self->tables) {
    index->tables.insert(t.id, &t);
    const QString k = SiModelIndex::key(t.schemaId, t.name);
    if (!index->tableNames.contains(k)) index->tableNames.insert(k, &t);
  }
  for (SiModule& m : self->modules) index->modules.insert(m.id, &m);
  m_index.p = std::move(index);
  return *m_index.p;
}

QString SiDatabaseModel::schemaName(int id) const {
  const SiSchema* s = schema(id);
  return s ? s->name : QString();
}

QVector<SiObjectRow> SiDatabaseModel::objects() const {
  QVector<SiObjectRow> rows;
  for (const SiTable& t : tables) {
    rows.push_back({t.id, t.name, t.schemaId, QStringLiteral("U"), 0, t.created, 0, false});
    for (const SiIndex& i : t.indexes)
      if (i.constraintId)
        rows.push_back({i.constraintId, i.name, t.schemaId,
                        i.constraintType == 'P' ? QStringLiteral("PK") : QStringLiteral("UQ"), t.id, t.created, 0,
                        false});
    for (const SiForeignKey& f : t.foreignKeys)
      rows.push_back({f.id, f.name, t.schemaId, QStringLiteral("F"), t.id, t.created, 0, false});
    for (const SiCheck& c : t.checks)
      rows.push_back({c.id, c.name, t.schemaId, QStringLiteral("C"), t.id, t.created, c.colid, false});
    for (const SiColumn& c : t.columns)
      if (c.defaultId)
        rows.push_back({c.defaultId, c.defaultName, t.schemaId, QStringLiteral("D"), t.id, t.created, c.colid, false});
  }
  for (const SiModule& m : modules) rows.push_back({m.id, m.name, m.schemaId, m.xtype, m.parentId, m.created, 0, false});
  std::sort(rows.begin(), rows.end(), [](const SiObjectRow& a, const SiObjectRow& b) { return a.id < b.id; });
  return rows;
}
