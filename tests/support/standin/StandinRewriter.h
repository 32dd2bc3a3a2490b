#pragma once
// The inside of one statement's rewrite, which its table resolution and its
// expression rewriting share.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <initializer_list>
#include <utility>

#include "StandinCollationConflict.h"
#include "StandinLexer.h"
#include "StandinModel.h"
#include "StandinRewrite.h"

namespace statement_rewrite {

// Whether the token is one of these words.
bool isWordToken(const Token& t, std::initializer_list<const char*> words);

// The type token of the rewrite's CAST: its text SQLite's type, its value the
// T-SQL type as written ("varchar(2)", "decimal(5,2)").
Token CastTypeToken(const QString& tsqlType);

class Rewriter {
public:
  Rewriter(Tokens toks, RewriteHost& host, QString original) : t(std::move(toks)), host(host), original(std::move(original)) {}

  QString run(int* params, QStringList* itemTypes);
  QVector<SelectItemType>* items = nullptr;  // the SELECT's own items, typed for a view's columns
  QStringList* nulls = nullptr;              // the SELECT's own items' nullability (SelectItemNullability)

private:
  Tokens t;
  RewriteHost& host;
  QString original;
  QVector<SiTableRef> tableRefs;  // every table qualified, with its alias
  int body = 0;                   // the statement after its common table expressions
  QStringList cteNames;
  void rejectVariables();
  // The statement's tokens as SQLite text; *params the `?` markers among them.
  QString sqliteText(const Tokens& toks, int* params) const;
  void aliasesOutsideTheirPlace();
  void convertFunctions();
  void nullifAsCase(int at);
  void coalesceOfNulls(int at);
  void collations();
  QString operandType(int last) const;
  void collateOperands();
  // ---- TOP: LIMIT at the end of its query; WITH TIES and PERCENT count their rows in a subquery

  struct TopRows {
    bool ties = false;
    bool percent = false;
    QString count;  // the number, or the parameter's marker
  };
  QVector<TopRows> tops;  // a LIMIT token's value "top:i" names its entry
  // The query a TOP's or OFFSET's LIMIT ends, read from its first SELECT.
  struct LimitedQuery {
    int select = -1;                 // the first SELECT of the query
    bool distinct = false;
    bool setOperation = false;       // UNION, EXCEPT or INTERSECT joins its queries
    bool allRows = false;            // one of them is UNION ALL
    bool exists = false;             // the query is EXISTS' operand
    int itemsBegin = 0, itemsEnd = 0;  // the first query's select list
    int order = -1;                  // ORDER of its ORDER BY, -1 none
    int end = 0;                     // its closing parenthesis or the statement's end
    QVector<Tokens> items;           // each item's expression, without its alias
    QStringList aliases;
    QVector<Tokens> keys;            // ORDER BY's keys as ranked: a position or alias as its item's expression
    QVector<int> keyItems;           // the item each key is, -1 none
  };
  LimitedQuery limitedQuery(int limit) const;
  void moveTop();
  void offsetFetch();
  Tokens pageCount(int from, int to, bool fetch) const;
  void pageCountsStandAlone() const;
  int topQueryEnd(int from, bool* setOperation, int* order) const;
  void topRowCounts();
  Tokens topCountQuery(const TopRows& top, int limit) const;
  void splitTies();
  bool numberedParams = false;  // `?` markers written as ?N: a check reads one twice
  void numberParams();
  void selectAliases();
  void fixItem(int from, int to);
  void commonTableExpressions();
  void deleteFrom();
  void qualifyTables();
  void schemaQualifiedColumns() const;

  // ---- binary values: SQL Server pads the shorter with 0x00 when comparing

  QHash<QString, bool> binaryNames;
  bool binaryName(const QString& name);
  int chainEnd(int i) const;
  int chainStart(int i) const;
  bool binaryRef(int from, int to);
  void wrap(int from, int to);
  static bool operand(const Token& k);
  int openingParen(int close) const;
  int leftOperand(int op) const;
  int rightOperand(int op) const;
  void expressionCollations();
  void itemCollations(const CollationLabeler& labeler);
  void localeCasing();
  void literalComparisons();
  bool typedAs(int from, int to, const char* type);
  bool typedRef(int from, int to, const char* type);
  void realLiterals();
  void temporalCasts();
  void insertDatetime2(int from, int to);
  void datetimeMeetsDatetime2();
  void binaryKeys();
  int byList(int from);

  // ---- REPLICATE: cut at 8,000 bytes unless its text is varchar(max) or nvarchar(max)

  QVector<std::pair<int, int>> callArguments(int open) const;
  void addReplicateLimit(int call, int limit);
  void replicateTypes();
  void replicateColumns();

  // ---- LIKE: SQL Server's patterns under the comparison's collation

  struct LikeSide {
    QString explicitCollation;  // a COLLATE clause
    QString columnCollation;    // the first text column named
    bool unicode = false;       // an nchar/nvarchar column or an N'...' literal
  };
  void noteOperand(int from, int to, LikeSide* side);
  static bool comparison(const Token& k);
  int likeLeftStart(int end) const;
  int likePatternEnd(int from) const;
  void likes();
  int qualifyAt(int i, bool target);
};

}  // namespace statement_rewrite
