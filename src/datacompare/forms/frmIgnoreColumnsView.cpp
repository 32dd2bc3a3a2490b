#include "datacompare/forms/frmIgnoreColumnsView.h"

#include "core/forms/mdlMain_Files.h"
#include "core/forms/mdlMisc_Notepad.h"
#include "core/forms/modFont.h"
#include "core/mdlMain.h"
#include "datacompare/forms/DialogControls.h"
#include "datacompare/modIgnoreColumns.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/FlexGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The window's grid and count label as the store's list writer sees them.
class ViewGrid : public IgnoredColumnsGrid {
 public:
  ViewGrid(FlexGrid& grid, QLabel& count) : m_grid(grid), m_count(count) {}
  void setRows(qint32 plngRows) override { m_grid.setRows(plngRows); }
  void setTextMatrix(qint32 plngRow, qint32 plngCol, const QString& pstrText) override {
    m_grid.setTextMatrix(plngRow, plngCol, pstrText);
  }
  void setCountCaption(const QString& pstrCaption) override { m_count.setText(pstrCaption); }

 private:
  FlexGrid& m_grid;
  QLabel& m_count;
};

}  // namespace

frmIgnoreColumnsView::frmIgnoreColumnsView(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmIgnoreColumnsView"));
  lblGen = new QLabel(this);
  lblGen->setObjectName(QStringLiteral("lblGen"));
  vsfGrid = new FlexGrid(this);
  vsfGrid->setObjectName(QStringLiteral("vsfGrid"));
  vsfGrid->setCols(4);
  vsfGrid->setRows(1);
  const char* headings[] = {"Server", "Database", "Table", "Column"};
  const qint32 widths[] = {2100, 2100, 2100, 3000};
  for (int c = 0; c < 4; ++c) {
    vsfGrid->setTextMatrix(0, c, QString::fromLatin1(headings[c]));
    vsfGrid->setColWidth(c, widths[c]);
  }
  lblCount = new QLabel(QStringLiteral("Number of columns loaded: 0"), this);
  lblCount->setObjectName(QStringLiteral("lblCount"));

  cmdCopyClip = MakeDialogButton(this, QStringLiteral("cmdCopyClip"), QStringLiteral("Copy To &Clipboard"),
                                 QStringLiteral("Copy report to clipboard"));
  cmdCopyToFile = MakeDialogButton(this, QStringLiteral("cmdCopyToFile"), QStringLiteral("Copy To &File"),
                                   QStringLiteral("Copy report to file"));
  cmdSendToNotepad = MakeDialogButton(this, QStringLiteral("cmdSendToNotepad"), QStringLiteral("Send To Text &Editor"),
                                      QStringLiteral("Open the report in the desktop's text editor"));
  cmdExit =
      MakeDialogButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"), QStringLiteral("Close report (Esc)"));

  QWidget* picBottom = MakeBottomBar(this, {cmdCopyClip, cmdCopyToFile, cmdSendToNotepad}, {cmdExit});
  auto* v = new QVBoxLayout(this);
  v->addWidget(lblGen);
  v->addWidget(vsfGrid, 1);
  v->addWidget(lblCount);
  v->addWidget(picBottom);
  resize(720, 420);

  connect(cmdCopyClip, &QPushButton::clicked, this, [this] { cmdCopyClip_Click(); });
  connect(cmdCopyToFile, &QPushButton::clicked, this, [this] { cmdCopyToFile_Click(); });
  connect(cmdSendToNotepad, &QPushButton::clicked, this, [this] { cmdSendToNotepad_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

void frmIgnoreColumnsView::ShowUp(qint32 penmMode) {
  frmIgnoreColumnsView frm(QApplication::activeWindow());
  frm.menmMode = penmMode;
  frm.Form_Load();
  frm.exec();
}

void frmIgnoreColumnsView::Form_Load() {
  switch (menmMode) {
    case 1:
      setWindowTitle(QStringLiteral("Ignore Columns - Data Comparison"));
      lblGen->setText(QStringLiteral("The columns listed below are ignored during data comparisons."));
      break;
    case 2:
      setWindowTitle(QStringLiteral("Ignore Columns - Structure Comparison"));
      lblGen->setText(QStringLiteral("The columns listed below are ignored during structure comparisons."));
      break;
    default:
      setWindowTitle(QString());
      lblGen->clear();
      break;
  }
  MaintainFonts_Gen(this);
  QList<IgnoredColumnRecord> records;
  const qint32 count = GetAllIgnoredColumns(menmMode, mstrText, records);
  ViewGrid grid(*vsfGrid, *lblCount);
  ScreenWriteAllIgnoredCols(grid, records, count);
}

void frmIgnoreColumnsView::cmdCopyClip_Click() {
  if (mstrText.isEmpty()) {
    MsgBox(QStringLiteral("There is nothing to copy to the Clipboard."), vbInformation);
    return;
  }
  QClipboard* clip = QApplication::clipboard();
  clip->clear();
  clip->setText(mstrText);
}

void frmIgnoreColumnsView::cmdCopyToFile_Click() {
  if (mstrText.isEmpty()) {
    MsgBox(QStringLiteral("There is nothing to copy to file."), vbInformation);
    return;
  }
  QString path;
  CopyToFile(mstrText, QStringLiteral("Report"), this, path, QString(), QStringLiteral(".txt"), gstrDataFolder);
}

void frmIgnoreColumnsView::cmdSendToNotepad_Click() {
  if (mblnBusy) return;
  mblnBusy = true;
  SendTextToNotepad(this, mstrText, gstrTempFolder);
  mblnBusy = false;
}
