// The wizard's controls at their design places and the layout that follows
// the window's size. Places and sizes in twips.
#include "compare/forms/frmDeploy.h"

#include "platform/widgets/FlatEdit.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "platform/widgets/WinUnits.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include <cmath>

namespace {

// Design client area, and the frame of a sizable window around it (4 pixel
// borders, 23 pixel caption): the layout's constants assume the outer size.
constexpr int kClientW = 9645, kClientH = 8160;
// At 15 twips per pixel, 120 twips is the two 4-pixel side borders and 465 is the 23-pixel caption
// plus the top and bottom borders. outerWidthTwips and outerHeightTwips add these to the client
// size, so a 9645-twip client counts as 9765 outer.
constexpr int kFrameW = 120, kFrameH = 465;
// Height of the bottom box; LayoutStatusBox pins a box this tall to the client's bottom edge.
constexpr int kStatusH = 600;  // the bottom box with the status line and buttons
// Buttons sit at fixed distances from the outer right edge: Back at 4410, Next at 3030 and Cancel
// at 1650. With a 1215-twip width, each gap is 165 twips and Cancel ends 435 twips from the edge.
constexpr int kButtonW = 1215, kButtonH = 390, kButtonTop = 105;

// Every design number in this file passes through here, so the layout is written in twips and
// converted only at the moment a widget is moved or sized.
int Px(int twips) { return TwipsToPixels(twips); }

// Coordinates are relative to the widget's parent, not to the dialog.
void Place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

// Each of these four setters changes one coordinate and keeps the widget's current value for the
// other.
void SetLeft(QWidget* w, int left) { w->move(Px(left), w->y()); }
void SetTop(QWidget* w, int top) { w->move(w->x(), Px(top)); }
// A negative width or height is skipped, leaving the widget's size as it was rather than passing a
// negative size on.
void SetWidth(QWidget* w, int width) {
  if (width >= 0) w->resize(Px(width), w->height());
}
void SetHeight(QWidget* w, int height) {
  if (height >= 0) w->resize(w->width(), Px(height));
}

// Creates a label under parent, gives it the object name and places it at the design rectangle.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h) {
  auto* lbl = new QLabel(caption, parent);
  lbl->setObjectName(QString::fromLatin1(name));
  Place(lbl, l, t, w, h);
  return lbl;
}

QFont BoldFont(int points) {
  QFont f(QStringLiteral("Segoe UI"), points);
  f.setBold(true);
  return f;
}

// Half to even, as the window's arithmetic rounds.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// The line is a borderless frame whose filled light grey background is the visible line; there is
// no painting code.
WizardLine::WizardLine(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, WinColorToQColor(0xC0C0C0));
  setPalette(p);
}

// Stores the end points, then covers their bounding box with at least one pixel each way. A
// horizontal line such as (420,1500)-(9345,1500) thus becomes a strip one pixel high, and a
// vertical line becomes a strip one pixel wide. setX1 and the other single setters re-run this
// with the stored values for the other ends.
void WizardLine::setPoints(int x1, int y1, int x2, int y2) {
  X1 = x1;
  Y1 = y1;
  X2 = x2;
  Y2 = y2;
  const int left = Px(std::min(x1, x2)), top = Px(std::min(y1, y2));
  setGeometry(left, top, std::max(1, Px(std::max(x1, x2)) - left), std::max(1, Px(std::max(y1, y2)) - top));
}

// Creates every control at its design place for a 9645 x 8160 twip client area. PaintWizard later
// moves them with offsets computed from these same positions, so the numbers here and there must
// stay in step.
void frmDeploy::BuildControls() {
  setFont(QFont(QStringLiteral("Segoe UI"), 9));
  resize(Px(kClientW), Px(kClientH));

  // Header: source box and target box.
  picTopLeft = new QWidget(this);
  picTopLeft->setObjectName(QStringLiteral("picTopLeft"));
  // The header is split at kClientW / 2 = 4822 in integer twips; the right box takes the remaining
  // 4823.
  Place(picTopLeft, 0, 0, kClientW / 2, 1455);
  picTopRight = new QWidget(this);
  picTopRight->setObjectName(QStringLiteral("picTopRight"));
  Place(picTopRight, kClientW / 2, 0, kClientW - kClientW / 2, 1455);
  lblSource = MakeLabel(picTopLeft, "lblSource", QStringLiteral("Source Table"), 240, 60, 4200, 375);
  lblSource->setFont(BoldFont(12));
  lblServerSource = MakeLabel(picTopLeft, "lblServerSource", QStringLiteral("Server"), 360, 480, 4200, 285);
  lblDatabaseSource = MakeLabel(picTopLeft, "lblDatabaseSource", QStringLiteral("Database"), 360, 780, 4200, 285);
  lblTableSource = MakeLabel(picTopLeft, "lblTableSource", QStringLiteral("Table"), 360, 1080, 4200, 285);
  lblTarget = MakeLabel(picTopRight, "lblTarget", QStringLiteral("Target Table"), 240, 60, 4200, 375);
  lblTarget->setFont(BoldFont(12));
  lblServerTarget = MakeLabel(picTopRight, "lblServerTarget", QStringLiteral("Server"), 360, 480, 4200, 285);
  lblDatabaseTarget = MakeLabel(picTopRight, "lblDatabaseTarget", QStringLiteral("Database"), 360, 780, 4200, 285);
  lblTableTarget = MakeLabel(picTopRight, "lblTableTarget", QStringLiteral("Table"), 360, 1080, 4200, 285);
  // Decoration of the other themes; the default theme hides it.
  picRound = MakeLabel(this, "picRound", QString(), 0, 0, 300, 300);
  picTrangleJpg = MakeLabel(this, "picTrangleJpg", QString(), 0, 0, 300, 300);
  picLightBlueRight = MakeLabel(this, "picLightBlueRight", QString(), 0, 0, 300, 300);
  lineHorizTop = new WizardLine(this);
  lineHorizTop->setObjectName(QStringLiteral("lineHorizTop"));
  // The right end is the outer width minus 540, the same formula PaintWizard applies after a
  // resize.
  lineHorizTop->setPoints(420, 1500, kClientW + kFrameW - 540, 1500);

  // Step frames share one rectangle (PositionFrames).
  for (int i = 1; i <= 3; ++i) {
    fraStep[i] = new QFrame(this);
    fraStep[i]->setObjectName(QStringLiteral("fraStep%1").arg(i));
    fraStep[i]->setProperty("Index", i);
    // Frame 1 starts at the left edge and frames 2 and 3 at 240 and 360 twips; all of them start
    // 1560 twips down, below the header line.
    Place(fraStep[i], i == 1 ? 0 : 120 * i, 1560, 9615, 4905);
  }
  // Index 0 is unused: the frame and step-label arrays are read with step numbers 1 to 3.
  fraStep[0] = nullptr;

  // Step 1: backup options.
  QFrame* f1 = fraStep[1];
  chkBackupTable = new QCheckBox(QStringLiteral("Back up the target table before applying changes"), f1);
  chkBackupTable->setObjectName(QStringLiteral("chkBackupTable"));
  chkBackupTable->setToolTip(QStringLiteral("Create backup of target table before applying change script"));
  Place(chkBackupTable, 480, 420, 8700, 315);
  lblBackupTable = MakeLabel(f1, "lblBackupTable", QStringLiteral("Backup table"), 660, 945, 1185, 285);
  txtBackupTableName = new FlatEdit(f1);
  txtBackupTableName->setObjectName(QStringLiteral("txtBackupTableName"));
  txtBackupTableName->setToolTip(QStringLiteral("Name of backup table"));
  Place(txtBackupTableName, 1980, 900, 7215, 345);
  optBcpTable[0] = new QRadioButton(QStringLiteral("Back up the table's structure only"), f1);
  optBcpTable[0]->setObjectName(QStringLiteral("optBcpTable0"));
  Place(optBcpTable[0], 1980, 1440, 6000, 285);
  optBcpTable[1] = new QRadioButton(QStringLiteral("Back up the table's structure and data"), f1);
  optBcpTable[1]->setObjectName(QStringLiteral("optBcpTable1"));
  Place(optBcpTable[1], 1980, 1800, 6000, 285);
  chkRecompare = new QCheckBox(QStringLiteral("Recompare after deployment"), f1);
  chkRecompare->setObjectName(QStringLiteral("chkRecompare"));
  chkRecompare->setToolTip(QStringLiteral("Automatically recompare tables after deploying change script"));
  Place(chkRecompare, 480, 2400, 6000, 315);
  // Hidden from the start, and nothing in this file shows it, so its check state stays at the
  // default.
  chkRecompare->hide();

  // Step 2: the script.
  wndSyntaxEdit = new SyntaxEditPane(fraStep[2]);
  wndSyntaxEdit->setObjectName(QStringLiteral("wndSyntaxEdit"));
  Place(wndSyntaxEdit, 435, 180, 8745, 4545);
  // The pop-up menu belongs to the dialog itself rather than to the script frame.
  mnuPopUp = new QMenu(QStringLiteral("Popup"), this);
  mnuPopUp->setObjectName(QStringLiteral("mnuPopUp"));
  mnuPopUpCopyScript = mnuPopUp->addAction(QStringLiteral("Copy Script"));
  mnuPopUpCopyScript->setObjectName(QStringLiteral("mnuPopUpCopyScript"));

  // Step 3: the delivery options, in a panel kept in the middle of the frame.
  fraFinalStep = new QFrame(fraStep[3]);
  fraFinalStep->setObjectName(QStringLiteral("fraFinalStep"));
  // This is the design offset only. Once the outer width exceeds 9690 twips, PaintWizard moves the
  // panel to the centre of frame 3.
  Place(fraFinalStep, 720, 525, 8175, 3855);
  lblSummary = MakeLabel(fraFinalStep, "lblSummary", QStringLiteral("Summary"), 120, 60, 7935, 1200);
  lblSummary->setWordWrap(true);
  lblSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  chkSaveScript = new QCheckBox(QStringLiteral("Save the deployment script"), fraFinalStep);
  chkSaveScript->setObjectName(QStringLiteral("chkSaveScript"));
  chkSaveScript->setToolTip(QStringLiteral("Save a copy of the deployment script"));
  Place(chkSaveScript, 120, 1380, 5000, 315);
  lblName = MakeLabel(fraFinalStep, "lblName", QStringLiteral("Script's name"), 420, 1845, 1300, 285);
  txtScriptName = new FlatEdit(fraFinalStep);
  txtScriptName->setObjectName(QStringLiteral("txtScriptName"));
  txtScriptName->setToolTip(QStringLiteral("Name of the script file"));
  Place(txtScriptName, 1800, 1800, 6255, 345);
  lblFolder = MakeLabel(fraFinalStep, "lblFolder", QStringLiteral("Location"), 420, 2310, 1300, 285);
  txtScriptFolder = new FlatEdit(fraFinalStep);
  txtScriptFolder->setObjectName(QStringLiteral("txtScriptFolder"));
  txtScriptFolder->setToolTip(QStringLiteral("Location of the script file"));
  Place(txtScriptFolder, 1800, 2265, 5835, 345);
  cmdSelectFolder = new QPushButton(QStringLiteral("..."), fraFinalStep);
  cmdSelectFolder->setObjectName(QStringLiteral("cmdSelectFolder"));
  cmdSelectFolder->setToolTip(QStringLiteral("Select folder where the deployment script is to be saved"));
  cmdSelectFolder->setAutoDefault(false);
  Place(cmdSelectFolder, 7695, 2265, 360, 345);
  chkCopyScript = new QCheckBox(QStringLiteral("Copy the script to the clipboard"), fraFinalStep);
  chkCopyScript->setObjectName(QStringLiteral("chkCopyScript"));
  chkCopyScript->setToolTip(QStringLiteral("Copy the SQL script to the Windows clipboard"));
  Place(chkCopyScript, 120, 2880, 5000, 315);

  // Step bar: a bright and a dim label per step, on top of each other.
  const char* bright[] = {nullptr, "lblStep1", "lblStep2", "lblStep3"};
  const char* dim[] = {nullptr, "lblStepDim1", "lblStepDim2", "lblStepDim3"};
  lblStep[0] = lblStepDim[0] = nullptr;
  for (int i = 1; i <= 3; ++i) {
    // Three labels of 3215 twips cover the design width exactly: 3 x 3215 = 9645.
    const int left = (i - 1) * 3215;
    // The dim label is created first, so the bright label, as a later sibling, is painted above it
    // in the same rectangle.
    lblStepDim[i] = MakeLabel(this, dim[i], QStringLiteral("Step %1").arg(i), left, 6750, 3215, 375);
    lblStepDim[i]->setFont(BoldFont(12));
    lblStepDim[i]->setAlignment(Qt::AlignCenter);
    lblStepDim[i]->setAutoFillBackground(true);
    QPalette pd = lblStepDim[i]->palette();
    pd.setColor(QPalette::WindowText, WinColorToQColor(0xC0C0C0));
    pd.setColor(QPalette::Window, WinColorToQColor(kWinWhite));
    lblStepDim[i]->setPalette(pd);
    // Unlike the dim label, the bright one has no filled background.
    lblStep[i] = MakeLabel(this, bright[i], QStringLiteral("Step %1").arg(i), left, 6750, 3215, 375);
    lblStep[i]->setFont(BoldFont(12));
    lblStep[i]->setAlignment(Qt::AlignCenter);
    QPalette pb = lblStep[i]->palette();
    pb.setColor(QPalette::WindowText, WinColorToQColor(0x9D5E2B));
    lblStep[i]->setPalette(pb);
  }
  lineSep1 = new WizardLine(this);
  lineSep1->setObjectName(QStringLiteral("lineSep1"));
  // The separators stand at the label boundaries, 3215 and 6430, and start 60 twips above the
  // labels' top of 6750.
  lineSep1->setPoints(3215, 6690, 3215, 7110);
  lineSep2 = new WizardLine(this);
  lineSep2->setObjectName(QStringLiteral("lineSep2"));
  lineSep2->setPoints(6430, 6690, 6430, 7110);

  // Bottom box: status line and buttons, kept at the window's bottom edge.
  Status = new QWidget(this);
  Status->setObjectName(QStringLiteral("Status"));
  lineHorizBottom = new WizardLine(Status);
  lineHorizBottom->setObjectName(QStringLiteral("lineHorizBottom"));
  // Drawn 30000 twips long so it crosses the Status box at any window width; the parent clips the
  // rest.
  lineHorizBottom->setPoints(0, 0, 30000, 0);
  // The status line starts 45 twips below the buttons' top.
  lblStatus = MakeLabel(Status, "lblStatus", QString(), 240, kButtonTop + 45, 5000, 300);
  const char* buttons[] = {"cmdBackNext0", "cmdBackNext1"};
  cmdBackNext[0] = new QPushButton(QStringLiteral("< &Back"), Status);
  cmdBackNext[0]->setToolTip(QStringLiteral("Go to the previous step"));
  cmdBackNext[1] = new QPushButton(QStringLiteral("&Next >"), Status);
  cmdBackNext[1]->setToolTip(QStringLiteral("Go to next step"));
  for (int i = 0; i < 2; ++i) {
    cmdBackNext[i]->setObjectName(QString::fromLatin1(buttons[i]));
    cmdBackNext[i]->setProperty("Index", i);
    cmdBackNext[i]->setAutoDefault(false);
    // With the design outer width of 9765, Back lands at 5355 and Next at 6735; PaintWizard
    // reapplies the same offsets from the current width.
    Place(cmdBackNext[i], kClientW + kFrameW - (i == 0 ? 4410 : 3030), kButtonTop, kButtonW, kButtonH);
  }
  cmdCancel = new QPushButton(QStringLiteral("&Cancel"), Status);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setToolTip(QStringLiteral("Abort Wizard (Esc)"));
  cmdCancel->setAutoDefault(false);
  Place(cmdCancel, kClientW + kFrameW - 1650, kButtonTop, kButtonW, kButtonH);
  // Places the box now, before any resize event, so the buttons start at the bottom edge.
  LayoutStatusBox();
}

// The frame part is the fixed kFrameW/kFrameH constant, not the frame the window system actually
// draws.
int frmDeploy::outerWidthTwips() const { return PixelsToTwips(width()) + kFrameW; }
int frmDeploy::outerHeightTwips() const { return PixelsToTwips(height()) + kFrameH; }

// Runs from BuildControls and on every resize. The box spans the full client width and is 600
// twips (40 pixels) tall, with its top at the client height minus that.
void frmDeploy::LayoutStatusBox() {
  // An aligned box: it follows the bottom edge by itself.
  Status->setGeometry(0, height() - Px(kStatusH), width(), Px(kStatusH));
}

// Every resize first lays out the bottom box and then the rest, through Form_Resize.
void frmDeploy::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Form_Resize();
}

void frmDeploy::Form_Resize() {
  LayoutStatusBox();
  PaintWizard();
}

// Works from the outer size in twips. The vertical block runs only above 6900 twips and the
// horizontal one only above 6000, so a smaller window keeps whatever positions those blocks last
// set.
void frmDeploy::PaintWizard() {
  if (isMinimized()) return;
  const int H = outerHeightTwips();
  const int W = outerWidthTwips();

  // Each offset reproduces the design place at the design outer height of 8625: frames 8625 - 3720
  // = 4905, editor 4545, step labels 6750 and separators 6690 to 7110.
  if (H > 6900) {
    for (int i = 1; i <= 3; ++i) SetHeight(fraStep[i], H - 3720);
    SetHeight(wndSyntaxEdit, H - 4080);
    for (int i = 1; i <= 3; ++i) {
      SetTop(lblStep[i], H - 1875);
      SetTop(lblStepDim[i], H - 1875);
    }
    for (WizardLine* l : {lineSep1, lineSep2}) {
      l->setY1(H - 1935);
      l->setY2(H - 1515);
    }
  }
  if (W <= 6000) return;

  // At the design width of 9765, half = 4882 and third = 3255, so the step labels sit at 0, 3255
  // and 6510 and the separators at 3255 and 6510.
  const int half = RoundEven(W / 2.0);
  const int third = RoundEven(W / 3.0);
  SetLeft(cmdCancel, W - 1650);
  SetLeft(cmdBackNext[1], W - 3030);
  SetLeft(cmdBackNext[0], W - 4410);
  for (int i = 1; i <= 3; ++i) {
    // W - 150 gives the design frame width of 9615 at W = 9765; the editor's W - 1020 likewise
    // gives 8745.
    SetWidth(fraStep[i], W - 150);
    SetHeight(fraStep[i], H - 3450);
  }
  SetWidth(wndSyntaxEdit, W - 1020);
  // The left box ends where the right one starts, at half + 60. At W = 9765 the right box starts
  // at 4942 and is 5077 wide, and each listed label gets half - 615 = 4267.
  SetWidth(picTopLeft, half + 60);
  SetWidth(picTopRight, half + 195);
  SetLeft(picTopRight, half + 60);
  for (QLabel* l : {lblServerSource, lblDatabaseSource, lblTableSource, lblTarget, lblServerTarget,
                    lblDatabaseTarget, lblTableTarget})
    SetWidth(l, half - 615);
  for (int i = 1; i <= 3; ++i) {
    const int left = (i - 1) * third;
    for (QLabel* l : {lblStep[i], lblStepDim[i]}) {
      SetWidth(l, third);
      SetLeft(l, left);
    }
  }
  lineSep1->setX1(third);
  lineSep1->setX2(third);
  lineSep2->setX1(2 * third);
  lineSep2->setX2(2 * third);
  lineHorizTop->setX2(outerWidthTwips() - 540);

  // Centres the panel in frame 3 using pixel sizes and truncates the half pixel: a 641-pixel frame
  // and a 545-pixel panel give a left of 48. At 9690 twips or less, the panel keeps its last
  // place.
  if (outerWidthTwips() > 9690) {
    const float left = fraStep[3]->width() / 2.0f - fraFinalStep->width() / 2.0f;
    const float top = fraStep[3]->height() / 2.0f - fraFinalStep->height() / 2.0f;
    fraFinalStep->move(static_cast<int>(left), static_cast<int>(top));
  }
}

// Turns the minimum outer size in pixels into a minimum client size. When the window system
// reports no frame, as before the first show, the constants' 8 x 31 pixels are used, giving a
// minimum of 412 x 209.
void HookFormSize(QWidget& pForm) {
  // The frame's share of the outer size, taken from the window system when
  // it reports one.
  int fw = TwipsToPixels(kFrameW), fh = TwipsToPixels(kFrameH);
  const QRect outer = pForm.frameGeometry(), inner = pForm.geometry();
  if (outer.width() > inner.width()) fw = outer.width() - inner.width();
  if (outer.height() > inner.height()) fh = outer.height() - inner.height();
  pForm.setMinimumSize(kDeployMinWidthPx - fw, kDeployMinHeightPx - fh);
}

// Setting 0 x 0 removes the minimum, so the widget can be sized freely again.
void UnhookFormSize(QWidget& pForm) { pForm.setMinimumSize(0, 0); }
