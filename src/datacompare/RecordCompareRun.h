#pragma once
// One run of the record comparison, shared by its walks: Record by Record
// (RecordCompare.cpp), by key in memory (InMemoryCompare.cpp) and by key as
// two ordered streams merge (MergeCompareWalk.cpp). Internal to the library.
#include "datacompare/RecordCompare.h"
#include "datacompare/RecordKeys.h"
#include "datacompare/TypedValueCompare.h"
#include "datacompare/modDataCompareGlobals.h"

#include <QBitArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariant>

#include <string>

namespace recordcompare {

// The view of a value as fetched; a value of an unknown type is seen as its
// text, kept in text.
inline void ViewOf(const QVariant& value, FieldView& view, QString& text) {
  ViewInto(value, view);
  if (NeedsText(value, view)) {
    text = value.toString();
    view.tag = TText;
    view.s = text;
  }
}

// A source row read and waiting for its match: its values, their views and its key.
struct SourceRow {
  QList<QVariant> row;
  QList<FieldView> views;
  QList<QString> texts;
  std::string key;
  bool keyed = false;
  bool undecided = false;  // the key holds a text whose equality the program cannot decide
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
        m_changes(setup.enmCompMethod == 1 && !setup.blnOrphanedRecsSearch ? setup.pChanges : nullptr),
        m_budget(setup.lngMemoryBudget > 0 ? setup.lngMemoryBudget : DefaultCompareMemoryBudget()) {}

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
  // Whether source column i's value a differs from its target column's b.
  bool ValuesDiffer(qsizetype i, const FieldView& a, const FieldView& b) const;
  // Whether the source row's values (views a) differ from the target row's (b)
  // in a column both sides have.
  bool PairDiffers(const QList<FieldView>& a, const QList<FieldView>& b);
  // The columns of such a pair that differ.
  QBitArray DifferingColumns(const QList<FieldView>& a, const QList<FieldView>& b);
  // A target row placed under the source's columns; a column the target
  // lacks holds an empty text.
  QList<QVariant> InSourceOrder(const QList<QVariant>& b) const;
  void PairColumnsByName();
  void AddChange(const QList<QVariant>& values, qint32 kind, qint64 rowNumber, QBitArray red = QBitArray(),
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
  // The rows only in the target, numbered on after the source's differences:
  // counted, listed in the grid while it has room and kept for the update.
  // pass() starts a walk over them in the target's order: a function giving
  // the next row (the target's columns) or false. False when stopped.
  template <class Pass>
  bool AddTargetOnly(qint64 targetOnly, const QList<qint32>& tgtPos, Pass pass);
  bool RecordByRecord();
  bool PrimaryKey();
  // The target held in memory, the source streamed (InMemoryCompare.cpp).
  bool InMemoryByKey(const QList<qint32>& srcPos, const QList<qint32>& tgtPos, const QList<KeyKind>& kinds,
                     const QList<bool>& cs, const QList<quint8>& folds);
  // The in-memory walk once the target it holds (held, heldBytes) passes the
  // budget: both sides in parts by key through a temporary file
  // (SpillCompareWalk.cpp).
  bool SpillByKey(RowArena& held, qint64 heldBytes, const QList<qint32>& srcPos, const QList<qint32>& tgtPos,
                  const QList<KeyKind>& kinds, const QList<bool>& cs, const QList<quint8>& folds);
  // Both sides as they come in key order (MergeCompareWalk.cpp).
  enum class MergeEnd { Done, Stopped, InMemory };
  MergeEnd MergeByKey(const QList<qint32>& srcPos, const QList<qint32>& tgtPos, const QList<KeyKind>& forms,
                      const QList<bool>& cs, const QList<quint8>& folds);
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
  qint64 m_budget;  // bytes the target may take in memory
  QList<qint32> m_map;  // per source column: the target column of its name, or -1
  QList<quint8> m_valueFolds;  // per source column: what its texts compare without (CollationFold.h)
  // A row left in one table only has a key whose equality the program cannot decide.
  bool m_undecidedKeys = false;
  // A pair was made by such a key.
  bool m_undecidedPaired = false;
  // Per source column: how its values compare with the target column's; used
  // only where some pair's types differ (m_typed).
  QList<PairRule> m_rules;
  bool m_typed = false;
  // No pair of two types and no column with folds: values compare as they are.
  bool m_plain = true;
  // Per key column: the form of the source's values, where it is not the
  // target's (KindOfPair); keyOf(views, pos) takes it for pos == srcPos.
  QList<KeyKind> m_sourceKinds;
  const QList<KeyKind>& KindsOf(const QList<qint32>& pos, const QList<qint32>& srcPos,
                                const QList<KeyKind>& kinds) const {
    return &pos == &srcPos && m_sourceKinds.size() == kinds.size() ? m_sourceKinds : kinds;
  }
  // Views of a fetched row; values of unknown types go as their text.
  void ViewsOf(const QList<QVariant>& values, QList<FieldView>& views, QList<QString>& texts) {
    const qsizetype n = values.size();
    views.resize(n);
    if (texts.size() != n) texts.resize(n);
    FieldView* out = views.data();
    const QVariant* in = values.constData();
    QString* text = texts.data();
    for (qsizetype i = 0; i < n; ++i) ViewOf(in[i], out[i], text[i]);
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
    rows << MakeDiffGridRow(p, values, color);
  }
  m_shown += rows.size();
  if (!rows.isEmpty()) m_grid->AppendRows(std::move(rows));
}

template <class Pass>
bool Run::AddTargetOnly(qint64 targetOnly, const QList<qint32>& tgtPos, Pass pass) {
  if (targetOnly <= 0) return true;
  m_res.lngTargetOnly = targetOnly;
  m_res.lngDiffRecsCount += targetOnly;
  Stats();
  // Numbered on from the differences before them: a row number names one line (or one pair).
  const qint64 first = m_res.lngDiffRecsCount - targetOnly + 1;
  QList<QVariant> values;
  // A walk is started only for a grid with room left.
  if (PlaceInGrid()) {
    auto next = pass();
    AddMultipleRecordsToGrid(first, first + targetOnly - 1, DiffRowColor::TargetOnly, [&](QList<QVariant>& out) {
      if (!next(values)) return false;
      out = InSourceOrder(values);
      return true;
    });
  }
  if (Stopped()) return false;
  if (!m_changes) return true;
  auto next = pass();
  for (qint32 n = 0; next(values);) {
    QList<QVariant> targetKey;
    for (qint32 p : tgtPos) targetKey << values.value(p);
    AddChange(InSourceOrder(values), DiffRowColor::TargetOnly, ++n, QBitArray(), std::move(targetKey));
    if ((n & 1023) == 0 && Stopped()) return false;
  }
  return true;
}

}  // namespace recordcompare
