// The comparison by key of a target larger than the memory budget. The
// in-memory walk starts as always; once the target it holds passes the
// budget, every target row goes to a temporary file, in parts by a hash of its
// key (the key the index pairs by: equal keys share a part), then every source
// row likewise. Each part is then compared in memory as a whole table would
// be: its target rows in the store and index, its source rows streamed.
//
// Keys never cross parts, so pairing (the n-th source row of a key takes the
// n-th target row of that key, in target order), repeated keys and every count
// come out as in memory. The differences a part finds are written out with the
// source row's place in the source (rows only in the target with theirs in the
// target) and read back in that order at the end: the grid, the numbering and
// the kept differences are then those of the in-memory walk.
#include "datacompare/RecordCompareRun.h"
#include "datacompare/SpillStore.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

qint64 DefaultCompareMemoryBudget() {
  qint64 budget = qint64(1) << 30;
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
    budget = qMin(budget, qint64(space.rlim_cur / 4));
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) budget = qMin(budget, qint64(pages) * page / 4);
  return qMax(budget, qint64(16) << 20);
}

namespace recordcompare {
namespace {

constexpr quint8 kSpillPair = 1, kSpillSourceOnly = 2;
// A part whose target passes the budget is split again: at most this many
// levels of parts, the first partition included.
constexpr int kSpillDepth = 4;

// The part of a key hash at a depth of splitting: other bits than the index
// uses, and others at each depth.
qint32 SpillPartOf(size_t h, int depth, qint32 parts) {
  quint64 x = quint64(h) + 0x9E3779B97F4A7C15ULL * quint64(depth + 1);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return qint32((x >> 16) % quint64(parts));
}

// Records of several parts, each in ascending order of its first field (a
// row's place), read as one ascending stream.
class SpillOrderedReader {
 public:
  SpillOrderedReader(SpillStore& store, const std::vector<qint32>& parts) {
    m_readers.reserve(parts.size());
    for (qint32 p : parts) m_readers.emplace_back(store, p);
    m_heads.resize(m_readers.size());
    for (size_t i = 0; i < m_readers.size(); ++i) Advance(i);
  }
  bool Next(QByteArrayView* record) {
    if (m_last != size_t(-1)) Advance(m_last);
    m_last = size_t(-1);
    if (m_heap.empty()) return false;
    std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<>());
    m_last = m_heap.back().second;
    m_heap.pop_back();
    *record = m_heads[m_last];
    return true;
  }

 private:
  void Advance(size_t i) {
    if (!m_readers[i].Next(&m_heads[i])) return;
    qint64 at = 0;
    std::memcpy(&at, m_heads[i].data(), sizeof at);
    m_heap.emplace_back(at, i);
    std::push_heap(m_heap.begin(), m_heap.end(), std::greater<>());
  }
  std::vector<SpillStore::Reader> m_readers;
  std::vector<QByteArrayView> m_heads;
  std::vector<std::pair<qint64, size_t>> m_heap;
  size_t m_last = size_t(-1);
};

// The views of a record's values, as the views of the values read back would
// be (texts and binary values seen where they lie in the record). A value of
// another type is read back into held and seen there.
bool RecordViews(SpillRecordReader& rd, QList<FieldView>& views, QList<QVariant>& held, QList<QString>& texts) {
  const qint64 n = rd.ValueCount();
  if (!rd.Ok() || n < 0 || n > (qint64(1) << 20)) return false;
  views.resize(n);
  if (held.size() < n) held.resize(n);
  if (texts.size() < n) texts.resize(n);
  SpillValue v;
  bool ok = true;
  for (qint64 i = 0; i < n; ++i) {
    if (!rd.NextValue(&v)) return false;
    FieldView& f = views[i];
    f.i = v.i;
    switch (v.kind) {
      case SpillValue::Null: f.tag = TNull; break;
      case SpillValue::Int: f.tag = TInt; break;
      case SpillValue::Long: f.tag = TLong; break;
      case SpillValue::Double: f.tag = TDouble, f.d = v.d; break;
      case SpillValue::False: f.tag = TFalse; break;
      case SpillValue::True: f.tag = TTrue; break;
      case SpillValue::Latin1: f.tag = TLatin1, f.l = QLatin1StringView(v.data, v.size); break;
      case SpillValue::Utf16: f.tag = TText, f.s = QStringView(reinterpret_cast<const char16_t*>(v.data), v.size); break;
      case SpillValue::Bytes: f.tag = TBytes, f.b = QByteArrayView(v.data, v.size); break;
      case SpillValue::DateTime: f.tag = TDateTime; break;
      case SpillValue::Date: f.tag = TDate; break;
      case SpillValue::Time: f.tag = TTime; break;
      case SpillValue::Streamed:
        held[i] = SpillRecordReader::VariantOf(v, &ok);
        ViewOf(held[i], f, texts[i]);
        break;
    }
  }
  return ok && rd.Ok();
}

}  // namespace

bool Run::SpillByKey(RowArena& held, qint64 heldBytes, const QList<qint32>& srcPos, const QList<qint32>& tgtPos,
                     const QList<KeyKind>& kinds, const QList<bool>& cs, const QList<quint8>& folds) {
  const qsizetype tgtFields = m_tgt.Columns().size();
  const bool orphaned = m_set.blnOrphanedRecsSearch;
  const qint64 budget = m_budget;
  const qint64 gridRows = m_grid ? qMax<qint64>(0, m_set.lngMaxRowsInDiffTable) : 0;
  // Of a part's differences, those the update or the grid can use: every one
  // for the update, the first ones for the grid.
  auto wanted = [&](qint64 written) { return m_changes || written < gridRows; };
  auto keyOf = [&](const QList<FieldView>& views, const QList<qint32>& pos, std::string& out,
                   bool* undecided = nullptr) {
    return KeyOf(views, pos, KindsOf(pos, srcPos, kinds), cs, folds, out, undecided);
  };
  auto hashOf = [](const std::string& key) { return qHashBits(key.data(), key.size()); };

  // Parts sized to fill half the budget each, by the rows held so far.
  const qint64 rowsHeld = qMax<qint64>(1, held.Rows());
  const double perRow = double(heldBytes) / double(rowsHeld);
  const qint64 expected = qMax<qint64>(rowsHeld, m_set.lngRecsCount2) + rowsHeld / 8;
  const qint32 parts = qint32(qBound(2.0, std::ceil(perRow * double(expected) * 2 / double(qMax<qint64>(budget, 1))), 4096.0));
  SpillStore store;
  store.SetBlockBytes(qsizetype(qBound(qint64(4096), budget / 4 / parts, qint64(1) << 20)));
  auto failed = [&] {
    return Fail(QStringLiteral("The target table does not fit in the memory budget, and keeping its rows in a "
                               "temporary file failed: ") + store.Error());
  };
  auto damaged = [&] { return Fail(QStringLiteral("A temporary file of the comparison could not be read back.")); };
  if (!store.Open()) return failed();

  // The target: the rows held, then the rest as it comes. A row whose key
  // cannot be built is only in the target.
  std::vector<qint32> targetParts(static_cast<size_t>(parts)), sourceParts(static_cast<size_t>(parts));
  for (qint32& p : targetParts) p = store.AddPart();
  const qint32 unkeyedTarget = store.AddPart();
  qint64 unkeyedTargetWritten = 0, targetOnly = 0, ordinal = 0;
  SpillRecordWriter w;
  std::string key, tkey;
  QList<FieldView> views;
  QList<QVariant> stored, holders;
  // A keyed row into the part of its key's hash (the key built in `key`).
  auto putKeyed = [&](const std::vector<qint32>& into, const QList<QVariant>& values) {
    const size_t h = hashOf(key);
    w.PutLong(qint64(h));
    w.PutValues(values);
    return store.Append(into[size_t(SpillPartOf(h, 0, parts))], w.Record());
  };
  auto putTarget = [&](const QList<QVariant>& values, const QList<FieldView>& v) {
    w.Begin();
    w.PutLong(ordinal++);
    if (keyOf(v, tgtPos, key)) return putKeyed(targetParts, values);
    ++targetOnly;
    if (!wanted(unkeyedTargetWritten++)) return true;
    // As the store gives it back, as the in-memory walk lists it.
    stored.clear();
    for (const FieldView& f : v) stored << RowArena::ToVariantOf(f);
    w.PutValues(stored);
    return store.Append(unkeyedTarget, w.Record());
  };
  QList<QVariant> heldValues;
  for (qint32 r = 0; r < held.Rows(); ++r) {
    held.Views(r, views, tgtFields);
    heldValues.clear();
    for (const FieldView& f : views) heldValues << RowArena::ToVariantOf(f);
    if (!putTarget(heldValues, views)) return failed();
    if ((r & 1023) == 0 && Stopped()) return false;
  }
  held = RowArena(0);
  // Counted again part by part.
  m_res.lngDuplicateKeysTarget = 0;
  QList<QVariant> row;
  while (m_tgt.Fetch(&row)) {
    ViewsOf(row, m_targetViews, m_targetTexts);
    if (!putTarget(row, m_targetViews)) return failed();
    if (Stopped()) return false;
  }
  for (qint32 p : targetParts)
    if (!store.Close(p)) return failed();
  if (!store.Close(unkeyedTarget)) return failed();

  // The source, numbered in its order.
  for (qint32& p : sourceParts) p = store.AddPart();
  const qint32 unkeyedSource = store.AddPart();
  qint64 unkeyedSourceWritten = 0, sourceSide = 0, sourceOnly = 0, read = 0;
  const qint64 total = m_set.lngRecsCount1;
  if (m_progress) m_progress->ShowHideControls(5);
  while (true) {
    Display(read + 1, total, read == 0);
    if (Stopped()) return false;
    if (!m_src.Fetch(&row)) break;
    ViewsOf(row, m_views, m_texts);
    w.Begin();
    w.PutLong(read++);
    bool ok = true;
    if (keyOf(m_views, srcPos, key)) {
      ok = putKeyed(sourceParts, row);
    } else {
      ++sourceSide;
      ++sourceOnly;
      if (wanted(unkeyedSourceWritten++)) {
        w.PutByte(kSpillSourceOnly);
        w.PutValues(row);
        ok = store.Append(unkeyedSource, w.Record());
      }
    }
    if (!ok) return failed();
  }
  for (qint32 p : sourceParts)
    if (!store.Close(p)) return failed();
  if (!store.Close(unkeyedSource)) return failed();

  // Part by part; a part still too large for the budget is split again.
  struct Job {
    qint32 target, source;
    int depth;
  };
  std::vector<Job> jobs;
  for (qint32 i = parts - 1; i >= 0; --i) jobs.push_back({targetParts[size_t(i)], sourceParts[size_t(i)], 1});
  std::vector<qint32> foundParts{unkeyedSource}, targetOnlyParts{unkeyedTarget};
  qint64 matched = 0, duplicatesSource = 0, duplicatesTarget = 0, walked = 0;
  QByteArrayView rec;
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    const qint64 rows = store.Records(job.target);
    if (rows == 0 && store.Records(job.source) == 0) continue;
    const qint64 need = store.Bytes(job.target) + rows * 64;
    if (need > budget && rows > 1 && job.depth < kSpillDepth) {
      const qint32 n = qint32(qBound(qint64(2), need * 2 / qMax<qint64>(budget, 1) + 1, qint64(256)));
      // The n parts written at once hold a block each: a quarter of the budget between them.
      store.SetBlockBytes(qsizetype(qBound(qint64(4096), budget / 4 / n, qint64(1) << 20)));
      std::vector<qint32> into[2];
      for (int side = 0; side < 2; ++side) {
        const qint32 from = side == 0 ? job.target : job.source;
        for (qint32 i = 0; i < n; ++i) into[side].push_back(store.AddPart());
        SpillStore::Reader r(store, from);
        while (r.Next(&rec)) {
          SpillRecordReader rd(rec);
          rd.Long();
          const size_t h = size_t(rd.Long());
          if (!store.Append(into[side][size_t(SpillPartOf(h, job.depth, n))], rec)) return failed();
        }
        for (qint32 p : into[side])
          if (!store.Close(p)) return failed();
        if (store.Failed()) return failed();
        store.Release(from);
        if (Stopped()) return false;
      }
      for (qint32 i = 0; i < n; ++i) jobs.push_back({into[0][size_t(i)], into[1][size_t(i)], job.depth + 1});
      continue;
    }

    ++m_res.lngSpilledParts;
    // The part's target, as the in-memory walk holds a whole target.
    RowArena arena(rows);
    KeyIndex index(rows);
    std::vector<qint64> places;
    places.reserve(size_t(rows));
    {
      SpillStore::Reader r(store, job.target);
      while (r.Next(&rec)) {
        SpillRecordReader rd(rec);
        places.push_back(rd.Long());
        const size_t h = size_t(rd.Long());
        if (!RecordViews(rd, m_targetViews, holders, m_targetTexts)) return damaged();
        const qint32 t = arena.Rows();
        arena.Append(m_targetViews);
        if (index.Add(h, t, arena.At(t)) >= 0) ++duplicatesTarget;
        if ((t & 1023) == 0 && Stopped()) return false;
      }
      if (store.Failed()) return failed();
      store.Release(job.target);
    }
    std::vector<bool> taken(size_t(arena.Rows()), false);
    QSet<size_t> sourceOnlyKeys;
    const qint32 found = store.AddPart();
    foundParts.push_back(found);
    qint64 written = 0;
    SpillStore::Reader r(store, job.source);
    while (r.Next(&rec)) {
      Display(++walked, total);
      if (Stopped()) return false;
      SpillRecordReader rd(rec);
      const qint64 place = rd.Long();
      const size_t h = size_t(rd.Long());
      if (!RecordViews(rd, m_views, holders, m_texts)) return damaged();
      // The source row itself only where it is written out.
      auto sourceRow = [&]() -> const QList<QVariant>& {
        SpillRecordReader again(rec);
        again.Long();
        again.Long();
        again.Values(&row);
        return row;
      };
      bool undecided = false;
      keyOf(m_views, srcPos, key, &undecided);
      qint32 firstTaken = -1;
      // As the in-memory walk: the candidate last tried stays in m_targetViews.
      const qint32 t = index.First(h, taken, [&](qint32 tr, const uchar* at) {
        if (at) arena.ViewsAt(at, m_targetViews, tgtFields);
        else arena.Views(tr, m_targetViews, tgtFields);
        return keyOf(m_targetViews, tgtPos, tkey) && tkey == key;
      }, &firstTaken);
      if (firstTaken >= 0) ++duplicatesSource;
      else if (t < 0 && !orphaned && sourceOnlyKeys.contains(h)) ++duplicatesSource;
      bool ok = true;
      if (t >= 0) {
        taken[size_t(t)] = true;
        ++matched;
        m_undecidedPaired = m_undecidedPaired || undecided;
        if (orphaned || !PairDiffers(m_views, m_targetViews)) continue;
        ++sourceSide;
        if (!wanted(written)) continue;
        w.Begin();
        w.PutLong(place);
        w.PutByte(kSpillPair);
        w.PutValues(sourceRow());
        w.PutBits(DifferingColumns(m_views, m_targetViews));
        w.PutValues(KeyValues(m_targetViews, tgtPos));
        // The target row only where the grid may show it.
        w.PutByte(written < gridRows ? 1 : 0);
        if (written < gridRows) w.PutValues(arena.Values(t, tgtFields));
        ++written;
        ok = store.Append(found, w.Record());
      } else {
        ++sourceSide;
        ++sourceOnly;
        m_undecidedKeys = m_undecidedKeys || undecided;
        if (!orphaned) sourceOnlyKeys.insert(h);
        if (!wanted(written++)) continue;
        w.Begin();
        w.PutLong(place);
        w.PutByte(kSpillSourceOnly);
        w.PutValues(sourceRow());
        ok = store.Append(found, w.Record());
      }
      if (!ok) return failed();
    }
    if (store.Failed() || !store.Close(found)) return failed();
    store.Release(job.source);
    // The part's rows no source row took.
    const qint32 only = store.AddPart();
    targetOnlyParts.push_back(only);
    written = 0;
    for (qint32 t = 0; t < arena.Rows(); ++t) {
      if (taken[size_t(t)]) continue;
      ++targetOnly;
      if (!m_undecidedKeys) {
        arena.Views(t, m_targetViews, tgtFields);
        keyOf(m_targetViews, tgtPos, tkey, &m_undecidedKeys);
      }
      if (!wanted(written++)) continue;
      w.Begin();
      w.PutLong(places[size_t(t)]);
      w.PutValues(arena.Values(t, tgtFields));
      if (!store.Append(only, w.Record())) return failed();
    }
    if (!store.Close(only)) return failed();
  }

  // The differences in the source's order, numbered and shown as the in-memory walk does.
  m_res.lngMatched = matched;
  m_res.lngSourceOnly = sourceOnly;
  m_res.lngDuplicateKeysSource = duplicatesSource;
  m_res.lngDuplicateKeysTarget = duplicatesTarget;
  if (m_grid || m_changes) {
    SpillOrderedReader in(store, foundParts);
    QList<QVariant> targetKey, targetRow;
    qint64 number = 0;
    while ((m_changes || number < gridRows) && in.Next(&rec)) {
      SpillRecordReader rd(rec);
      rd.Long();
      const quint8 kind = rd.Byte();
      rd.Values(&row);
      m_res.lngDiffRecsCount = ++number;
      if (kind == kSpillPair) {
        const QBitArray red = rd.Bits();
        rd.Values(&targetKey);
        const bool withTarget = rd.Byte() != 0;
        if (withTarget) rd.Values(&targetRow);
        if (!rd.Ok()) return damaged();
        AddChange(row, DiffRowColor::SourceOfPair, m_res.lngDiffRecsCount, red, targetKey);
        if (PlaceInGrid() && withTarget) {
          ++m_res.lngDiffRowsInGrid;
          AddRecordToGrid_MarkDiff(row, targetRow, red);
        }
      } else {
        if (!rd.Ok()) return damaged();
        AddChange(row, DiffRowColor::SourceOnly, m_res.lngDiffRecsCount);
        if (PlaceInGrid()) AddRecordToGrid(row, DiffRowColor::SourceOnly);
      }
      Display(number, sourceSide);
      if ((number & 1023) == 0 && Stopped()) return false;
    }
    if (store.Failed()) return failed();
  }
  m_res.lngDiffRecsCount = sourceSide;
  Stats();
  if (Stopped()) return false;
  // The target rows no source row took, in the target's order.
  std::optional<SpillOrderedReader> in;
  bool unreadable = false;
  const bool done = AddTargetOnly(targetOnly, tgtPos, [&] {
    in.emplace(store, targetOnlyParts);
    return [&](QList<QVariant>& out) {
      if (!in->Next(&rec)) return false;
      SpillRecordReader rd(rec);
      rd.Long();
      rd.Values(&out);
      unreadable = unreadable || !rd.Ok();
      return rd.Ok();
    };
  });
  if (!done) return false;
  if (store.Failed()) return failed();
  if (unreadable) return damaged();
  return true;
}

}  // namespace recordcompare
