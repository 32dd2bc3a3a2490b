#include "datacompare/RecordCompare.h"

#include "datacompare/MergeCompare.h"
#include "datacompare/modDataCompareGlobals.h"
#include "platform/ado/AdoCriteria.h"
#include "platform/ado/AdoError.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHashFunctions>
#include <QSet>
#include <QStringView>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// ---- values without copies -----------------------------------------------------------

// TLatin1: a text whose characters all lie in Latin-1, as the target store keeps it.
enum Tag : quint8 { TNull, TInt, TLong, TDouble, TFalse, TTrue, TText, TBytes, TDateTime, TDate, TTime, TLatin1 };

struct FieldView {
  Tag tag = TNull;
  qint64 i = 0;  // integers, date-time msecs, julian day, msecs of the day
  double d = 0;
  QStringView s;
  QLatin1StringView l;
  QByteArrayView b;
};

// Sets f to view v: the tag and the member it names (the others keep what they held).
inline void ViewInto(const QVariant& v, FieldView& f) {
  f.tag = TNull;
  if (!v.isValid() || v.isNull()) return;
  switch (v.typeId()) {
    // The types the back ends hand over most are read in place.
    case QMetaType::Int:
      f.tag = TInt;
      f.i = *static_cast<const int*>(v.constData());
      return;
    case QMetaType::LongLong:
      f.tag = TLong;
      f.i = *static_cast<const qlonglong*>(v.constData());
      return;
    case QMetaType::Double:
      f.tag = TDouble;
      f.d = *static_cast<const double*>(v.constData());
      return;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Char:
      f.tag = TInt;
      f.i = v.toInt();
      return;
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong: case QMetaType::ULongLong:
      f.tag = TLong;
      f.i = v.toLongLong();
      return;
    case QMetaType::Float:
      f.tag = TDouble;
      f.d = v.toDouble();
      return;
    case QMetaType::Bool: f.tag = v.toBool() ? TTrue : TFalse; return;
    case QMetaType::QString: {
      f.tag = TText;
      const QString* p = static_cast<const QString*>(v.constData());
      f.s = QStringView(*p);
      return;
    }
    case QMetaType::QByteArray: {
      f.tag = TBytes;
      const QByteArray* p = static_cast<const QByteArray*>(v.constData());
      f.b = QByteArrayView(*p);
      return;
    }
    case QMetaType::QDateTime: {
      const QDateTime t = v.toDateTime();
      f.tag = TDateTime;
      f.i = QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch();
      return;
    }
    case QMetaType::QDate: f.tag = TDate; f.i = v.toDate().toJulianDay(); return;
    case QMetaType::QTime: f.tag = TTime; f.i = v.toTime().msecsSinceStartOfDay(); return;
    default: return;  // handled by the caller through the text form
  }
}

FieldView ViewOf(const QVariant& v) {
  FieldView f;
  ViewInto(v, f);
  return f;
}

// Values whose type ViewOf does not know travel as their text.
bool NeedsText(const QVariant& v, const FieldView& f) { return f.tag == TNull && v.isValid() && !v.isNull(); }

QString ViewText(const FieldView& f) {
  switch (f.tag) {
    case TNull: return QStringLiteral("Null");
    case TInt: case TLong: return QString::number(f.i);
    case TDouble: return QString::number(f.d, 'g', QLocale::FloatingPointShortest);
    case TFalse: return QStringLiteral("False");
    case TTrue: return QStringLiteral("True");
    case TText: return f.s.toString();
    case TLatin1: return QString(f.l);
    case TBytes: return QStringLiteral("0x") + QString::fromLatin1(f.b.toByteArray().toHex().toUpper());
    case TDateTime: return DataValueText(QDateTime::fromMSecsSinceEpoch(f.i, Qt::UTC));
    case TDate: return DataValueText(QDate::fromJulianDay(f.i));
    case TTime: return DataValueText(QTime::fromMSecsSinceStartOfDay(int(f.i)));
  }
  return QString();
}

QStringView TrimBlanksRight(QStringView s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return s.first(n);
}

QLatin1StringView TrimBlanksRight(QLatin1StringView s) {
  qsizetype n = s.size();
  while (n > 0 && s.data()[n - 1] == ' ') --n;
  return s.first(n);
}

bool TextsEqual(QStringView a, QStringView b, bool cs) {
  a = TrimBlanksRight(a);
  b = TrimBlanksRight(b);
  return a.compare(b, cs ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool IsText(const FieldView& f) { return f.tag == TText || f.tag == TLatin1; }

// Two texts, either kept as Latin-1 or not: as if both were 16-bit.
bool TextsEqual(const FieldView& a, const FieldView& b, bool cs) {
  const Qt::CaseSensitivity c = cs ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (a.tag == TText && b.tag == TText) return TextsEqual(a.s, b.s, cs);
  if (a.tag == TLatin1 && b.tag == TLatin1) return TrimBlanksRight(a.l).compare(TrimBlanksRight(b.l), c) == 0;
  const FieldView& wide = a.tag == TText ? a : b;
  const FieldView& narrow = a.tag == TText ? b : a;
  return TrimBlanksRight(wide.s).compare(TrimBlanksRight(narrow.l), c) == 0;
}

bool ViewsEqual(const FieldView& a, const FieldView& b, bool cs) {
  if (a.tag == TNull || b.tag == TNull) return a.tag == b.tag;
  const bool aInt = a.tag == TInt || a.tag == TLong, bInt = b.tag == TInt || b.tag == TLong;
  if (aInt && bInt) return a.i == b.i;
  if (IsText(a) && IsText(b)) return TextsEqual(a, b, cs);
  if (a.tag == b.tag) {
    switch (a.tag) {
      case TBytes: return a.b == b.b;
      case TDouble:
        if (std::memcmp(&a.d, &b.d, sizeof(double)) == 0) return true;
        break;
      case TFalse: case TTrue: case TDateTime: case TDate: case TTime: return a.i == b.i;
      default: break;
    }
  }
  const QString ta = a.tag == TText ? QString() : ViewText(a);
  const QString tb = b.tag == TText ? QString() : ViewText(b);
  return TextsEqual(a.tag == TText ? a.s : QStringView(ta), b.tag == TText ? b.s : QStringView(tb), cs);
}

// ---- the compact target store --------------------------------------------------------

// Memory for the target's store and index. A block of 2 MB or more comes
// straight from the system in 2 MB pages where Linux offers them: the first
// touch of a large target costs a fraction of what it does in 4 KB pages, and
// look-ups at random spots miss the address cache far less.
class Block {
 public:
  Block() = default;
  explicit Block(size_t bytes) {
#ifdef Q_OS_LINUX
    constexpr size_t kPage = size_t(2) << 20;
    if (bytes >= kPage) {
      const size_t size = (bytes + kPage - 1) & ~(kPage - 1);
      void* p = mmap(nullptr, size + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p != MAP_FAILED) {
        // Aligned to a 2 MB page: the rest of the mapping goes back.
        const uintptr_t from = uintptr_t(p), at = (from + kPage - 1) & ~uintptr_t(kPage - 1);
        const uintptr_t end = from + size + kPage;
        if (at > from) munmap(p, at - from);
        if (end > at + size) munmap(reinterpret_cast<void*>(at + size), end - (at + size));
        madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE);
        m_data = reinterpret_cast<uchar*>(at);
        m_size = size;
        m_mapped = true;
        return;
      }
    }
#endif
    m_data = new uchar[bytes];
    m_size = bytes;
  }
  ~Block() { Free(); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&& o) noexcept { *this = std::move(o); }
  Block& operator=(Block&& o) noexcept {
    if (this != &o) {
      Free();
      m_data = std::exchange(o.m_data, nullptr);
      m_size = std::exchange(o.m_size, 0);
      m_mapped = std::exchange(o.m_mapped, false);
    }
    return *this;
  }
  uchar* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  // Fresh from the system: all bytes zero until written.
  bool Zeroed() const { return m_mapped; }

 private:
  void Free() {
#ifdef Q_OS_LINUX
    if (m_mapped) {
      munmap(m_data, m_size);
      m_data = nullptr;
      return;
    }
#endif
    delete[] m_data;
    m_data = nullptr;
  }
  uchar* m_data = nullptr;
  size_t m_size = 0;
  bool m_mapped = false;
};

// A growing array of plain values in one Block.
template <class T>
class BigArray {
 public:
  void Reserve(size_t n) {
    if (n <= m_capacity) return;
    Block b(n * sizeof(T));
    if (m_size > 0) std::memcpy(b.Data(), m_block.Data(), m_size * sizeof(T));
    m_block = std::move(b);
    m_capacity = m_block.Size() / sizeof(T);
  }
  void PushBack(T v) {
    if (m_size == m_capacity) Reserve(qMax<size_t>(1024, m_capacity * 2));
    Items()[m_size++] = v;
  }
  // n values of all bytes zero, in new memory.
  void AssignZeroed(size_t n) {
    BigArray fresh;
    fresh.Reserve(n);
    if (!fresh.m_block.Zeroed()) std::memset(fresh.m_block.Data(), 0, n * sizeof(T));
    fresh.m_size = n;
    *this = std::move(fresh);
  }
  size_t Size() const { return m_size; }
  T& operator[](size_t i) { return Items()[i]; }
  const T& operator[](size_t i) const { return Items()[i]; }
  T* Items() const { return reinterpret_cast<T*>(m_block.Data()); }

 private:
  Block m_block;
  size_t m_size = 0, m_capacity = 0;
};

// Each row is a run of bytes: per value a tag byte and its payload. Whole
// numbers take the bytes their size needs (the count in the tag); a text whose
// characters all lie in Latin-1 takes a byte per character (a short one its
// length in the tag); any other text its 16-bit units (aligned). Rows sit in blocks that never move, so the
// store grows without copying; the blocks grow with the rows expected.
class RowArena {
 public:
  explicit RowArena(qint64 expectedRows) : m_expected(qBound(qint64(0), expectedRows, qint64(1) << 28)) {
    m_rows.Reserve(size_t(m_expected));
  }
  void Append(const QList<FieldView>& views) {
    size_t most = 0;
    for (const FieldView& f : views) most += MostBytes(f);
    if (m_free < most) NewBlock(most);
    m_rows.PushBack(m_at);
    uchar* p = m_at;
    for (const FieldView& f : views) p = Put(p, f);
    m_free -= size_t(p - m_at);
    m_used += size_t(p - m_at);
    m_at = p;
  }
  qint32 Rows() const { return qint32(m_rows.Size()); }
  // Where row r is kept.
  const uchar* At(qint32 r) const { return m_rows[size_t(r)]; }
  // The value views of row r into out (texts and bytes point into the store).
  void Views(qint32 r, QList<FieldView>& out, qsizetype fields) const { ViewsAt(m_rows[size_t(r)], out, fields); }
  // The same for the row kept at p.
  void ViewsAt(const uchar* p, QList<FieldView>& out, qsizetype fields) const {
    out.resize(fields);
    FieldView* f = out.data();
    for (qsizetype i = 0; i < fields; ++i) p = Read(p, f[i]);
  }
  QList<QVariant> Values(qint32 r, qsizetype fields) const {
    QList<FieldView> views;
    Views(r, views, fields);
    QList<QVariant> out;
    out.reserve(fields);
    for (const FieldView& f : views) out << ToVariantOf(f);
    return out;
  }

 private:
  static constexpr size_t kFirstBlock = size_t(1) << 20;
  static constexpr size_t kLargestBlock = size_t(1) << 30;

  void NewBlock(size_t most) {
    // Doubling; once rows are in, at least what the rows still expected take at this rate.
    size_t size = m_blocks.empty() ? kFirstBlock : qMin(kLargestBlock, m_blocks.back().Size() * 2);
    const qint64 rows = Rows();
    if (rows > 0 && m_expected > rows) {
      const double perRow = double(m_used) / double(rows);
      size = qMax(size, size_t(qMin(double(kLargestBlock), perRow * double(m_expected - rows) * 1.0625 + 4096)));
    }
    m_blocks.emplace_back(qMax(size, most));
    m_at = m_blocks.back().Data();
    m_free = m_blocks.back().Size();
  }
  // Tags of the store beyond the view's: a whole number in 1-8 bytes (zigzag,
  // little-endian; kLongBit for a 64-bit one), a Latin-1 text shorter than 192.
  static constexpr uchar kIntTag = 0x20, kLongBit = 0x10, kShortLatin1 = 0x40;
  static constexpr qsizetype kShortestLong = 0x100 - kShortLatin1;

  static size_t MostBytes(const FieldView& f) {
    switch (f.tag) {
      case TTime: return 5;
      case TInt: case TLong: case TDateTime: case TDate: case TDouble: return 9;
      case TText: return 6 + 2 * size_t(f.s.size());
      case TLatin1: return 6 + size_t(f.l.size());
      case TBytes: return 5 + size_t(f.b.size());
      default: return 1;
    }
  }
  static uchar* PutWord(uchar* p, quint32 v) {
    std::memcpy(p, &v, 4);
    return p + 4;
  }
  static uchar* PutLong(uchar* p, qint64 v) {
    std::memcpy(p, &v, 8);
    return p + 8;
  }
  static uchar* PutLength(uchar* p, size_t n) {
    if (n < 255) {
      *p++ = uchar(n);
      return p;
    }
    *p++ = 255;
    return PutWord(p, quint32(n));
  }
  static uchar* PutLatin1Header(uchar* start, qsizetype n) {
    if (n < kShortestLong) {
      *start = uchar(kShortLatin1 + n);
      return start + 1;
    }
    *start = TLatin1;
    return PutLength(start + 1, size_t(n));
  }
  static uchar* Put(uchar* p, const FieldView& f) {
    uchar* const start = p;
    *p++ = uchar(f.tag);
    switch (f.tag) {
      case TInt: case TLong: {
        quint64 z = (quint64(f.i) << 1) ^ quint64(f.i >> 63);
        uchar width = 0;
        do {
          p[width++] = uchar(z);
          z >>= 8;
        } while (z != 0);
        *start = uchar(kIntTag | (f.tag == TLong ? kLongBit : 0) | width);
        return p + width;
      }
      case TTime: return PutWord(p, quint32(qint32(f.i)));
      case TDateTime: case TDate: return PutLong(p, f.i);
      case TDouble: {
        qint64 bits;
        std::memcpy(&bits, &f.d, sizeof bits);
        return PutLong(p, bits);
      }
      case TText: {
        // A byte per character while they all lie in Latin-1.
        const qsizetype n = f.s.size();
        const char16_t* u = f.s.utf16();
        uchar* out = PutLatin1Header(start, n);
        char16_t wide = 0;
        for (qsizetype i = 0; i < n; ++i) {
          wide |= u[i];
          out[i] = uchar(u[i]);
        }
        if (wide < 0x100) return out + n;
        *start = TText;
        p = PutWord(p, quint32(n));
        if (quintptr(p) & 1) *p++ = 0;
        if (n > 0) std::memcpy(p, u, size_t(n) * 2);
        return p + 2 * n;
      }
      case TLatin1:
        p = PutLatin1Header(start, f.l.size());
        if (!f.l.isEmpty()) std::memcpy(p, f.l.data(), size_t(f.l.size()));
        return p + f.l.size();
      case TBytes:
        p = PutWord(p, quint32(f.b.size()));
        if (!f.b.isEmpty()) std::memcpy(p, f.b.data(), size_t(f.b.size()));
        return p + f.b.size();
      default: return p;
    }
  }
  static quint32 Word(const uchar* p) {
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static qint64 Long(const uchar* p) {
    qint64 v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static const uchar* Read(const uchar* p, FieldView& f) {
    f = FieldView();
    const uchar tag = *p++;
    if (tag >= kShortLatin1) {
      const qsizetype n = tag - kShortLatin1;
      f.tag = TLatin1;
      f.l = QLatin1StringView(reinterpret_cast<const char*>(p), n);
      return p + n;
    }
    if (tag >= kIntTag) {
      const int width = tag & 0x0F;
      quint64 z = 0;
      for (int i = width - 1; i >= 0; --i) z = (z << 8) | p[i];
      f.tag = (tag & kLongBit) ? TLong : TInt;
      f.i = qint64(z >> 1) ^ -qint64(z & 1);
      return p + width;
    }
    f.tag = Tag(tag);
    switch (f.tag) {
      case TTime: f.i = qint32(Word(p)); return p + 4;
      case TDateTime: case TDate: f.i = Long(p); return p + 8;
      case TDouble: {
        const qint64 bits = Long(p);
        std::memcpy(&f.d, &bits, sizeof bits);
        return p + 8;
      }
      case TText: {
        const quint32 n = Word(p);
        p += 4;
        if (quintptr(p) & 1) ++p;
        f.s = QStringView(reinterpret_cast<const char16_t*>(p), qsizetype(n));
        return p + 2 * size_t(n);
      }
      case TLatin1: {
        quint32 n = *p++;
        if (n == 255) {
          n = Word(p);
          p += 4;
        }
        f.l = QLatin1StringView(reinterpret_cast<const char*>(p), qsizetype(n));
        return p + n;
      }
      case TBytes: {
        const quint32 n = Word(p);
        f.b = QByteArrayView(reinterpret_cast<const char*>(p + 4), qsizetype(n));
        return p + 4 + n;
      }
      default: return p;
    }
  }

 public:
  static QVariant ToVariantOf(const FieldView& f) {
    switch (f.tag) {
      case TNull: return QVariant();
      case TInt: return QVariant(qint32(f.i));
      case TLong: return QVariant(qlonglong(f.i));
      case TDouble: return QVariant(f.d);
      case TFalse: return QVariant(false);
      case TTrue: return QVariant(true);
      case TText: return QVariant(f.s.toString());
      case TLatin1: return QVariant(QString(f.l));
      case TBytes: return QVariant(f.b.toByteArray());
      case TDateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(f.i, Qt::UTC));
      case TDate: return QVariant(QDate::fromJulianDay(f.i));
      case TTime: return QVariant(QTime::fromMSecsSinceStartOfDay(int(f.i)));
    }
    return QVariant();
  }

 private:
  std::vector<Block> m_blocks;
  BigArray<uchar*> m_rows;  // where each row starts
  uchar* m_at = nullptr;    // the next free byte of the last block
  size_t m_free = 0;
  size_t m_used = 0;  // bytes of the rows
  qint64 m_expected = 0;
};

// ---- keys ----------------------------------------------------------------------------

enum class KeyKind { Text, Exact, Float, DateTime, Date, Time, Bool, Binary };

KeyKind KindOf(DataTypeEnum t) {
  if (t == adSingle || t == adDouble) return KeyKind::Float;
  if (AdoIsNumericType(t)) return KeyKind::Exact;
  if (t == adDBDate) return KeyKind::Date;
  if (t == adDBTime) return KeyKind::Time;
  if (AdoIsDateType(t)) return KeyKind::DateTime;
  if (t == adBoolean) return KeyKind::Bool;
  if (AdoIsBinaryType(t)) return KeyKind::Binary;
  return KeyKind::Text;
}

// Plain decimal text in one spelling ("-012.50" -> "-12.5"); empty when the
// text is not a plain decimal.
QString CanonicalDecimal(QStringView text) {
  text = text.trimmed();
  bool negative = false;
  if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    text = text.mid(1);
  }
  const qsizetype dot = text.indexOf(u'.');
  QStringView ip = dot < 0 ? text : text.first(dot);
  QStringView fp = dot < 0 ? QStringView() : text.mid(dot + 1);
  if (ip.isEmpty() && fp.isEmpty()) return QString();
  for (QChar c : ip)
    if (c < u'0' || c > u'9') return QString();
  for (QChar c : fp)
    if (c < u'0' || c > u'9') return QString();
  while (!ip.isEmpty() && ip[0] == u'0') ip = ip.mid(1);
  while (!fp.isEmpty() && fp.back() == u'0') fp.chop(1);
  if (ip.isEmpty() && fp.isEmpty()) return QStringLiteral("0");
  QString out = negative ? QStringLiteral("-") : QString();
  out += ip.isEmpty() ? QStringLiteral("0") : ip.toString();
  if (!fp.isEmpty()) out += u'.' + fp.toString();
  return out;
}

void AppendUnits(std::string& key, QStringView s) {
  key.append(reinterpret_cast<const char*>(s.utf16()), size_t(s.size()) * 2);
}
void AppendLong(std::string& key, qint64 v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }

char16_t UnitAt(QStringView s, qsizetype i) { return s[i].unicode(); }
char16_t UnitAt(QLatin1StringView s, qsizetype i) { return uchar(s.data()[i]); }

// A text key part whose trailing U+0020 are already dropped (as SQL Server
// pads), folded unless case-sensitive; Latin-1 and 16-bit texts give one key.
// nfc: composed as NFC first (a collation that is not binary takes the two
// spellings of a character as one); Latin-1 texts are NFC already.
template <typename View>
void AppendTextKey(std::string& key, View kept, bool cs, bool nfc) {
  const qsizetype n = kept.size();
  if constexpr (std::is_same_v<View, QStringView>) {
    if (nfc) {
      // Below U+0300 no character changes in NFC or composes with another.
      bool plain = true;
      for (qsizetype i = 0; i < n && plain; ++i) plain = kept[i].unicode() < 0x300;
      if (!plain) {
        const QString composed = kept.toString().normalized(QString::NormalizationForm_C);
        if (QStringView(composed) != kept) {
          AppendTextKey(key, QStringView(composed), cs, false);
          return;
        }
      }
    }
    if (cs) {
      AppendLong(key, n);
      AppendUnits(key, kept);
      return;
    }
  }
  bool ascii = true;
  for (qsizetype i = 0; i < n; ++i) ascii = ascii && UnitAt(kept, i) < 0x80;
  if (!cs && !ascii) {
    const QString folded = kept.toString().toCaseFolded();
    AppendLong(key, folded.size());
    AppendUnits(key, folded);
    return;
  }
  // Plain ASCII folds in place, as Qt's case folding would.
  AppendLong(key, n);
  const qsizetype at = key.size();
  key.resize(size_t(at + n * 2));
  char16_t* out = reinterpret_cast<char16_t*>(key.data() + at);
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = UnitAt(kept, i);
    out[i] = !cs && c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
  }
}

bool BoolFromText(QStringView s, bool* value) {
  s = s.trimmed();
  if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"-1" || s == u"1") return *value = true, true;
  if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s == u"0") return *value = false, true;
  return false;
}

// Appends one key value in the form of the target key column's type; false
// when the value cannot equal any value of that column. nfc: see AppendTextKey.
bool AppendKeyPart(std::string& key, const FieldView& f, KeyKind kind, bool cs, bool nfc) {
  if (f.tag == TNull) {
    key.push_back('\0');
    return true;
  }
  key.push_back('\1');
  if (f.tag == TLatin1) {
    if (kind != KeyKind::Text) {
      const QString wide(f.l);
      FieldView w = f;
      w.tag = TText;
      w.s = wide;
      key.pop_back();
      return AppendKeyPart(key, w, kind, cs, nfc);
    }
    AppendTextKey(key, TrimBlanksRight(f.l), cs, false);
    return true;
  }
  QString tmp;
  const bool integer = f.tag == TInt || f.tag == TLong;
  const QStringView text = f.tag == TText || (integer && kind == KeyKind::Exact) ? f.s : QStringView(tmp = ViewText(f));
  switch (kind) {
    case KeyKind::Text:
      AppendTextKey(key, TrimBlanksRight(text), cs, nfc);
      return true;
    case KeyKind::Exact: {
      // A whole number within 64 bits as its value, any other as its plain decimal text.
      if (integer) {
        key.push_back('I');
        AppendLong(key, f.i);
        return true;
      }
      const QString c = CanonicalDecimal(f.tag == TDouble ? QStringView(tmp = QString::number(f.d, 'f', 15)) : text);
      if (c.isEmpty()) return false;
      bool whole = false;
      const qint64 n = c.contains(u'.') ? 0 : c.toLongLong(&whole);
      if (whole) {
        key.push_back('I');
        AppendLong(key, n);
      } else {
        key.push_back('D');
        AppendLong(key, c.size());
        AppendUnits(key, c);
      }
      return true;
    }
    case KeyKind::Float: {
      bool ok = true;
      double d = f.tag == TDouble ? f.d : (f.tag == TInt || f.tag == TLong) ? double(f.i) : text.toDouble(&ok);
      if (!ok) return false;
      if (d == 0) d = 0;  // -0 equals 0
      qint64 bits;
      std::memcpy(&bits, &d, sizeof bits);
      AppendLong(key, bits);
      return true;
    }
    case KeyKind::DateTime: case KeyKind::Date: case KeyKind::Time: {
      QDateTime t;
      if (f.tag == TDateTime) t = QDateTime::fromMSecsSinceEpoch(f.i, Qt::UTC);
      else if (f.tag == TDate) t = QDateTime(QDate::fromJulianDay(f.i), QTime(0, 0), Qt::UTC);
      else if (f.tag == TTime) t = QDateTime(QDate(2000, 1, 1), QTime::fromMSecsSinceStartOfDay(int(f.i)), Qt::UTC);
      else t = AdoParseDateText(text.toString());
      if (!t.isValid()) return false;
      if (kind == KeyKind::Date) AppendLong(key, t.date().toJulianDay());
      else if (kind == KeyKind::Time) AppendLong(key, t.time().msecsSinceStartOfDay());
      else AppendLong(key, QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch());
      return true;
    }
    case KeyKind::Bool: {
      bool b = false;
      if (f.tag == TTrue || f.tag == TFalse) b = f.tag == TTrue;
      else if (f.tag == TInt || f.tag == TLong) b = f.i != 0;
      else if (!BoolFromText(text, &b)) return false;
      key.push_back(b ? 'T' : 'F');
      return true;
    }
    case KeyKind::Binary: {
      QByteArray bytes;
      if (f.tag == TBytes) {
        bytes = f.b.toByteArray();
      } else {
        QStringView h = text.trimmed();
        if (h.startsWith(u"0x", Qt::CaseInsensitive)) h = h.mid(2);
        bytes = QByteArray::fromHex(h.toLatin1());
        if (bytes.toHex().compare(h.toLatin1(), Qt::CaseInsensitive) != 0) return false;
      }
      // SQL Server pads the shorter value with 0x00: trailing zero bytes make no other key.
      qsizetype n = bytes.size();
      while (n > 0 && bytes[n - 1] == '\0') --n;
      bytes.truncate(n);
      AppendLong(key, bytes.size());
      key.append(bytes.constData(), size_t(bytes.size()));
      return true;
    }
  }
  return false;
}

// A row's whole key, its key columns' parts in order, into out (its buffer
// kept); false when a part cannot equal any value of its column.
bool KeyOf(const QList<FieldView>& views, const QList<qint32>& pos, const QList<KeyKind>& kinds,
           const QList<bool>& cs, const QList<bool>& nfc, std::string& out) {
  out.clear();
  for (qsizetype k = 0; k < pos.size(); ++k)
    if (!AppendKeyPart(out, views[pos[k]], kinds[k], cs[k], nfc[k])) return false;
  return true;
}

// The values of a row's key columns, as the update finds the row by them.
QList<QVariant> KeyValues(const QList<FieldView>& views, const QList<qint32>& pos) {
  QList<QVariant> out;
  out.reserve(pos.size());
  for (qint32 p : pos) out << RowArena::ToVariantOf(views[p]);
  return out;
}

// Target rows by key: an open-addressing table of key hashes, each slot the
// chain of its rows in target order.
class KeyIndex {
 public:
  explicit KeyIndex(qint64 expected) {
    Resize(Capacity(expected));
    m_next.Reserve(size_t(qBound(qint64(0), expected, qint64(1) << 28)));
  }
  // Asks the processor for the slot of a hash ahead of its use.
  void Prefetch(size_t h) const { __builtin_prefetch(&m_slots[h & (m_slots.Size() - 1)]); }
  // Where the first row of the hash's chain is kept, when the hash sits in its
  // own slot (a hint for the processor's cache; null otherwise).
  const uchar* PeekAt(size_t h) const {
    const Slot& s = m_slots[h & (m_slots.Size() - 1)];
    return s.at && s.h == h ? s.at : nullptr;
  }
  // Adds a row kept at `at`. Returns the first row that had the hash before,
  // or -1. All rows are added before the first look-up.
  qint32 Add(size_t h, qint32 row, const uchar* at) {
    if (m_used + 1 > m_slots.Size() * 7 / 10) Resize(m_slots.Size() * 2);
    while (size_t(row) >= m_next.Size()) m_next.PushBack(-1);
    Slot& s = Find(h);
    if (!s.at) {
      s.h = h;
      s.first = s.link = row;
      s.at = at;
      ++m_used;
      return -1;
    }
    m_next[size_t(s.link)] = row;
    s.link = row;
    return s.first;
  }
  // The first row of the hash's chain that is not taken and passes
  // `equal(row, where it is kept or null)`; *firstTaken gets the chain's first
  // row when a taken row was passed over.
  template <class Equal>
  qint32 First(size_t h, const std::vector<bool>& taken, Equal equal, qint32* firstTaken) {
    if (!m_sealed) Seal();
    Slot& s = Find(h);
    *firstTaken = -1;
    if (!s.at) return -1;
    if (s.link != s.first || (s.link >= 0 && taken[size_t(s.link)])) *firstTaken = s.first;
    while (s.link >= 0 && taken[size_t(s.link)]) s.link = m_next[size_t(s.link)];
    for (qint32 r = s.link; r >= 0; r = m_next[size_t(r)]) {
      if (taken[size_t(r)]) {
        *firstTaken = s.first;
        continue;
      }
      if (equal(r, r == s.first ? s.at : nullptr)) return r;
    }
    return -1;
  }

 private:
  // A slot is free while `at` is null (all bytes zero: memory fresh from the
  // system needs no filling). It stays occupied when all its rows are taken,
  // so that the probes of other hashes still pass over it.
  // While rows are added, link is the chain's last row; from the first
  // look-up on, its first row not yet taken (-1 when none). `at`: where the
  // first row is kept, which spares a look-up a trip through the row list.
  struct Slot {
    size_t h;
    qint32 first;
    qint32 link;
    const uchar* at;
  };
  void Seal() {
    for (size_t i = 0; i < m_slots.Size(); ++i)
      if (m_slots[i].at) m_slots[i].link = m_slots[i].first;
    m_sealed = true;
  }
  static size_t Capacity(qint64 expected) {
    size_t c = 16;
    while (qint64(c) * 7 / 10 < expected) c *= 2;
    return c;
  }
  Slot& Find(size_t h) {
    const size_t mask = m_slots.Size() - 1;
    size_t i = h & mask;
    while (m_slots[i].at && m_slots[i].h != h) i = (i + 1) & mask;
    return m_slots[i];
  }
  void Resize(size_t capacity) {
    BigArray<Slot> old;
    std::swap(old, m_slots);
    m_slots.AssignZeroed(capacity);
    for (size_t i = 0; i < old.Size(); ++i)
      if (old[i].at) Find(old[i].h) = old[i];
  }
  BigArray<Slot> m_slots;
  BigArray<qint32> m_next;
  size_t m_used = 0;
  bool m_sealed = false;
};

// ---- the run -------------------------------------------------------------------------

// A source row read and waiting for its match: its values, their views and its key.
struct SourceRow {
  QList<QVariant> row;
  QList<FieldView> views;
  QList<QString> texts;
  std::string key;
  bool keyed = false;
  size_t h = 0;
  qint64 seq = 0;      // 1 for the first source row
  qint32 guess = -1;   // the target row next in line, checked to hold the key alone
};

class Run {
 public:
  Run(RowSource& s, RowSource& t, const RecordCompareSetup& setup, DataDiffGrid* grid, DataCompareProgress* progress)
      : m_src(s),
        m_tgt(t),
        m_set(setup),
        m_grid(setup.blnDetailed ? grid : nullptr),
        m_progress(progress),
        m_changes(setup.enmCompMethod == 1 && !setup.blnOrphanedRecsSearch ? setup.pChanges : nullptr) {}

  RecordCompareResult Go();

 private:
  bool Stopped() const { return m_set.pblnStop && *m_set.pblnStop; }
  void Display(qint64 step, qint64 total, bool force = false) {
    if (!m_progress) return;
    if (!force && (++m_sinceCheck & 255) != 0) return;
    if (force || !m_clock.isValid() || m_clock.elapsed() >= 100) {
      m_progress->UpdateDisplay(step, total);
      m_clock.start();
    }
  }
  bool Fail(const QString& why) {
    m_res.enmOutcome = DataCompareOutcome::Failed;
    m_res.strError = why;
    return false;
  }
  // Whether the source row's values (views a) differ from the target row's (b)
  // in a column both sides have.
  bool PairDiffers(const QList<FieldView>& a, const QList<FieldView>& b);
  // The columns of such a pair that differ.
  QBitArray DifferingColumns(const QList<FieldView>& a, const QList<FieldView>& b);
  // A target row placed under the source's columns; a column the target
  // lacks holds an empty text.
  QList<QVariant> InSourceOrder(const QList<QVariant>& b) const;
  void PairColumnsByName();
  void AddChange(const QList<QVariant>& values, qint32 kind, qint32 rowNumber, QBitArray red = QBitArray(),
                 QList<QVariant> targetKey = {}) {
    if (!m_changes) return;
    DataChange c;
    c.lngRowNumber = rowNumber;
    c.lngKind = kind;
    c.values = values;
    c.redCells = std::move(red);
    c.targetKey = std::move(targetKey);
    m_changes->Add(std::move(c));
  }
  // A differing pair: source row, then target row; red the cells the
  // comparison found different (red, per source column).
  void AddRecordToGrid_MarkDiff(const QList<QVariant>& a, const QList<QVariant>& b, const QBitArray& red);
  // A row found on one side only.
  void AddRecordToGrid(const QList<QVariant>& row, qint32 color) {
    m_grid->AppendRows({MakeDiffGridRow(m_res.lngDiffRecsCount, row, color)});
    ++m_shown;
  }
  // The limit counts differences, not grid lines: a pair is one difference.
  bool PlaceInGrid() const { return m_grid && m_shown < qint64(m_set.lngMaxRowsInDiffTable); }
  // Lists rows start..end (row numbers) while the grid has room; fetch gives
  // the next row or false.
  template <class Next>
  void AddMultipleRecordsToGrid(qint64 start, qint64 end, qint32 color, Next next);
  bool RecordByRecord();
  bool PrimaryKey();
  // Both sides as they come in key order (MergeCompareWalk.inc).
  enum class MergeEnd { Done, Stopped, InMemory };
  MergeEnd MergeByKey(const QList<qint32>& srcPos, const QList<qint32>& tgtPos, const QList<KeyKind>& forms,
                      const QList<bool>& cs, const QList<bool>& nfc);
  bool ResolveKeys(QList<qint32>& srcPos, QList<qint32>& tgtPos, QList<KeyKind>& kinds);
  void Stats() {
    if (m_grid) m_grid->SetStats(m_set.lngRecsCount1, m_set.lngRecsCount2, m_res.lngDiffRecsCount);
  }

  RowSource& m_src;
  RowSource& m_tgt;
  const RecordCompareSetup& m_set;
  DataDiffGrid* m_grid;
  DataCompareProgress* m_progress;
  DataChangeSet* m_changes;
  QList<qint32> m_map;  // per source column: the target column of its name, or -1
  // Views of a fetched row; values of unknown types go as their text.
  void ViewsOf(const QList<QVariant>& values, QList<FieldView>& views, QList<QString>& texts) {
    const qsizetype n = values.size();
    views.resize(n);
    if (texts.size() != n) texts.resize(n);
    FieldView* out = views.data();
    const QVariant* in = values.constData();
    for (qsizetype i = 0; i < n; ++i) {
      ViewInto(in[i], out[i]);
      if (NeedsText(in[i], out[i])) {
        texts[i] = in[i].toString();
        out[i].tag = TText;
        out[i].s = texts[i];
      }
    }
  }

  RecordCompareResult m_res;
  qint64 m_shown = 0;  // differences placed in the grid
  QElapsedTimer m_clock;
  quint32 m_sinceCheck = 0;
  // Views of the current source row and of a target row, with the texts of
  // values of unknown types.
  QList<FieldView> m_views, m_targetViews;
  QList<QString> m_texts, m_targetTexts;
};

bool Run::PairDiffers(const QList<FieldView>& a, const QList<FieldView>& b) {
  for (qsizetype i = 0; i < a.size(); ++i) {
    const qint32 j = m_map.value(i, -1);
    if (j >= 0 && j < b.size() && !ViewsEqual(a[i], b[j], m_set.blnCaseSensitive)) return true;
  }
  return false;
}

QBitArray Run::DifferingColumns(const QList<FieldView>& a, const QList<FieldView>& b) {
  QBitArray red(a.size());
  for (qsizetype i = 0; i < a.size(); ++i) {
    const qint32 j = m_map.value(i, -1);
    if (j >= 0 && j < b.size() && !ViewsEqual(a[i], b[j], m_set.blnCaseSensitive)) red.setBit(i);
  }
  return red;
}

QList<QVariant> Run::InSourceOrder(const QList<QVariant>& b) const {
  // The orphaned-records search pairs two different tables: each shows its own columns.
  if (m_set.blnOrphanedRecsSearch) return b;
  QList<QVariant> out;
  out.reserve(m_map.size());
  for (qint32 j : m_map) out << (j >= 0 && j < b.size() ? b[j] : QVariant(QString()));
  return out;
}

void Run::PairColumnsByName() {
  const QList<AdoColumnInfo>& sc = m_src.Columns();
  const QList<AdoColumnInfo>& tc = m_tgt.Columns();
  QList<bool> paired(tc.size(), false);
  m_map.clear();
  if (m_set.blnOrphanedRecsSearch) return;  // keys only; no values are compared
  for (const AdoColumnInfo& c : sc) {
    qint32 j = -1;
    for (qsizetype k = 0; k < tc.size() && j < 0; ++k)
      if (!paired[k] && tc[k].name.compare(c.name, Qt::CaseInsensitive) == 0) j = qint32(k);
    if (j >= 0) paired[j] = true;
    else m_res.arrColumnsOnlyInSource << c.name;
    m_map << j;
  }
  for (qsizetype k = 0; k < tc.size(); ++k)
    if (!paired[k]) m_res.arrColumnsOnlyInTarget << tc[k].name;
}

void Run::AddRecordToGrid_MarkDiff(const QList<QVariant>& a, const QList<QVariant>& b, const QBitArray& red) {
  DiffGridRow rs = MakeDiffGridRow(m_res.lngDiffRecsCount, a, DiffRowColor::SourceOfPair);
  DiffGridRow rt = MakeDiffGridRow(m_res.lngDiffRecsCount, InSourceOrder(b), DiffRowColor::TargetOfPair);
  // A value the target lacks shows as an empty cell and is not compared.
  for (qsizetype i = 0; i < a.size(); ++i) {
    const qint32 j = m_map.value(i, -1);
    if (j < 0 || j >= b.size()) rt.texts[i].clear();
  }
  // Red exactly where the comparison found a difference, not where the texts
  // shown differ (letter case without the case option, trailing blanks).
  rs.redCells = red;
  rs.redCells.resize(a.size());
  rt.redCells = rs.redCells;
  m_grid->AppendRows({std::move(rs), std::move(rt)});
  ++m_shown;
}

template <class Next>
void Run::AddMultipleRecordsToGrid(qint64 start, qint64 end, qint32 color, Next next) {
  if (!m_grid || end < start) return;
  const qint64 room = qint64(m_set.lngMaxRowsInDiffTable) - m_shown;
  const qint64 wanted = qMin(end - start + 1, room);
  QList<DiffGridRow> rows;
  QList<QVariant> values;
  for (qint64 p = start; p < start + wanted; ++p) {
    Display(p - start + 1, wanted);
    if (Stopped()) return;  // nothing of a stopped listing is shown
    if (!next(values)) break;
    rows << MakeDiffGridRow(qint32(p), values, color);
  }
  m_shown += rows.size();
  if (!rows.isEmpty()) m_grid->AppendRows(std::move(rows));
}

// Makes row plngRow (1-based) the next one a forward-only source gives: the
// rows before it are read and dropped; it stops early at the end.
void RewindRecordset(RowSource& prs, qint32 plngRow) {
  QList<QVariant> skipped;
  for (qint32 i = 1; i < plngRow; ++i)
    if (!prs.Fetch(&skipped)) break;
}

bool Run::RecordByRecord() {
  auto remaining = [](qint32 count, qint32 offset) {
    return offset > 1 ? qMax<qint64>(0, qint64(count) - offset + 1) : qint64(count);
  };
  const qint64 m1 = remaining(m_set.lngRecsCount1, m_set.lngOffsetStartRec1);
  const qint64 m2 = remaining(m_set.lngRecsCount2, m_set.lngOffsetStartRec2);
  const qint64 walk = qMin(m1, m2);
  QList<QVariant> a, b;
  RewindRecordset(m_src, m_set.lngOffsetStartRec1);
  RewindRecordset(m_tgt, m_set.lngOffsetStartRec2);
  if (m_progress) m_progress->ShowHideControls(5);
  for (qint64 step = 1; step <= walk; ++step) {
    Display(step, walk, step == 1);
    if (Stopped()) return false;
    if (!m_src.Fetch(&a) || !m_tgt.Fetch(&b)) break;
    ViewsOf(a, m_views, m_texts);
    ViewsOf(b, m_targetViews, m_targetTexts);
    if (PairDiffers(m_views, m_targetViews)) {
      ++m_res.lngDiffRecsCount;
      if (Stopped()) return false;
      if (PlaceInGrid()) {
        ++m_res.lngDiffRowsInGrid;
        AddRecordToGrid_MarkDiff(a, b, DifferingColumns(m_views, m_targetViews));
      }
    }
  }
  const qint64 surplus = m1 > m2 ? m1 - m2 : m2 - m1;
  m_res.lngDiffRecsCount += qint32(surplus);
  if (m1 > m2) m_res.lngSourceOnly += qint32(surplus);
  else m_res.lngTargetOnly += qint32(surplus);
  Stats();
  if (Stopped()) return false;
  if (surplus > 0) {
    const bool sourceLonger = m1 > m2;
    RowSource& longer = sourceLonger ? m_src : m_tgt;
    AddMultipleRecordsToGrid(walk + 1, qMax(m1, m2), sourceLonger ? DiffRowColor::SourceOnly : DiffRowColor::TargetOnly,
                             [&](QList<QVariant>& row) {
                               if (!longer.Fetch(&row)) return false;
                               if (!sourceLonger) row = InSourceOrder(row);
                               return true;
                             });
    if (Stopped()) return false;
  }
  return true;
}

bool Run::ResolveKeys(QList<qint32>& srcPos, QList<qint32>& tgtPos, QList<KeyKind>& kinds) {
  auto used = [](const QStringList& keys) {
    int n = 0;
    while (n < keys.size() && IsKeyColumnUsed(keys[n])) ++n;
    return n;
  };
  const int n1 = used(m_set.arrKeys1), n2 = used(m_set.arrKeys2);
  if (n1 == 0 || n2 == 0)
    return Fail(QStringLiteral("No key column is set for the %1 table, and it has no primary key.")
                    .arg(n1 == 0 ? QStringLiteral("source") : QStringLiteral("target")));
  if (n1 != n2)
    return Fail(QStringLiteral("The source table has %1 key column(s) and the target table %2; they must match.")
                    .arg(n1)
                    .arg(n2));
  for (int k = 0; k < n1; ++k) {
    const qint32 s = FindColumnByName(m_src.Columns(), m_set.arrKeys1[k]);
    const qint32 t = FindColumnByName(m_tgt.Columns(), m_set.arrKeys2[k]);
    if (s < 0)
      return Fail(QStringLiteral("The key column %1 is not among the compared columns of the source table.")
                      .arg(m_set.arrKeys1[k]));
    if (t < 0)
      return Fail(QStringLiteral("The key column %1 is not among the compared columns of the target table.")
                      .arg(m_set.arrKeys2[k]));
    srcPos << s;
    tgtPos << t;
    m_res.arrKeysUsed1 << m_src.Columns()[s].name;
    m_res.arrKeysUsed2 << m_tgt.Columns()[t].name;
    kinds << KindOf(m_tgt.Columns()[t].type);
  }
  return true;
}

bool Run::PrimaryKey() {
  QList<qint32> srcPos, tgtPos;
  QList<KeyKind> kinds;
  if (!ResolveKeys(srcPos, tgtPos, kinds)) return false;
  const qsizetype tgtFields = m_tgt.Columns().size();
  QList<bool> cs, nfc;
  for (qsizetype k = 0; k < kinds.size(); ++k) {
    cs << m_set.arrKeyCaseSensitive.value(k, false);
    nfc << !m_set.arrKeyBinary.value(k, false);
  }
  auto keyOf = [&](const QList<FieldView>& views, const QList<qint32>& pos, std::string& out) {
    return KeyOf(views, pos, kinds, cs, nfc, out);
  };
  auto hashOf = [](const std::string& key) { return qHashBits(key.data(), key.size()); };
  if (m_changes) {
    QStringList columns, keys1, keys2;
    for (const AdoColumnInfo& c : m_src.Columns()) columns << c.name;
    for (qsizetype k = 0; k < srcPos.size(); ++k) {
      keys1 << m_src.Columns()[srcPos[k]].name;
      keys2 << m_tgt.Columns()[tgtPos[k]].name;
    }
    m_changes->Reset(columns, keys1, keys2);
  }
  switch (MergeByKey(srcPos, tgtPos, kinds, cs, nfc)) {
    case MergeEnd::Done: return true;
    case MergeEnd::Stopped: return false;
    case MergeEnd::InMemory: break;
  }

  // The target, once: rows in the store, keys in the index. A row's key goes
  // into the index a row later: its slot is fetched from memory meanwhile.
  RowArena arena(m_set.lngRecsCount2);
  KeyIndex index(m_set.lngRecsCount2);
  QList<QVariant> row;
  std::string key, tkey;
  size_t pendingHash = 0;
  qint32 pendingRow = -1;
  // Target rows whose key another target row has too.
  std::vector<bool> repeatedRows;
  repeatedRows.reserve(size_t(qBound(qint64(0), qint64(m_set.lngRecsCount2), qint64(1) << 28)));
  auto addPending = [&] {
    if (pendingRow < 0) return;
    // A hash seen before is a repeated key (64 bits of hash: equal keys).
    const qint32 first = index.Add(pendingHash, pendingRow, arena.At(pendingRow));
    if (first >= 0) {
      ++m_res.lngDuplicateKeysTarget;
      repeatedRows[size_t(first)] = repeatedRows[size_t(pendingRow)] = true;
    }
    pendingRow = -1;
  };
  while (m_tgt.Fetch(&row)) {
    const qint32 r = arena.Rows();
    ViewsOf(row, m_targetViews, m_targetTexts);
    arena.Append(m_targetViews);
    repeatedRows.push_back(false);
    if (keyOf(m_targetViews, tgtPos, key)) {
      const size_t h = hashOf(key);
      index.Prefetch(h);
      addPending();
      pendingHash = h;
      pendingRow = r;
    }
    if (Stopped()) return false;
  }
  addPending();
  // Keys of the source rows not found in the target: a repeat among them is a
  // repeated source key. Grows with the rows only in the source.
  QSet<size_t> sourceOnlyKeys;
  std::vector<bool> takenRows(size_t(arena.Rows()), false);
  if (m_progress) m_progress->ShowHideControls(5);

  // One source row against the target, in the source's order.
  qint32 lastFound = -1;
  qint64 lastFoundSeq = 0;
  auto match = [&](SourceRow& e) {
    qint32 found = -1, firstTaken = -1;
    // The candidate last tried is left in m_targetViews: the match's values need no second read.
    if (e.guess >= 0 && !takenRows[size_t(e.guess)]) {
      // The only target row of this key, not taken: what the index would give.
      found = e.guess;
      arena.Views(found, m_targetViews, tgtFields);
    } else if (e.keyed) {
      found = index.First(e.h, takenRows, [&](qint32 r, const uchar* at) {
        if (at) arena.ViewsAt(at, m_targetViews, tgtFields);
        else arena.Views(r, m_targetViews, tgtFields);
        return keyOf(m_targetViews, tgtPos, tkey) && tkey == e.key;
      }, &firstTaken);
      // A target row of this key was taken already: by an earlier source row of the same key.
      if (firstTaken >= 0) ++m_res.lngDuplicateKeysSource;
      else if (found < 0 && !m_set.blnOrphanedRecsSearch && sourceOnlyKeys.contains(e.h)) ++m_res.lngDuplicateKeysSource;
    }
    if (found >= 0) {
      takenRows[size_t(found)] = true;
      lastFound = found;
      lastFoundSeq = e.seq;
      ++m_res.lngMatched;
      if (m_set.blnOrphanedRecsSearch) return true;
      if (PairDiffers(e.views, m_targetViews)) {
        ++m_res.lngDiffRecsCount;
        const QBitArray red = DifferingColumns(e.views, m_targetViews);
        // The target row is found by its own key values, not by the source's spelling of them.
        if (m_changes)
          AddChange(e.row, DiffRowColor::SourceOfPair, m_res.lngDiffRecsCount, red, KeyValues(m_targetViews, tgtPos));
        if (Stopped()) return false;
        if (PlaceInGrid()) {
          ++m_res.lngDiffRowsInGrid;
          AddRecordToGrid_MarkDiff(e.row, arena.Values(found, tgtFields), red);
        }
      }
    } else {
      ++m_res.lngDiffRecsCount;
      ++m_res.lngSourceOnly;
      if (e.keyed && !m_set.blnOrphanedRecsSearch) sourceOnlyKeys.insert(e.h);
      AddChange(e.row, DiffRowColor::SourceOnly, m_res.lngDiffRecsCount);
      if (PlaceInGrid()) AddRecordToGrid(e.row, DiffRowColor::SourceOnly);
    }
    return true;
  };
  // Each source row is matched two rows after it is read: meanwhile its index
  // slot and then the target row are fetched from memory, a step a row, while
  // the back end reads the next rows. Where both sides come in the same order
  // the target row next in line after the last match is tried first, and the
  // index is not needed: it is tried on while it keeps being right, and every
  // 32nd row otherwise.
  constexpr int kLag = 2;
  SourceRow ring[kLag + 1];
  QList<FieldView> guessViews;
  std::string guessKey;
  bool inLine = true;
  qint64 read = 0, matched = 0;
  const qint64 total = m_set.lngRecsCount1;
  while (true) {
    Display(read + 1, total, read == 0);
    if (Stopped()) return false;
    SourceRow& e = ring[read % (kLag + 1)];
    if (!m_src.Fetch(&e.row)) break;
    ++read;
    ViewsOf(e.row, e.views, e.texts);
    e.keyed = keyOf(e.views, srcPos, e.key);
    e.h = e.keyed ? hashOf(e.key) : 0;
    e.seq = read;
    e.guess = -1;
    if (e.keyed && lastFound >= 0 && (inLine || (read & 31) == 0)) {
      const qint64 g = lastFound + (read - lastFoundSeq);
      if (g < arena.Rows() && !repeatedRows[size_t(g)]) {
        arena.Views(qint32(g), guessViews, tgtFields);
        if (keyOf(guessViews, tgtPos, guessKey) && guessKey == e.key) e.guess = qint32(g);
      }
      inLine = e.guess >= 0;
    }
    if (e.keyed && e.guess < 0) index.Prefetch(e.h);
    if (read >= 2) {
      const SourceRow& p = ring[(read - 2) % (kLag + 1)];
      if (const uchar* at = p.keyed && p.guess < 0 ? index.PeekAt(p.h) : nullptr) {
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
      }
    }
    if (read > kLag && !match(ring[matched++ % (kLag + 1)])) return false;
  }
  while (matched < read)
    if (!match(ring[matched++ % (kLag + 1)])) return false;
  Stats();
  if (Stopped()) return false;
  const qint32 targetOnly = arena.Rows() - m_res.lngMatched;
  if (targetOnly > 0) {
    m_res.lngTargetOnly = targetOnly;
    m_res.lngDiffRecsCount += targetOnly;
    Stats();
    qint32 r = 0;
    // Numbered on from the differences before them: a row number names one line (or one pair).
    const qint64 first = qint64(m_res.lngDiffRecsCount) - targetOnly + 1;
    AddMultipleRecordsToGrid(first, first + targetOnly - 1, DiffRowColor::TargetOnly, [&](QList<QVariant>& out) {
      while (r < arena.Rows() && takenRows[size_t(r)]) ++r;
      if (r >= arena.Rows()) return false;
      out = InSourceOrder(arena.Values(r++, tgtFields));
      return true;
    });
    if (Stopped()) return false;
    if (m_changes) {
      qint32 n = 0;
      for (qint32 t = 0; t < arena.Rows(); ++t) {
        if (takenRows[size_t(t)]) continue;
        const QList<QVariant> values = arena.Values(t, tgtFields);
        QList<QVariant> targetKey;
        for (qint32 p : tgtPos) targetKey << values.value(p);
        AddChange(InSourceOrder(values), DiffRowColor::TargetOnly, ++n, QBitArray(), std::move(targetKey));
        if ((n & 1023) == 0 && Stopped()) return false;
      }
    }
  }
  return true;
}

#include "datacompare/MergeCompareWalk.inc"

RecordCompareResult Run::Go() {
  try {
    PairColumnsByName();
    m_res.enmCompMethodUsed = m_set.enmCompMethod;
    const bool done = m_set.enmCompMethod == 0 ? RecordByRecord() : PrimaryKey();
    if (done) {
      m_res.enmOutcome = m_res.lngDiffRecsCount > 0 ? DataCompareOutcome::Different : DataCompareOutcome::Identical;
    } else if (m_res.strError.isEmpty()) {
      m_res.enmOutcome = DataCompareOutcome::Stopped;
    }
  } catch (const AdoError& e) {
    Fail(QStringLiteral("Reading the rows failed: ") + e.description);
  }
  return m_res;
}

}  // namespace

RecordCompareResult CompareRowSources(RowSource& source, RowSource& target, const RecordCompareSetup& setup,
                                      DataDiffGrid* grid, DataCompareProgress* progress) {
  return Run(source, target, setup, grid, progress).Go();
}

bool IsKeyColumnUsed(const QString& pstrKey) {
  return !pstrKey.trimmed().isEmpty() && pstrKey != QLatin1String("No Field");
}

qint32 FindColumnByName(const QList<AdoColumnInfo>& columns, const QString& pstrName) {
  for (qsizetype i = 0; i < columns.size(); ++i)
    if (columns[i].name.compare(pstrName, Qt::CaseInsensitive) == 0) return qint32(i);
  return -1;
}

bool DataValuesEqual(const QVariant& a, const QVariant& b, bool pblnCaseSensitive) {
  const QString ta = a.toString(), tb = b.toString();
  FieldView fa = ViewOf(a), fb = ViewOf(b);
  if (NeedsText(a, fa)) fa.tag = TText, fa.s = ta;
  if (NeedsText(b, fb)) fb.tag = TText, fb.s = tb;
  return ViewsEqual(fa, fb, pblnCaseSensitive);
}
