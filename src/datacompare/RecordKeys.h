#pragma once
// Keys of the record comparison: each row's key columns built into one byte
// string in the form of the target key column's type, so that two keys are
// equal exactly when the server takes them as one; and the index of the
// target's rows by key.
#include "datacompare/RowStore.h"
#include "platform/ado/AdoBackend.h"
#include "platform/ado/AdoTypes.h"

#include <QList>
#include <QVariant>

#include <string>
#include <vector>

namespace recordcompare {

// Instant, Real and Guid serve key columns of two types (TypedValueCompare.h):
// a point in time in 100 ns, a number as real, a uniqueidentifier's bytes.
// WidenedReal: a real's value widened to float, in Float's form, for the real
// side of a float key against a real one. InstantDateTime to InstantScale6:
// an Instant taken to the step of the date or time type a text or a number
// on the other side converts to (PairRule::stepAs).
enum class KeyKind {
  Text, Exact, Float, DateTime, Date, Time, Bool, Binary, Instant, Real, Guid, WidenedReal,
  InstantDateTime, InstantSmallDateTime, InstantDate,
  InstantScale0, InstantScale1, InstantScale2, InstantScale3, InstantScale4, InstantScale5, InstantScale6
};

KeyKind KindOf(DataTypeEnum t);
// The kind a key column pair is built in: the target column's kind where both
// sides hold one type, else the form both sides' values convert to; *comparable
// false for a pair SQL Server compares only after an explicit conversion.
// *sourceKind (when given): the kind the source's values are built in, the
// same but for a real source against a float target (WidenedReal).
KeyKind KindOfPair(const AdoColumnInfo& source, const AdoColumnInfo& target, bool* comparable,
                   KeyKind* sourceKind = nullptr);

// Appends one key value in the form of the target key column's type; false
// when the value cannot equal any value of that column. folds: what the
// column's collation takes as one beyond letter case (CollationFold.h);
// *undecided (when given) is set by a text whose equality it cannot decide.
bool AppendKeyPart(std::string& key, const FieldView& f, KeyKind kind, bool cs, quint8 folds,
                   bool* undecided = nullptr);

// A row's whole key, its key columns' parts in order, into out (its buffer
// kept); false when a part cannot equal any value of its column.
inline bool KeyOf(const QList<FieldView>& views, const QList<qint32>& pos, const QList<KeyKind>& kinds,
                  const QList<bool>& cs, const QList<quint8>& folds, std::string& out, bool* undecided = nullptr) {
  out.clear();
  for (qsizetype k = 0; k < pos.size(); ++k)
    if (!AppendKeyPart(out, views[pos[k]], kinds[k], cs[k], folds[k], undecided)) return false;
  return true;
}

// The values of a row's key columns, as the update finds the row by them.
QList<QVariant> KeyValues(const QList<FieldView>& views, const QList<qint32>& pos);

// Target rows by key: an open-addressing table of key hashes, each slot the
// chain of its rows in target order.
class KeyIndex {
 public:
  explicit KeyIndex(qint64 expected) {
    Resize(Capacity(expected));
    m_next.Reserve(size_t(qBound(qint64(0), expected, qint64(1) << 28)));
  }
  // Bytes of the slots and the chains.
  qint64 Bytes() const { return qint64(m_slots.Size() * sizeof(Slot) + m_next.Size() * sizeof(qint32)); }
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

}  // namespace recordcompare
