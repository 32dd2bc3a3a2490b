#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

#include "StandinLexer.h"

struct SiDatabaseModel;

// Resolves table names of a statement to the SQLite form "schema"."name".
class BatchHost;

class RewriteHost {
public:
  virtual ~RewriteHost() = default;
  // parts: [db.][schema.]name as written. Throws StandinError 208 when the
  // object does not exist.
  virtual QString qualifyTable(const QStringList& parts) = 0;
  // Whether a table qualified so far in the statement has a binary or
  // varbinary column of this name.
  virtual bool binaryColumn(const QString&) { return false; }
  // The declared type of a column of that name in a table qualified so far
  // ("nvarchar(50)"); empty when none is known.
  virtual QString columnType(const QString&) { return {}; }
  // The declared types of the columns of that name in every table qualified
  // so far, one per table that has one.
  virtual QStringList columnTypes(const QString& name) {
    const QString type = columnType(name);
    return type.isEmpty() ? QStringList() : QStringList{type};
  }
  // The declared type of the column of that name in the table `sqliteTable`
  // (as qualifyTable returned it); empty when it has none or it is not known.
  virtual QString columnTypeIn(const QString& /*sqliteTable*/, const QString& /*column*/) { return {}; }
  // Whether a table qualified so far (or the table of a check) has a text
  // column of this name: its SQLite collation and whether it is nchar/nvarchar/ntext.
  virtual bool textColumn(const QString&, QString* /*sqliteCollation*/, bool* /*unicode*/) { return false; }
  // Whether the table `sqliteTable` (as qualifyTable returned it) has a column
  // of this name; *collation its declared collation (the database's when it
  // names none), empty when it is no character column.
  virtual bool columnCollation(const QString& /*sqliteTable*/, const QString& /*column*/, QString* /*collation*/) {
    return false;
  }
  // The server's product major version: a COLLATE name newer than it fails
  // with 448. 0 for text the server accepted before (a stored check).
  virtual int serverMajor() const { return 0; }
  // Whether a name resolved so far is a catalog view (sys, INFORMATION_SCHEMA),
  // whose rows keep their id order where no ORDER BY asks for one.
  virtual bool readsCatalog() const { return false; }
  // The columns, in order, of the table or view of this database named
  // [[db.]schema.]name as written (what `*` stands for), a #t or table
  // variable's as tempdb names it; false where that is not told here
  // (another database, a ##t, a catalog view, none such).
  virtual bool columnsOf(const QStringList& /*parts*/, QStringList* /*columns*/) { return false; }
  // The model whose user functions the statement calls (StandinUserFunctions.h);
  // null where calls are not followed.
  virtual const SiDatabaseModel* userFunctions() { return nullptr; }
  // Where a user function's body runs per call (StandinFunctionRuns.h): the
  // session running the statement; null where none runs (a compile, a DDL).
  virtual BatchHost* functionRunner() { return nullptr; }
  // What SQLite says preparing `sql` on the statement's connection: its
  // message, "" where it prepares or no connection is at hand.
  virtual QString preparedError(const QString& /*sql*/) { return {}; }
};

struct SiTable;

// The host of an expression that names no table (a default, a computed
// column, a check): a table name in it fails as unsupported, saying `what`.
// The columns it names are those of `table`, when given.
class NoTablesHost : public RewriteHost {
public:
  explicit NoTablesHost(QString what, int major = 0, const SiTable* table = nullptr)
      : m_what(std::move(what)), m_major(major), m_table(table) {}
  QString qualifyTable(const QStringList& parts) override;
  QString columnType(const QString& name) override;
  int serverMajor() const override { return m_major; }

private:
  QString m_what;
  int m_major;
  const SiTable* m_table;
};

// Turns one T-SQL statement (significant tokens) into SQLite text. The rules,
// all of them, are:
//  - [name] and "name" become "name"; N'text' becomes 'text'; 0x.. becomes X'..'
//  - table names after FROM, JOIN, INTO, UPDATE, DELETE and in FROM lists are
//    resolved like SQL Server does for a dbo user: a bare name is looked up in
//    dbo, then among the catalog views of sys; schema.name in that schema;
//    db.schema.name in another database; an unknown name fails with 208
//  - table hints WITH (NOLOCK ...) are dropped
//  - SELECT [DISTINCT] TOP n ... gets LIMIT n at the end of its query
//  - "alias = expression" in a select list becomes "expression AS alias"
//  - ISNULL( -> IFNULL(, SUBSTRING( -> SUBSTR(, COUNT_BIG( -> COUNT( (SQLite's is 64-bit)
//  - CONVERT(type, expr[, style]) -> CAST(expr AS type); CAST target types are
//    mapped to SQLite affinities (dates and character types to TEXT)
//  - + between character strings becomes || (StandinConcat.h); conversions
//    of data type precedence, CAST, ISNULL, COALESCE and ROUND go through
//    the stand-in's functions, which fail as SQL Server does (StandinConvert.h)
//  - DELETE name ... becomes DELETE FROM name ...
//  - a binary column compared, grouped, sorted or made DISTINCT goes through
//    binkey(), so values differing only in trailing 0x00 bytes are one value
//  - two character columns of different collations compared without COLLATE
//    fail with 468 (451 in a UNION ALL), as SQL Server's collation precedence says
//    (StandinCollationConflict.h)
//  - x LIKE p [ESCAPE e] gets an ESCAPE argument carrying the comparison's
//    collation for the stand-in's like() (StandinLike.h)
// Variables (@x, @@x) are not supported and fail loudly.
// `original` is the statement as sent, for error messages (default: the tokens).
// *itemTypes: per item of a SELECT's own list, the declared type of an exact
// number of known precision (a decimal constant, CAST to decimal(p,s), ROUND
// of those), else empty (StandinConcat.h).
// *items: per item of a SELECT's own list (a view's columns), its type as
// SQL Server declares it and its collation, where the rewrite knows them.
struct SelectItemType {
  QString decl;                 // "varchar(3)", "money", "decimal(5,2)"; "" where not known whole
  bool collationKnown = false;  // a character item's collation is known here
  QString collation;            // its declared name; "" the database's
  bool named = false;           // it has a name: an alias, or a column's own
  // An expression's nullability (a table's column keeps its own): "not"
  // NOT NULL, "null" nullable, "" not settled here (see SelectItemDeclarations).
  QString nullability;
};
// *nulls: per item of a SELECT's own list, its nullability as SelectItemType's.
QString RewriteStatement(const Tokens& sig, int begin, int end, RewriteHost& host, int* params = nullptr,
                         const QString& original = QString(), QStringList* itemTypes = nullptr,
                         QVector<SelectItemType>* items = nullptr, QStringList* nulls = nullptr);

// Per item of a SELECT's own column list: whether it is COUNT(...) or
// COUNT_BIG(...) (either maybe named "x =" or "AS x"). SQL Server gives COUNT
// as an int, failing past 2^31-1, and COUNT_BIG as a bigint.
enum class CountKind { None, Count, CountBig };
QVector<CountKind> SelectCountKinds(const Tokens& sig, int begin, int end);

// Pieces of a name: [a].[b].c -> a, b, c; a..c -> a, "", c. Returns the index
// after the name.
int ReadNameParts(const Tokens& sig, int at, int end, QStringList* parts);
