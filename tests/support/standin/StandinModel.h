#pragma once
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <deque>
#include <memory>

#include "StandinTypes.h"

// What a simulated database holds, as the T-SQL scripts declared it. The
// catalog tables are filled from here.

struct SiColumn {
  QString name;
  TypeSpec type;
  QString typeName;     // as declared (sysname stays sysname)
  bool nullable = true;
  bool identity = false;
  qint64 seed = 1;
  qint64 increment = 1;
  int colid = 0;
  int defaultId = 0;    // default constraint object, 0 = none
  QString defaultName;
  bool defaultSystemNamed = false;  // the name was made up, not declared
  QString defaultText;  // as the catalog stores it, e.g. ((0)) or (getdate())
  QString defaultExpr;  // as written, for the SQLite column
  bool computed = false;  // AS <expression>: never inserted or updated
  QString computedText;   // as the catalog stores it
  QString computedExpr;   // for SQLite's generated column
  bool persisted = false;  // AS <expression> PERSISTED
  QString collation;      // as declared (COLLATE ...); "" the database's default
  int userTypeId = 0;     // an alias type's id (systypes.xusertype), 0 for a system type
};

// An alias data type (sp_addtype, CREATE TYPE ... FROM): a system type with
// its own name and default nullability.
struct SiUserType {
  int id = 0;  // user type id, from 257 as SQL Server numbers them
  QString name;
  int schemaId = 1;
  TypeSpec base;
  bool nullable = true;
};

struct SiIndex {
  QString name;
  int indid = 0;
  bool unique = false;
  bool clustered = false;
  char constraintType = 0;  // 'P' primary key, 'U' unique constraint, 0 plain index
  int constraintId = 0;     // sysobjects id of the PK/UQ object
  bool systemNamed = false;  // constraint name made up, not declared
  QStringList columns;      // key order
  QVector<bool> descending;
  QStringList included;     // INCLUDE (...): stored with the index, no part of its key
  int groupid = 1;          // sysindexes.groupid: 1 PRIMARY, see SiDatabaseModel::filegroups
  QString filter;           // WHERE of a filtered index in its catalog form, "" none
  QString sqliteFilter;     // the same for SQLite's partial index
  // WITH (FILLFACTOR = n, PAD_INDEX = ON, ALLOW_ROW_LOCKS = OFF, ALLOW_PAGE_LOCKS = OFF): sys.indexes shows them.
  int fillFactor = 0;
  bool padIndex = false;
  bool allowRowLocks = true;
  bool allowPageLocks = true;
};

struct SiForeignKey {
  int id = 0;
  QString name;
  bool systemNamed = false;
  QStringList columns;
  int refTableId = 0;
  QStringList refColumns;
  bool disabled = false;    // ALTER TABLE ... NOCHECK CONSTRAINT: not enforced
  bool notTrusted = false;  // enabled or added without checking the rows there
  // ON DELETE / ON UPDATE, numbered as sys.foreign_keys shows them.
  enum Action { NoAction = 0, Cascade = 1, SetNull = 2, SetDefault = 3 };
  Action onDelete = NoAction;
  Action onUpdate = NoAction;
};

struct SiCheck {
  int id = 0;
  QString name;
  bool systemNamed = false;
  QString text;  // catalog form, in parentheses
  int colid = 0;
  bool disabled = false;
  bool notTrusted = false;
};

struct SiTable {
  int id = 0;
  QString name;
  int schemaId = 1;
  QDateTime created;
  QVector<SiColumn> columns;
  QVector<SiIndex> indexes;
  QVector<SiForeignKey> foreignKeys;
  QVector<SiCheck> checks;
  int lockEscalation = 0;  // SET (LOCK_ESCALATION = ...): TABLE 0, DISABLE 1, AUTO 2

  const SiColumn* column(const QString& name) const;
  const SiColumn* identityColumn() const;
  int nextIndid(bool clustered) const;
};

// Procedure, function, view or trigger: the text is kept exactly as written.
struct SiModule {
  int id = 0;
  QString name;
  int schemaId = 1;
  QString xtype;  // P, FN, IF, TF, V, TR
  int parentId = 0;
  QString text;
  QDateTime created;
  QVector<SiColumn> columns;   // a view's columns, as far as they could be derived
  QString sqliteSelect;        // a view's SELECT as SQLite prepared it, for views over this one
  // What a view's SELECT read when it was made: each view (id, its SELECT
  // then) and each table column (table id, name, its type then).
  QVector<QPair<int, QString>> viewsRead;
  struct ColumnRead {
    int tableId = 0;
    QString column;
    QString type;
  };
  QVector<ColumnRead> columnsRead;
  // Each table it read, columns or not (table id, its name then), and
  // whether it read a table the database's model does not hold (a catalog
  // view, another database's table).
  QVector<QPair<int, QString>> tablesRead;
  bool readsUnheld = false;
  QVector<SiIndex> indexes;    // indexed views
  QString returnType;          // a scalar function's type
  bool disabled = false;       // a trigger DISABLE TRIGGER switched off: it does not fire
  // WITH SCHEMABINDING: the table columns the module reads (table id, column
  // name), which cannot be dropped or altered while it exists.
  bool schemaBound = false;
  QVector<QPair<int, QString>> boundColumns;
};

struct SiSchema {
  int id = 0;
  QString name;
  int ownerId = 1;
};

struct SiPrincipal {
  int id = 0;
  QString name;
  char type = 'S';  // S SQL user, R database role
  bool fixed = false;
  QString defaultSchema = QStringLiteral("dbo");
  QString login;  // the SQL login a user is for (CREATE USER ... FOR LOGIN, or of its own name); "" none
};

struct SiPermission {
  int cls = 1;        // 0 database, 1 object or column, 3 schema
  int majorId = 0;
  int minorId = 0;
  int granteeId = 0;
  int grantorId = 1;
  QString type;       // SL, EX, ...
  QString name;       // SELECT, EXECUTE, ...
  char state = 'G';   // G, D, W
};

// One catalog object row, flattened from the model (sysobjects / sys.objects).
struct SiObjectRow {
  int id = 0;
  QString name;
  int schemaId = 1;
  QString xtype;     // without padding
  int parentId = 0;
  QDateTime created;
  int info = 0;
  bool msShipped = false;
};

// Lookups for the catalog functions (OBJECTPROPERTY, object_id, ...), which
// run once per row of a query: hashes instead of walks over the model.
struct SiModelIndex {
  QHash<int, SiObjectRow> objects;         // by id
  QHash<QString, int> names;               // "schema id/case-folded name" -> lowest id
  QHash<int, SiTable*> tables;             // by id
  QHash<QString, SiTable*> tableNames;     // "schema id/case-folded name"
  QHash<int, SiModule*> modules;           // by id

  static QString key(int schemaId, const QString& name);
};

struct SiDatabaseModel {
  QString name;
  int dbid = 0;
  int major = 10;
  QVector<SiSchema> schemas;
  QVector<SiPrincipal> principals;
  std::deque<SiTable> tables;      // stable addresses
  std::deque<SiModule> modules;
  QVector<SiPermission> permissions;
  QVector<SiUserType> userTypes;
  int nextUserTypeId = 257;
  // Filegroups named by ON clauses, data space id = position + 1; PRIMARY is 1.
  QStringList filegroups{QStringLiteral("PRIMARY")};
  int nextObjectId = 0;
  int nextSchemaId = 5;
  int nextPrincipalId = 5;
  QDateTime clock;

  void init(const QString& dbName, int dbId, int productMajor);
  int newObjectId();
  QDateTime tick();

  const SiSchema* schema(const QString& name) const;
  const SiSchema* schema(int id) const;
  const SiPrincipal* principal(const QString& name) const;
  const SiPrincipal* principal(int id) const;
  SiTable* table(int schemaId, const QString& name);
  SiTable* tableById(int id);
  SiModule* module(int schemaId, const QString& name);
  SiModule* moduleById(int id);
  bool nameTaken(int schemaId, const QString& name) const;

  // The definition of the DEFAULT or CHECK constraint `id` as
  // sys.default_constraints and sys.check_constraints hold it (what
  // OBJECT_DEFINITION and sp_helptext give); false when `id` is neither.
  bool constraintDefinition(int id, QString* text) const;

  // All objects with their catalog codes, ordered by id.
  QVector<SiObjectRow> objects() const;
  QString schemaName(int id) const;

  // Built on first use after a change; changed() must follow every change
  // of tables, modules or their constraints before the next lookup.
  const SiModelIndex& index() const;
  void changed() { m_index.p.reset(); }

private:
  // A copy of the model (a transaction keeps one to put back) builds its own lookups.
  struct IndexCache {
    std::unique_ptr<SiModelIndex> p;
    IndexCache() = default;
    IndexCache(const IndexCache&) {}
    IndexCache& operator=(const IndexCache&) {
      p.reset();
      return *this;
    }
  };
  mutable IndexCache m_index;
};
