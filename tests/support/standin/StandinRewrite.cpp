#include "StandinRewrite.h"

#include <QHash>
#include <QSet>

#include "StandinError.h"
#include "StandinSqlite.h"

namespace {

Token synth(const QString& text, TokKind kind = TokKind::Word) {
  Token t;
  t.kind = kind;
  t.text = text;
  t.value = text;
  return t;
}

bool isWordToken(const Token& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (t.is(w)) return true;
  return false;
}

// Words after a table name that cannot be its alias.
bool endsTableRef(const Token& t) {
  return isWordToken(t, {"WHERE", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "ORDER",
                         "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "SET", "VALUES", "SELECT", "DEFAULT",
                         "OUTPUT", "WITH", "FROM", "OPTION", "FOR", "INTO", "USING", "LIMIT"});
}

QString sqliteCastType(const QString& typeName) {
  const QString t = typeName.toLower();
  static const QSet<QString> ints = {QStringLiteral("int"), QStringLiteral("bigint"), QStringLiteral("smallint"),
                                     QStringLiteral("tinyint"), QStringLiteral("bit")};
  static const QSet<QString> reals = {QStringLiteral("float"), QStringLiteral("real")};
  static const QSet<QString> nums = {QStringLiteral("decimal"), QStringLiteral("dec"), QStringLiteral("numeric"), QStringLiteral("money"),
                                     QStringLiteral("smallmoney")};
  static const QSet<QString> blobs = {QStringLiteral("binary"), QStringLiteral("varbinary"), QStringLiteral("image")};
  if (ints.contains(t)) return QStringLiteral("INTEGER");
  if (reals.contains(t)) return QStringLiteral("REAL");
  if (nums.contains(t)) return QStringLiteral("NUMERIC");
  if (blobs.contains(t)) return QStringLiteral("BLOB");
  return QStringLiteral("TEXT");
}

// Index after a type written as name [ ( a [, b] ) ].
int skipType(const Tokens& s, int at, int end) {
  if (at >= end || s[at].kind != TokKind::Word) throw StandinError::syntax(at < end ? s[at].text : QString(), QStringLiteral("type expected"));
  ++at;
  if (at < end && s[at].kind == TokKind::LParen) {
    const int close = MatchingParen(s, at);
    if (close < 0 || close >= end) throw StandinError::syntax(s[at].text, QStringLiteral("unbalanced parenthesis"));
    at = close + 1;
  }
  return at;
}

class Rewriter {
public:
  Rewriter(Tokens toks, RewriteHost& host, QString original) : t(std::move(toks)), host(host), original(std::move(original)) {}

  QString run(int* params) {
    rejectVariables();
    convertFunctions();
    collations();
    moveTop();
    selectAliases();
    deleteFrom();
    qualifyTables();
    QStringList out;
    int count = 0;
    for (int i = 0; i < t.size(); ++i) {
      const Token& k = t[i];
      switch (k.kind) {
        case TokKind::String: out << QuoteSqlString(k.value); break;
        case TokKind::Quoted: out << QuoteSqliteName(k.value); break;
        case TokKind::Binary: out << QStringLiteral("X'%1'").arg(k.value.size() % 2 ? u'0' + k.value : k.value); break;
        case TokKind::Param: ++count; out << k.text; break;
        case TokKind::Number: {
          // A decimal literal of more digits than a double holds goes as text,
          // so a decimal column stores every digit (SQLite keeps such text as it is).
          // A money constant ($12.50) is its number.
          const QString number = k.text.startsWith(u'$') ? k.text.mid(1) : k.text;
          int significant = 0;
          for (QChar c : number) significant += c.isDigit() ? 1 : 0;
          const bool plain = !number.contains(u'e', Qt::CaseInsensitive);
          if (plain && (significant > 18 || (significant > 15 && number.contains(u'.')))) {
            // A unary minus belongs to the text: "- 'x'" would make a double of it.
            const bool unary = i > 0 && t[i - 1].isOp("-") &&
                               (i < 2 || t[i - 2].kind == TokKind::Op || t[i - 2].kind == TokKind::LParen ||
                                t[i - 2].kind == TokKind::Comma || t[i - 2].is("SELECT") || t[i - 2].is("WHERE") ||
                                t[i - 2].is("AND") || t[i - 2].is("OR") || t[i - 2].is("THEN") || t[i - 2].is("ELSE") ||
                                t[i - 2].is("WHEN"));
            if (unary && !out.isEmpty()) out.removeLast();
            out << QuoteSqlString(unary ? u'-' + number : number);
          } else {
            out << number;
          }
          break;
        }
        case TokKind::Op:
          if (k.text == QLatin1String("+") &&
              ((i > 0 && t[i - 1].kind == TokKind::String) || (i + 1 < t.size() && t[i + 1].kind == TokKind::String)))
            out << QStringLiteral("||");
          else
            out << k.text;
          break;
        default: out << k.text;
      }
    }
    if (params) *params = count;
    return out.join(u' ');
  }

private:
  Tokens t;
  RewriteHost& host;
  QString original;

  void rejectVariables() {
    for (const Token& k : t)
      if (k.kind == TokKind::Variable) throw StandinError::unsupported(QStringLiteral("variable %1").arg(k.text), original);
  }

  void convertFunctions() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (t[i].kind != TokKind::Word || t[i + 1].kind != TokKind::LParen) continue;
      if (t[i].is("ISNULL")) {
        t[i] = synth(QStringLiteral("IFNULL"));
      } else if (t[i].is("SUBSTRING")) {
        t[i] = synth(QStringLiteral("SUBSTR"));
      } else if (t[i].is("CONVERT")) {
        const int close = MatchingParen(t, i + 1);
        if (close < 0) throw StandinError::syntax(t[i].text, QStringLiteral("unbalanced CONVERT"));
        const int typeEnd = skipType(t, i + 2, close);
        if (typeEnd >= close || t[typeEnd].kind != TokKind::Comma)
          throw StandinError::syntax(t[i].text, QStringLiteral("CONVERT(type, expression) expected"));
        int exprEnd = typeEnd + 1;
        int depth = 0;
        for (; exprEnd < close; ++exprEnd) {
          if (t[exprEnd].kind == TokKind::LParen) ++depth;
          if (t[exprEnd].kind == TokKind::RParen) --depth;
          if (depth == 0 && t[exprEnd].kind == TokKind::Comma) break;  // style argument: ignored
        }
        Tokens repl;
        repl << synth(QStringLiteral("CAST")) << synth(QStringLiteral("("), TokKind::LParen);
        for (int k = typeEnd + 1; k < exprEnd; ++k) repl << t[k];
        repl << synth(QStringLiteral("AS")) << synth(sqliteCastType(t[i + 2].text))
             << synth(QStringLiteral(")"), TokKind::RParen);
        t.remove(i, close - i + 1);
        for (int k = 0; k < repl.size(); ++k) t.insert(i + k, repl[k]);
      } else if (t[i].is("CAST")) {
        const int close = MatchingParen(t, i + 1);
        if (close < 0) throw StandinError::syntax(t[i].text, QStringLiteral("unbalanced CAST"));
        int depth = 0;
        int as = -1;
        for (int k = i + 1; k < close; ++k) {
          if (t[k].kind == TokKind::LParen) ++depth;
          if (t[k].kind == TokKind::RParen) --depth;
          if (depth == 1 && t[k].is("AS")) as = k;
        }
        if (as < 0 || as + 1 >= close) throw StandinError::syntax(t[i].text, QStringLiteral("CAST(x AS type) expected"));
        const QString type = sqliteCastType(t[as + 1].text);
        t.remove(as + 1, close - as - 1);
        t.insert(as + 1, synth(type));
      }
    }
  }

  // expr COLLATE name: sorted and compared under that collation.
  void collations() {
    for (int i = 0; i < t.size(); ++i) {
      if (!t[i].is("COLLATE")) continue;
      if (i + 1 >= t.size() || t[i + 1].kind != TokKind::Word)
        throw StandinError::syntax(t[i].text, QStringLiteral("collation name expected"));
      t[i + 1] = synth(QString::fromLatin1(ClauseCollation(t[i + 1].text)));
    }
  }

  // SELECT [ALL|DISTINCT] TOP n|(n) ...  ->  ... LIMIT n at the end of that query.
  void moveTop() {
    struct Pending {
      int depth;
      QString count;
    };
    QVector<Pending> pending;
    int depth = 0;
    for (int i = 0; i < t.size(); ++i) {
      if (t[i].kind == TokKind::LParen) ++depth;
      if (t[i].kind == TokKind::RParen) {
        if (!pending.isEmpty() && pending.last().depth == depth) {
          t.insert(i, synth(QStringLiteral("LIMIT")));
          t.insert(i + 1, synth(pending.last().count, TokKind::Number));
          pending.removeLast();
          i += 2;
        }
        --depth;
        continue;
      }
      if (!t[i].is("SELECT")) continue;
      int j = i + 1;
      if (j < t.size() && (t[j].is("DISTINCT") || t[j].is("ALL"))) ++j;
      if (j >= t.size() || !t[j].is("TOP")) continue;
      int k = j + 1;
      QString count;
      if (k < t.size() && t[k].kind == TokKind::LParen && k + 2 < t.size() && t[k + 2].kind == TokKind::RParen) {
        count = t[k + 1].text;
        k += 3;
      } else if (k < t.size() && (t[k].kind == TokKind::Number || t[k].kind == TokKind::Param)) {
        count = t[k].text;
        k += 1;
      } else {
        throw StandinError::syntax(QStringLiteral("TOP"), QStringLiteral("TOP n expected"));
      }
      if (k < t.size() && (t[k].is("PERCENT") || (t[k].is("WITH") && k + 1 < t.size() && t[k + 1].is("TIES"))))
        throw StandinError::unsupported(QStringLiteral("TOP ... PERCENT / WITH TIES"), original);
      t.remove(j, k - j);
      pending.push_back({depth, count});
    }
    while (!pending.isEmpty()) {
      t << synth(QStringLiteral("LIMIT")) << synth(pending.last().count, TokKind::Number);
      pending.removeLast();
    }
  }

  // SELECT alias = expr, ...  ->  SELECT expr AS alias, ...
  void selectAliases() {
    for (int i = 0; i < t.size(); ++i) {
      if (!t[i].is("SELECT")) continue;
      int k = i + 1;
      if (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL"))) ++k;
      int itemStart = k;
      int depth = 0;
      for (; k <= t.size(); ++k) {
        const bool atEnd = k == t.size();
        if (!atEnd && t[k].kind == TokKind::LParen) ++depth;
        if (!atEnd && t[k].kind == TokKind::RParen) {
          if (depth == 0) {
            fixItem(itemStart, k);
            break;
          }
          --depth;
        }
        if (depth == 0 && (atEnd || t[k].kind == TokKind::Comma || t[k].is("FROM") || t[k].is("INTO") ||
                           t[k].is("WHERE") || t[k].is("UNION") || t[k].is("ORDER") || t[k].is("LIMIT"))) {
          const int before = t.size();
          fixItem(itemStart, k);
          k += t.size() - before;
          if (atEnd || t[k].kind != TokKind::Comma) break;
          itemStart = k + 1;
        }
      }
    }
  }

  void fixItem(int from, int to) {
    if (to - from < 3 || !t[from].isName() || !t[from + 1].isOp("=")) return;
    const Token alias = t[from];
    t.remove(from, 2);
    const int exprEnd = to - 2;
    t.insert(exprEnd, synth(QStringLiteral("AS")));
    t.insert(exprEnd + 1, alias);
  }

  void deleteFrom() {
    if (!t.isEmpty() && t[0].is("DELETE") && t.size() > 1 && !t[1].is("FROM") && t[1].isName())
      t.insert(1, synth(QStringLiteral("FROM")));
  }

  void qualifyTables() {
    QVector<bool> inFrom(1, false);
    int depth = 0;
    bool expect = false;
    bool target = false;  // INSERT/INTO/UPDATE target: "(" after it is a column list
    for (int i = 0; i < t.size(); ++i) {
      const Token k = t[i];
      if (expect) {
        expect = false;
        if (k.isName()) {
          i = qualifyAt(i, target);
          continue;
        }
      }
      if (k.kind == TokKind::LParen) {
        ++depth;
        if (inFrom.size() <= depth) inFrom.resize(depth + 1);
        inFrom[depth] = false;
        continue;
      }
      if (k.kind == TokKind::RParen) {
        if (depth > 0) --depth;
        continue;
      }
      if (k.is("FROM")) {
        inFrom[depth] = true;
        expect = true;
        target = false;
      } else if (k.is("JOIN")) {
        expect = true;
        target = false;
      } else if (k.is("INTO") || (k.is("UPDATE") && i == 0) ||
                 (k.is("INSERT") && i + 1 < t.size() && !t[i + 1].is("INTO"))) {
        expect = true;
        target = true;
      } else if (k.kind == TokKind::Comma && inFrom[depth]) {
        expect = true;
        target = false;
      } else if (isWordToken(k, {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "SET",
                                 "VALUES", "LIMIT", "ON"})) {
        inFrom[depth] = false;
        if (k.is("ON")) inFrom[depth] = true;  // ... JOIN b ON x = y, c
      }
    }
  }

  // Replaces the name at i with its SQLite form; returns the index of the
  // last token of the reference.
  int qualifyAt(int i, bool target) {
    QStringList parts;
    int next = ReadNameParts(t, i, t.size(), &parts);
    if (!target && next < t.size() && t[next].kind == TokKind::LParen)
      throw StandinError::unsupported(QStringLiteral("table-valued function %1").arg(parts.join(u'.')), original);
    QString sqliteName;
    try {
      sqliteName = host.qualifyTable(parts);
    } catch (const StandinError& e) {
      if (e.number() != StandinError::kUnsupported) throw;
      throw StandinError::unsupported(parts.join(u'.'), original);
    }
    t.remove(i, next - i);
    t.insert(i, synth(sqliteName));
    if (target) return i;
    // Optional alias, then table hints.
    int j = i + 1;
    const bool aliased = j < t.size() && (t[j].is("AS") || (t[j].isName() && !endsTableRef(t[j])));
    // A view read as its query keeps its name for column references.
    if (!aliased && sqliteName.startsWith(u'(')) t[i] = synth(sqliteName + QStringLiteral(" AS ") + QuoteSqliteName(parts.last()));
    if (j < t.size() && t[j].is("AS")) ++j;
    if (j < t.size() && t[j].isName() && !endsTableRef(t[j])) ++j;
    if (j + 1 < t.size() && t[j].is("WITH") && t[j + 1].kind == TokKind::LParen) {
      const int close = MatchingParen(t, j + 1);
      if (close > 0) t.remove(j, close - j + 1);
    }
    return i;
  }
};

}  // namespace

int ReadNameParts(const Tokens& sig, int at, int end, QStringList* parts) {
  parts->clear();
  if (at >= end || !sig[at].isName()) throw StandinError::syntax(at < end ? sig[at].text : QString(), QStringLiteral("name expected"));
  parts->append(sig[at].value);
  int i = at + 1;
  while (i < end && sig[i].kind == TokKind::Dot) {
    if (i + 1 < end && sig[i + 1].kind == TokKind::Dot) {  // a..b: default schema
      parts->append(QString());
      i += 1;
      continue;
    }
    if (i + 1 >= end || !sig[i + 1].isName()) break;
    parts->append(sig[i + 1].value);
    i += 2;
  }
  return i;
}

QString RewriteStatement(const Tokens& sig, int begin, int end, RewriteHost& host, int* params,
                         const QString& original) {
  Tokens part = sig.mid(begin, end - begin);
  QStringList text;
  for (const Token& k : part) text << k.text;
  Rewriter r(part, host, original.isEmpty() ? text.join(u' ') : original);
  return r.run(params);
}
