#include "MainWindowFixture.h"

#include "datacompare/modIgnoreColumns.h"
#include "mainwindow/forms/modSubclass.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/SyntaxEditPane.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

namespace {

QString Lines(int n) {
  QStringList lines;
  for (int i = 1; i <= n; ++i) lines << QStringLiteral("SELECT %1 AS line_no").arg(i);
  return lines.join("\r\n");
}

struct PopupSeen {
  bool opened = false;
  QList<QPair<QString, bool>> items;  // caption, enabled
  QStringList tips;
};

// Releases a mouse button over the pane; a menu that opens is read and closed.
PopupSeen ReleaseOver(frmMain& w, int side, Qt::MouseButton button) {
  auto seen = std::make_shared<PopupSeen>();
  auto looked = std::make_shared<bool>(false);
  QTimer::singleShot(50, [seen, looked] {
    *looked = true;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    seen->opened = true;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) seen->items << qMakePair(a->text(), a->isEnabled());
    menu->close();
  });
  QWidget* viewport = w.sedText(side)->viewport();
  QTest::mouseRelease(viewport, button, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(QTest::qWaitFor([looked] { return *looked; }, 5000));
  return *seen;
}

void SetTypes(frmMain& w, int row) {
  w.cmbTypeNew->setTag("OFF");
  w.cmbTypeNew->setItems({"Tables", "Procedures", "Functions", "Views"}, {50, 10, 20, 30});
  w.cmbTypeNew->setCurrentIndex(row);
  w.cmbTypeNew->setTag("");
}

// Shop and dbo.Orders selected on the target side, filled as by code: no
// definition is read.
void SelectTargetTable(frmMain& w, const QString& objectId) {
  w.pvlDb(1)->setTag("OFF");
  w.pvlSqlObj(1)->setTag("OFF");
  w.pvlDb(1)->setRows({{"Shop"}});
  w.pvlDb(1)->setSelected(0, true);
  w.pvlSqlObj(1)->setRows({{"dbo.Orders", "2024-01-01", objectId}});
  w.pvlSqlObj(1)->setSelected(0, true);
  w.pvlDb(1)->setTag("");
  w.pvlSqlObj(1)->setTag("");
}

}  // namespace

TEST_F(MainWindowTest, PassivePaneFollowsTheLeadingPanesTopRow) {
  auto w = Open();
  struct Case {
    int activeLines;
    int passiveLines;
    qint16 leader;
    int top;
    int expected;
  };
  const Case cases[] = {
      {100, 100, 1, 40, 40},
      {100, 25, 1, 40, 25},  // the passive pane has only 25 rows
      {100, 100, 0, 10, 10},
  };
  w->tmrScroll->stop();  // the call alone, without scroll events following
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leader);
    const int passive = c.leader == 1 ? 0 : 1;
    w->sedText(c.leader)->setText(Lines(c.activeLines));
    w->sedText(passive)->setText(Lines(c.passiveLines));
    w->sedText(passive)->setTopRow(1);
    w->sedText(c.leader)->setTopRow(c.top);
    gintActiveScrollTextBox = c.leader;
    w->ScrollPassiveBox();
    EXPECT_EQ(w->sedText(passive)->topRow(), c.expected);
  }
}

TEST_F(MainWindowTest, ScrollingThePaneThatLeadsMovesTheOtherWhileFollowingIsOn) {
  auto w = Open();
  SyntaxEditPane* source = w->sedText(0);
  SyntaxEditPane* target = w->sedText(1);
  auto inStep = [&](int top) {
    return QTest::qWaitFor([&] { return source->topRow() == top && target->topRow() == top; }, 1000);
  };
  source->setText(Lines(100));
  target->setText(Lines(100));
  w->cmbTypeNew->setFocus();
  EXPECT_FALSE(w->tmrScroll->isActive());
  target->setTopRow(30);
  QTest::qWait(50);
  EXPECT_EQ(source->topRow(), 1);  // nothing follows while off

  // Focus on the target pane: it leads and the source pane comes in step at once.
  target->setFocus();
  EXPECT_EQ(gintActiveScrollTextBox, 1);
  EXPECT_TRUE(w->tmrScroll->isActive());
  EXPECT_EQ(source->topRow(), 30);
  // Scrolled by the editor itself (a key) or from code.
  QTest::keyClick(target, Qt::Key_PageDown);
  ASSERT_TRUE(QTest::qWaitFor([&] { return target->topRow() != 30 && source->topRow() == target->topRow(); }, 1000));
  target->setTopRow(45);
  EXPECT_TRUE(inStep(45));
  // The passive pane scrolled by itself is put back; a shorter text stops at its last row.
  source->setTopRow(10);
  EXPECT_TRUE(QTest::qWaitFor([&] { return source->topRow() == 45; }, 1000));
  source->setText(Lines(25));
  EXPECT_TRUE(QTest::qWaitFor([&] { return source->topRow() == 25; }, 1000));

  // The mouse over the source pane makes it lead: the target pane follows it.
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(source->viewport(), &move);
  EXPECT_EQ(gintActiveScrollTextBox, 0);
  EXPECT_EQ(target->topRow(), 25);

  // A scroll while the window is busy switches following off.
  w->mblnBusy = true;
  source->setTopRow(5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->tmrScroll->isActive(); }, 1000));
  EXPECT_EQ(target->topRow(), 25);
  w->mblnBusy = false;

  // Another control taking the focus switches it off; a wheel turn over a pane on.
  source->setText(Lines(100));
  target->setFocus();
  w->cmbTypeNew->setFocus();
  EXPECT_FALSE(w->tmrScroll->isActive());
  QWidget* viewport = source->viewport();
  QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewport, &wheel);
  EXPECT_EQ(gintActiveScrollTextBox, 0);
  EXPECT_TRUE(w->tmrScroll->isActive());
  EXPECT_GT(source->topRow(), 1);
  EXPECT_EQ(target->topRow(), source->topRow());  // the scroll bar reports a wheel turn at once
}

TEST_F(MainWindowTest, NoTimerTicksWhileThePanesRest) {
  auto w = Open();
  w->sedText(0)->setText(Lines(100));
  w->sedText(1)->setText(Lines(100));
  w->sedText(1)->setFocus();
  ASSERT_TRUE(w->tmrScroll->isActive());
  QTest::qWait(50);
  for (QTimer* t : w->findChildren<QTimer*>()) EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
}

TEST_F(MainWindowTest, CtrlCCopiesTheWholePaneAndCtrlASelectsIt) {
  auto w = Open();
  const QString text = Lines(3);
  w->sedText(0)->setText(text);
  w->sedText(0)->setSelection(0, 0, 0, 6);
  QApplication::clipboard()->setText("before");
  QTest::keyClick(w->sedText(0), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  QTest::keyClick(w->sedText(0), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), text);

  w->sedText(1)->setText(text);
  QTest::keyClick(w->sedText(1), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(w->sedText(1)->hasSelectedText());
  QTest::keyClick(w->sedText(1), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(w->sedText(1)->selectedText(), text);
}

TEST_F(MainWindowTest, RightClickOpensThePopupEnabledByTextAndType) {
  auto w = Open();
  const QStringList captions = {"Refresh", "Show Color Schema", "Ignore Columns", "Compare Highlighted Sections",
                                "Build SQL CREATE Statement", "Find references to non-existent objects",
                                "Print Preview", "Print", "Print Source And Target"};
  struct Case {
    const char* name;
    bool text;
    int typeRow;  // 0 tables, 3 views
    bool ignoreColumns;
    bool references;
  };
  const Case cases[] = {
      {"empty panes", false, 0, false, false},
      {"tables", true, 0, true, false},
      {"views", true, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTypes(*w, c.typeRow);
    w->sedText(0)->setText(c.text ? "CREATE VIEW v AS SELECT 1" : "");
    w->sedText(1)->clear();
    const PopupSeen seen = ReleaseOver(*w, 1, Qt::RightButton);
    ASSERT_TRUE(seen.opened);
    ASSERT_EQ(seen.items.size(), captions.size());
    for (qsizetype i = 0; i < captions.size(); ++i) {
      EXPECT_EQ(seen.items[i].first, captions[i]);
      bool enabled = c.text;
      if (captions[i] == "Ignore Columns") enabled = c.ignoreColumns;
      if (captions[i] == "Find references to non-existent objects") enabled = c.references;
      EXPECT_EQ(seen.items[i].second, enabled) << captions[i].toStdString();
    }
    EXPECT_EQ(w->mlngTempActivePanel, -1);
    EXPECT_FALSE(w->mblnBusy);
  }
}

TEST_F(MainWindowTest, NoPopupOnALeftClickOrWhileBusy) {
  auto w = Open();
  w->sedText(0)->setText("SELECT 1");
  EXPECT_FALSE(ReleaseOver(*w, 0, Qt::LeftButton).opened);
  w->mblnBusy = true;
  EXPECT_FALSE(ReleaseOver(*w, 0, Qt::RightButton).opened);
  EXPECT_TRUE(w->mblnBusy);
}

TEST_F(MainWindowTest, PopupCommandsKnowTheirPane) {
  auto w = Open();
  SetTypes(*w, 0);
  w->sedText(1)->setText("CREATE TABLE t (a int)");
  PlantMarkers(*w);
  QTimer::singleShot(50, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->text() == "Refresh") a->trigger();
    menu->close();
  });
  QTest::mouseRelease(w->sedText(1)->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  QTest::qWait(120);
  EXPECT_TRUE(Reached(*w, "#refresh-1"));
  EXPECT_EQ(w->mlngTempActivePanel, -1);
}

TEST_F(MainWindowTest, IgnoreColumnsNeedsATableStructure) {
  auto w = Open();
  SetTypes(*w, 0);
  SelectTargetTable(*w, "1234");
  w->sedText(1)->clear();

  w->mlngTempActivePanel = 1;
  w->MenuPopUpIgnoreCols();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Cannot continue - there is no structure displayed for selected table.");
  EXPECT_EQ(boxes[0].title, "Cannot Continue");
  EXPECT_EQ(boxes[0].icon(), vbInformation);
  EXPECT_TRUE(dialogs.isEmpty());

  // Other types are refused with the Tables explanation.
  boxes.clear();
  SetTypes(*w, 1);
  w->sedText(1)->setText("CREATE TABLE dbo.Orders (OrderId int)");
  w->MenuPopUpIgnoreCols();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].prompt.startsWith("This functionality is enabled only when Tables"));
  EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(MainWindowTest, IgnoreColumnsFromThePopupStoresTheTablesStructureList) {
  auto srv = StandinServer::create("SRV2", "10.50.1600.1");
  srv->createDatabase("Shop");
  srv->runScriptFile("Shop", QVX_STANDIN_FIXTURES "/shop_source.sql");
  auto w = Open();
  gt_Serv[1].strName = "SRV2";
  gt_Serv[1].NumVersion = 10;
  SetTypes(*w, 0);
  SelectTargetTable(*w, "0");
  w->sedText(1)->setText("CREATE TABLE dbo.Orders (OrderId int)");

  QStringList listed;
  onModal = [&](QDialog* dlg) {
    auto* list = dlg->findChild<PVListBox*>("pvlSqlObj");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Ignore Columns - Structure Comparison");
    for (int r = 0; r < list->listCount(); ++r) listed << list->subItem(r, 0);
    list->model()->setData(list->model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    dlg->findChild<QPushButton*>("cmdOK")->click();
  };
  QTimer::singleShot(50, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->text() == "Ignore Columns") a->trigger();
    menu->close();
  });
  QTest::mouseRelease(w->sedText(1)->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.isEmpty(); }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(dialogs, QStringList{"frmIgnoreColumnsAdd"});
  EXPECT_EQ(listed, QStringList({"OrderId", "CustomerId", "OrderDate", "Amount", "Status", "Comment"}));
  QStringList stored;
  qint32 mode = 2;
  EXPECT_EQ(GetIgnoredColumns(mode, "SRV2.Shop.dbo.Orders", stored), 1);
  EXPECT_EQ(stored, QStringList{"CustomerId"});
  EXPECT_EQ(w->mlngTempActivePanel, -1);
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainWindowTest, PanesAreSetUpForSql) {
  auto w = Open();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(w->sedText(i)->fileExtension(), ".sql");
    EXPECT_TRUE(w->sedText(i)->configFile().endsWith("SyntaxEdit.ini"));
    EXPECT_TRUE(w->sedText(i)->isReadOnly());
  }
}
