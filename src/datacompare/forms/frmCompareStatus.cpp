/*
 * Runs one data comparison inside a modal progress window and reports what it finds along the way.
 * ShowUp builds a fresh window, fills in the names of both sides and enters its event loop. The
 * first activation (from showEvent, or from the timer in a JSON run) calls the global StartCompare
 * synchronously, passing the window as its DataCompareProgress. While that call runs, the progress
 * callbacks process events, so Stop, Escape or closing the window only set gblnStopCompare, and
 * done is refused until mblnRunning drops. Afterwards Form_Activate closes the window and ShowUp
 * returns m_result. InstallDataCompareWindows registers this window, the differences window and
 * the options dialog as the comparison's windows.
 */
#include "datacompare/forms/frmCompareStatus.h"
#include "datacompare/forms/frmCompareDataOptions.h"

#include "automation/modMCP.h"
#include "compare/modCompareAll.h"
#include "core/ScreenPointer.h"
#include "core/forms/BusyDots.h"
#include "core/forms/modForms.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "datacompare/forms/frmCompareData.h"
#include "datacompare/modCompareData.h"
#include "datacompare/modDataCompareGlobals.h"
#include "platform/widgets/ProgressBar.h"
#include "platform/widgets/WinUnits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <exception>

namespace {

// Module name under which every handler of this window logs.
const QString kModule = QStringLiteral("frmCompareStatus");

// Design places in twips.
constexpr int kClientW = 6000, kClientH = 4080;
// Captions start at 240 twips and values at 1800; each label is one 240-twip line high.
constexpr int kCaptionLeft = 240, kValueLeft = 1800, kValueW = 3960, kLineH = 240;
// The status text and the progress bar share the band at 2820, and the Stop button's strip starts
// at 3480.
constexpr int kStatusTop = 2820, kBottomTop = 3480;

// Labels are placed absolutely, converting each twip value to pixels.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  l->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(kLineH));
  return l;
}

}  // namespace

// Lays out four caption/value lines for each table, then current record, status and bar, elapsed
// time and the Stop strip, all at fixed twip positions in a window of fixed size.
frmCompareStatus::frmCompareStatus(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCompareStatus"));
  setWindowTitle(QStringLiteral("Comparing Tables..."));
  setFont(QFont(QStringLiteral("Segoe UI"), 9));
  setFixedSize(TwipsToPixels(kClientW), TwipsToPixels(kClientH));

  // Each side: server, database, table and its row count, one line apiece.
  struct Side {
    int server, db, table, count, top;
    const char* tableCaption;
  };
  // Entries are lblGen slots for the captions and the top of each block. Source captions use 11,
  // 13, 0 and 1 from 180 twips, target captions 15, 17, 2 and 3 from 1260. Rows are 240 twips
  // apart, so the source block ends at 900 twips and the target block at 1980.
  const Side sides[2] = {{11, 13, 0, 1, 180, "Table 1"}, {15, 17, 2, 3, 1260, "Table 2"}};
  QLabel** values[2][4] = {{&lblServer1, &lblDb1, &lblTable1, &lblRecsCount1},
                           {&lblServer2, &lblDb2, &lblTable2, &lblRecsCount2}};
  const char* valueNames[2][4] = {{"lblServer1", "lblDb1", "lblTable1", "lblRecsCount1"},
                                  {"lblServer2", "lblDb2", "lblTable2", "lblRecsCount2"}};
  for (int s = 0; s < 2; ++s) {
    const Side& d = sides[s];
    const int indexes[4] = {d.server, d.db, d.table, d.count};
    const QString captions[4] = {QStringLiteral("Server"), QStringLiteral("Database"),
                                 QString::fromLatin1(d.tableCaption), QStringLiteral("Records Count")};
    for (int k = 0; k < 4; ++k) {
      const int top = d.top + k * kLineH;
      // Only slots 0-5, 11, 13, 15 and 17 of lblGen are filled by this constructor.
      lblGen[indexes[k]] = MakeLabel(this, Indexed("lblGen", indexes[k]), captions[k], kCaptionLeft, top, 1500);
      *values[s][k] = MakeLabel(this, QString::fromLatin1(valueNames[s][k]), QString(), kValueLeft, top, kValueW);
    }
  }
  for (QLabel* l : {lblTable1, lblTable2}) l->setStyleSheet(QStringLiteral("font-weight: bold"));
  lblGen[4] = MakeLabel(this, Indexed("lblGen", 4), QStringLiteral("Current Record"), kCaptionLeft, 2340, 1500);
  lblCurRec = MakeLabel(this, QStringLiteral("lblCurRec"), QStringLiteral("N/A"), kValueLeft, 2340, kValueW);

  lblStatus = MakeLabel(this, QStringLiteral("lblStatus"), QStringLiteral("Status"), kCaptionLeft, kStatusTop,
                        kClientW - 2 * kCaptionLeft);
  lblStatus->setAlignment(Qt::AlignCenter);
  progressBar = new ProgressBar(this);
  progressBar->setObjectName(QStringLiteral("ProgressBar"));
  progressBar->setRange(0, 100);
  progressBar->setTextVisible(false);
  // The bar sits 60 twips above the status label and is 300 high, covering it; ShowHideControls
  // shows one or the other.
  progressBar->setGeometry(TwipsToPixels(kCaptionLeft), TwipsToPixels(kStatusTop - 60),
                           TwipsToPixels(kClientW - 2 * kCaptionLeft), TwipsToPixels(300));
  lblGen[5] = MakeLabel(this, Indexed("lblGen", 5), QStringLiteral("Time Elapsed"), kCaptionLeft, 3120, 1500);
  lblTime = MakeLabel(this, QStringLiteral("lblTime"), QStringLiteral("00:00:00"), kValueLeft, 3120, kValueW);

  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  picBottom->setGeometry(0, TwipsToPixels(kBottomTop), TwipsToPixels(kClientW), TwipsToPixels(kClientH - kBottomTop));
  cmdStop = new QPushButton(QStringLiteral("Stop"), picBottom);
  cmdStop->setObjectName(QStringLiteral("cmdStop"));
  cmdStop->setAutoDefault(false);
  // Centered: (6000 - 1215) / 2 = 2392 twips from the left.
  cmdStop->setGeometry(TwipsToPixels((kClientW - 1215) / 2), TwipsToPixels(120), TwipsToPixels(1215),
                       TwipsToPixels(375));
  connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });

  // Starts the comparison of a JSON run, whose off-screen window may never be activated; Form_Load
  // starts it.
  tmrFormActivate = CreateNamedTimer(this, "tmrFormActivate", 500, [this] { tmrFormActivate_Timer(); });
}

frmCompareStatus::~frmCompareStatus() = default;

CompareStatusResult frmCompareStatus::ShowUp(const CompareStatusArgs& args, DataDiffGrid* grid,
                                             DataCompareConnections* connections) {
  // The caller's pointer is saved so it can be restored on every path, including a thrown
  // exception.
  const ScreenPointer pointer = GetScreenPointer();
  CompareStatusResult result;
  try {
    SetScreenPointer(vbHourglass);
    gblnDetailedComp = args.pblnTrackDifferences;  // the caller decides, a JSON run too
    // Each call uses its own window on the stack, so no state carries over from one table pair to
    // the next.
    frmCompareStatus frm;
    frm.m_args = args;
    frm.m_grid = grid;
    frm.m_connections = connections;
    frm.Form_Load();
    // The clock starts after Form_Load, just before the event loop in which the comparison runs.
    frm.m_start = QDateTime::currentDateTime();
    frm.exec();
    // After a logged exception, the default-constructed result is returned.
    result = frm.m_result;
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("ShowUp"),
             QStringLiteral("pstrPureTableName1 = ") + args.pstrPureTableName1 +
                 QStringLiteral(", pstrPureTableName2 = ") + args.pstrPureTableName2);
  }
  SetScreenPointer(pointer);
  return result;
}

void frmCompareStatus::Form_Load() {
  // Stopped first so that only a JSON run, below, has the timer armed.
  tmrFormActivate->stop();
  try {
    setWindowTitle(m_args.pblnOrphanedRecsSearch ? QStringLiteral("Finding Orphaned Records...")
                                                 : QStringLiteral("Comparing Tables..."));
    // In a JSON run the window stays far off-screen and is never centered.
    if (IsJsonOutputMode())
      move(-30000, -30000);
    else
      CenterForm(*this);
    lblServer1->setText(gt_Serv[0].strName);
    lblServer2->setText(gt_Serv[1].strName);
    lblDb1->setText(m_args.pstrDbName1);
    lblDb2->setText(m_args.pstrDbName2);
    lblTable1->setText(m_args.pstrPureTableName1);
    lblTable2->setText(m_args.pstrPureTableName2);
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("Form_Load"));
  }
  // A JSON run's window is never activated: the timer starts the comparison at the latest.
  if (IsJsonOutputMode()) tmrFormActivate->start();
}

// Form_Activate is queued instead of called here, so the comparison starts from the event loop
// once showing has finished.
void frmCompareStatus::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Also off-screen: a run over many tables does not wait for the timer at each one.
  if (!mblnActivated) QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

// Stopped before anything else so it fires once; pending events are handled before the run starts.
void frmCompareStatus::tmrFormActivate_Timer() {
  tmrFormActivate->stop();
  QApplication::processEvents();
  Form_Activate();
}

// Runs at most once, whether the timer or showEvent comes first. mblnRunning must be cleared
// before done, because done refuses to close while it is set.
void frmCompareStatus::Form_Activate() {
  if (mblnActivated) return;
  mblnActivated = true;
  // Clears any stop left over from an earlier comparison.
  gblnStopCompare = false;
  mblnRunning = true;
  StartCompare();
  mblnRunning = false;
  done(QDialog::Accepted);
}

// Any exception from the comparison is logged and leaves m_result as it was.
void frmCompareStatus::StartCompare() {
  try {
    // A fresh grid named for this pair, also when the comparison ends before
    // it reads a row (two empty tables, a stop while counting).
    if (gblnDetailedComp && m_grid) {
      DiffGridHeader h;
      h.strDbName1 = m_args.pstrDbName1;
      h.strDbName2 = m_args.pstrDbName2;
      h.strTableName1 = m_args.pstrPureTableName1;
      h.strTableName2 = m_args.pstrPureTableName2;
      h.lngTableId1 = m_args.plngTableId1;
      h.lngTableId2 = m_args.plngTableId2;
      m_grid->LoadData(h);
    }
    m_result = ::StartCompare(m_args, *this, m_grid, m_connections);
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("StartCompare"));
  }
}

// Phases 1-5 step from counting each table to reading each table and then walking records. Values
// outside that range, and every call in a JSON run, change nothing.
void frmCompareStatus::ShowHideControls(qint32 phase) {
  if (IsJsonOutputMode() || phase < 1 || phase > 5) return;
  switch (phase) {
    case 1:
      lblTime->hide();
      lblGen[5]->hide();
      progressBar->hide();
      lblStatus->setText(QStringLiteral("Counting records in first table..."));
      lblStatus->show();
      // Moved back to its design place every time counting starts.
      lblStatus->move(lblStatus->x(), TwipsToPixels(kStatusTop));
      lblRecsCount1->setText(QStringLiteral("Counting..."));
      lblRecsCount2->setText(QStringLiteral("N/A"));
      lblCurRec->setText(QStringLiteral("N/A"));
      break;
    case 2:
      lblStatus->setText(QStringLiteral("Counting records in second table..."));
      lblRecsCount2->setText(QStringLiteral("Counting..."));
      break;
    case 3: lblStatus->setText(QStringLiteral("Getting data from first table...")); break;
    case 4: lblStatus->setText(QStringLiteral("Getting data from second table...")); break;
    case 5:
      lblStatus->hide();
      progressBar->show();
      lblTime->show();
      lblGen[5]->show();
      break;
  }
  // Lets the window repaint and handle a Stop click between phases.
  QApplication::processEvents();
}

void frmCompareStatus::ShowRecordsCount(int side, qint64 count) {
  if (IsJsonOutputMode()) return;
  (side == 1 ? lblRecsCount2 : lblRecsCount1)->setText(FormatCount(count));
}

void frmCompareStatus::UpdateDisplay(qint64 step, qint64 total) {
  if (IsJsonOutputMode()) return;
  lblCurRec->setText(FormatCount(step));
  // One step past the walk happens (a last row only in the source): the bar stays full.
  progressBar->setValue(total > 0 ? int(qBound(qint64(0), step * 100 / total, qint64(100))) : 0);
  UpdateTimeElapsed();
}

void frmCompareStatus::UpdateTimeElapsed() {
  lblTime->setText(ElapsedTimeText(m_start, QDateTime::currentDateTime()));
  QApplication::processEvents();
}

void frmCompareStatus::cmdStop_Click() {
  // The running comparison ends at its next poll; the window closes after it.
  if (!IsJsonOutputMode()) gblnStopCompare = true;
}

// Escape would otherwise reject the dialog under the running comparison; here it only asks for a
// stop.
void frmCompareStatus::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    cmdStop_Click();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// While the comparison runs, closing only asks for a stop and the close is refused; the window
// closes through done once the comparison returns.
void frmCompareStatus::closeEvent(QCloseEvent* e) {
  if (mblnRunning) {
    cmdStop_Click();
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

// Every way of closing ends here, so the timer is stopped and the pointer reset whichever path
// closes the window.
void frmCompareStatus::done(int r) {
  // Never closed under the running comparison.
  if (mblnRunning) return;
  tmrFormActivate->stop();
  m_args.pblnOrphanedRecsSearch = false;
  SetScreenPointer(vbDefault);
  QDialog::done(r);
}

// Takes the set returned by SetDataCompareWindows, replaces its progress, differences and options
// entries, and installs it again.
void InstallDataCompareWindows() {
  DataCompareWindows w = SetDataCompareWindows(DataCompareWindows());
  w.runProgress = frmCompareStatus::ShowUp;
  w.showDifferences = [](const CompareDataShowUpArgs& args) { frmCompareData::ShowUp(args); };
  w.showOptions = frmCompareDataOptions::ShowUp;
  SetDataCompareWindows(w);
}
