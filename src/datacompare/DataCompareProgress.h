#pragma once
// What the record comparison sees of the progress window it runs in
// (frmCompareStatus). The window implements it on its labels and bar; tests,
// compare-all and command-line runs use PlainDataCompareProgress, so the
// engine never touches a widget.
//
// A stop request (gblnStopCompare) is only a flag: whatever implements this
// interface must stay alive until the comparison returns, also after Stop.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class DataCompareProgress {
 public:
  virtual ~DataCompareProgress() = default;
  // Phases: 1 counting the first table, 2 the second, 3 reading the first,
  // 4 reading the second, 5 walking the rows.
  virtual void ShowHideControls(qint32 phase) = 0;
  // lblRecsCount1 (side 0) / lblRecsCount2 (side 1) after counting.
  virtual void ShowRecordsCount(int side, qint64 count) = 0;
  // One step of the walk (lblCurRec, the bar, the elapsed time) and one turn
  // of the message loop, so Stop gets through. The engine calls it a few
  // times a second, not per row.
  virtual void UpdateDisplay(qint64 step, qint64 total) = 0;
};

// No window: the state kept in fields; onStep runs at every display update
// (tests use it to press Stop in the middle of a walk).
class PlainDataCompareProgress : public DataCompareProgress {
 public:
  QList<qint32> phases;
  qint64 counts[2] = {0, 0};
  qint64 step = 0;
  qint64 total = 0;
  qint32 updates = 0;
  std::function<void(qint64 step, qint64 total)> onStep;

  void ShowHideControls(qint32 phase) override { phases << phase; }
  void ShowRecordsCount(int side, qint64 count) override { counts[side ? 1 : 0] = count; }
  void UpdateDisplay(qint64 s, qint64 t) override {
    step = s;
    total = t;
    ++updates;
    if (onStep) onStep(s, t);
  }
};
