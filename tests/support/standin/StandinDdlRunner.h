#pragma once
// What the parts of one DDL statement's run share: the runner, whose table,
// index, principal and module statements each have a file of their own, and
// the few readers they all use.
#include <QString>
#include <QStringList>
#include <QVector>

#include "StandinDatabase.h"
#include "StandinDdlParse.h"
#include "StandinError.h"
#include "StandinModel.h"

namespace ddl_runner {

// 2714: the name is another object's.
StandinError objectExists(const QString& name);
// 1902: a second clustered index on a table or view ("table" or "view" as
// `kind`), naming the clustered index it already has.
StandinError MoreThanOneClustered(const QString& kind, const QString& object, const QString& existing);
// 4902 (ALTER TABLE) or 1088 (CREATE INDEX): "Cannot find the object "dbo.x"
// because ..." naming it as written; SQL Server 2000 words it otherwise, so
// the statement is refused there.
StandinError MissingObject(int number, const QStringList& written, int major, const QString& statement);
// 1911: an index's or key's column the table lacks; refused on SQL Server 2000.
StandinError MissingIndexColumn(const QString& column, int major, const QString& statement);

// A column's type: its name and length, precision or scale; `declared` gets it as written.
TypeSpec parseType(Cur& c, QString* declared);

// The options of WITH (...) an index keeps for sys.indexes.
struct IndexOptions {
  int fillFactor = 0;
  bool padIndex = false;
  bool allowRowLocks = true;
  bool allowPageLocks = true;
  void applyTo(SiIndex& i) const {
    i.fillFactor = fillFactor;
    i.padIndex = padIndex;
    i.allowRowLocks = allowRowLocks;
    i.allowPageLocks = allowPageLocks;
  }
};

// WITH (...), WITH FILLFACTOR = n, ON [PRIMARY], TEXTIMAGE_ON x: an index's
// options into `options`; an option that changes what the stand-in answers
// and that it does not follow (IGNORE_DUP_KEY = ON, MEMORY_OPTIMIZED,
// SYSTEM_VERSIONING, LEDGER, REMOTE_DATA_ARCHIVE) is refused, and so is an
// INCLUDE (...) there (CREATE INDEX reads its own before).
void skipStorageOptions(Cur& c, int stop, IndexOptions* options = nullptr);

struct ReferentialActions {
  SiForeignKey::Action onDelete = SiForeignKey::NoAction;
  SiForeignKey::Action onUpdate = SiForeignKey::NoAction;
};

class DdlRunner {
public:
  DdlRunner(StandinDatabase& db, const Tokens& sig, int begin, int end, const QString& batch)
      : db(db), m(db.model()), c(sig, begin, end), start(begin), batch(batch) {}

  void run();

private:
  StandinDatabase& db;
  SiDatabaseModel& m;
  Cur c;
  int start;  // where the statement begins
  QStringList explicitNull;  // columns this statement declares NULL: no primary key takes them
  QStringList withValues;    // columns added with DEFAULT ... WITH VALUES: the rows there take the default

  static StandinError nullablePrimaryKey(const SiTable& t);
  const QString& batch;

  QString statementText() const { return StatementText(c); }
  StandinError notOn2000(const QString& what) const;
  // The whole statement, wherever the cursor stands.
  QString wholeStatement() const {
    QStringList parts;
    for (int k = start; k < c.end; ++k) parts << c.s[k].text;
    return parts.join(u' ');
  }

  // ---- tables
  void createTable();
  bool constraintStart() const;
  void element(SiTable& t, int stop, bool altering);
  void column(SiTable& t, int stop, bool);
  void columnType(SiColumn& col, int position);
  StandinError unknownTypeOn2000() const;
  ReferentialActions referentialActions();
  void computedColumn(const SiTable& t, SiColumn& col, int stop);
  // A key or index on a computed column that reads the clock: SQL Server's
  // 2729 names the table in a form not settled here, so refused.
  void refuseClockKeys(const QVector<SiColumn>& columns, const QStringList& keys) const;
  void setDefault(SiTable& t, SiColumn& col, const QString& cname, int from, int to);
  void refuseViewForms(int from, bool schemaBound) const;
  void refuseExecuteAsOther(int from) const;
  void tableConstraint(SiTable& t, int stop, bool altering);
  // A column of that name declared after the element at the cursor, before stop.
  bool declaredLater(const QString& column, int stop) const;
  const SiIndex& addKey(SiTable& t, char type, const QString& name, int clustered, const QStringList& cols,
                        const QVector<bool>& desc, const IndexOptions& options = IndexOptions());
  void addCheck(SiTable& t, const QString& name, int from, int to, int colid, const QString& column);
  void checkColumnsOf(const SiTable& t, const SiCheck& chk) const;
  void addForeignKey(SiTable& t, const QString& name, const QStringList& cols, const QStringList& ref,
                     QStringList refCols, const ReferentialActions& actions);
  void alterTable();
  void addColumn(SiTable& t, const QString& schema, int indexesBefore);
  void dropItems(SiTable& t, const QString& schema);
  void dropConstraint(SiTable& t, const QString& schema, const QString& name, bool ifExists);

  // A constraint just added: WITH CHECK, the default, checks the rows there
  // (a failure takes it out again); WITH NOCHECK leaves them, not trusted.
  template <typename C, typename CheckRows>
  static void addedWith(int with, QVector<C>& list, CheckRows checkRows) {
    if (with == 0) {
      list.last().notTrusted = true;
      return;
    }
    try {
      checkRows(list.last());
    } catch (...) {
      list.removeLast();
      throw;
    }
  }

  void alterColumn(SiTable& t);

  // ---- indexes
  void createIndex();
  void indexFilter(SiIndex* idx);
  void createSqliteIndex(const SiTable& t, const SiIndex& idx);

  // ---- schemas and principals
  void createSchema();

  StandinError unknownPrincipal(const QString& name) const { return UnknownPrincipal(name); }

  void createUser();
  void checkUserLogin(const QString& user, const QString& login) const;
  void createRole();

  // ---- procedures, functions, views, triggers
  enum class ModuleChange { Create, Alter, CreateOrAlter };
  static bool ofKind(const QString& xtype, const QString& kind);
  void createModule(ModuleChange how);
  QVector<SiColumn> viewColumns(int from, const QString& viewName, const QStringList& columnList, QString* sqliteSelect,
                                QVector<QPair<int, QString>>* reads, QVector<QPair<int, QString>>* viewsRead,
                                bool* readsUnheld);

  // ---- DROP
  void drop();
  static StandinError wrongKind(const QString& statement, const QString& name, const QString& xtype, bool ifExists);
  StandinError unknownKind(const char* kind) const;
  void dropSchema(bool ifExists);
  void dropType(bool ifExists);
  void dropPrincipal(const QString& what, bool ifExists);
  void removePermissions(int id);
  StandinError cannotDrop(const QString& kind, const QString& name) const;
  void dropIndex(bool ifExists);
  void dropOneIndex(const QStringList& tableParts, const QString& index, bool ifExists);
};

}  // namespace ddl_runner
