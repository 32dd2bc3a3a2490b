#include "StandinScopes.h"

#include "StandinOperandTypes.h"
#include "StandinStatements.h"

namespace {

bool oneOf(const Token& k, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (k.is(w)) return true;
  return false;
}

// Words after a source that cannot be its alias.
bool endsSource(const Token& k) {
  return oneOf(k, {"WHERE", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "APPLY", "ORDER",
                   "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "SET", "VALUES", "SELECT", "DEFAULT", "OUTPUT",
                   "WITH", "FROM", "OPTION", "FOR", "INTO", "USING", "LIMIT", "PIVOT", "UNPIVOT"});
}

}  // namespace

SiScopes::SiScopes(const Tokens& t, const QVector<SiTableRef>& tables) : m_t(t), m_tables(tables) {
  const int n = int(t.size());
  m_owner.fill(-1, n);
  cteDefinitions();
  int body = 0;
  if (n > 0 && t[0].is("WITH")) body = qMax(0, AfterCommonTableExpressions(t, 0));
  struct Frame {
    int select;
    int outer;
    int open;
    bool query;
    bool from;  // in its FROM list: a comma brings another source
  };
  QVector<Frame> stack{{-1, -1, -1, true, false}};
  bool expect = false;
  int updateTarget = -1;
  for (int i = 0; i < n; ++i) {
    const Token& k = t[i];
    if (expect) {
      expect = false;
      // A join's parentheses are no source: the first of those inside follows.
      if (k.kind == TokKind::LParen && i + 1 < n &&
          (t[i + 1].kind == TokKind::LParen || (t[i + 1].isName() && !oneOf(t[i + 1], {"SELECT", "VALUES"})))) {
        expect = true;
      } else {
        if (i == body + 1 && t[body].is("UPDATE")) updateTarget = int(m_sources.value(-1).size());
        source(i, stack.last().select);
      }
    }
    if (k.kind == TokKind::LParen) {
      m_owner[i] = stack.last().select;
      const bool query = i + 1 < n && t[i + 1].is("SELECT");
      stack.push_back({query ? -1 : stack.last().select, stack.last().select, i, query, false});
      continue;
    }
    if (k.kind == TokKind::RParen) {
      if (stack.size() > 1) stack.pop_back();
      m_owner[i] = stack.last().select;
      continue;
    }
    Frame& f = stack.last();
    if (k.is("SELECT")) {
      m_parent[i] = f.outer;
      f.select = i;
      f.from = false;
      if (f.query) m_branches[f.open].push_back(i);
    }
    m_owner[i] = f.select;
    if (k.is("FROM")) {
      f.from = true;
      expect = true;
    } else if (k.is("JOIN") || k.is("APPLY") || (k.is("UPDATE") && i == body)) {
      expect = true;
    } else if (k.kind == TokKind::Comma && f.from) {
      expect = true;
    } else if (oneOf(k, {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "SET", "VALUES", "LIMIT",
                         "OPTION", "INTO"})) {
      f.from = false;
    }
  }
  // UPDATE t SET ... FROM t JOIN u: the target is the FROM's t, no source of its own.
  if (updateTarget >= 0 && m_sources.contains(-1)) {
    QVector<SiSource>& top = m_sources[-1];
    const SiSource target = top[updateTarget];
    for (int s = 0; s < top.size(); ++s) {
      if (s == updateTarget) continue;
      const bool same = (target.ref >= 0 && top[s].ref >= 0 && tables[target.ref].sqliteName == tables[top[s].ref].sqliteName) ||
                        top[s].namedBy(target.name);
      if (same) {
        top.remove(updateTarget);
        break;
      }
    }
  }
}

const QVector<SiSource>& SiScopes::sources(int block) const {
  static const QVector<SiSource> none;
  const auto it = m_sources.constFind(block);
  return it == m_sources.constEnd() ? none : it.value();
}

void SiScopes::cteDefinitions() {
  if (!m_t.isEmpty() && m_t[0].is("WITH")) m_ctes = CommonTableExpressionsAt(m_t, 0);
}

// The source that starts at `at` in the FROM of `block`'s query.
void SiScopes::source(int at, int block) {
  const int n = int(m_t.size());
  const Token& k = m_t[at];
  SiSource s;
  if (k.kind == TokKind::LParen) {
    const int close = MatchingParen(m_t, at);
    if (close < 0) return;
    if (at + 1 < n && m_t[at + 1].is("SELECT")) {
      s.kind = SiSource::Derived;
      s.open = at;
    }
    alias(close + 1, &s);
  } else if (k.kind == TokKind::Word && (k.text.startsWith(u'"') || k.text.startsWith(u'('))) {
    for (int c = 0; c < m_ctes.size() && s.kind == SiSource::Opaque; ++c) {
      if (k.text.compare(QuoteSqliteName(m_ctes[c].name), Qt::CaseInsensitive) != 0) continue;
      s.kind = SiSource::Cte;
      s.cte = c;
      s.name = m_ctes[c].name;
    }
    for (int r = m_nextRef; r < m_tables.size() && s.kind == SiSource::Opaque; ++r) {
      const QString& name = m_tables[r].sqliteName;
      const bool view = name.startsWith(u'(');
      if (k.text != name && !(view && k.text.startsWith(name))) continue;
      s.ref = r;
      s.name = m_tables[r].name;
      m_nextRef = r + 1;
      s.kind = view ? SiSource::View : SiSource::Table;
    }
    alias(at + 1, &s);
  } else {
    return;  // no table (the rewrite qualifies each): TRIM(' ' FROM x) and the like
  }
  if (s.kind != SiSource::Table) m_derivedSources = true;
  m_sources[block] << s;
}

int SiScopes::alias(int at, SiSource* s) const {
  const int n = int(m_t.size());
  int j = at;
  if (j < n && m_t[j].is("AS")) ++j;
  if (j >= n || !m_t[j].isName() || endsSource(m_t[j])) return j;
  s->alias = m_t[j].value;
  ++j;
  if (s->kind == SiSource::Derived && j < n && m_t[j].kind == TokKind::LParen) {
    const int close = MatchingParen(m_t, j);
    for (int c = j + 1; c > 0 && c < close; ++c)
      if (m_t[c].isName()) s->columns << m_t[c].value;
    j = close + 1;
  }
  return j;
}

SiScopes::Item SelectItemAt(const Tokens& t, int from, int to) {
  SiScopes::Item item{from, to, {}, {}};
  if (to - from >= 3 && t[to - 2].is("AS") && (t[to - 1].isName() || t[to - 1].kind == TokKind::String)) {
    item.name = t[to - 1].value;
    item.to = to - 2;
  } else if (to - from >= 2 && t[to - 1].isName() && !operand_types::keyword(t[to - 1]) &&
             t[to - 2].kind != TokKind::Dot && t[to - 2].kind != TokKind::Op && !t[to - 2].is("COLLATE")) {
    item.name = t[to - 1].value;  // an alias without AS
    item.to = to - 1;
  } else if (t[to - 1].isOp("*") && (to - from == 1 || (to - from == 3 && t[from + 1].kind == TokKind::Dot))) {
    item.name = QStringLiteral("*");
    if (to - from == 3) item.qualifier = t[from].value;
  } else {
    bool chain = (to - from) % 2 == 1;
    for (int j = from; j < to && chain; ++j) chain = (j - from) % 2 == 0 ? t[j].isName() : t[j].kind == TokKind::Dot;
    if (chain && !operand_types::keyword(t[to - 1])) item.name = t[to - 1].value;
  }
  return item;
}

QVector<SiScopes::Item> SelectItemsAt(const Tokens& m_t, int select) {
  QVector<SiScopes::Item> out;
  const int n = int(m_t.size());
  if (select < 0 || select >= n) return out;
  int k = select + 1;
  if (k < n && (m_t[k].is("DISTINCT") || m_t[k].is("ALL"))) ++k;
  const auto push = [&](int from, int to) {
    if (from >= to) return;
    const SiScopes::Item item = SelectItemAt(m_t, from, to);
    out << item;
  };
  int start = k;
  for (; k < n; ++k) {
    const Token& x = m_t[k];
    if (x.kind == TokKind::LParen) {
      const int close = MatchingParen(m_t, k);
      if (close < 0) return {};
      k = close;
    } else if (x.kind == TokKind::RParen || x.kind == TokKind::Semicolon ||
               oneOf(x, {"FROM", "INTO", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "LIMIT",
                         "OPTION", "FOR"})) {
      break;
    } else if (x.kind == TokKind::Comma) {
      push(start, k);
      start = k + 1;
    }
  }
  push(start, k);
  return out;
}

QStringList WrittenColumnNames(const Tokens& t, int from, int to, int columns) {
  int k = from < to && t[from].is("WITH") ? AfterCommonTableExpressions(t, from) : from;
  if (k < 0 || k >= to || !t[k].is("SELECT")) return {};
  // The select list without its TOP, which would read as an item.
  Tokens query{t[k]};
  ++k;
  if (k < to && (t[k].is("DISTINCT") || t[k].is("ALL"))) query << t[k++];
  if (k + 1 < to && t[k].is("TOP")) {
    k = t[k + 1].kind == TokKind::LParen ? MatchingParen(t, k + 1) + 1 : k + 2;
    if (k <= 0) return {};
    if (k < to && t[k].is("PERCENT")) ++k;
    if (k + 1 < to && t[k].is("WITH") && t[k + 1].is("TIES")) k += 2;
  }
  query << t.mid(k, to - k);
  const QVector<SiScopes::Item> items = SelectItemsAt(query, 0);
  QStringList written;
  int star = -1;
  for (int i = 0; i < items.size(); ++i) {
    const SiScopes::Item& item = items[i];
    if (item.name == QLatin1String("*")) {
      if (star >= 0) return {};  // two * items: which columns each gives is not counted here
      star = i;
    }
    // A column named by a chain of names with no alias after it: its last name ends the item.
    bool chain = !item.name.isEmpty() && item.name != QLatin1String("*") && (item.to - item.from) % 2 == 1 &&
                 query[item.to - 1].value == item.name &&
                 !(item.to < query.size() && (query[item.to].is("AS") ||
                                              (query[item.to].isName() && query[item.to].value == item.name)));
    for (int j = item.from; j < item.to && chain; ++j)
      chain = (j - item.from) % 2 == 0 ? query[j].isName() : query[j].kind == TokKind::Dot;
    written << (chain ? item.name : QString());
  }
  if (star < 0) return written.size() == columns ? written : QStringList();
  const int after = int(written.size()) - star - 1;
  if (columns < star + after) return {};
  QStringList out = written.mid(0, star);
  while (out.size() < columns - after) out << QString();
  return out + written.mid(star + 1);
}

QString ResultColumnName(const QStringList& written, int column, const QString& name) {
  const QString as = written.value(column);
  return !as.isEmpty() && as.compare(name, Qt::CaseInsensitive) == 0 ? as : name;
}

QVector<SiScopes::Item> SiScopes::items(int select) const { return SelectItemsAt(m_t, select); }
