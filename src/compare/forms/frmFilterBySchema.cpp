/*
 * A modal checklist of schema or owner names, led by a "(Select All)" row, that returns which
 * names an object filter keeps. ShowUp clears its output arguments, copies the inputs, fills the
 * grid through Form_Load and LoadGrid, runs the dialog and copies the selection back only when it
 * was confirmed. rpcReport_ItemCheck keeps the "(Select All)" row and the name rows in agreement,
 * SaveData turns the ticks into a filter flag and a name list, and done asks about unsaved ticks
 * on every close. mblnActivated, set once the dialog has been shown, and mblnBusy gate the
 * handlers.
 */
#include "compare/forms/frmFilterBySchema.h"

#include "core/EntityRecord.h"
#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/forms/modGridReport.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/ReportControl.h"
#include "sqlserver/modSchema.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kCheckCol = 0;  // the check-box item
constexpr int kNameCol = 2;   // the name item
}  // namespace

frmFilterBySchema::frmFilterBySchema(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFilterBySchema"));
  setFont(QFont(QStringLiteral("Segoe UI"), 9));

  lblGen = new QLabel(this);
  lblGen->setObjectName(QStringLiteral("lblGen"));
  lblGen->setWordWrap(true);
  rpcReport = new ReportControl(this);
  rpcReport->setObjectName(QStringLiteral("rpcReport"));
  // Key presses in the report pass through eventFilter first.
  rpcReport->installEventFilter(this);
  lblCount = new QLabel(this);
  lblCount->setObjectName(QStringLiteral("lblCount"));

  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  cmdSave = new QPushButton(QStringLiteral("&OK"), picBottom);
  cmdSave->setObjectName(QStringLiteral("cmdSave"));
  cmdSave->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("&Cancel"), picBottom);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);
  LayOutButtonBar(picBottom, {}, {cmdSave, cmdCancel});

  auto* v = new QVBoxLayout(this);
  v->addWidget(lblGen);
  v->addWidget(rpcReport, 1);
  v->addWidget(lblCount);
  v->addWidget(picBottom);
  resize(400, 420);

  connect(rpcReport, &ReportControl::itemCheck, this, [this](int row, int col) { rpcReport_ItemCheck(row, col); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  // Cancel, like Esc and the close box, ends in done(), so the unsaved-change question covers it
  // too.
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmFilterBySchema::ShowUp(FilterBySchemaShowUpArgs& args) {
  // Outputs are cleared first, so a dialog that is cancelled or closed without saving reports the
  // filter as off with no names.
  args.pblnFilterOn = false;
  args.pstrSelected.clear();
  m_args = args;
  mblnConfirmed = false;
  mblnFilterOn = false;
  mstrSelected.clear();
  Form_Load();
  exec();
  if (mblnConfirmed) {
    args.pblnFilterOn = mblnFilterOn;
    args.pstrSelected = mstrSelected;
  }
  return mblnConfirmed;
}

void frmFilterBySchema::Form_Load() {
  const qint32 type = m_args.penmFilterType;
  ScreenInitializeEntities_GridRep(*rpcReport, 8, false, true, false);
  // Any other filter type gets a message and an empty grid, and the dialog still opens.
  if (type == kFilterTypeSchema || type == kFilterTypeOwner) {
    const bool schema = type == kFilterTypeSchema;
    setWindowTitle(schema ? QStringLiteral("Filter by Schema") : QStringLiteral("Filter by Owner"));
    lblGen->setText(schema ? QStringLiteral("Only objects belonging to selected Schemas will be analyzed/compared.")
                           : QStringLiteral("Only objects belonging to selected Owners will be analyzed/compared."));
    LoadGrid();
  } else {
    setWindowTitle(QStringLiteral("Wrong Filter parameter"));
    MsgBox(QStringLiteral("Wrong Filter parameter"), vbOKOnly | vbExclamation);
  }
  rpcReport->header()->setSectionsMovable(false);
  // Starts with no unsaved change, so closing at once asks nothing.
  m_dataChanged = false;
}

void frmFilterBySchema::LoadGrid() {
  // A count above the list's length is cut to it and a negative one to 0, so the loop never reads
  // past parrItems.
  const qint32 count = qBound(0, m_args.plngCount, qint32(m_args.parrItems.size()));
  // Whole names only: a stored "sales2" must not tick "sales".
  const QStringList stored = m_args.strCurrentFilter.split(QLatin1Char(','));
  QList<EntityRecord> rows;
  EntityRecord all;
  all.Name = QStringLiteral("(Select All)");
  all.Checked = 1;
  rows << all;
  for (qint32 i = 0; i < count; ++i) {
    EntityRecord e;
    e.Name = m_args.parrItems.at(i);
    // With the current filter off, every name starts ticked. Otherwise only names found in the
    // stored list are ticked: "dbo,sales" ticks "sales" and leaves "sales2" clear.
    e.Checked = !m_args.blnCurrentFilterOn || stored.contains(e.Name) ? 1 : 0;
    rows << e;
  }
  const QString kind = m_args.penmFilterType == kFilterTypeOwner ? QStringLiteral("owners") : QStringLiteral("schemas");
  // The "OFF" tag makes rpcReport_ItemCheck ignore the check events fired while the rows are
  // written; the tag is cleared once they are in.
  rpcReport->setTag(QStringLiteral("OFF"));
  // count + 1 rows: the names plus the "(Select All)" row.
  ScreenWriteAllEntities_GridRep(this, *rpcReport, *lblCount, rows, count + 1, 0, false, false, true, true, kind);
  // The "(Select All)" row is not one of them.
  lblCount->setText(QStringLiteral("Number of ") + kind + QStringLiteral(": ") + QString::number(count));
  rpcReport->setTag(QString());
}

void frmFilterBySchema::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (mblnActivated) return;
  // Deferred to the event loop so the handlers stay gated until the show has finished. The flag is
  // tested again because two shows could queue two timers.
  QTimer::singleShot(0, this, [this] {
    if (mblnActivated) return;
    mblnActivated = true;
    SetScreenPointer(vbDefault);
  });
}

void frmFilterBySchema::rpcReport_ItemCheck(int row, int col) {
  // mblnBusy also stops re-entry when the setItemChecked calls below raise further check events.
  if (!mblnActivated || mblnBusy || col != kCheckCol || rpcReport->tag() == QLatin1String("OFF")) return;
  mblnBusy = true;
  // Row 0 pushes its own state onto every row.
  if (row == 0) {
    SetAllItemsChecked_GridRep(*rpcReport, kCheckCol, rpcReport->isItemChecked(0, kCheckCol));
  } else {
    int checked = 0;
    const int names = rpcReport->rowCount() - 1;
    for (int r = 1; r <= names; ++r)
      if (rpcReport->isItemChecked(r, kCheckCol)) ++checked;
    // A partial selection leaves row 0 as it was: with three names and two ticked, row 0 keeps its
    // last state.
    if (checked == names)
      rpcReport->setItemChecked(0, kCheckCol, true);
    else if (checked == 0)
      rpcReport->setItemChecked(0, kCheckCol, false);
    rpcReport->viewport()->update();
  }
  m_dataChanged = true;
  mblnBusy = false;
}

void frmFilterBySchema::cmdSave_Click() {
  if (!mblnActivated || mblnBusy) return;
  mblnConfirmed = SaveData();
  if (mblnConfirmed) accept();
}

bool frmFilterBySchema::SaveData() {
  mblnBusy = true;
  mblnFilterOn = false;
  mstrSelected.clear();
  // With nothing ticked, the save is refused and the dialog stays open.
  if (GetCheckedItemsCount_GridRep(*rpcReport, kCheckCol) == 0) {
    MsgBox(QStringLiteral("At least one Schema needs to be selected."), vbOKOnly | vbInformation);
    mblnBusy = false;
    return false;
  }
  const int names = rpcReport->rowCount() - 1;
  int checked = 0;
  QStringList list;
  for (int r = 1; r <= names; ++r) {
    if (!rpcReport->isItemChecked(r, kCheckCol)) continue;
    list << GetRepControlCellText_GridRep(*rpcReport, r, kNameCol);
    ++checked;
  }
  // The filter is on only when some but not all names are ticked. All five of five ticked means no
  // filter and an empty list, while three of five means on. An empty grid also counts as on.
  mblnFilterOn = names <= 0 || (checked != names && checked != 0);
  // A name holding "," stays one name of the list.
  mstrSelected = mblnFilterOn ? JoinFilterNames(list) : QString();
  m_dataChanged = false;
  mblnBusy = false;
  return true;
}

// Every close passes here. After a successful OK, m_dataChanged is already false, so nothing is
// asked. Otherwise, Cancel keeps the dialog open, Yes saves and closes as accepted (or stays open
// if the save is refused), and No closes with r unchanged.
void frmFilterBySchema::done(int r) {
  if (m_dataChanged) {
    const int answer = MsgBox(QStringLiteral("Do you wish to filter objects according to your new Schema selection?"),
                              vbYesNoCancel | vbQuestion);
    if (answer == vbCancel) return;
    if (answer == vbYes) {
      mblnConfirmed = SaveData();
      if (!mblnConfirmed) return;
      r = QDialog::Accepted;
    }
    m_dataChanged = false;  // No: the changes are dropped
  }
  QApplication::processEvents();
  QDialog::done(r);
}

bool frmFilterBySchema::eventFilter(QObject* watched, QEvent* e) {
  if (watched == rpcReport && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // Ctrl+Shift+Alt with any non-modifier key shows the selected row's name. The key is swallowed
    // even when no row is selected.
    if ((k->modifiers() & all) == all && k->key() != Qt::Key_Shift && k->key() != Qt::Key_Control &&
        k->key() != Qt::Key_Alt) {
      const int row = rpcReport->selectedRow();
      if (row >= 0)
        MsgBox(QStringLiteral("Id: 0, Name: ") + GetRepControlCellText_GridRep(*rpcReport, row, kNameCol), vbOKOnly);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}
