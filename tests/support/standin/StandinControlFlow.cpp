#include "StandinControlFlow.h"

#include <vector>

#include "StandinScript.h"
#include "StandinStatements.h"
#include "StandinVariables.h"

namespace {

struct Node {
  enum class Kind { Statement, Block, If, While, Break, Continue, Return };
  Kind kind = Kind::Statement;
  int begin = 0;  // Statement: its tokens; If, While: the condition's
  int end = 0;
  std::vector<Node> body;  // Block: its statements; If: then [, else]; While: what it repeats
};

Token synth(TokKind kind, const QString& text) {
  Token t;
  t.kind = kind;
  t.text = t.value = text;
  return t;
}

class Parser {
public:
  explicit Parser(const Tokens& s) : s(s), n(int(s.size())) {}

  std::vector<Node> batch() {
    std::vector<Node> out;
    for (int i = skip(0); i < n; i = skip(i)) i = statement(i, &out);
    return out;
  }

private:
  const Tokens& s;
  int n;
  int loops = 0;  // WHILE around the statement being read

  int skip(int i) const {
    while (i < n && s[i].kind == TokKind::Semicolon) ++i;
    return i;
  }

  StandinError atEnd() const { return StandinError::syntax(n > 0 ? s[n - 1].text : QString(), QString()); }

  bool opensBlock(int i) const {
    if (!s[i].is("BEGIN")) return false;
    if (i + 1 >= n) return true;
    const Token& t = s[i + 1];
    return !(t.is("TRAN") || t.is("TRANSACTION") || t.is("DISTRIBUTED") || t.is("DIALOG") || t.is("CONVERSATION"));
  }

  // The condition of IF / WHILE ends where the statement it governs begins.
  int conditionEnd(int i) const {
    int depth = 0, cases = 0;
    for (; i < n; ++i) {
      const Token& t = s[i];
      if (t.kind == TokKind::LParen) ++depth;
      if (t.kind == TokKind::RParen) --depth;
      if (depth != 0) continue;
      if (t.kind == TokKind::Semicolon) return i;
      if (t.is("CASE"))
        ++cases;
      else if (t.is("END") && cases > 0)
        --cases;
      else if (cases == 0 && t.kind == TokKind::Word && IsStatementStart(t))
        return i;
    }
    return n;
  }

  // Reads the statement at i into *out; returns the index after it.
  int statement(int i, std::vector<Node>* out) {
    const Token& t = s[i];
    Node node;
    if (t.is("END") || t.is("ELSE")) throw KeywordSyntax(t);
    if (t.kind == TokKind::Semicolon) throw StandinError::syntax(t.text, QString());
    if (t.is("BEGIN") && i + 1 < n && (s[i + 1].is("TRY") || s[i + 1].is("CATCH")))
      throw StandinError::unsupported(QStringLiteral("TRY ... CATCH"), TokenText(s, i, qMin(n, i + 2)));
    if (opensBlock(i)) {
      node.kind = Node::Kind::Block;
      int j = i + 1;
      for (;;) {
        j = skip(j);
        if (j >= n) throw atEnd();
        if (s[j].is("END")) break;
        j = statement(j, &node.body);
      }
      if (node.body.empty()) throw KeywordSyntax(s[j]);  // BEGIN END holds a statement
      out->push_back(std::move(node));
      return j + 1;
    }
    if (t.is("IF") || t.is("WHILE")) {
      const bool loop = t.is("WHILE");
      node.kind = loop ? Node::Kind::While : Node::Kind::If;
      node.begin = i + 1;
      node.end = conditionEnd(i + 1);
      if (node.end >= n) throw atEnd();
      if (node.end == node.begin) throw StandinError::syntax(s[node.end].text, QString());
      loops += loop ? 1 : 0;
      int j = statement(node.end, &node.body);
      loops -= loop ? 1 : 0;
      const int k = skip(j);
      if (!loop && k < n && s[k].is("ELSE")) {
        if (k + 1 >= n) throw atEnd();
        j = statement(k + 1, &node.body);
      }
      out->push_back(std::move(node));
      return j;
    }
    if (t.is("BREAK") || t.is("CONTINUE")) {
      if (loops == 0)
        throw StandinError(
            t.is("BREAK") ? 135 : 136, QStringLiteral("42000"),
            QStringLiteral("Cannot use a %1 statement outside the scope of a WHILE statement.").arg(t.text.toUpper()),
            15);
      node.kind = t.is("BREAK") ? Node::Kind::Break : Node::Kind::Continue;
      out->push_back(std::move(node));
      return i + 1;
    }
    node.kind = t.is("RETURN") ? Node::Kind::Return : Node::Kind::Statement;
    node.begin = i;
    node.end = StatementEnd(s, i);
    const int end = node.end;
    out->push_back(std::move(node));
    return end;
  }
};

// The body of CREATE PROCEDURE, FUNCTION, TRIGGER or VIEW: kept as text, its
// variables are its own.
bool definesModule(const Tokens& s, int b, int e) {
  if (!(s[b].is("CREATE") || s[b].is("ALTER")) || b + 1 >= e) return false;
  const Token& k = s[b + 1];
  return k.is("PROC") || k.is("PROCEDURE") || k.is("FUNCTION") || k.is("TRIGGER") || k.is("VIEW");
}

enum class Flow { Next, Break, Continue, Return };

class Runner {
public:
  Runner(const QString& text, const Tokens& s, BatchHost& host)
      : text(text), s(s), host(host), vars(host.majorVersion(), text) {}

  void run(const std::vector<Node>& nodes, bool stream) {
    for (const Node& node : nodes) compile(node, &node == &nodes.front());
    for (size_t k = 0; k < nodes.size(); ++k) {
      const bool last = k + 1 == nodes.size();
      if (exec(nodes[k], k == 0, stream && last) == Flow::Return) break;
    }
    if (errors.empty()) return;
    StandinError head = errors.front();
    for (size_t k = 1; k < errors.size(); ++k) head.addFollowing(errors[k]);
    head.setBatchRanOn(!aborted);
    throw head;
  }

private:
  const QString& text;
  const Tokens& s;
  BatchHost& host;
  BatchVariables vars;
  std::vector<StandinError> errors;
  bool aborted = false;
  int lastError = 0;

  // A procedure called by name: EXEC proc, or proc alone as the batch's first statement.
  bool calls(int b, bool first) const {
    return s[b].is("EXEC") || s[b].is("EXECUTE") || (first && s[b].isName() && !IsStatementStart(s[b]));
  }

  // What SQL Server checks as it compiles the batch: each variable declared before it is read.
  void compile(const Node& node, bool first) {
    switch (node.kind) {
      case Node::Kind::Statement:
        if (definesModule(s, node.begin, node.end)) return;
        if (s[node.begin].is("DECLARE"))
          vars.declare(s, node.begin, node.end);
        else
          vars.checkDeclared(s, node.begin, node.end, calls(node.begin, first));
        return;
      case Node::Kind::If:
      case Node::Kind::While:
        vars.checkDeclared(s, node.begin, node.end, false);
        break;
      case Node::Kind::Return:
        vars.checkDeclared(s, node.begin, node.end, false);
        return;
      default:
        break;
    }
    for (const Node& child : node.body) compile(child, false);
  }

  Flow exec(const Node& node, bool first, bool stream) {
    switch (node.kind) {
      case Node::Kind::Statement:
        statement(node.begin, node.end, first, stream);
        break;
      case Node::Kind::Block:
        for (const Node& child : node.body) {
          const Flow f = exec(child, false, false);
          if (f != Flow::Next) return f;
        }
        break;
      case Node::Kind::If: {
        const bool yes = condition(node);
        if (aborted) return Flow::Return;
        if (yes) return exec(node.body[0], false, false);
        if (node.body.size() > 1) return exec(node.body[1], false, false);
        break;
      }
      case Node::Kind::While:
        for (;;) {
          const bool yes = condition(node);
          if (aborted) return Flow::Return;
          if (!yes) break;
          const Flow f = exec(node.body[0], false, false);
          if (f == Flow::Break) break;
          if (f == Flow::Return) return f;
        }
        break;
      case Node::Kind::Break:
        return Flow::Break;
      case Node::Kind::Continue:
        return Flow::Continue;
      case Node::Kind::Return:
        return Flow::Return;
    }
    return aborted ? Flow::Return : Flow::Next;
  }

  void updateSystemValues() {
    vars.setSystemValue(QStringLiteral("@@ERROR"), lastError);
    vars.setSystemValue(QStringLiteral("@@TRANCOUNT"), host.transactionCount());
    vars.setSystemValue(QStringLiteral("@@ROWCOUNT"), host.rowCount());
    vars.setSystemValue(QStringLiteral("@@IDENTITY"), host.lastIdentity());
  }

  QVector<QVariantList> query(const Tokens& select, const QString& original) { return host.query(select, original); }

  bool condition(const Node& node) {
    try {
      updateSystemValues();
      Tokens q{synth(TokKind::Word, QStringLiteral("SELECT")), synth(TokKind::Word, QStringLiteral("CASE")),
               synth(TokKind::Word, QStringLiteral("WHEN"))};
      q += vars.substitute(s, node.begin, node.end, false);
      q << synth(TokKind::Word, QStringLiteral("THEN")) << synth(TokKind::Number, QStringLiteral("1"))
        << synth(TokKind::Word, QStringLiteral("ELSE")) << synth(TokKind::Number, QStringLiteral("0"))
        << synth(TokKind::Word, QStringLiteral("END"));
      const QVector<QVariantList> rows = query(q, WrittenText(text, s, node.begin - 1, node.end));
      lastError = 0;  // IF and WHILE set @@ERROR as any statement does
      return !rows.isEmpty() && rows.first().value(0).toLongLong() == 1;
    } catch (const StandinError& e) {
      failed(e);
      return false;
    }
  }

  void statement(int b, int e, bool first, bool stream) {
    try {
      updateSystemValues();
      const Token& f = s[b];
      if (f.is("RAISERROR")) {
        const Tokens t = vars.substitute(s, b, e, false);
        const std::optional<StandinError> raised = RaiseErrorStatement(t, 0, int(t.size()), host.majorVersion());
        lastError = raised ? raised->number() : 0;
        if (raised) errors.push_back(*raised);                   // the batch goes on, even with XACT_ABORT ON
        if (raised && raised->severity() >= 20) aborted = true;  // fatal: the server ends the batch
        host.setRowCount(0);
        return;
      }
      if (f.is("PRINT")) {
        const Tokens t = vars.substitute(s, b, e, false);
        bool literals = true;
        for (qsizetype k = 1; k < t.size(); ++k)
          literals &= t[k].kind == TokKind::String || t[k].kind == TokKind::Number || t[k].isOp("+") ||
                      t[k].kind == TokKind::LParen || t[k].kind == TokKind::RParen || t[k].is("NULL");
        if (literals || t.size() < 2) {
          PrintStatement(t, 0, int(t.size()), WrittenText(text, s, b, e));
        } else {
          // The message goes nowhere; its expression still has to hold.
          Tokens q{synth(TokKind::Word, QStringLiteral("SELECT"))};
          q += t.mid(1);
          query(q, WrittenText(text, s, b, e));
        }
        lastError = 0;
        host.setRowCount(0);
        return;
      }
      const bool module = definesModule(s, b, e);
      // An assignment sets @@ROWCOUNT to the rows its query read (1 for SET @v = ...).
      qint64 read = -1;
      const BatchQuery counted = [this, &read](const Tokens& q, const QString& o) {
        QVector<QVariantList> rows = query(q, o);
        read = rows.size();
        return rows;
      };
      if (!module && vars.run(s, b, e, counted)) {
        lastError = 0;
        if (read >= 0) host.setRowCount(read);
        return;
      }
      bool reads = false;
      for (int k = b; k < e && !module; ++k) reads |= s[k].kind == TokKind::Variable;
      if (reads) {
        const Tokens t = vars.substitute(s, b, e, calls(b, first));
        host.runStatement(t, 0, int(t.size()), text, first, stream);
      } else {
        host.runStatement(s, b, e, text, first, stream);
      }
      lastError = 0;
    } catch (const StandinError& e) {
      failed(e);
    }
  }

  void failed(const StandinError& e) {
    errors.push_back(e);
    lastError = e.number();
    host.setRowCount(0);
    // The error an EXEC ('...') batch ended with: that batch ran on, or was aborted.
    const bool goesOn =
        e.batchRanOn() == 1 || (e.batchRanOn() == -1 && !host.xactAbort() && EndsStatementOnly(e.number()));
    if (goesOn) return;
    aborted = true;
    if (host.xactAbort() && e.batchRanOn() == -1) host.rollbackTransaction();
  }
};

}  // namespace

bool EndsStatementOnly(int number) {
  switch (number) {
    case 515:   // NULL not allowed
    case 544:   // identity value with IDENTITY_INSERT OFF
    case 545:   // identity value missing with IDENTITY_INSERT ON
    case 547:   // foreign key or check
    case 2601:  // duplicate row of a unique index
    case 2627:  // duplicate key of a constraint
    case 2628:  // string or binary data would be truncated (naming the column)
    case 8152:  // string or binary data would be truncated
    case 220:   // arithmetic overflow (tinyint, smallint)
    case 8115:  // arithmetic overflow
    case 8101:  // identity value without a column list
    case 8107:  // IDENTITY_INSERT already ON for another table
    case 2714:  // object exists
    case 1801:  // database exists
    case 3701:  // cannot drop: does not exist
    case 3702:  // cannot drop: in use
    case 5011:  // ALTER DATABASE of an unknown database
    case 3902:  // COMMIT without a transaction
    case 3903:  // ROLLBACK without a transaction
    case 1505:  // a unique index over a key held twice
    case 4901:  // a NOT NULL column added to a table with rows
    case 4712:  // TRUNCATE TABLE of a table a foreign key references
      return true;
    default:
      return false;
  }
}

void RunBatch(const QString& text, BatchHost& host, bool stream) {
  const Tokens sig = Significant(Tokenize(text));
  const std::vector<Node> nodes = Parser(sig).batch();
  Runner(text, sig, host).run(nodes, stream);
}
