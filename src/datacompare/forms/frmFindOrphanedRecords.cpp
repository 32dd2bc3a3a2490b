/*
 * Lets the user pick up to three matching key columns for each of two tables, then runs the
 * orphaned-records search on them. ShowUp fills the server, database, table and object-id pairs,
 * calls Form_Load, and then runs the dialog modally. Form_Load reads both tables' columns into the
 * six key lists and preselects stored keys, or else the Source's primary-key columns. Form_Load
 * leaves the hourglass on; Form_Activate is queued once after the first show, restores the pointer
 * and opens the lists and Find to input. Each list choice goes through cmbPK_Click, which checks
 * the column and keeps the levels in order, and Find saves the chosen keys into both tables'
 * comparison settings before searching. The busy flag shuts out list clicks, Find and closing
 * while one of these handlers runs.
 */
#include "datacompare/forms/frmFindOrphanedRecords.h"

#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/mdlMain_Names.h"
#include "datacompare/ComparisonKeys.h"
#include "datacompare/TableCompSettings.h"
#include "datacompare/mdlMisc_Data.h"
#include "datacompare/forms/DataFormHelpers.h"
#include "datacompare/modCompareData.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/CodeJockCombo.h"
#include "sqlserver/mdlQueryCode.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kNoField = QStringLiteral("No Field");
const QString kModule = QStringLiteral("frmFindOrphanedRecords");

// Runs body and turns any std::exception into a log entry under this module, the given procedure
// name and context, so a failure ends only that handler and leaves the dialog open; exceptions of
// other types are not caught here.
void Logged(const QString& proc, const QString& context, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, proc, context);
  }
}

}  // namespace

frmFindOrphanedRecords::frmFindOrphanedRecords(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFindOrphanedRecords"));
  setWindowTitle(QStringLiteral("Find Orphaned Records"));
  const char* levels[] = {"Primary Field", "Secondary Field", "Tertiary Field"};
  const char* tips[] = {"Select Primary Field to be used to match data",
                        "Select Secondary Field to be used to match data (if PK is composite)",
                        "Select Tertiary Field to be used to match data (if PK is composite)"};
  QGroupBox* frames[2] = {new QGroupBox(QStringLiteral("Source Table"), this),
                          new QGroupBox(QStringLiteral("Target Table"), this)};
  frames[0]->setObjectName(QStringLiteral("fraSource"));
  frames[1]->setObjectName(QStringLiteral("fraTarget"));
  QGridLayout* grids[2] = {new QGridLayout(frames[0]), new QGridLayout(frames[1])};
  // List i sits on side i % 2 and level i / 2; for example i = 3 is the Target's secondary list,
  // takes the secondary label and tooltip, and routes its clicks to cmbPK_Click(3).
  for (int i = 0; i < 6; ++i) {
    const int side = i % 2;
    const int level = i / 2;
    lblPK[i] = new QLabel(QString::fromLatin1(levels[level]), frames[side]);
    lblPK[i]->setObjectName(QStringLiteral("lblPK_%1").arg(i));
    cmbPK[i] = new CodeJockCombo(frames[side]);
    cmbPK[i]->setObjectName(QStringLiteral("cmbPK_%1").arg(i));
    cmbPK[i]->setToolTip(QString::fromLatin1(tips[level]));
    grids[side]->addWidget(lblPK[i], level, 0);
    grids[side]->addWidget(cmbPK[i], level, 1);
    // QComboBox emits activated only for a user's choice, so the lists this code selects itself
    // through SelectComboText do not re-enter cmbPK_Click.
    connect(cmbPK[i], &QComboBox::activated, this, [this, i] { cmbPK_Click(i); });
    // The filter feeds the Shift+Ctrl+Alt lookup in eventFilter.
    cmbPK[i]->installEventFilter(this);
  }
  auto label = [this](const QString& name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    return l;
  };
  lblServerSource = label(QStringLiteral("lblServerSource"));
  lblDatabaseSource = label(QStringLiteral("lblDatabaseSource"));
  lblTableSource = label(QStringLiteral("lblTableSource"));
  lblServerTarget = label(QStringLiteral("lblServerTarget"));
  lblDatabaseTarget = label(QStringLiteral("lblDatabaseTarget"));
  lblTableTarget = label(QStringLiteral("lblTableTarget"));
  lblStatus = label(QStringLiteral("lblStatus"));
  lblStatus->setText(QStringLiteral("Status"));
  cmdFinish = MakeDialogButton(this, QStringLiteral("cmdFinish"), QStringLiteral("&Find"));
  cmdCancel =
      MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), QStringLiteral("Abort (Esc)"));

  QGridLayout* names = MakeSideBySideLabels(
      this, QStringLiteral("Source"), QStringLiteral("Target"),
      {{QStringLiteral("Server:"), lblServerSource, lblServerTarget},
       {QStringLiteral("Database:"), lblDatabaseSource, lblDatabaseTarget},
       {QStringLiteral("Table:"), lblTableSource, lblTableTarget}});
  auto* tables = new QHBoxLayout;
  tables->addWidget(frames[0]);
  tables->addWidget(frames[1]);
  QHBoxLayout* buttons = MakeStatusButtonRow(lblStatus, {cmdFinish, cmdCancel});
  auto* main = new QVBoxLayout(this);
  main->addLayout(names);
  main->addLayout(tables);
  main->addLayout(buttons);

  connect(cmdFinish, &QPushButton::clicked, this, [this] { cmdFinish_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &frmFindOrphanedRecords::reject);
}

void frmFindOrphanedRecords::ShowUp(const QString& pstrServerName1, const QString& pstrServerName2,
                                    const QString& pstrDbName1, const QString& pstrDbName2,
                                    const QString& pstrTableName1, const QString& pstrTableName2,
                                    qint32 plngObjId1, qint32 plngObjId2, QWidget* parent) {
  Logged(QStringLiteral("ShowUp"), QString(), [&] {
    // With no parent given, the active window becomes the parent; the dialog lives on the stack
    // only until exec returns.
    frmFindOrphanedRecords frm(parent ? parent : QApplication::activeWindow());
    frm.mstrServer[0] = pstrServerName1;
    frm.mstrServer[1] = pstrServerName2;
    frm.mstrDb[0] = pstrDbName1;
    frm.mstrDb[1] = pstrDbName2;
    frm.mstrTable[0] = pstrTableName1;
    frm.mstrTable[1] = pstrTableName2;
    frm.mlngObjId[0] = plngObjId1;
    frm.mlngObjId[1] = plngObjId2;
    // Form_Load needs the names and ids set above, and runs before exec so the lists are filled
    // when the window first shows.
    frm.Form_Load();
    frm.exec();
  });
}

void frmFindOrphanedRecords::Form_Load() {
  Logged(QStringLiteral("Form_Load"), QString(), [&] {
    // The hourglass stays on after this method returns; Form_Activate resets it once the window
    // has been shown.
    SetScreenPointer(vbHourglass);
    lblStatus->clear();
    lblServerSource->setText(mstrServer[0]);
    lblDatabaseSource->setText(mstrDb[0]);
    lblTableSource->setText(mstrTable[0]);
    lblServerTarget->setText(mstrServer[1]);
    lblDatabaseTarget->setText(mstrDb[1]);
    lblTableTarget->setText(mstrTable[1]);
    cmdFinish->setToolTip(QStringLiteral("Find and compare Unique ID's between tables"));
    QString exts[2];
    for (int side : {0, 1}) {
      // By id the catalog names the table: namesakes in two schemas keep their own settings.
      DataCompareConnections& cns = m_scope.Connections();
      // An empty extended name means the catalog gave none; then the bare table name serves as the
      // settings key and for reading the structure.
      const QString ext = cns.ExtendedName(side, mstrDb[side], mstrTable[side], mlngObjId[side]);
      exts[side] = ext;
      mstrKey[side] = ext.isEmpty() ? mstrTable[side] : TableKeyFromQualified(ext);
      QString text;
      qint32 last = -1, ignored = 0;
      GetTableStructure(gt_Serv[side], mstrDb[side], ext.isEmpty() ? mstrTable[side] : ext, text, marrColumns[side],
                        last, false, ignored, 1, mlngObjId[side], QString(), cns.Side(side, mstrDb[side]));
      // Only the first last + 1 entries are columns; if last stays at -1 the list is emptied and
      // the key lists offer only "No Field".
      marrColumns[side] = marrColumns[side].mid(0, last + 1);
      // Refills this side's three lists and resets each to "No Field" before any stored key is
      // applied.
      SqlServer_LoadFieldsToControls(side == 0);
    }
    for (int side : {0, 1}) {
      // Settings are read under the table key built above, not under the display name.
      const TableCompSettings s = LoadTableCompSettings(side == 0, mstrDb[side], mstrKey[side]);
      mstrSortKeys[side][0] = s.strPrimarySortKey;
      mstrSortKeys[side][1] = s.strSecondarySortKey;
      mstrSortKeys[side][2] = s.strTertiarySortKey;
      mstrKeys[side][0] = s.strCompKey;
      mstrKeys[side][1] = s.strSecondaryCompKey;
      mstrKeys[side][2] = s.strTertiaryCompKey;
      // One method for both tables: the target's, read last.
      mlngCompMethod = s.lngCompMethod;
    }
    // Stored key names are selected on top of the "No Field" defaults; a level with nothing stored
    // keeps "No Field".
    ScreenLoadSortingDataOptions(true);
    ScreenLoadSortingDataOptions(false);
    // Nothing stored for either table: the Source's primary key, as a
    // comparison pairs by it, the Target on the columns of those names.
    if (StoredKeyColumns(mstrKeys[0]).isEmpty() && StoredKeyColumns(mstrKeys[1]).isEmpty()) {
      // Without an extended name, the bracket-wrapped table name is used for the primary-key
      // lookup.
      const QString ext = exts[0].isEmpty() ? WrapStringIntoBrackets(mstrTable[0]) : exts[0];
      const QStringList key = OwnPrimaryKey(m_scope.Connections().Side(0, mstrDb[0]), mstrDb[0], ext);
      // At most three key columns are used, so a four-column primary key fills the three Source
      // levels and drops its fourth; a Target list is set only when it holds a column of the same
      // name, otherwise it stays at "No Field".
      for (int level = 0; level < 3 && level < key.size(); ++level) {
        SelectComboText(*cmbPK[level * 2], key[level]);
        if (cmbPK[level * 2 + 1]->findText(key[level]) >= 0) SelectComboText(*cmbPK[level * 2 + 1], key[level]);
      }
    }
  });
}

void frmFindOrphanedRecords::SqlServer_LoadFieldsToControls(bool pblnSource) {
  Logged(QStringLiteral("SqlServer_LoadFieldsToControls"), QStringLiteral("pblnSource = ") + (pblnSource ? "True" : "False"),
         [&] {
           // "No Field" is always item 0, ahead of the column names, and KeyText reads it as no
           // key.
           QStringList names{kNoField};
           for (const TableLineRecord& c : marrColumns[pblnSource ? 0 : 1]) names << c.strName;
           for (int level = 0; level < 3; ++level) {
             CodeJockCombo* list = cmbPK[level * 2 + (pblnSource ? 0 : 1)];
             list->setItems(names);
             SelectComboText(*list, kNoField);
           }
         });
}

void frmFindOrphanedRecords::ScreenLoadSortingDataOptions(bool pblnSource) {
  Logged(QStringLiteral("ScreenLoadSortingDataOptions"), QStringLiteral("pblnSource = ") + (pblnSource ? "True" : "False"),
         [&] {
           const int side = pblnSource ? 0 : 1;
           for (int level = 0; level < 3; ++level)
             if (!mstrKeys[side][level].isEmpty()) SelectComboText(*cmbPK[level * 2 + side], mstrKeys[side][level]);
         });
}

void frmFindOrphanedRecords::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The zero-delay timer lets the window paint before Form_Activate runs; the flag stops later
  // shows from queueing it again.
  if (!mblnActivated) QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmFindOrphanedRecords::Form_Activate() {
  if (mblnActivated) return;
  // Until this is set, cmbPK_Click and cmdFinish_Click return at once, so the selections Form_Load
  // makes cannot trigger them.
  mblnActivated = true;
  lblStatus->clear();
  SetScreenPointer(vbDefault);
  QApplication::processEvents();
}

QString frmFindOrphanedRecords::KeyText(int index) const {
  // No selection and "No Field" both read as an empty key.
  const QString t = cmbPK[index]->currentIndex() < 0 ? QString() : cmbPK[index]->currentText();
  return t == kNoField ? QString() : t;
}

void frmFindOrphanedRecords::SetNoField(int index) { SelectComboText(*cmbPK[index], kNoField); }

void frmFindOrphanedRecords::cmbPK_Click(int index) {
  // The busy flag stops re-entry while a message box runs its own event loop.
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  SetScreenPointer(vbHourglass);
  Logged(QStringLiteral("cmbPK_Click"), QStringLiteral("Index = ") + QString::number(index), [&] {
    const QString text = cmbPK[index]->currentText();
    bool refused = false;
    bool noField = text == kNoField;
    if (!noField) {
      // Source lists map to levels 0 to 2 and Target lists to levels 3 to 5 for the type check;
      // for example index 4 (Source tertiary) gives 4 / 2 = 2, and index 3 (Target secondary)
      // gives 3 + 1 = 4.
      const int level = index % 2 == 0 ? index / 2 : 3 + index / 2;
      // A column of a refused type is reset to "No Field" and then handled as if the user had
      // chosen "No Field", so the levels below are cleared as well.
      if (!IsKeyColumnTypeAllowed(marrColumns[0], marrColumns[1], text, level)) {
        SetNoField(index);
        refused = true;
        noField = true;
      } else if (index >= 2 && cmbPK[index - 2]->currentText() == kNoField) {
        SetScreenPointer(vbDefault);
        MsgBox(QStringLiteral("Please specify ") + lblPK[index - 2]->text() + QStringLiteral(" before specifying ") +
                   lblPK[index]->text() + QStringLiteral("."),
               vbInformation);
        SetNoField(index);
        refused = true;
      }
    }
    if (noField) {
      // A Source level clears the levels below it on both tables; a Target one on its own.
      static const QList<int> below[6] = {{2, 4, 3, 5}, {3, 5}, {4, 5}, {5}, {}, {}};
      // For example index 0 clears lists 2, 4, 3 and 5, index 3 clears only list 5, and the
      // tertiary lists clear nothing.
      for (int i : below[index]) SetNoField(i);
    }
    // An accepted Source choice, "No Field" included, is copied to the Target list of the same
    // level; a refused one is not.
    if (!refused && index % 2 == 0) SelectComboText(*cmbPK[index + 1], cmbPK[index]->currentText());
  });
  // The pointer and the busy flag are reset outside Logged, so an exception caught in the body
  // still frees the dialog.
  SetScreenPointer(vbDefault);
  mblnBusy = false;
}

// Only the primary level is required, on both tables; focus goes to the empty list, and to the
// Source list when both are empty.
bool frmFindOrphanedRecords::ValidatePKCompData() {
  const bool source = !KeyText(0).isEmpty();
  const bool target = !KeyText(1).isEmpty();
  if (source && target) return true;
  MsgBox(QStringLiteral("Please select Primary Field to be used to match data in the Source table with data in "
                        "Target table."),
         vbExclamation);
  cmbPK[source ? 1 : 0]->setFocus();
  return false;
}

void frmFindOrphanedRecords::cmdFinish_Click() {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  // When validation fails the method returns with the dialog open and nothing saved.
  if (!ValidatePKCompData()) {
    SetScreenPointer(vbDefault);
    mblnBusy = false;
    return;
  }
  Logged(QStringLiteral("cmdFinish"), QString(), [&] {
    OrphanedRecordsSearch search;
    search.strServerName1 = mstrServer[0];
    search.strServerName2 = mstrServer[1];
    search.strDbName1 = mstrDb[0];
    search.strDbName2 = mstrDb[1];
    search.strTableName1 = mstrTable[0];
    search.strTableName2 = mstrTable[1];
    search.lngObjId1 = mlngObjId[0];
    search.lngObjId2 = mlngObjId[1];
    for (int side : {0, 1}) {
      // Each side keeps its sort keys as loaded, resets the start offset to 0, and gets the one
      // comparison method, which is the Target's as read in Form_Load.
      TableCompSettings s;
      s.strPrimarySortKey = mstrSortKeys[side][0];
      s.strSecondarySortKey = mstrSortKeys[side][1];
      s.strTertiarySortKey = mstrSortKeys[side][2];
      s.lngOffsetStartRec = 0;
      s.lngCompMethod = mlngCompMethod;
      for (int level = 0; level < 3; ++level) {
        // This is empty for "No Field", so an unchosen level is stored and searched as an empty
        // key.
        const QString key = KeyText(level * 2 + side);
        (side == 0 ? search.arrKeys1 : search.arrKeys2)[level] = key;
        (level == 0 ? s.strCompKey : level == 1 ? s.strSecondaryCompKey : s.strTertiaryCompKey) = key;
      }
      // A failed save is reported but does not stop the search, which takes its keys from search
      // rather than from the stored settings.
      if (!WriteTableCompSettings(side == 0, mstrDb[side], mstrKey[side], s))
        MsgBox(QStringLiteral("The settings of table ") + mstrTable[side] +
                   QStringLiteral(" could not be saved; the search runs with the keys chosen."),
               vbExclamation);
    }
    FindOrphanedRecords(search);
  });
  // The dialog closes after the search, even when Logged caught an exception from it.
  mblnBusy = false;
  accept();
}

// A key pressed in a key list with Shift, Ctrl and Alt held shows what the
// list holds for its selected row; the modifier keys alone do not count.
bool frmFindOrphanedRecords::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    const int key = k->key();
    const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                              key == Qt::Key_Meta || key == Qt::Key_AltGr;
    if ((k->modifiers() & all) == all && !modifierOnly) {
      for (CodeJockCombo* list : cmbPK) {
        if (list != watched) continue;
        // Row -1 means nothing is selected, and the message then shows an empty id and name.
        const int row = list->currentIndex();
        MsgBox(QStringLiteral("Id: ") + (row < 0 ? QString() : QString::number(list->itemData32(row))) +
                   QStringLiteral(", Name: ") + (row < 0 ? QString() : list->currentText()),
               vbOKOnly);
        // Returning true consumes the key, so the list does not act on it.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, e);
}

void frmFindOrphanedRecords::keyPressEvent(QKeyEvent* e) {
  // The helper runs Find on Enter and closes on Esc; any key it leaves goes to QDialog's own
  // handling.
  if (!EnterRunsEscCloses(*this, e, *cmdFinish, [this] { cmdFinish_Click(); })) QDialog::keyPressEvent(e);
}

void frmFindOrphanedRecords::reject() {
  if (mblnBusy) return;
  QApplication::processEvents();
  QDialog::reject();
}
