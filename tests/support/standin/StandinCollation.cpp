#include "StandinCollation.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>

#include "StandinError.h"

namespace {

// Kana and width are folded for the first levels: hiragana to katakana
// (U+3041-U+3096, the iteration marks U+309D-U+309E), full- and half-width
// forms to their ordinary form (U+FF21 to A, U+FF76 to U+30AB).
char32_t foldWidth(char32_t cp, bool* folded) {
  const QChar::Decomposition tag = QChar::decompositionTag(cp);
  if (tag != QChar::Wide && tag != QChar::Narrow) return cp;
  const QList<uint> d = QChar::decomposition(cp).toUcs4();
  if (d.size() != 1) return cp;
  *folded = true;
  return d[0];
}

char32_t foldKana(char32_t cp, bool* folded) {
  if ((cp >= 0x3041 && cp <= 0x3096) || cp == 0x309D || cp == 0x309E) {
    *folded = true;
    return cp + 0x60;
  }
  return cp;
}

bool isMark(char32_t cp) { return QChar::category(cp) == QChar::Mark_NonSpacing; }

// Canonical decomposition of one code point (recursive), Hangul syllables
// kept whole: they are one letter to LIKE.
void decompose(char32_t cp, QList<char32_t>* out) {
  if (QChar::decompositionTag(cp) == QChar::Canonical && !(cp >= 0xAC00 && cp <= 0xD7A3)) {
    for (uint d : QChar::decomposition(cp).toUcs4()) decompose(d, out);
    return;
  }
  out->append(cp);
}

void sortMarks(QString* marks) {
  if (marks->size() < 2) return;
  QList<uint> m = marks->toUcs4();
  std::stable_sort(m.begin(), m.end(),
                   [](uint a, uint b) { return QChar::combiningClass(a) < QChar::combiningClass(b); });
  *marks = QString::fromUcs4(reinterpret_cast<const char32_t*>(m.constData()), m.size());
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int compareWith(const SiCollation& c, const QVector<SiTextUnit>& a, const QVector<SiTextUnit>& b) {
  // Level by level over the whole text, as a sort key is built.
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i)
    if (a[i].base != b[i].base) return a[i].base < b[i].base ? -1 : 1;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (c.accentSensitive)
    for (qsizetype i = 0; i < n; ++i)
      if (const int r = a[i].marks.compare(b[i].marks)) return sign(r);
  if (c.caseSensitive)
    for (qsizetype i = 0; i < n; ++i) {
      if (a[i].written == b[i].written) continue;
      const bool la = a[i].written == a[i].base, lb = b[i].written == b[i].base;
      if (la != lb) return la ? -1 : 1;  // lower case first
      return a[i].written < b[i].written ? -1 : 1;
    }
  if (c.kanaSensitive)
    for (qsizetype i = 0; i < n; ++i)
      if (a[i].hiragana != b[i].hiragana) return a[i].hiragana ? -1 : 1;
  if (c.widthSensitive)
    for (qsizetype i = 0; i < n; ++i)
      if (a[i].wide != b[i].wide) return a[i].wide ? 1 : -1;
  return 0;
}

QStringView withoutTrailingBlanks(QStringView s) {
  while (!s.isEmpty() && s.back() == u' ') s.chop(1);
  return s;
}

int compareBinary(QStringView a, QStringView b) {
  // By code point: a character past U+FFFF after U+FFFF, as SQL Server's _BIN2.
  const QList<uint> x = a.toUcs4(), y = b.toUcs4();
  if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())) return -1;
  return x == y ? 0 : 1;
}

// By code page 1252's bytes, as SQL Server sorts varchar under a binary
// collation: the 27 characters of 0x80-0x9F (\u20AC, \u0152, \u2013 ...) sort
// between 0x7F and U+00A0, not where their code points are.
int compareCodePage(QStringView a, QStringView b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const uchar x = CodePage1252Byte(a[i].unicode()), y = CodePage1252Byte(b[i].unicode());
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool ascii(const char* s, int n) {
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

char lowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; }

// Plain ASCII, the common case: no marks, kana or width forms to fold.
int compareAscii(const SiCollation& c, const char* a, int na, const char* b, int nb) {
  const int n = std::min(na, nb);
  if (c.binary) {
    if (const int r = memcmp(a, b, size_t(n))) return sign(r);
    return na == nb ? 0 : (na < nb ? -1 : 1);
  }
  for (int i = 0; i < n; ++i) {
    const char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  if (na != nb) return na < nb ? -1 : 1;
  if (c.caseSensitive)
    for (int i = 0; i < n; ++i)
      if (a[i] != b[i]) return a[i] == lowerAscii(a[i]) ? -1 : 1;
  return 0;
}

int collate(void* arg, int n1, const void* s1, int n2, const void* s2) {
  const SiCollation& c = *static_cast<const SiCollation*>(arg);
  const char* a = static_cast<const char*>(s1);
  const char* b = static_cast<const char*>(s2);
  while (n1 > 0 && a[n1 - 1] == ' ') --n1;
  while (n2 > 0 && b[n2 - 1] == ' ') --n2;
  if (ascii(a, n1) && ascii(b, n2)) return compareAscii(c, a, n1, b, n2);
  return CompareText(c, QString::fromUtf8(a, n1), QString::fromUtf8(b, n2));
}

thread_local sqlite3* spellingTie = nullptr;

int collateFreeText(void* db, int n1, const void* s1, int n2, const void* s2) {
  static SiCollation database = CollationFlags(QString::fromLatin1(kDefaultCollationName));
  if (const int r = collate(&database, n1, s1, n2, s2)) return r;
  const int common = memcmp(s1, s2, size_t(std::min(n1, n2)));
  if (common == 0 && n1 == n2) return 0;
  spellingTie = static_cast<sqlite3*>(db);
  sqlite3_interrupt(spellingTie);
  // Kept apart, so nothing is merged before the statement stops.
  return common != 0 ? sign(common) : (n1 < n2 ? -1 : 1);
}

// Every combination of the flags, binary last; the pointers stay valid for
// the collations registered with them.
struct Registered {
  SiCollation flags;
  QByteArray name;
};
const std::array<Registered, 18>& registered() {
  static const std::array<Registered, 18> all = [] {
    std::array<Registered, 18> r{};
    for (int i = 0; i < 16; ++i) {
      SiCollation c;
      c.caseSensitive = i & 1;
      c.accentSensitive = !(i & 2);
      c.kanaSensitive = i & 4;
      c.widthSensitive = i & 8;
      QByteArray name = c.caseSensitive ? "SQLCS" : "SQLCI";
      if (!c.accentSensitive) name += "AI";
      if (c.kanaSensitive) name += "KS";
      if (c.widthSensitive) name += "WS";
      r[size_t(i)] = {c, name};
    }
    SiCollation bin;
    bin.binary = bin.caseSensitive = bin.kanaSensitive = bin.widthSensitive = true;
    r[16] = {bin, QByteArray(kBinaryCollation)};
    SiCollation bytes = bin;
    bytes.codePage = true;
    r[17] = {bytes, QByteArray(kBinaryCodePageCollation)};
    return r;
  }();
  return all;
}

bool hasPart(const QStringList& parts, const char* flag) {
  for (const QString& p : parts)
    if (p.compare(QLatin1String(flag), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The first product major version that knows a collation name: _BIN2 and the
// version-90 names came with 9.0 (2005), version-100 names with 10.0 (2008),
// _SC with 11.0 (2012), version-140 names and _VSS with 14.0 (2017), _UTF8
// with 15.0 (2019). A version number in a name is the major version times ten.
int collationMajor(const QString& name) {
  int major = 8;
  for (const QString& part : name.split(u'_')) {
    bool number = false;
    const int version = part.toInt(&number);
    if (number) major = qMax(major, version / 10);
    else if (part.compare(QLatin1String("BIN2"), Qt::CaseInsensitive) == 0) major = qMax(major, 9);
    else if (part.compare(QLatin1String("SC"), Qt::CaseInsensitive) == 0) major = qMax(major, 11);
    else if (part.compare(QLatin1String("VSS"), Qt::CaseInsensitive) == 0) major = qMax(major, 14);
    else if (part.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0) major = qMax(major, 15);
  }
  return major;
}

}  // namespace

SiCollation CollationFlags(const QString& name) {
  SiCollation c;
  const QStringList parts = name.split(u'_');
  if (hasPart(parts, "BIN") || hasPart(parts, "BIN2")) return registered()[16].flags;
  c.caseSensitive = hasPart(parts, "CS");
  c.accentSensitive = !hasPart(parts, "AI");
  c.kanaSensitive = hasPart(parts, "KS");
  c.widthSensitive = hasPart(parts, "WS");
  return c;
}

const char* SqliteCollationName(const SiCollation& c) {
  if (c.binary) return registered()[16].name.constData();
  const int i = (c.caseSensitive ? 1 : 0) | (c.accentSensitive ? 0 : 2) | (c.kanaSensitive ? 4 : 0) |
                (c.widthSensitive ? 8 : 0);
  return registered()[size_t(i)].name.constData();
}

bool CollationOfSqliteName(QStringView sqliteName, SiCollation* out) {
  if (sqliteName.compare(QLatin1String(kFreeTextCollation), Qt::CaseInsensitive) == 0) {
    *out = CollationFlags(QString::fromLatin1(kDefaultCollationName));
    return true;
  }
  for (const Registered& r : registered())
    if (sqliteName.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) {
      *out = r.flags;
      return true;
    }
  return false;
}

QVector<SiTextUnit> TextUnits(QStringView s, bool binary) {
  QVector<SiTextUnit> units;
  units.reserve(s.size());
  if (binary) {
    for (uint cp : s.toUcs4()) {
      SiTextUnit u;
      u.base = u.written = cp;
      units.push_back(u);
    }
    return units;
  }
  QList<char32_t> parts;
  for (uint cp : s.toUcs4()) {
    bool wide = false;
    parts.clear();
    decompose(foldWidth(cp, &wide), &parts);
    for (char32_t p : parts) {
      if (isMark(p) && !units.isEmpty()) {
        units.last().marks += QString::fromUcs4(&p, 1);
        units.last().wide |= wide;  // a half-width voiced mark
        continue;
      }
      SiTextUnit u;
      bool hiragana = false;
      u.written = foldKana(p, &hiragana);
      u.base = QChar::toCaseFolded(u.written);
      u.hiragana = hiragana;
      u.wide = wide;
      units.push_back(u);
    }
  }
  for (SiTextUnit& u : units) sortMarks(&u.marks);
  return units;
}

int CompareUnits(const SiCollation& c, const SiTextUnit& a, const SiTextUnit& b) {
  if (c.binary) {
    // Code points as written: the units of a binary text are never folded.
    if (a.written != b.written) return a.written < b.written ? -1 : 1;
    return sign(a.marks.compare(b.marks));
  }
  // The levels of compareWith for one unit each.
  if (a.base != b.base) return a.base < b.base ? -1 : 1;
  if (c.accentSensitive)
    if (const int r = a.marks.compare(b.marks)) return sign(r);
  if (c.caseSensitive && a.written != b.written) {
    const bool la = a.written == a.base, lb = b.written == b.base;
    if (la != lb) return la ? -1 : 1;
    return a.written < b.written ? -1 : 1;
  }
  if (c.kanaSensitive && a.hiragana != b.hiragana) return a.hiragana ? -1 : 1;
  if (c.widthSensitive && a.wide != b.wide) return a.wide ? 1 : -1;
  return 0;
}

int CompareText(const SiCollation& c, QStringView a, QStringView b) {
  a = withoutTrailingBlanks(a);
  b = withoutTrailingBlanks(b);
  if (c.codePage) return compareCodePage(a, b);
  if (c.binary) return compareBinary(a, b);
  return compareWith(c, TextUnits(a, false), TextUnits(b, false));
}

const char* TextCollation(const QString& declared, bool unicode) {
  if (declared.isEmpty()) return kCollation;
  const SiCollation flags = CollationFlags(declared);
  if (flags.binary && !unicode) return kBinaryCodePageCollation;
  return SqliteCollationName(flags);
}

uchar CodePage1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uchar(c);
  // 0x80-0x9F; the five it leaves undefined stand for the control characters of those numbers.
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int i = 0; i < 32; ++i)
    if (high[i] == c) return uchar(0x80 + i);
  return uchar('?');
}

const char* ClauseCollation(const QString& name, int serverMajor) {
  if (name.compare(QLatin1String("database_default"), Qt::CaseInsensitive) == 0) return kCollation;
  // Windows and SQL collation names: a locale, then binary or case and accent sensitivity with options.
  static const QRegularExpression valid(
      QStringLiteral("^[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)*_(BIN|BIN2(_UTF8)?|C[IS]_A[IS](_KS)?(_WS)?(_VSS)?(_SC)?(_UTF8)?)$"),
      QRegularExpression::CaseInsensitiveOption);
  if (!valid.match(name).hasMatch() || (serverMajor > 0 && collationMajor(name) > serverMajor))
    throw StandinError(448, QStringLiteral("42000"), QStringLiteral("Invalid collation '%1'.").arg(name));
  return TextCollation(name);
}

bool TakeSpellingTie(sqlite3* db) {
  if (!db || spellingTie != db) return false;
  spellingTie = nullptr;
  return true;
}

void RegisterStandinCollations(sqlite3* db) {
  for (const Registered& r : registered())
    sqlite3_create_collation(db, r.name.constData(), SQLITE_UTF8, const_cast<SiCollation*>(&r.flags), collate);
  sqlite3_create_collation(db, kFreeTextCollation, SQLITE_UTF8, db, collateFreeText);
}
