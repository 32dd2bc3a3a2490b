#include "datacompare/RecordCompareRun.h"

#include <QHashFunctions>
#include <QSet>

#include <vector>

namespace recordcompare {

bool Run::InMemoryByKey(const QList<qint32>& srcPos, const QList<qint32>& tgtPos, const QList<KeyKind>& kinds,
                        const QList<bool>& cs, const QList<quint8>& folds) {
  const qsizetype tgtFields = m_tgt.Columns().size();
  auto keyOf = [&](const QList<FieldView>& views, const QList<qint32>& pos, std::string& out,
                   bool* undecided = nullptr) {
    return KeyOf(views, pos, KindsOf(pos, srcPos, kinds), cs, folds, out, undecided);
  };
  auto hashOf = [](const std::string& key) { return qHashBits(key.data(), key.size()); };
  // The target, once: rows in the store, keys in the index. A row's key goes
  // into the index a row later: its slot is fetched from memory meanwhile.
  // Made ready for the rows expected as far as the budget goes (about 64 bytes
  // a row for the index and the list of rows).
  const qint64 expected = qMin(qint64(m_set.lngRecsCount2), m_budget / 128);
  RowArena arena(expected, m_budget);
  KeyIndex index(expected);
  QList<QVariant> row;
  std::string key, tkey;
  size_t pendingHash = 0;
  qint32 pendingRow = -1;
  // Target rows whose key another target row has too.
  std::vector<bool> repeatedRows;
  // Target rows whose key holds a text the program cannot decide (seldom any).
  std::vector<qint32> undecidedRows;
  repeatedRows.reserve(size_t(qBound(qint64(0), expected, qint64(1) << 28)));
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
    bool undecided = false;
    const bool keyed = keyOf(m_targetViews, tgtPos, key, &undecided);
    if (undecided) undecidedRows.push_back(r);
    if (keyed) {
      const size_t h = hashOf(key);
      index.Prefetch(h);
      addPending();
      pendingHash = h;
      pendingRow = r;
    }
    if (Stopped()) return false;
    if (const qint64 held = arena.Bytes() + index.Bytes(); held > m_budget) {
      // Past the budget: the rows held go to the file with the rest.
      index = KeyIndex(0);
      std::vector<bool>().swap(repeatedRows);
      return SpillByKey(arena, held, srcPos, tgtPos, kinds, cs, folds);
    }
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
      m_undecidedPaired = m_undecidedPaired || e.undecided;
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
      m_undecidedKeys = m_undecidedKeys || e.undecided;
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
    e.undecided = false;
    e.keyed = keyOf(e.views, srcPos, e.key, &e.undecided);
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
  for (qint32 r : undecidedRows) m_undecidedKeys = m_undecidedKeys || !takenRows[size_t(r)];
  // The target rows no source row took.
  return AddTargetOnly(arena.Rows() - m_res.lngMatched, tgtPos, [&] {
    return [&, r = qint32(0)](QList<QVariant>& out) mutable {
      while (r < arena.Rows() && takenRows[size_t(r)]) ++r;
      if (r >= arena.Rows()) return false;
      out = arena.Values(r++, tgtFields);
      return true;
    };
  });
}

}  // namespace recordcompare
