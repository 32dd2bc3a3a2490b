/*
 * Analyzes one table of one comparison side: for each column it counts distinct values and lists
 * the ten most (or least) frequent values with their counts. ShowUp counts the table's records,
 * refuses an unreadable or empty table, and opens the window modally. Start (F5) runs LoadData,
 * which reads the table structure, opens one connection and passes each column to AnalyzeColumn.
 * AnalyzeColumn reports rows through an AnalyzerRowProgress, whose result also asks it to stop.
 * Each column's sorted values become one report row, and a stopped run is labelled partial on
 * screen, in print and in export. Guarded keeps handlers from running inside one another while
 * LoadData processes events. A close asked for during a run waits until LoadData ends.
 */
#include "datacompare/forms/frmDataAnalyze.h"

#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/forms/modCodeJock.h"
#include "core/forms/modGridReport.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/mdlMain_Names.h"
#include "core/modArrays.h"
#include "datacompare/forms/DataFormHooks.h"
#include "datacompare/forms/frmIgnoreColumnsAdd.h"
#include "datacompare/forms/frmExport.h"
#include "datacompare/modDataAnalyze.h"
#include "datacompare/modIgnoreColumns.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/FlatEdit.h"
#include "platform/widgets/ProgressBar.h"
#include "platform/widgets/ReportControl.h"
#include "sqlserver/CatalogServices.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modSqlConnection.h"

#include <QFontMetrics>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Minimum time between repaints of the row progress.
constexpr qint32 kRepaintMs = 50;
const QString kModule = QStringLiteral("frmDataAnalyze");
const QString kCrLf = QStringLiteral("\r\n");

// The instructions shown in lblGen[5], which also shows the stopped note.
QString IntroText() {
  return QStringLiteral("Click button 'Start' (or press F5) to analyze data.") + QStringLiteral("  ") +
         QStringLiteral("To stop the process at any time click button 'Stop' (or press F6).") + kCrLf + kCrLf +
         QStringLiteral("Data Analyzer will scan the values stored in particular columns to find number "
                        "of unique values stored in each column and most frequently (or least "
                        "frequently, depending on your choice) values stored in each column.");
}

// Whole seconds since start, as a time of day. Example: 3725 s gives 01:02:05.
QString Elapsed(const QDateTime& start) {
  return QTime(0, 0).addSecs(int(start.secsTo(QDateTime::currentDateTime()))).toString(QStringLiteral("hh:mm:ss"));
}

// The results list as the export dialog reads it.
class ReportExportSource : public ExportReport {
 public:
  // Holds a reference to the report, so it must not outlive it; cmdExport_Click keeps it on the
  // stack for the export dialog's lifetime.
  explicit ReportExportSource(const ReportControl& report) : m_report(report) {}
  qint32 ColumnCount() const override { return m_report.columnCount(); }
  QString ColumnCaption(qint32 plngCol) const override { return m_report.column(plngCol).caption; }
  qint32 RowCount() const override { return m_report.rowCount(); }
  QString CellText(qint32 plngRow, qint32 plngCol) const override {
    return GetRepControlCellText_GridRep(m_report, plngRow, plngCol);
  }
  bool CellIsNull(qint32 plngRow, qint32 plngCol) const override { return m_report.isItemNull(plngRow, plngCol); }

 private:
  const ReportControl& m_report;
};

}  // namespace

// The rows of the column being read: the current row, its bar and the time,
// repainted by time.
class AnalyzerRowProgress : public AnalyzeProgress {
 public:
  // Repaints on the first row, then at most every kRepaintMs, and always on the last row.
  // Returning False asks the column read to stop.
  explicit AnalyzerRowProgress(frmDataAnalyze& form) : m_form(form) {}
  bool Row(qint64 plngRow, qint64 plngTotal) override {
    if (!m_paint.isValid() || m_paint.elapsed() >= kRepaintMs || plngRow == plngTotal) {
      m_paint.start();
      m_form.lblCurRec->setText(QLocale().toString(plngRow));
      // qMax keeps a zero total from dividing; example: row 250 of 1000 gives 25.
      m_form.prbRows->setValue(int(plngRow * 100 / qMax<qint64>(1, plngTotal)));
      m_form.ShowElapsedTime();
    }
    return !m_form.StopAsked();
  }

 private:
  frmDataAnalyze& m_form;
  QElapsedTimer m_paint;
};

// Builds the controls and layout. lblGen roles: 0 is the current column, 1 and 6 are captions, 2
// and 3 are the column and record counts, 4 is a caption, 5 is the intro or stopped note, 9 is the
// ignored count; 7 and 8 stay hidden and out of the layout.
frmDataAnalyze::frmDataAnalyze(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDataAnalyze"));
  auto label = [this](const QString& name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  lblStats = label(QStringLiteral("lblStats"), QStringLiteral("Records:"));
  for (int i = 0; i < 10; ++i) lblGen[i] = label(QStringLiteral("lblGen_%1").arg(i), QString());
  lblGen[0]->setText(QStringLiteral("None"));
  lblGen[1]->setText(QStringLiteral("Columns:"));
  lblGen[4]->setText(QStringLiteral("Time elapsed:"));
  lblGen[6]->setText(QStringLiteral("Current column:"));
  lblGen[5]->setWordWrap(true);
  Label1 = label(QStringLiteral("Label1"), QStringLiteral("Records to be analyzed:"));
  Label2 = label(QStringLiteral("Label2"), QStringLiteral("Ignore Columns:"));
  lblCur = label(QStringLiteral("lblCur"), QStringLiteral("Current record:"));
  lblCurRec = label(QStringLiteral("lblCurRec"), QString());
  lblTime = label(QStringLiteral("lblTime"), QStringLiteral("00:00:00"));
  btnIgnoreColumns = MakeDialogButton(this, QStringLiteral("btnIgnoreColumns"), QStringLiteral("..."),
                                      QStringLiteral("Specify the columns to be ignored"));
  fedRecsToAnalyze = new FlatEdit(this);
  fedRecsToAnalyze->setObjectName(QStringLiteral("fedRecsToAnalyze"));
  grpFrequency = new QGroupBox(QStringLiteral("Find data used in columns"), this);
  grpFrequency->setObjectName(QStringLiteral("grpFrequency"));
  rdbFrequency[0] = new QRadioButton(QStringLiteral("Most Frequently"), grpFrequency);
  rdbFrequency[1] = new QRadioButton(QStringLiteral("Least Frequently"), grpFrequency);
  rdbFrequency[0]->setObjectName(QStringLiteral("rdbFrequency_0"));
  rdbFrequency[1]->setObjectName(QStringLiteral("rdbFrequency_1"));
  rdbFrequency[0]->setChecked(true);
  auto* freq = new QHBoxLayout(grpFrequency);
  freq->addWidget(rdbFrequency[0]);
  freq->addWidget(rdbFrequency[1]);
  prbColumns = new ProgressBar(this);
  prbColumns->setObjectName(QStringLiteral("prbColumns"));
  prbRows = new ProgressBar(this);
  prbRows->setObjectName(QStringLiteral("prbRows"));
  rpcReport = new ReportControl(this);
  rpcReport->setObjectName(QStringLiteral("rpcReport"));

  cmdStart = MakeDialogButton(this, QStringLiteral("cmdStart"), QStringLiteral("&Start (F5)"));
  cmdStop = MakeDialogButton(this, QStringLiteral("cmdStop"), QStringLiteral("S&top (F6)"));
  cmdPrint = MakeDialogButton(this, QStringLiteral("cmdPrint"), QStringLiteral("&Print"));
  cmdPrintPreview = MakeDialogButton(this, QStringLiteral("cmdPrintPreview"), QStringLiteral("Print Pre&view"));
  cmdPageSetup = MakeDialogButton(this, QStringLiteral("cmdPageSetup"), QStringLiteral("P&age Setup"));
  cmdExport = MakeDialogButton(this, QStringLiteral("cmdExport"), QStringLiteral("&Export"));
  cmdExit = MakeDialogButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));

  auto* stats = new QGridLayout;
  stats->addWidget(lblStats, 0, 0);
  stats->addWidget(lblGen[3], 0, 1);
  stats->addWidget(lblGen[1], 1, 0);
  stats->addWidget(lblGen[2], 1, 1);
  stats->addWidget(Label2, 2, 0);
  stats->addWidget(lblGen[9], 2, 1);
  stats->addWidget(btnIgnoreColumns, 2, 2);
  stats->addWidget(Label1, 3, 0);
  stats->addWidget(fedRecsToAnalyze, 3, 1, 1, 2);
  auto* progress = new QGridLayout;
  progress->addWidget(lblGen[6], 0, 0);
  progress->addWidget(lblGen[0], 0, 1);
  progress->addWidget(prbColumns, 0, 2);
  progress->addWidget(lblCur, 1, 0);
  progress->addWidget(lblCurRec, 1, 1);
  progress->addWidget(prbRows, 1, 2);
  progress->addWidget(lblGen[4], 2, 0);
  progress->addWidget(lblTime, 2, 1);
  progress->setColumnStretch(2, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(stats);
  top->addWidget(grpFrequency);
  top->addLayout(progress, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {cmdStart, cmdStop, cmdPrint, cmdPrintPreview, cmdPageSetup, cmdExport}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(cmdExit);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(lblGen[5]);
  main->addWidget(rpcReport, 1);
  main->addLayout(buttons);
  resize(900, 560);

  connect(cmdStart, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExport_Click(); });
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
  connect(cmdPrintPreview, &QPushButton::clicked, this, [this] { cmdPrintPreview_Click(); });
  connect(cmdPageSetup, &QPushButton::clicked, this, [this] { cmdPageSetup_Click(); });
  connect(btnIgnoreColumns, &QPushButton::clicked, this, [this] { btnIgnoreColumns_Click(); });
  // The keys act wherever the focus is in the window, the results list included.
  auto key = [this](Qt::Key k, auto slot) {
    auto* s = new QShortcut(QKeySequence(k), this);
    s->setContext(Qt::WindowShortcut);
    // The shortcut is parented to the window and scoped to it.
    connect(s, &QShortcut::activated, this, slot);
  };
  key(Qt::Key_F5, [this] { cmdStart_Click(); });
  key(Qt::Key_F6, [this] { cmdStop_Click(); });

  // Window load.
  glngGridRefreshNumber = 1;
  lblGen[5]->setText(IntroText());
  lblGen[7]->hide();
  lblGen[8]->hide();
  ScreenInitializeDataAnalysis_GridRep();
}

// Resets the value the constructor set for the window's lifetime.
frmDataAnalyze::~frmDataAnalyze() { glngGridRefreshNumber = 0; }

// Three fixed columns plus ten value/count pairs make the 23 columns passed to
// ScreenInitialize_GridRep.
void frmDataAnalyze::ScreenInitializeDataAnalysis_GridRep() {
  QStringList captions{QStringLiteral("Column Name"), QStringLiteral("Data Type"), QStringLiteral("Unique Values")};
  QVector<qint32> widths{120, 100, 90};
  QVector<qint32> align{0, 0, 1};
  for (int k = 1; k <= 10; ++k) {
    captions << QStringLiteral("Value %1").arg(k) << QStringLiteral("Count");
    widths << 120 << 40;
    align << 0 << 1;
  }
  // No caption is cut: a column is at least as wide as its header.
  const QFontMetrics fm(rpcReport->font());
  // The 18 pixels leave room beside the header text.
  for (int i = 0; i < captions.size(); ++i) widths[i] = qMax(widths[i], fm.horizontalAdvance(captions[i]) + 18);
  ScreenInitialize_GridRep(*rpcReport, 23, captions, widths, QVector<bool>(23, true), align, QVector<qint32>(23, 0),
                           10, false, {}, 0, 0, 0);
}

void frmDataAnalyze::ShowUp(const QString& pstrExtTableName, const QString& pstrPureTableName,
                            const QString& pstrDbName, qint32 plngSide, qint32 plngObjId, QWidget* parent) {
  try {
    // Only sides 0 and 1 index gt_Serv; any other value returns without a window.
    if (plngSide != 0 && plngSide != 1) return;
    frmDataAnalyze frm(parent ? parent : QApplication::activeWindow());
    frm.m_Serv = gt_Serv[plngSide];
    frm.mlngSide = plngSide;
    frm.mstrExtTableName = pstrExtTableName;
    frm.mstrPureTableName = pstrPureTableName;
    frm.mstrDbName = pstrDbName;
    frm.mlngObjId = plngObjId;
    frm.mstrDisplayName = GetObjectDisplayName(frm.m_Serv.strName, pstrDbName, pstrPureTableName, true);
    frm.setWindowTitle(QStringLiteral("Data Analyzer     Table: ") + frm.mstrDisplayName);
    frm.mlngRecordCount = CountTableRecords(frm.m_Serv, frm.mstrExtTableName, pstrDbName);
    // A count of -1 means the table could not be read; both this case and an empty table return
    // without opening the window.
    if (frm.mlngRecordCount == -1) {
      MsgBox(QStringLiteral("Error while reading data from table ") + frm.mstrDisplayName + QStringLiteral("."),
             vbExclamation, QStringLiteral("View Data"));
      return;
    }
    if (frm.mlngRecordCount == 0) {
      MsgBox(QStringLiteral("Table ") + frm.mstrDisplayName + QStringLiteral(" doesn't contain any data."),
             vbInformation, QStringLiteral("View Data"));
      return;
    }
    frm.lblGen[3]->setText(QLocale().toString(frm.mlngRecordCount));
    // The count to analyze defaults to every record; LoadData normalizes whatever is typed.
    frm.fedRecsToAnalyze->setText(QLocale().toString(frm.mlngRecordCount));
    frm.exec();
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("ShowUp"));
  }
}

void frmDataAnalyze::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Queued so the labels are filled after the window is shown, and only once.
  if (!mblnActivated) QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmDataAnalyze::Form_Activate() {
  if (mblnActivated) return;
  mblnActivated = true;
  FocusExitOrStop();
  SetUpColumnsLabels();
}

void frmDataAnalyze::FocusExitOrStop() {
  if (cmdExit->isVisible()) cmdExit->setFocus();
  else if (cmdStop->isEnabled()) cmdStop->setFocus();
}

void frmDataAnalyze::SetUpColumnsLabels() {
  try {
    // The column count uses mode 3 and the object id. The ignored count is keyed by the display
    // name built from the qualified table name.
    lblGen[2]->setText(QLocale().toString(GetColumnsCount(m_Serv, mstrDbName, mstrPureTableName, 3, mlngObjId)));
    qint32 mode = 3;
    QStringList ignored;
    lblGen[9]->setText(QLocale().toString(GetIgnoredColumns(
        mode, GetObjectDisplayName(m_Serv.strName, mstrDbName, TableKeyFromQualified(mstrExtTableName), false),
        ignored)));
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("SetUpColumnsLabels"));
  }
}

// Runs the body unless another guarded handler is still running. Without this, events handled
// during a run could start a second run or an export in the middle of it. Stop and Exit are not
// guarded, so they act during a run.
template <typename F>
void frmDataAnalyze::Guarded(F&& body) {
  if (mblnHandlerBusy) return;
  mblnHandlerBusy = true;
  body();
  mblnHandlerBusy = false;
}

void frmDataAnalyze::cmdStart_Click() {
  Guarded([this] { LoadData(); });
}

void frmDataAnalyze::LoadData() {
  // Clears the stop request and partial state of an earlier run.
  mblnStopRequested = false;
  mblnPartial = false;
  lblGen[5]->setText(IntroText());
  lblGen[5]->setStyleSheet(QString());
  // Read once, so changing the choice during a run has no effect until the next Start.
  const bool mostFrequent = rdbFrequency[0]->isChecked();
  SetScreenPointer(vbHourglass);
  mdtStart = QDateTime::currentDateTime();
  mblnRunning = true;
  AdoConnectionPtr cn;
  try {
    QString text;
    QList<TableLineRecord> columns;
    qint32 last = -1;
    qint32 ignored = 0;
    // The qualified name keys the table's own ignored columns.
    if (GetTableStructure(m_Serv, mstrDbName, mstrExtTableName, text, columns, last, true, ignored, 3, mlngObjId,
                          QString())) {
      // The normalized count replaces the typed text, so the box shows what was actually used.
      const qint64 records = ValidateRecordsToAnalyze(fedRecsToAnalyze->text(), mlngRecordCount);
      fedRecsToAnalyze->setText(QLocale().toString(records));
      ProgressBarConfigure(*prbColumns, 0xFFFFFF);
      ProgressBarConfigure(*prbRows, 0xFFFFFF);
      rpcReport->clearRecords();
      rpcReport->populate();
      // One connection for the whole run.
      if (last >= 0 && ADO_Connection_Open(cn, m_Serv, mstrDbName, 2)) {
        AnalyzerRowProgress progress(*this);
        bool finished = true;
        // Columns read to their end; the column being read when a stop came is counted separately.
        qint32 analyzed = 0;  // columns counted to their end
        QString partialColumn;
        qint64 partialRows = 0;
        for (qint32 i = 0; i <= last && finished; ++i) {
          // Example: five columns (last 4): i = 2 gives 50. A single column gives 100.
          prbColumns->setValue(last < 1 ? 100 : int(qint64(i) * 100 / last));
          lblGen[0]->setText(columns.at(i).strName);
          prbRows->setValue(0);
          // Lets a Stop click or F6 land before the next column starts.
          QApplication::processEvents();
          if (StopAsked()) {
            finished = false;
            break;
          }
          QList<TwoStr> values;
          const AnalyzeStatus status =
              AnalyzeColumn(cn, columns.at(i).strName, records, mlngRecordCount, mstrExtTableName, &progress, values);
          // A failed read or a grid failure ends the loop with finished still set, so no stopped
          // note is shown.
          if (status == AnalyzeStatus::Failed) break;
          ShellSortArray_TwoStr_ByLongEl(values, mostFrequent);
          const bool partial = status == AnalyzeStatus::Stopped;
          if (!LoadColumnDataToGrid(columns.at(i).strName, columns.at(i).DataType, values, partial)) break;
          if (partial) {
            partialColumn = columns.at(i).strName;
            // The rows a stopped column read are the sum of its value counts.
            for (const TwoStr& v : values) partialRows += v.Lng2;
          } else {
            ++analyzed;
          }
          ShowElapsedTime();
          // A stop asked after a column finished prevents the next column from starting and still
          // leads to the note.
          finished = !StopAsked() && status == AnalyzeStatus::Done;
        }
        if (finished) FocusExitOrStop();
        // Figures of a stopped run must not pass for the table's.
        else if (mblnStopRequested) ShowStoppedNote(analyzed, last + 1, partialColumn, partialRows, records);
      }
    }
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("LoadData"));
  }
  // Runs on every path, including when the connection never opened.
  CloseConnection(cn);
  mblnRunning = false;
  SetScreenPointer(vbDefault);
  // A close asked for during the run, by Exit, Escape or the window's close box through reject,
  // happens here.
  if (mblnCloseRequested) {
    mblnCloseRequested = false;
    // Closed only now: nothing the run used is still in use.
    reject();
  }
}

void frmDataAnalyze::ShowStoppedNote(qint32 plngAnalyzed, qint32 plngColumns, const QString& pstrPartialColumn,
                                     qint64 plngPartialRows, qint64 plngRecords) {
  mblnPartial = true;
  QString text = QStringLiteral("Analysis stopped: the results are partial. ");
  if (!pstrPartialColumn.isEmpty())
    text += QStringLiteral("Column ") + pstrPartialColumn + QStringLiteral(" was counted over its first ") +
            QLocale().toString(plngPartialRows) + QStringLiteral(" of ") + QLocale().toString(plngRecords) +
            QStringLiteral(" records (marked \"partial\"); ");
  // Example: eight columns, three done and one partial leave 8 - 3 - 1 = 4 not analyzed.
  const qint32 skipped = plngColumns - plngAnalyzed - (pstrPartialColumn.isEmpty() ? 0 : 1);
  text += QLocale().toString(skipped) + QStringLiteral(" of ") + QLocale().toString(plngColumns) +
          QStringLiteral(" columns were not analyzed.");
  lblGen[5]->setText(text);
  lblGen[5]->setStyleSheet(QStringLiteral("color: red"));
}

QString frmDataAnalyze::ResultsCaption() const {
  // Print and export titles carry the partial mark after a stopped run.
  return mblnPartial ? windowTitle() + QStringLiteral("     (partial results: analysis stopped)") : windowTitle();
}

bool frmDataAnalyze::LoadColumnDataToGrid(const QString& pstrColumn, const QString& pstrType,
                                          const QList<TwoStr>& parrValues, bool pblnPartial) {
  try {
    ReportRecord record;
    record.append(ReportItem{pstrColumn});
    record.append(ReportItem{pstrType});
    // The distinct count is the number of values returned; it is marked when the column was
    // stopped early.
    QString unique = QLocale().toString(qint32(parrValues.size()));
    if (pblnPartial) unique += QStringLiteral(" (partial)");
    record.append(ReportItem{unique});
    // Always ten value/count pairs; with fewer values, the rest stay empty and unshaded, and
    // shading alternates by rank.
    for (qint32 k = 0; k < 10; ++k) {
      ReportItem value, count;
      if (k < parrValues.size()) {
        value.value = parrValues.at(k).Str1;
        value.isNull = IsNullValueEntry(parrValues.at(k));
        count.value = parrValues.at(k).Lng2;
        value.backColor = count.backColor = k % 2 == 0 ? 0xC0FFFF : 0xFDE8C4;
      }
      record.append(value);
      record.append(count);
    }
    rpcReport->addRecord(record);
    // Repopulated after each row so results appear column by column during the run.
    rpcReport->populate();
    return true;
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("LoadColumnDataToGrid"),
             QStringLiteral("pstrPureTableName = ") + mstrPureTableName);
  }
  // False after a logged exception makes LoadData stop the run.
  return false;
}

void frmDataAnalyze::ShowElapsedTime() {
  lblTime->setText(Elapsed(mdtStart));
  QApplication::processEvents();
}

// True, after a message, when the results list is empty, so the caller returns without acting.
bool frmDataAnalyze::RepControl_NoData(const QString& pstrText) {
  if (rpcReport->rowCount() > 0) return false;
  MsgBox(pstrText + kCrLf + kCrLf + QStringLiteral("Click button 'Start' (or press F5) to analyze data."),
         vbInformation);
  return true;
}

void frmDataAnalyze::cmdExport_Click() {
  Guarded([this] {
    if (RepControl_NoData(QStringLiteral("There is no data to be exported."))) return;
    ReportExportSource source(*rpcReport);
    frmExport frm(this);
    // Mode 3 is the same code the analyzer uses for its ignored columns and column count.
    frm.mlngMode = 3;
    frm.SetReportSource(&source, ResultsCaption());
    frm.exec();
  });
}

void frmDataAnalyze::cmdPrint_Click() {
  Guarded([this] {
    if (RepControl_NoData(QStringLiteral("There is no data to be printed."))) return;
    rpcReport->setPrintTitle(ResultsCaption());
    RunReportGridPrinter(*rpcReport, ReportPrintAction::Print);
  });
}

void frmDataAnalyze::cmdPrintPreview_Click() {
  Guarded([this] {
    if (RepControl_NoData(QStringLiteral("There is no data to be printed."))) return;
    rpcReport->setPrintTitle(ResultsCaption());
    RunReportGridPrinter(*rpcReport, ReportPrintAction::Preview);
  });
}

void frmDataAnalyze::cmdPageSetup_Click() {
  Guarded([this] { RunReportGridPrinter(*rpcReport, ReportPrintAction::PageSetup); });
}

void frmDataAnalyze::btnIgnoreColumns_Click() {
  Guarded([this] {
    bool saved = false;
    qint32 count = 0;
    frmIgnoreColumnsAdd::ShowUp(3, mlngSide, m_Serv.strName, mstrDbName, mstrPureTableName, mlngObjId, saved, count,
                                mstrExtTableName);
    // The label changes only when the list was saved; the next Start reads the new ignored
    // columns.
    if (saved) lblGen[9]->setText(QLocale().toString(count));
  });
}

// Not guarded, so it acts during a run; the loop and the row progress poll this flag.
void frmDataAnalyze::cmdStop_Click() { mblnStopRequested = true; }

void frmDataAnalyze::cmdExit_Click() {
  if (mblnRunning) {
    mblnCloseRequested = true;
    return;
  }
  reject();
}

void frmDataAnalyze::keyPressEvent(QKeyEvent* e) {
  // Escape goes through the same deferral as Exit instead of QDialog's immediate reject.
  if (e->key() == Qt::Key_Escape) {
    cmdExit_Click();
    return;
  }
  QDialog::keyPressEvent(e);
}

// QDialog's close event also calls reject, so the window's close box is deferred during a run as
// well.
void frmDataAnalyze::reject() {
  if (mblnRunning) {
    mblnCloseRequested = true;
    return;
  }
  QDialog::reject();
}
