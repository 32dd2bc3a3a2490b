/*
 * Shows one table's columns as a checked list and stores the unticked ones as the columns to
 * ignore in a data comparison, structure comparison or data analysis, as the mode selects. ShowUp
 * sets mode, side, server, database, table and id, and Form_Load then names the table, reads its
 * columns, ticks them all and applies the stored ignore list before the modal run. The two link
 * captions tick or untick every row. OK saves the unticked columns, and ShowUp reports whether the
 * list was saved and how many columns it holds. Clicks are ignored until the window has been shown
 * and while a handler is busy.
 */
#include "datacompare/forms/frmIgnoreColumnsAdd.h"

#include "compare/forms/modCompareAll_Menu.h"
#include "core/ScreenPointer.h"
#include "core/forms/HtmlHelp.h"
#include "core/forms/mdlMisc_Grid.h"
#include "core/forms/modPVListBox.h"
#include "core/mdlMain.h"
#include "core/mdlMain_Names.h"
#include "datacompare/forms/DialogControls.h"
#include "datacompare/modIgnoreColumns.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/PVListBox.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modSchema.h"
#include "sqlserver/modSqlConnection.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qint32 kHelpTopic = 130;

// A label that acts on a click, as the two select/deselect captions do.
QLabel* MakeLinkLabel(QWidget* parent, const QString& name, const QString& caption, const QString& tip) {
  // The caption is HTML-escaped and wrapped in a dummy link, so characters such as & or < show as
  // written and a click emits linkActivated.
  auto* l = new QLabel(QStringLiteral("<a href=\"#\">") + caption.toHtmlEscaped() + QStringLiteral("</a>"), parent);
  l->setObjectName(name);
  l->setToolTip(tip);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  return l;
}

}  // namespace

frmIgnoreColumnsAdd::frmIgnoreColumnsAdd(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmIgnoreColumnsAdd"));

  lblGen[0] = new QLabel(this);
  lblGen[0]->setObjectName(QStringLiteral("lblGen_0"));
  lblGen[0]->setWordWrap(true);
  lblTableName = new QLabel(this);
  lblTableName->setObjectName(QStringLiteral("lblTableName"));
  lblTableName->setWordWrap(true);
  pvlSqlObj = new PVListBox(this);
  pvlSqlObj->setObjectName(QStringLiteral("pvlSqlObj"));
  // Each row has a check box; a ticked row is a column that stays in the comparison, and an
  // unticked one is ignored.
  pvlSqlObj->setColumnCount(2);
  pvlSqlObj->setCheckBoxes(true);
  lblGen[1] = new QLabel(QStringLiteral("Selected columns are processed during comparison."), this);
  lblGen[1]->setObjectName(QStringLiteral("lblGen_1"));
  lblGen[2] = MakeLinkLabel(this, QStringLiteral("lblGen_2"), QStringLiteral("Select all columns"),
                            QStringLiteral("Click here to select all columns"));
  lblGen[3] = MakeLinkLabel(this, QStringLiteral("lblGen_3"), QStringLiteral("Deselect all columns"),
                            QStringLiteral("Click here to deselect all columns"));

  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"),
                           QStringLiteral("Accept changes and close dialog (Enter)"));
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                               QStringLiteral("Cancel changes and close dialog (Esc)"));
  cmdHelp = MakeDialogButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"),
                             QStringLiteral("Display help file (F1)"));

  auto* links = new QHBoxLayout;
  links->addWidget(lblGen[2]);
  links->addWidget(lblGen[3]);
  links->addStretch();
  QWidget* picBottom = MakeBottomBar(this, {}, {cmdOK, cmdCancel, cmdHelp});
  auto* v = new QVBoxLayout(this);
  v->addWidget(lblGen[0]);
  v->addWidget(lblTableName);
  v->addWidget(pvlSqlObj, 1);
  v->addWidget(lblGen[1]);
  v->addLayout(links);
  v->addWidget(picBottom);
  resize(420, 440);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Help opens over the parent window when there is one.
  connect(cmdHelp, &QPushButton::clicked, this,
          [this] { ShowHelpTopic(parentWidget() ? parentWidget() : this, kHelpTopic); });
  connect(lblGen[2], &QLabel::linkActivated, this, [this] { SelectAll(true); });
  connect(lblGen[3], &QLabel::linkActivated, this, [this] { SelectAll(false); });
}

void frmIgnoreColumnsAdd::ShowUp(qint32 penmMode, qint32 plngSourceTarget, const QString& pstrServerName,
                                 const QString& pstrDbName, const QString& pstrTableName, qint32 plngTableId,
                                 bool& pblnDataSaved, qint32& plngIgnoredColsCount,
                                 const QString& pstrExtTableName) {
  // The outputs are cleared first, so a cancelled dialog reports nothing saved and zero columns.
  pblnDataSaved = false;
  plngIgnoredColsCount = 0;
  frmIgnoreColumnsAdd frm(QApplication::activeWindow());
  frm.menmMode = penmMode;
  // Only the value 1 selects the second server entry; any other value falls back to the first.
  frm.mlngSide = plngSourceTarget == 1 ? 1 : 0;
  frm.mstrServer = pstrServerName;
  frm.mstrDb = pstrDbName;
  frm.mstrTable = pstrTableName;
  frm.mlngTableId = plngTableId;
  frm.mstrExtTable = pstrExtTableName;
  frm.Form_Load();
  frm.exec();
  // Copies the results set by cmdOK_Click; after Cancel they are still false and 0.
  pblnDataSaved = frm.pblnDataSaved;
  plngIgnoredColsCount = frm.plngIgnoredColsCount;
}

void frmIgnoreColumnsAdd::Form_Load() {
  QString caption;
  QString instruction;
  switch (menmMode) {
    case 1:
      caption = QStringLiteral("Ignore Columns - Data Comparison");
      instruction = QStringLiteral("Deselect columns which you want to be ignored during data comparison.");
      break;
    case 2:
      caption = QStringLiteral("Ignore Columns - Structure Comparison");
      instruction = QStringLiteral("Deselect columns which you want to be ignored during structure comparison.");
      break;
    case 3:
      caption = QStringLiteral("Ignore Columns - Data Analysis");
      instruction = QStringLiteral("Deselect columns which you want to be ignored during data analysis.");
      break;
    // An unknown mode only warns; the title and instruction stay empty, and loading goes on with
    // that mode.
    default: MsgBox(QStringLiteral("menmMode not set"), vbOKOnly); break;
  }
  setWindowTitle(caption);
  lblGen[0]->setText(instruction);
  lblTableName->setText(QStringLiteral("Table: ") + GetObjectDisplayName(mstrServer, mstrDb, mstrTable, true));

  SetScreenPointer(vbHourglass);
  // One connection names the table and reads its columns.
  AdoConnectionPtr cn;
  if (!ADO_Connection_Open(cn, gt_Serv[mlngSide], mstrDb)) CloseConnection(cn);
  // An extended name given by the caller is kept; otherwise it is looked up by the table id.
  if (mstrExtTable.isEmpty())
    mstrExtTable = GetExtendedObjectName(gt_Serv[mlngSide], mstrDb, mstrTable, 50, mlngTableId, cn);
  // Namesakes in two schemas keep two lists.
  mstrKey = mstrExtTable.isEmpty() ? mstrTable : TableKeyFromQualified(mstrExtTable);
  QString definition;
  QList<TableLineRecord> columns;
  qint32 last = -1;
  qint32 ignored = 0;
  // On failure last is set back to -1, so none of the partly filled columns count.
  if (!GetTableStructure(gt_Serv[mlngSide], mstrDb, mstrExtTable.isEmpty() ? mstrTable : mstrExtTable, definition,
                         columns, last, false, ignored, menmMode, mlngTableId, QString(), cn))
    last = -1;
  CloseConnection(cn);
  LoadColumnsToGrid(*pvlSqlObj, columns, last, 217);
  // Every row is ticked first and the stored ignore list is applied on top, so columns that list
  // does not mention start as processed.
  SetAllPVListBoxItemsChecked(*pvlSqlObj, true);
  CheckIgnoredColumnsInList(menmMode, *pvlSqlObj, mstrServer, mstrDb, mstrKey);
  SetScreenPointer(vbDefault);
}

void frmIgnoreColumnsAdd::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Showing the window opens SelectAll and cmdOK_Click to input.
  mblnActivated = true;
}

void frmIgnoreColumnsAdd::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    // Enter confirms and F1 clicks Help; Esc and all other keys take QDialog's default handling,
    // which rejects the dialog on Esc.
    case Qt::Key_Enter: cmdOK_Click(); return;
    case Qt::Key_F1: cmdHelp->click(); return;
    default: QDialog::keyPressEvent(e);
  }
}

void frmIgnoreColumnsAdd::SelectAll(bool pblnState) {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  SetAllPVListBoxItemsChecked(*pvlSqlObj, pblnState);
  mblnBusy = false;
}

void frmIgnoreColumnsAdd::cmdOK_Click() {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  // At least one column must stay processed, so an all-unticked list is refused and the dialog
  // stays open.
  if (CountCheckedPVListBoxItems(*pvlSqlObj) == 0) {
    MsgBox(QStringLiteral("Please select at least one column or click Cancel button."), vbInformation + vbOKOnly);
    mblnBusy = false;
    return;
  }
  QStringList unticked;
  qint32 count = 0;
  // The unticked rows are the ignored columns, and count receives how many there are. They are
  // saved under the display name built from mstrKey, the same key Form_Load read the list with; if
  // the save fails, the dialog stays open.
  GetUncheckedPVListBoxItems(*pvlSqlObj, unticked, count);
  // A list that did not reach the file (the store has said so) is not passed
  // off as saved; the user can try again or cancel.
  if (!SaveIgnoredColumns(menmMode, GetObjectDisplayName(mstrServer, mstrDb, mstrKey, false), unticked, count)) {
    mblnBusy = false;
    return;
  }
  // ShowUp copies these fields out to its caller.
  pblnDataSaved = true;
  plngIgnoredColsCount = count;
  mblnBusy = false;
  accept();
}
