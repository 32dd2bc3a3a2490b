#pragma once
// The compact store of the target's rows that the in-memory comparison by key
// keeps, and the large arrays beside it.
#include "datacompare/RecordValues.h"

#include <QList>
#include <QVariant>
#include <QtGlobal>

#include <cstring>
#include <utility>
#include <vector>

namespace recordcompare {

// ---- the compact target store --------------------------------------------------------

// Memory for the target's store and index. A block of 2 MB or more comes
// straight from the system in 2 MB pages where Linux offers them: the first
// touch of a large target costs a fraction of what it does in 4 KB pages, and
// look-ups at random spots miss the address cache far less.
class Block {
 public:
  Block() = default;
  explicit Block(size_t bytes);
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
  void Free();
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
  // byteLimit: no block is made that takes the store past it while it is below it.
  explicit RowArena(qint64 expectedRows, qint64 byteLimit = 0)
      : m_expected(qBound(qint64(0), expectedRows, qint64(1) << 28)), m_limit(byteLimit) {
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
  // Bytes of the rows and of the list of where they start.
  qint64 Bytes() const { return qint64(m_used) + qint64(m_rows.Size()) * qint64(sizeof(uchar*)); }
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
    if (m_limit > 0) size = qMin(size, size_t(qMax(qint64(kFirstBlock), m_limit - m_allocated)));
    m_allocated += qint64(qMax(size, most));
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
  qint64 m_limit = 0;
  qint64 m_allocated = 0;  // bytes of the blocks
};

}  // namespace recordcompare
