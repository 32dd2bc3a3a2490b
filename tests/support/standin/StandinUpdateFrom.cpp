#include "StandinUpdateFrom.h"

#include "StandinError.h"

namespace {

Token word(const char* text, TokKind kind = TokKind::Word) {
  Token t;
  t.kind = kind;
  t.text = t.value = QLatin1String(text);
  return t;
}

// One table of the FROM list: its tokens (name or subquery, hints left in),
// its alias and the condition that joined it.
struct Source {
  Tokens table;   // name or subquery, alias, hints
  Tokens named;   // the name or subquery alone
  QString alias;
  QString name;  // last part of a table's name, "" for a subquery
  Tokens on;
};

int close(const Tokens& s, int open) {
  const int c = MatchingParen(s, open);
  if (c < 0) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced parenthesis"));
  return c;
}

bool joinWord(const Token& t) {
  return t.is("JOIN") || t.is("INNER") || t.is("CROSS") || t.is("LEFT") || t.is("RIGHT") || t.is("FULL") ||
         t.is("OUTER");
}

}  // namespace

Tokens UpdateFromForSqlite(const Tokens& s, int b, int e) {
  int set = -1, from = -1, where = -1, option = -1;
  for (int i = b + 1, depth = 0; i < e; ++i) {
    if (s[i].kind == TokKind::LParen) ++depth;
    if (s[i].kind == TokKind::RParen) --depth;
    if (depth != 0) continue;
    if (set < 0 && s[i].is("SET")) set = i;
    else if (set >= 0 && from < 0 && where < 0 && s[i].is("FROM")) from = i;
    else if (from >= 0 && where < 0 && s[i].is("WHERE")) where = i;
    else if (s[i].is("OPTION")) option = i;
  }
  if (set < 0 || from < 0) return s.mid(b, e - b);
  const QString original = TokenText(s, b, e);
  const int fromEnd = where >= 0 ? where : (option >= 0 ? option : e);
  const int whereEnd = option >= 0 ? option : e;

  // The FROM list, table by table.
  QVector<Source> sources;
  for (int i = from + 1; i < fromEnd;) {
    Source src;
    if (!sources.isEmpty()) {
      if (s[i].kind == TokKind::Comma) {
        ++i;
      } else {
        bool outer = false;
        while (i < fromEnd && joinWord(s[i]) && !s[i].is("JOIN")) {
          outer |= s[i].is("LEFT") || s[i].is("RIGHT") || s[i].is("FULL") || s[i].is("OUTER");
          ++i;
        }
        if (i >= fromEnd || !s[i].is("JOIN"))
          throw StandinError::unsupported(QStringLiteral("UPDATE ... FROM with %1").arg(s.value(i).text), original);
        if (outer) throw StandinError::unsupported(QStringLiteral("UPDATE ... FROM with an outer join"), original);
        ++i;
      }
    }
    const int start = i;
    if (i < fromEnd && s[i].kind == TokKind::LParen) {
      i = close(s, i) + 1;
    } else {
      while (i < fromEnd && s[i].isName()) {
        src.name = s[i].value;
        ++i;
        if (i < fromEnd && s[i].kind == TokKind::Dot) ++i;
        else break;
      }
    }
    if (i == start)
      throw StandinError::unsupported(QStringLiteral("UPDATE ... FROM of %1").arg(s.value(i).text), original);
    src.named = s.mid(start, i - start);
    if (i < fromEnd && s[i].is("AS")) ++i;
    if (i < fromEnd && s[i].isName() && !joinWord(s[i]) && !s[i].is("ON") && !s[i].is("WITH")) {
      src.alias = s[i].value;
      ++i;
      // A derived table's column list: AS s (a, b).
      if (i < fromEnd && src.name.isEmpty() && s[i].kind == TokKind::LParen) i = close(s, i) + 1;
    }
    if (i + 1 < fromEnd && s[i].is("WITH") && s[i + 1].kind == TokKind::LParen) i = close(s, i + 1) + 1;
    src.table = s.mid(start, i - start);
    if (i < fromEnd && s[i].is("ON")) {
      const int onStart = ++i;
      for (int depth = 0; i < fromEnd; ++i) {
        if (s[i].kind == TokKind::LParen) ++depth;
        if (s[i].kind == TokKind::RParen) --depth;
        if (depth == 0 && (s[i].kind == TokKind::Comma || joinWord(s[i]))) break;
      }
      src.on = s.mid(onStart, i - onStart);
    }
    sources << src;
  }

  // The target: an alias of the FROM list, else a table there without one.
  QStringList target;
  int i = b + 1;
  while (i < set && s[i].isName()) {
    target << s[i].value;
    ++i;
    if (i < set && s[i].kind == TokKind::Dot) ++i;
    else break;
  }
  if (target.isEmpty() || i != set) return s.mid(b, e - b);
  int match = -1;
  for (int k = 0; k < sources.size() && match < 0; ++k)
    if (target.size() == 1 && sources[k].alias.compare(target[0], Qt::CaseInsensitive) == 0) match = k;
  for (int k = 0; k < sources.size() && match < 0; ++k)
    if (sources[k].alias.isEmpty() && sources[k].name.compare(target.last(), Qt::CaseInsensitive) == 0) match = k;

  Tokens out;
  out << s[b];
  if (match >= 0) {
    const Source& t = sources[match];
    if (t.name.isEmpty()) throw StandinError::unsupported(QStringLiteral("UPDATE of a derived table"), original);
    out << t.named;
    if (!t.alias.isEmpty()) {
      Token alias = word("", TokKind::Quoted);
      alias.value = t.alias;
      alias.text = u'[' + QString(t.alias).replace(u']', QStringLiteral("]]")) + u']';
      out << word("AS") << alias;
    }
  } else {
    out << s.mid(b + 1, set - b - 1);
  }
  // SET a.x = ...: SQLite names the column alone.
  out << s[set];
  for (int k = set + 1, depth = 0; k < from; ++k) {
    if (s[k].kind == TokKind::LParen) ++depth;
    if (s[k].kind == TokKind::RParen) --depth;
    const bool assignmentStart = depth == 0 && (s[k - 1].kind == TokKind::Comma || k - 1 == set);
    if (assignmentStart && k + 2 < from && s[k].isName() && s[k + 1].kind == TokKind::Dot && s[k + 2].isName()) {
      k += 1;
      continue;
    }
    out << s[k];
  }
  Tokens conditions;
  auto addCondition = [&](const Tokens& c) {
    if (c.isEmpty()) return;
    if (!conditions.isEmpty()) conditions << word("AND");
    conditions << word("(", TokKind::LParen) << c << word(")", TokKind::RParen);
  };
  bool first = true;
  for (int k = 0; k < sources.size(); ++k) {
    addCondition(sources[k].on);
    if (k == match) continue;
    out << (first ? word("FROM") : word(",", TokKind::Comma)) << sources[k].table;
    first = false;
  }
  if (where >= 0) addCondition(s.mid(where + 1, whereEnd - where - 1));
  if (!conditions.isEmpty()) out << word("WHERE") << conditions;
  if (option >= 0) out << s.mid(option, e - option);
  return out;
}
