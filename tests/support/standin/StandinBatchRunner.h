#pragma once
// The inside of RunBatch: one batch's statements run with their blocks,
// variables and errors. Its members live by concern: the run itself
// (StandinControlFlow.cpp), what the batch's compile checks first
// (StandinBatchCompile.cpp), calls of procedures and sp_executesql
// (StandinBatchCalls.cpp), errors with TRY ... CATCH and THROW
// (StandinBatchCatch.cpp), and cursors (StandinBatchCursors.cpp).
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "StandinBatchParser.h"
#include "StandinControlFlow.h"
#include "StandinCursors.h"
#include "StandinError.h"
#include "StandinLexer.h"
#include "StandinVariables.h"

namespace standin_batch {

enum class Flow { Next, Break, Continue, Return, Catch, Goto };

// How an error came: from a statement, RAISERROR (the batch goes on) or THROW (the batch ends).
enum class Origin { Statement, Raised, Thrown };

inline StandinError compileError(int number, const QString& message) {
  return StandinError(number, QStringLiteral("42000"), message, 15);
}

// The line of `batch` at character `pos`, from 1.
inline int lineAt(const QString& batch, int pos) { return int(QStringView(batch).left(pos).count(u'\n')) + 1; }

class Runner {
public:
  Runner(const QString& text, const Tokens& s, BatchHost& host, std::optional<ModuleBody> module,
         const StandinError* inherited)
      : text(text), s(s), host(host), vars(host.majorVersion(), text), module(std::move(module)),
        inherited(inherited) {}

  void declareParameters(const std::vector<BatchParameter>& parameters);

  bool function = false;  // a user function's body

  void run(const std::vector<BatchNode>& nodes, bool stream, std::vector<BatchParameter>* parameters);

private:
  const QString& text;
  const Tokens& s;
  BatchHost& host;
  BatchVariables vars;
  std::vector<StandinError> errors;
  bool aborted = false;
  int lastError = 0;
  int line = 1;                          // of the statement running
  int tries = 0;                         // TRY blocks of this batch running
  std::optional<StandinError> pending;   // the error a TRY block passes to its CATCH block
  std::vector<StandinError> handling;    // the errors of the CATCH blocks running, innermost last
  QString gotoLabel;                     // the label a GOTO is going to
  std::vector<QString> tables;           // the tables of its table variables
  std::optional<ModuleBody> module;      // a procedure's or trigger's body: RETURN may give a value
  const StandinError* inherited;         // the error its caller's CATCH handles, if any
  QHash<int, CompiledAs> compiledAs;     // statements (their first token) as the batch's compile found them
  bool ran = false;                      // a statement of the batch ran
  bool ranBefore = false;                // ... before the one running
  int runningFrom = 0, runningTo = 0;    // the statement or condition running
  QHash<QString, std::shared_ptr<Cursor>> localCursors;     // LOCAL cursors, by lower-case name
  QHash<QString, std::shared_ptr<Cursor>> cursorVariables;  // cursor variables given a cursor

  // The run: blocks, statements, variables.
  void running(int b, int e, bool counts);
  bool readsValues(int b, int e) const;
  Tokens conditionQuery(const BatchNode& node) const;
  bool assigns(int b, int e) const;
  Flow runList(const std::vector<BatchNode>& nodes, bool top, bool stream);
  void checkCancel() const;
  Flow after() const;
  void refuseSkippedUse(const BatchNode& skipped) const;
  Flow exec(const BatchNode& node, bool first, bool stream);
  void updateSystemValues();
  QVector<QVariantList> query(const Tokens& select, const QString& original);
  bool condition(const BatchNode& node);
  QVariant returnValue(const BatchNode& node);
  static bool writes(const Token& f);
  void statement(int b, int e, bool first, bool stream);
  bool declaresTable(int b, int e);
  void dropTables();

  // The batch's compile, before any of it runs.
  void precompile(const std::vector<BatchNode>& nodes);
  template <typename Check>
  void compiling(int at, Check check);
  QVector<Tokens> compiledForms(const BatchNode& node, bool condition, bool first) const;
  void precompileOne(const BatchNode& node, bool condition, bool first, BatchCompile& done);
  StandinError unboundValue(const StandinError& error, int b, int e) const;
  StandinError printedSubquery(int b, int e) const;
  static bool literalsOnly(const Tokens& t);
  bool calls(int b, bool first) const;
  void compile(const BatchNode& node, bool first);
  void checkLabels(const std::vector<BatchNode>& nodes);
  int labelIn(const std::vector<BatchNode>& list, const QString& name) const;

  // Procedures and sp_executesql called.
  struct Argument {
    QString name;
    int from, to;
    bool output = false;
  };
  bool executesSql(int b, int e) const;
  QVariant argumentValue(int from, int to);
  bool unicodeArgument(int from, int to) const;
  std::vector<Argument> callArguments(int args, int e) const;
  void bindArguments(const std::vector<Argument>& list, size_t first, const QString& procedure,
                     std::vector<BatchParameter>& parameters, std::vector<QString>& outputs);
  void runWithParameters(const QString& statement, std::vector<BatchParameter>& parameters,
                         const std::vector<QString>& outputs);
  void executeSql(int b, int e);
  int procedureNameAt(int b, int e, bool first) const;
  QStringList procedureName(int at, int e, int* args) const;
  void callProcedure(int b, int at, int e);
  static QVariant returnStatus(const std::optional<QVariant>& returned, const QString& original);
  void readOutputs(const std::vector<BatchParameter>& parameters, const std::vector<QString>& outputs);
  void call(int b, int e);
  int insertedExec(int b, int e) const;
  void insertExec(int b, int x, int e);

  // Cursors (StandinBatchCursors.cpp).
  void cursorStatement(int b, int e);
  void declareCursor(int b, int e, const QString& original);
  void setCursorVariable(int b, int e, const QString& original);
  std::shared_ptr<Cursor> madeCursor(const CursorDeclaration& d, const QString& name, const QString& original);
  std::shared_ptr<Cursor> cursorAt(int& k, int e, QString* shown, const QString& original) const;
  std::shared_ptr<Cursor> namedCursor(int b, int e, QString* shown, const QString& original) const;
  CursorRows readCursor(Cursor& c, const QString& original);
  void openCursor(int b, int e, const QString& original);
  void fetchCursor(int b, int e, const QString& original);
  int fetchOffset(int& k, int e, const QString& original);
  void assignFetched(Cursor& c, const QVariantList& row, const QStringList& into, int b, const QString& original);
  QVariantList baseRow(Cursor& c, const QVariant& key, const QString& original);
  int currentOfAt(int b, int e) const;
  bool uniquelyKeyed(const Cursor& c, const QString& original);
  QStringList tableColumns(const Cursor& c, const QString& original);
  void positionedChange(int b, int e, const QString& original);
  void closeCursor(int b, int e, const QString& original);
  void deallocateCursor(int b, int e, const QString& original);
  Tokens withCursorStatus(const Tokens& t) const;
  int cursorStatus(const QString& kind, const QString& name, const QString& original) const;
  void updateCursorValues();

  // Errors: TRY ... CATCH, THROW, whether the batch goes on.
  Flow tryCatch(const BatchNode& node);
  bool doomedNow() const;
  const StandinError* handled() const;
  Tokens withErrorFunctions(const Tokens& t) const;
  void throwStatement(int b, int e);
  void failed(const StandinError& error, Origin origin = Origin::Statement);
};

}  // namespace standin_batch
