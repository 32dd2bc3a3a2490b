#include "StandinLike.h"

#include <QVector>

#include <memory>

#include "StandinError.h"
#include "StandinFunctionArgs.h"

namespace {

StandinError invalidEscape(const QString& escape) {
  return {506, QStringLiteral("22019"),
          QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.").arg(escape)};
}

struct Element {
  enum Kind { Literal, One, Any, Set } kind = Literal;
  SiTextUnit unit;
  bool negated = false;
  QVector<QPair<SiTextUnit, SiTextUnit>> ranges;  // a single member is a range of itself
};

// A character of the pattern with the combining marks after it, from cps[*i].
QVector<SiTextUnit> charAt(const QList<uint>& cps, qsizetype* i, bool binary) {
  QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cps[*i]), 1);
  ++*i;
  while (!binary && *i < cps.size() && QChar::category(char32_t(cps[*i])) == QChar::Mark_NonSpacing)
    text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cps[(*i)++]), 1);
  return TextUnits(text, binary);
}

// The pattern as elements; false when it can match nothing (an escape at its
// end, a [ never closed).
bool parse(const QString& pattern, const SiLikeOptions& o, QVector<Element>* out) {
  const QList<uint> cps = pattern.toUcs4();
  const bool binary = o.collation.binary;
  const uint escape = o.hasEscape ? o.escape.toUcs4().value(0) : 0;
  auto literal = [&](qsizetype* i) {
    for (const SiTextUnit& u : charAt(cps, i, binary)) {
      Element e;
      e.unit = u;
      out->push_back(e);
    }
  };
  qsizetype i = 0;
  while (i < cps.size()) {
    const uint c = cps[i];
    if (o.hasEscape && c == escape) {
      if (++i >= cps.size()) return false;
      literal(&i);
    } else if (c == '%') {
      if (out->isEmpty() || out->last().kind != Element::Any) out->push_back({Element::Any, {}, false, {}});
      ++i;
    } else if (c == '_') {
      out->push_back({Element::One, {}, false, {}});
      ++i;
    } else if (c == '[') {
      Element set;
      set.kind = Element::Set;
      ++i;
      if (i < cps.size() && cps[i] == '^') {
        set.negated = true;
        ++i;
      }
      QVector<SiTextUnit> members;  // in order; a '-' between two makes a range
      QVector<bool> dash;           // members[k] is a plain '-'
      bool closed = false;
      while (i < cps.size()) {
        if (cps[i] == ']') {
          closed = true;
          ++i;
          break;
        }
        const bool escaped = o.hasEscape && cps[i] == escape;
        if (escaped && ++i >= cps.size()) return false;
        const bool isDash = !escaped && cps[i] == '-';
        for (const SiTextUnit& u : charAt(cps, &i, binary)) {
          members.push_back(u);
          dash.push_back(isDash);
        }
      }
      if (!closed) return false;
      for (qsizetype k = 0; k < members.size(); ++k) {
        if (k + 2 < members.size() && dash[k + 1]) {
          set.ranges.push_back({members[k], members[k + 2]});
          k += 2;
        } else {
          set.ranges.push_back({members[k], members[k]});
        }
      }
      out->push_back(set);
    } else {
      literal(&i);
    }
  }
  return true;
}

// Plain ASCII units, the common case, are decided here: another base never
// matches, and within a set only case is left. Others as the collation
// compares them, *why naming what it cannot decide.
bool asciiUnit(const SiTextUnit& u) { return u.written < 0x80 && u.marks.isEmpty() && !u.wide && !u.hiragana; }

// Under a non-binary collation a control character may weigh nothing, so
// that `_` need not take it and text around it may match as if it were not
// there: undocumented, so LIKE is refused wherever one could decide. Under a
// binary collation it is matched as itself.
bool control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

QString undecidedControl() {
  return QStringLiteral("how SQL Server's LIKE matches a control character under a non-binary collation is not "
                        "followed here");
}

bool sameUnitAs(const SiTextUnit& a, const SiTextUnit& b) {
  return a.written == b.written && a.marks == b.marks && a.hiragana == b.hiragana && a.wide == b.wide;
}

bool unitMatches(const SiTextUnit& p, const SiTextUnit& u, const SiCollation& c, QString* why) {
  if (c.binary || c.otherLocale || !asciiUnit(p) || !asciiUnit(u) || control(p.written) || control(u.written))
    return EqualUnits(c, p, u, why);
  return p.base == u.base && (!c.caseSensitive || p.written == u.written);
}


bool matches(const Element& e, const SiTextUnit& u, const SiCollation& c, QString* why) {
  switch (e.kind) {
    case Element::One:
      if (c.binary || !control(u.written)) return true;
      *why = undecidedControl();
      return false;
    case Element::Literal: return unitMatches(e.unit, u, c, why);
    case Element::Set: {
      bool in = false;
      for (const auto& [lo, hi] : e.ranges) {
        // A single member is matched, not ranged.
        if (sameUnitAs(lo, hi) ? unitMatches(lo, u, c, why)
                               : CompareUnits(c, lo, u, why) <= 0 && CompareUnits(c, u, hi, why) <= 0) {
          in = true;
          break;
        }
      }
      return in != e.negated;
    }
    case Element::Any: break;
  }
  return false;
}

// The value's characters as a list of units, or plain ASCII read in place
// (the common case: catalog queries match thousands of rows).
struct UnitText {
  const QVector<SiTextUnit>& units;
  qsizetype size() const { return units.size(); }
  bool blankAt(qsizetype i) const { return units[i].written == U' '; }
  bool controlAt(qsizetype i) const { return control(units[i].written); }
  bool matchAt(const Element& e, qsizetype i, const SiCollation& c, QString* why) const {
    return matches(e, units[i], c, why);
  }
};
struct AsciiText {
  const char* s;
  qsizetype n;
  bool binary;
  qsizetype size() const { return n; }
  bool blankAt(qsizetype i) const { return s[i] == ' '; }
  bool controlAt(qsizetype i) const { return control(uchar(s[i])); }
  char32_t folded(qsizetype i) const { return char32_t(!binary && s[i] >= 'A' && s[i] <= 'Z' ? s[i] + 32 : s[i]); }
  bool matchAt(const Element& e, qsizetype i, const SiCollation& c, QString* why) const {
    if (e.kind == Element::One && !controlAt(i)) return true;
    if (e.kind == Element::Literal && asciiUnit(e.unit) && !control(e.unit.written) && !controlAt(i))
      return e.unit.base == folded(i) && (!c.caseSensitive || e.unit.written == char32_t(s[i]));
    // A range weighs the character's kind (symbol, digit, letter) too.
    const QChar ch = QLatin1Char(s[i]);
    return matches(e, TextUnits(QStringView(&ch, 1), binary).constFirst(), c, why);
  }
};

// What one side has left when the other has ended, all control characters
// (and % of the pattern): whether they weigh anything decides the match.
template <typename Text>
bool onlyControlsLeft(const Text& v, qsizetype from, qsizetype n) {
  for (qsizetype i = from; i < n; ++i)
    if (!v.controlAt(i)) return false;
  return from < n;
}

bool onlyControlsLeft(const QVector<Element>& p, qsizetype from) {
  for (qsizetype i = from; i < p.size(); ++i)
    if (p[i].kind != Element::Any && !(p[i].kind == Element::Literal && control(p[i].unit.written))) return false;
  return from < p.size();
}

// Every element but % takes one character, so the last % is the only point to
// come back to. A way given up on an undecided comparison refuses the match
// only if no other way matches: one that does matches whatever that
// comparison's answer.
template <typename Text>
bool matchPrefix(const QVector<Element>& p, const Text& v, qsizetype n, const SiCollation& c, QString* why) {
  qsizetype pi = 0, vi = 0, starP = -1, starV = 0;
  QString pending;
  while (vi < n) {
    if (pi < p.size() && p[pi].kind == Element::Any) {
      starP = pi++;
      starV = vi;
      continue;
    }
    QString step;
    if (pi < p.size() && v.matchAt(p[pi], vi, c, &step) && step.isEmpty()) {
      ++pi;
      ++vi;
      continue;
    }
    if (pending.isEmpty()) pending = step;
    if (starP >= 0) {
      pi = starP + 1;
      vi = ++starV;
      continue;
    }
    if (pending.isEmpty() && pi == p.size() && !c.binary && onlyControlsLeft(v, vi, n)) pending = undecidedControl();
    if (why->isEmpty()) *why = pending;
    return false;
  }
  while (pi < p.size() && p[pi].kind == Element::Any) ++pi;
  if (pi == p.size()) return true;
  if (pending.isEmpty() && !c.binary && onlyControlsLeft(p, pi)) pending = undecidedControl();
  if (why->isEmpty()) *why = pending;
  return false;
}

// False with *why once a comparison on the way is undecided.
template <typename Text>
bool matchText(const QVector<Element>& p, const Text& v, const SiLikeOptions& o, QString* why) {
  qsizetype n = v.size();
  if (matchPrefix(p, v, n, o.collation, why)) return why->isEmpty();
  // Non-Unicode text: the value's trailing blanks may be left over.
  while (!o.unicode && n > 0 && v.blankAt(n - 1) && why->isEmpty())
    if (matchPrefix(p, v, --n, o.collation, why)) return why->isEmpty();
  return false;
}

// Another locale may make two letters one (Danish_Norwegian: 'Aa' is not
// LIKE 'A%'), which matching character by character cannot see; a hyphen or
// an apostrophe between them may weigh nothing (Breton c'h).
bool lettersJoin(const QVector<SiTextUnit>& units) {
  const SiTextUnit* before = nullptr;
  for (const SiTextUnit& u : units) {
    if (before && LettersMayJoin(*before, u)) return true;
    if (!(before && (u.written == U'-' || u.written == U'\'') && u.marks.isEmpty())) before = &u;
  }
  return false;
}

bool matchValue(const QVector<Element>& p, const QByteArray& value, const SiLikeOptions& o, QString* why) {
  bool ascii = true;
  for (char ch : value) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii && !o.collation.otherLocale)
    return matchText(p, AsciiText{value.constData(), value.size(), o.collation.binary}, o, why);
  const QVector<SiTextUnit> units = TextUnits(QString::fromUtf8(value), o.collation.binary);
  if (o.collation.otherLocale && lettersJoin(units)) {
    *why = QStringLiteral("how SQL Server matches letters next to each other under a collation of another locale "
                          "than Latin1_General is not followed here");
    return false;
  }
  return matchText(p, UnitText{units}, o, why);
}

// Unicode on either side makes the comparison nvarchar's: word sort, not
// either sort.
SiLikeOptions settled(SiLikeOptions o) {
  if (o.unicode) o.collation.eitherSort = false;
  return o;
}

// A pattern read once per statement where it is a constant (SQLite keeps it
// with the argument), for the options it was read with.
struct Compiled {
  QByteArray pattern;
  QByteArray options;
  SiLikeOptions o;
  bool valid = false;
  QVector<Element> elements;
};

bool readOptions(const QString& text, SiLikeOptions* o) {
  o->collation = SiCollation{};  // the database's: SQL_Latin1_General_CP1_CI_AS
  if (text.isEmpty()) return true;
  const qsizetype first = text.indexOf(u':');
  if (first < 0 || !CollationOfSqliteName(QStringView(text).left(first), &o->collation)) return false;
  o->unicode = text.mid(first + 1, 1) == QLatin1String("N");
  o->hasEscape = text.size() > first + 2;
  o->escape = text.mid(first + 3);
  *o = settled(*o);
  return true;
}

QByteArray argBytes(sqlite3_value* v) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const QByteArray pattern = argBytes(argv[0]);
  const QByteArray options = argc == 3 ? argBytes(argv[2]) : QByteArray();
  const auto* use = static_cast<const Compiled*>(sqlite3_get_auxdata(ctx, 0));
  std::unique_ptr<Compiled> fresh;
  if (!use || use->pattern != pattern || use->options != options) {
    fresh = std::make_unique<Compiled>();
    if (!readOptions(QString::fromUtf8(options), &fresh->o)) return sqlite3_result_error(ctx, "like: options expected", -1);
    if (fresh->o.hasEscape && fresh->o.escape.toUcs4().size() != 1) {
      // Read back by the session as SQL Server's error.
      const StandinError e = invalidEscape(fresh->o.escape);
      const QByteArray m = QStringLiteral("SQLSERVER|%1|%2|%3").arg(e.number()).arg(e.sqlState(), e.message()).toUtf8();
      return sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
    fresh->pattern = QByteArray(pattern.constData(), pattern.size());
    fresh->options = QByteArray(options.constData(), options.size());
    fresh->valid = parse(QString::fromUtf8(pattern), fresh->o, &fresh->elements);
    use = fresh.get();
  }
  QString why;
  const bool match = use->valid && matchValue(use->elements, argBytes(argv[1]), use->o, &why);
  if (!why.isEmpty()) standinfn::refuse(ctx, why);
  else sqlite3_result_int(ctx, match ? 1 : 0);
  // Kept with the pattern while it is a constant of the statement.
  if (fresh) sqlite3_set_auxdata(ctx, 0, fresh.release(), [](void* p) { delete static_cast<Compiled*>(p); });
}

}  // namespace

bool LikeMatch(const QString& value, const QString& pattern, const SiLikeOptions& options, QString* undecided) {
  const SiLikeOptions o = settled(options);
  if (o.hasEscape && o.escape.toUcs4().size() != 1) throw invalidEscape(o.escape);
  QVector<Element> p;
  QString why;
  const bool match = parse(pattern, o, &p) && matchValue(p, value.toUtf8(), o, &why);
  if (!why.isEmpty() && undecided && undecided->isEmpty()) *undecided = why;
  return match;
}

QString LikeOptionsPrefix(const char* sqliteCollation, bool unicode) {
  return QLatin1String(sqliteCollation) + (unicode ? QLatin1String(":N") : QLatin1String(":A"));
}

void RegisterStandinLike(sqlite3* db) {
  for (int args : {2, 3})
    sqlite3_create_function(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnLike, nullptr, nullptr);
}
