/*
 * Keeps one rectangle per control name in twips, seeded from the design table, and pushes every
 * change straight to the bound widget through apply, which converts to pixels and shifts y up by
 * the client top. SetPositionsFor640x480 and SetPanelHeaderPositions rewrite places.
 * GetDesignDimensions then snapshots the reference values, and Form_Resize and
 * RestoreDefaultPositions compute every later place from that snapshot, so it must be taken before
 * the first resize pass. All height changes go through applyHeightSplit, which divides the shared
 * height between lists and panes by m_listShare and moves the splitter bars. While the form tag is
 * "OFF", resize passes do nothing.
 */
#include "mainwindow/forms/MainLayout.h"

#include "platform/widgets/WinUnits.h"

#include <QTreeView>
#include <QWidget>
#include <cmath>

// std::nearbyint rounds in the current floating-point mode, which by default sends halves to the
// even neighbour; the value is already whole when cast, so nothing is truncated.
qint32 RoundTwips(double value) { return static_cast<qint32>(std::nearbyint(value)); }

namespace {

// One row of the design table: the control's object name and its rectangle in form twips.
struct DesignPlace {
  const char* name;
  int x, y, w, h;
};

// The form definition, twips: left, top, width, height.
constexpr DesignPlace kDesign[] = {
    {"picToolbar", 0, 375, 11700, 675},
    {"lblGen_4", 210, 1125, 2295, 255},      {"lblGen_5", 6210, 1125, 2295, 255},
    {"lblGen_2", 3330, 1125, 2115, 255},     {"lblGen_3", 9270, 1125, 2115, 255},
    {"cmbServerNew_0", 180, 1395, 2865, 315}, {"cmbServerNew_1", 6210, 1395, 2295, 315},
    {"pvlDb_0", 3300, 1395, 2175, 1035},     {"pvlDb_1", 9270, 1395, 2175, 1035},
    {"cmbOwners_0", 780, 1815, 2205, 315},   {"cmbOwners_1", 6780, 1815, 2205, 315},
    {"lblGen_0", 210, 1875, 645, 255},       {"lblGen_1", 6210, 1875, 645, 255},
    {"cmdDbInfo_0", 180, 1965, 495, 465},    {"cmdDbInfo_1", 6210, 1965, 495, 465},
    {"lblDbInfo_0", 750, 2085, 1560, 225},   {"lblDbInfo_1", 6780, 2085, 1560, 225},
    {"pvlSqlObj_0", 180, 2685, 5295, 1095},  {"pvlSqlObj_1", 6210, 2685, 5295, 1095},
    {"srtFiltering_0", 2970, 3810, 945, 270}, {"srtFiltering_1", 9000, 3810, 945, 270},
    {"cmdFilterBySchema_0", 3990, 3795, 465, 285}, {"cmdFilterBySchema_1", 10020, 3795, 465, 285},
    {"cmdAnalyzeData_0", 4500, 3795, 465, 285}, {"cmdAnalyzeData_1", 10530, 3795, 465, 285},
    {"cmdFind_0", 5010, 3795, 465, 285},     {"cmdFind_1", 11040, 3795, 465, 285},
    {"sedText_0", 180, 4125, 5295, 2580},    {"sedText_1", 6210, 4125, 5295, 2580},
    {"cmdCopyClip_0", 180, 6915, 1650, 405}, {"cmdCopyClip_1", 6210, 6915, 1650, 405},
    {"cmdViewData_0", 2010, 6915, 1650, 405}, {"cmdViewData_1", 8040, 6915, 1650, 405},
    {"cmdDeploy", 3840, 6915, 1650, 405},
    {"linDivision", 5850, 750, 0, 7380 - 750},
    {"imgSplitter", 5775, 750, 150, 6255},
    // The bars between the object lists and the panes, dragged up and down.
    {"splList_0", 180, 4065, 5295, 75},     {"splList_1", 6210, 4065, 5295, 75},
    // Hidden buttons: not moved by any rule.
    {"cmdNonExistent_0", 3840, 6915, 1650, 405}, {"cmdNonExistent_1", 9870, 6915, 1650, 405},
    {"cmdFilterByOwner_0", 3480, 3795, 465, 285}, {"cmdFilterByOwner_1", 9510, 3795, 465, 285},
    {"cmdCopyToFile_0", 3840, 7365, 1650, 405}, {"cmdCopyToFile_1", 9870, 7365, 1650, 405},
};

// Builds the key of one side's control, e.g. Side("sedText", 1) gives "sedText_1", the same
// spelling as the table and the panels' object names.
QString Side(const char* name, int side) {
  return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(side);
}

// What sits under an object list and moves with the split.
constexpr const char* kBelowList[] = {"srtFiltering", "cmdFilterBySchema", "cmdAnalyzeData", "cmdFind",
                                      "cmdFilterByOwner", "sedText"};
// Neither a list nor a pane gets smaller than this (twips) by a split.
constexpr qint32 kMinListHeight = 600;
// Both minima are capped by the recorded heights in applyHeightSplit, so a design whose list or
// pane is already smaller is never forced to grow.
constexpr qint32 kMinTextHeight = 900;

}  // namespace

// Places exist from construction on, whether or not a widget is ever bound, so the rules can run
// as pure arithmetic.
MainLayout::MainLayout(qint32 clientTop) : m_clientTop(clientTop) {
  for (const DesignPlace& p : kDesign) m_places.insert(QString::fromLatin1(p.name), QRect(p.x, p.y, p.w, p.h));
}

// A name missing from the table gets an empty rectangle here, and apply then gives its widget a
// 1-pixel width and zero height.
void MainLayout::bind(const QString& name, QWidget* widget) {
  m_widgets.insert(name, widget);
  apply(name);
}

// Unbound names only keep their rectangle. Example: sedText_0 at top 4125 with the default client
// top 1050 lands at the pixel equivalent of 3075 twips inside its parent.
void MainLayout::apply(const QString& name) {
  QWidget* w = m_widgets.value(name);
  if (!w) return;
  const QRect r = m_places.value(name);
  const int width = r.width() > 0 ? TwipsToPixels(r.width()) : 1;  // a line is one pixel wide
  w->setGeometry(TwipsToPixels(r.x()), TwipsToPixels(r.y() - m_clientTop), width, TwipsToPixels(r.height()));
}

// Each setter goes through operator[], which inserts an empty rectangle for an unknown name, and
// applies the result at once, so the widget always follows the latest value.
void MainLayout::setLeft(const QString& name, qint32 v) {
  m_places[name].moveLeft(v);
  apply(name);
}

void MainLayout::setTop(const QString& name, qint32 v) {
  m_places[name].moveTop(v);
  apply(name);
}

void MainLayout::setWidth(const QString& name, qint32 v) {
  m_places[name].setWidth(v);
  apply(name);
}

void MainLayout::setHeight(const QString& name, qint32 v) {
  m_places[name].setHeight(v);
  apply(name);
}

// The lower end is read before moving. Example: linDivision from 750 with height 6630 ends at
// 7380; setLineTop(1125) gives top 1125 and height 6255, keeping 7380.
void MainLayout::setLineTop(const QString& name, qint32 y) {
  const qint32 lower = bottom(name);
  QRect& r = m_places[name];
  r.moveTop(y);
  r.setHeight(lower - y);
  apply(name);
}

// With linDivision at top 750, setLineBottom(5475) gives it a height of 4725.
void MainLayout::setLineBottom(const QString& name, qint32 y) { setHeight(name, y - top(name)); }

// Gives -1 for a column never set through setColumnWidth; the key is "name/column", e.g.
// "pvlSqlObj_0/1".
qint32 MainLayout::columnWidth(const QString& name, int column) const {
  return m_columns.value(name + QLatin1Char('/') + QString::number(column), -1);
}

// The width is recorded even when the name has no bound tree view, so columnWidth answers in pure
// layout use as well.
void MainLayout::setColumnWidth(const QString& name, int column, qint32 width) {
  m_columns.insert(name + QLatin1Char('/') + QString::number(column), width);
  if (auto* view = qobject_cast<QTreeView*>(m_widgets.value(name))) view->setColumnWidth(column, width);
}

// With a form attached, the live size in twips wins over the stored one.
qint32 MainLayout::formWidth() const { return m_form ? PixelsToTwips(m_form->width()) : m_formWidth; }
qint32 MainLayout::formHeight() const { return m_form ? PixelsToTwips(m_form->height()) : m_formHeight; }

// The stored size is kept even with a form, so it is what formWidth reports if no form is
// attached.
void MainLayout::setFormSize(qint32 width, qint32 height) {
  m_formWidth = width;
  m_formHeight = height;
  if (m_form) m_form->resize(TwipsToPixels(width), TwipsToPixels(height));
}

// The compact arrangement works in a fixed order: widths and lefts of the copy buttons are set
// before the view and deploy buttons are placed relative to them, and the record should be taken
// only after this runs.
void MainLayout::SetPositionsFor640x480() {
  for (int i = 0; i < 2; ++i) setWidth(Side("pvlSqlObj", i), 4395);
  setLeft(QStringLiteral("linDivision"), 4800);
  for (const char* n : {"lblGen_5", "cmbServerNew_1", "lblGen_1", "cmdDbInfo_1"}) setLeft(QString::fromLatin1(n), 5040);
  for (const char* n : {"cmbOwners_1", "lblDbInfo_1"}) setLeft(QString::fromLatin1(n), 5610);
  setLeft(QStringLiteral("pvlDb_0"), 2400);
  setLeft(QStringLiteral("pvlDb_1"), 7225);
  setWidth(QStringLiteral("pvlDb_0"), 2175);
  setWidth(QStringLiteral("pvlDb_1"), 2175);
  setLeft(QStringLiteral("lblGen_2"), 2400);
  setLeft(QStringLiteral("lblGen_3"), 7225);
  setLeft(QStringLiteral("pvlSqlObj_1"), 5040);
  for (int i = 0; i < 2; ++i) {
    setWidth(Side("cmdCopyClip", i), 1800);
    setWidth(Side("cmdViewData", i), 1200);
  }
  setWidth(QStringLiteral("cmdDeploy"), 1200);
  setLeft(QStringLiteral("cmdCopyClip_1"), 5040);
  // Example: cmdViewData_0 goes to 180 + 1830 = 2010 and cmdViewData_1 to 5040 + 1830 = 6870;
  // cmdDeploy then follows at 2010 + 1230 = 3240.
  for (int i = 0; i < 2; ++i) setLeft(Side("cmdViewData", i), left(Side("cmdCopyClip", i)) + 1830);
  setLeft(QStringLiteral("cmdDeploy"), left(QStringLiteral("cmdViewData_0")) + 1230);
  for (const char* n : {"cmdCopyClip_0", "cmdCopyClip_1", "cmdViewData_0", "cmdViewData_1", "cmdDeploy"})
    setTop(QString::fromLatin1(n), 5070);
  for (int i = 0; i < 2; ++i) setColumnWidth(Side("pvlSqlObj", i), 1, 1995);
  // The panes follow their object lists and end above the buttons, so the
  // record and the resize rules measure them as they are seen.
  for (int i = 0; i < 2; ++i) {
    setWidth(Side("sedText", i), 4395);
    // From the design top 4125, the pane height becomes 5070 - 210 - 4125 = 735, so it ends 210
    // twips above the button row.
    setHeight(Side("sedText", i), 5070 - 210 - top(Side("sedText", i)));
  }
  setLeft(QStringLiteral("sedText_1"), 5040);
  setLeft(QStringLiteral("imgSplitter"), 4725);
  // 5070 + 405 is the button row's top plus the button height, so the division line ends level
  // with the buttons' lower edge.
  setLineBottom(QStringLiteral("linDivision"), 5070 + 405);
  // With pane width 4395 and target left 5040, cmdFind_0 goes to 4110 and cmdFind_1 to 8970, the
  // others chained left of them.
  placeSmallButtons(4395, 5040);
  setFormSize(9630, 6585);
}

// All header rows are measured from base 375. Showing owners narrows the server combos to 2775 and
// moves cmdDbInfo and lblDbInfo down 180, e.g. cmdDbInfo top 2145 instead of the design's 1965.
void MainLayout::SetPanelHeaderPositions(bool showOwners) {
  constexpr qint32 base = 375;
  const qint32 shift = showOwners ? 180 : 0;
  for (int i = 0; i < 2; ++i) setWidth(Side("cmbServerNew", i), showOwners ? 2775 : 2850);
  for (const char* n : {"lblGen_4", "lblGen_2", "lblGen_5", "lblGen_3"}) setTop(QString::fromLatin1(n), base + 750);
  for (int i = 0; i < 2; ++i) {
    setTop(Side("cmbServerNew", i), base + 1020);
    setTop(Side("pvlDb", i), base + 1020);
  }
  setTop(QStringLiteral("lblGen_0"), base + 1500);
  setTop(QStringLiteral("lblGen_1"), base + 1500);
  for (int i = 0; i < 2; ++i) {
    setTop(Side("cmbOwners", i), base + 1440);
    setTop(Side("cmdDbInfo", i), base + 1590 + shift);
    setTop(Side("lblDbInfo", i), base + 1710 + shift);
    setTop(Side("pvlSqlObj", i), base + 2310);
  }
  setTop(QStringLiteral("imgSplitter"), base + 2310);
  // Height 6255 - 375 = 5880; the line's top moves to 1125 below while its lower end stays where
  // it was.
  setHeight(QStringLiteral("imgSplitter"), 6255 - base);
  setLineTop(QStringLiteral("linDivision"), base + 750);
}

// Snapshot for every later resize pass. Until it runs, mlngListHeight is 0 and applyHeightSplit
// does nothing; m_designTops keeps the tops of the controls under both lists so the split can move
// them relative to the design.
void MainLayout::GetDesignDimensions() {
  m_design.mlngTextWidth = width(QStringLiteral("sedText_0"));
  m_design.mlngTargetLeft = left(QStringLiteral("sedText_1"));
  m_design.mlngFormWidth = formWidth();
  m_design.mlngFormHeight = formHeight();
  m_design.mlngDivisionX = left(QStringLiteral("linDivision"));
  m_design.mlngTargetDbLeft = left(QStringLiteral("pvlDb_1"));
  m_design.mlngSourceDbLeft = left(QStringLiteral("pvlDb_0"));
  m_design.mlngTargetViewDataLeft = left(QStringLiteral("cmdViewData_1"));
  m_design.mlngTextHeight = height(QStringLiteral("sedText_0"));
  m_design.mlngButtonsTop = top(QStringLiteral("cmdCopyClip_0"));
  m_design.mlngDivisionBottom = bottom(QStringLiteral("linDivision"));
  m_design.mlngListHeight = height(QStringLiteral("pvlSqlObj_0"));
  m_designTops.clear();
  for (int i = 0; i < 2; ++i)
    for (const char* n : kBelowList) m_designTops.insert(Side(n, i), top(Side(n, i)));
  placeSplitters();
}

// Each bar spans its object list's width and sits 60 twips above its pane, 75 high. Example:
// sedText_0 at top 4125 puts splList_0 at 4065, the design place.
void MainLayout::placeSplitters() {
  for (int i = 0; i < 2; ++i) {
    const QString list = Side("pvlSqlObj", i);
    const QString bar = Side("splList", i);
    m_places[bar] = QRect(left(list), top(Side("sedText", i)) - 60, width(list), 75);
    apply(bar);
  }
}

// Example with a list of 1095, a pane of 2580 and growth 400: shared is 4075; the default share
// gives the list 1095 + 200 = 1295, the pane 2780, and moves the rows under the list down 200.
// With share 0.5 the list gets round(2037.5) = 2038. The outer qMax keeps the upper bound at least
// minList, so a small shared height yields minList.
void MainLayout::applyHeightSplit(qint32 growth) {
  const DesignRecord& d = m_design;
  if (d.mlngListHeight <= 0) return;  // before the record
  const qint32 shared = d.mlngListHeight + d.mlngTextHeight + growth;
  qint32 list = m_listShare < 0 ? d.mlngListHeight + RoundTwips(growth / 2.0) : RoundTwips(shared * m_listShare);
  const qint32 minList = qMin(kMinListHeight, d.mlngListHeight);
  const qint32 maxList = shared - qMin(kMinTextHeight, d.mlngTextHeight);
  list = qBound(minList, list, qMax(minList, maxList));
  const qint32 shift = list - d.mlngListHeight;
  for (int i = 0; i < 2; ++i) {
    setHeight(Side("pvlSqlObj", i), list);
    for (const char* n : kBelowList) setTop(Side(n, i), m_designTops.value(Side(n, i)) + shift);
    setHeight(Side("sedText", i), shared - list);
  }
  placeSplitters();
}

// A negative share selects the default; other values are clamped to 0..1. The growth is read back
// from how far the copy buttons already sit below the record, so the split uses the height the
// last resize pass gave.
void MainLayout::setListShare(double share) {
  m_listShare = share < 0 ? -1.0 : qBound(0.0, share, 1.0);
  applyHeightSplit(qMax(0, top(QStringLiteral("cmdCopyClip_0")) - m_design.mlngButtonsTop));
}

// The dragged height becomes a share of the current shared height; e.g. shared 4075 and a drag to
// 2000 gives a share near 0.4908, which puts the list back at 2000 unless the minima clamp it. A
// shared height of 0 or less returns first, so there is no division by it.
void MainLayout::dragListHeight(qint32 listHeight) {
  const DesignRecord& d = m_design;
  const qint32 growth = qMax(0, top(QStringLiteral("cmdCopyClip_0")) - d.mlngButtonsTop);
  const qint32 shared = d.mlngListHeight + d.mlngTextHeight + growth;
  if (shared <= 0) return;
  setListShare(double(listHeight) / shared);
}

// Right edge of the source object list minus the database list width, so both end flush; with the
// design values it is 180 + 5295 - 2175 = 3300.
qint32 MainLayout::CalcLeftPosForSourceDbList() const {
  return RoundTwips(double(left(QStringLiteral("pvlSqlObj_0"))) + width(QStringLiteral("pvlSqlObj_0")) -
                    width(QStringLiteral("pvlDb_0")));
}

// The three small buttons and the filter caption of each panel, right-aligned
// to its object list; the source row as if its pane began at 180.
void MainLayout::placeSmallButtons(qint32 paneWidth, qint32 targetLeft) {
  // Each button sits 510 left of the next and the caption 1020 left of the schema button. With the
  // design values 5295 and 6210: cmdFind_0 5010, cmdAnalyzeData_0 4500, cmdFilterBySchema_0 3990
  // and srtFiltering_0 2970.
  setLeft(QStringLiteral("cmdFind_0"), paneWidth + 180 - 465);
  setLeft(QStringLiteral("cmdFind_1"), targetLeft + paneWidth - 465);
  for (int i = 0; i < 2; ++i) {
    setLeft(Side("cmdAnalyzeData", i), left(Side("cmdFind", i)) - 510);
    setLeft(Side("cmdFilterBySchema", i), left(Side("cmdAnalyzeData", i)) - 510);
    setLeft(Side("srtFiltering", i), left(Side("cmdFilterBySchema", i)) - 1020);
  }
}

// Axes below the record are left alone, except that leaving the maximized state for a size smaller
// than the record restores all defaults. Example of widening by 1000 from 11700: half is 500, the
// division moves to 6350, the target controls to 6710, each pane to 5795 wide with column 0 at
// round(5795 / 23) = 252, while pvlDb_1 moves by the full 1000.
void MainLayout::Form_Resize(qint32 formW, qint32 formH, int windowState) {
  if (m_formTag == QLatin1String("OFF") || windowState == kStateMinimized) return;
  const DesignRecord& d = m_design;
  if (windowState == kStateNormal && mlngLastWindowState == kStateMaximized &&
      (formW < d.mlngFormWidth || formH < d.mlngFormHeight)) {
    RestoreDefaultPositions(windowState);
    return;
  }
  if (formW >= d.mlngFormWidth) {
    const qint32 growth = formW - d.mlngFormWidth;
    const qint32 half = RoundTwips(growth / 2.0);
    setLeft(QStringLiteral("linDivision"), d.mlngDivisionX + half);
    const qint32 targetLeft = d.mlngTargetLeft + half;
    for (const char* n : {"sedText_1", "pvlSqlObj_1", "cmbServerNew_1", "lblGen_1", "cmdDbInfo_1", "lblGen_5"})
      setLeft(QString::fromLatin1(n), targetLeft);
    setLeft(QStringLiteral("cmbOwners_1"), targetLeft + 570);
    setLeft(QStringLiteral("lblDbInfo_1"), targetLeft + 570);
    const qint32 paneWidth = d.mlngTextWidth + half;
    for (int i = 0; i < 2; ++i) {
      setWidth(Side("sedText", i), paneWidth);
      setWidth(Side("pvlSqlObj", i), paneWidth);
      setColumnWidth(Side("pvlSqlObj", i), 0, RoundTwips(paneWidth / 23.0));
    }
    setLeft(QStringLiteral("lblGen_3"), d.mlngTargetDbLeft + growth);
    setLeft(QStringLiteral("pvlDb_1"), d.mlngTargetDbLeft + growth);
    const qint32 sourceDbLeft = CalcLeftPosForSourceDbList();
    setLeft(QStringLiteral("pvlDb_0"), sourceDbLeft);
    setLeft(QStringLiteral("lblGen_2"), sourceDbLeft);
    setLeft(QStringLiteral("cmdCopyClip_1"), targetLeft);
    setLeft(QStringLiteral("cmdViewData_1"), d.mlngTargetViewDataLeft + half);
    placeSmallButtons(paneWidth, targetLeft);
  }
  if (formH >= d.mlngFormHeight) {
    const qint32 growth = formH - d.mlngFormHeight;
    for (const char* n : {"cmdCopyClip_0", "cmdCopyClip_1", "cmdViewData_0", "cmdViewData_1", "cmdDeploy"})
      setTop(QString::fromLatin1(n), d.mlngButtonsTop + growth);
    // The buttons are moved first, but the split itself works from the growth and the recorded
    // tops, not from their new places.
    applyHeightSplit(growth);
    setLineBottom(QStringLiteral("linDivision"), d.mlngDivisionBottom + growth);
  }
  // Run again after the width rules because the bars copy the lists' left and width, which the
  // width branch may have changed.
  placeSplitters();
  setWidth(QStringLiteral("picToolbar"), formW - 120);
  // Remembered so the next pass can tell that the window has just left the maximized state.
  mlngLastWindowState = windowState;
}

void MainLayout::RestoreDefaultPositions(int windowState) {
  const DesignRecord& d = m_design;
  // The tag is set before the form is resized, so any Form_Resize that runs while this method
  // resizes the form returns at once. At the end the tag is cleared rather than set back to what
  // it was.
  m_formTag = QStringLiteral("OFF");
  setFormSize(d.mlngFormWidth, d.mlngFormHeight);
  setLeft(QStringLiteral("linDivision"), d.mlngDivisionX);
  setLineBottom(QStringLiteral("linDivision"), d.mlngDivisionBottom);
  for (const char* n : {"sedText_1", "pvlSqlObj_1", "cmbServerNew_1", "lblGen_1", "cmdDbInfo_1", "lblGen_5"})
    setLeft(QString::fromLatin1(n), d.mlngTargetLeft);
  setLeft(QStringLiteral("cmbOwners_1"), d.mlngTargetLeft + 570);
  setLeft(QStringLiteral("lblDbInfo_1"), d.mlngTargetLeft + 570);
  for (int i = 0; i < 2; ++i) {
    setWidth(Side("sedText", i), d.mlngTextWidth);
    setWidth(Side("pvlSqlObj", i), d.mlngTextWidth);
    setColumnWidth(Side("pvlSqlObj", i), 0, RoundTwips(d.mlngTextWidth / 23.0));
  }
  setLeft(QStringLiteral("pvlDb_1"), d.mlngTargetDbLeft);
  setLeft(QStringLiteral("lblGen_3"), d.mlngTargetDbLeft);
  setLeft(QStringLiteral("pvlDb_0"), d.mlngSourceDbLeft);
  setLeft(QStringLiteral("lblGen_2"), d.mlngSourceDbLeft);
  setLeft(QStringLiteral("cmdCopyClip_1"), d.mlngTargetLeft);
  setLeft(QStringLiteral("cmdViewData_1"), d.mlngTargetViewDataLeft);
  placeSmallButtons(d.mlngTextWidth, d.mlngTargetLeft);
  for (const char* n : {"cmdCopyClip_0", "cmdCopyClip_1", "cmdViewData_0", "cmdViewData_1", "cmdDeploy"})
    setTop(QString::fromLatin1(n), d.mlngButtonsTop);
  // Growth 0 keeps the current list share and lays lists, rows, panes and bars out for the
  // recorded height.
  applyHeightSplit(0);
  setWidth(QStringLiteral("picToolbar"), d.mlngFormWidth - 120);
  mlngLastWindowState = windowState;
  m_formTag.clear();
}
