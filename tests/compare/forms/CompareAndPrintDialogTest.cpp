// The Print All Tables dialog driving two object lists: pairs by name, skips
// tables without a namesake, stops on Cancel, cannot be closed while running.
#include "FormsTestSupport.h"

#include "compare/forms/frmCompareAndPrint.h"
#include "platform/widgets/PVListBox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

struct Compared {
  QString source;
  QString target;
  QString time;
  QString current;
};

class ListHost : public CompareAndPrintHost {
 public:
  ListHost(const QStringList& source, const QStringList& target) {
    for (int side : {0, 1}) {
      lists[side].setColumnCount(3);
      lists[side].setCheckBoxes(false);
      QVector<QStringList> rows;
      int id = 100 * (side + 1);
      for (const QString& n : side == 0 ? source : target) rows.append({n, QString(), QString::number(++id)});
      lists[side].setRows(rows);
    }
  }
  PVListBox& pvlSqlObj(int index) override { return lists[index == 1 ? 1 : 0]; }
  void CompareSelProcs(bool selections, const QString&, const QString&) override {
    EXPECT_FALSE(selections);
    auto* dlg = VisibleWindow<frmCompareAndPrint>(QStringLiteral("frmCompareAndPrint"));
    EXPECT_NE(dlg, nullptr);
    compared.append({lists[0].text(), lists[1].text(), dlg ? Child<QLabel>(dlg, "lblTime")->text() : QString(),
                     dlg ? Child<QLabel>(dlg, "lblCurProcName")->text() : QString()});
    if (onCompare && dlg) onCompare(dlg);
  }

  PVListBox lists[2];
  QList<Compared> compared;
  std::function<void(frmCompareAndPrint*)> onCompare;
};

CompareAndPrintShowUpArgs Args(const ListHost& host) {
  return {"S1", "S2", "A", "B", qint32(host.lists[0].listCount()), qint32(host.lists[1].listCount()), 50};
}

using CompareAndPrintDialogTest = FormsTest;

TEST_F(CompareAndPrintDialogTest, ComparesEveryTableWithANamesakeThenUnloadsItself) {
  ListHost host({"dbo.t1", "dbo.t3", "", "dbo.t2"}, {"dbo.t2", "dbo.t1"});
  host.lists[1].setSelected(0, true);
  bool shot = false;
  host.onCompare = [&](frmCompareAndPrint* dlg) {
    EXPECT_TRUE(dlg->isRunning());
    EXPECT_EQ(dlg->windowTitle(), "Print All Tables");
    if (!shot) SaveShot(dlg, QStringLiteral("compare-and-print"));
    shot = true;
  };
  EXPECT_FALSE(ShowCompareAndPrint(host, Args(host)));
  ASSERT_EQ(host.compared.size(), 2);
  EXPECT_EQ(host.compared[0].source, "dbo.t1");
  EXPECT_EQ(host.compared[0].target, "dbo.t1");
  EXPECT_EQ(host.compared[0].current, "dbo.t1");
  EXPECT_EQ(host.compared[0].time, "00:00:00");
  EXPECT_EQ(host.compared[1].source, "dbo.t2");
  EXPECT_EQ(host.compared[1].target, "dbo.t2");
  // The table without a namesake left the target's selection as it was.
  EXPECT_EQ(host.lists[1].text(), "dbo.t2");
  EXPECT_FALSE(gblnCancel);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(VisibleWindow<frmCompareAndPrint>(), nullptr);
}

TEST_F(CompareAndPrintDialogTest, EmptySourceListEndsAtOnce) {
  ListHost host({}, {"dbo.t1"});
  EXPECT_FALSE(ShowCompareAndPrint(host, Args(host)));
  EXPECT_TRUE(host.compared.isEmpty());
}

TEST_F(CompareAndPrintDialogTest, CancelAfterAPairStopsBeforeTheNextTable) {
  for (const char* how : {"button", "esc-on-button", "esc-on-dialog"}) {
    SCOPED_TRACE(how);
    gblnCancel = false;
    ListHost host({"t1", "t2", "t3"}, {"t1", "t2", "t3"});
    host.onCompare = [how](frmCompareAndPrint* dlg) {
      // Pressed as soon as the pair is done (the wait after it may be all but
      // nothing: it ends on the next whole second).
      QTimer::singleShot(0, dlg, [dlg, how] {
        auto* cancel = dlg->findChild<QPushButton*>("cmdCancel");
        if (QLatin1String(how) == QLatin1String("button")) {
          cancel->click();
        } else {
          QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(QLatin1String(how) == QLatin1String("esc-on-button") ? static_cast<QWidget*>(cancel)
                                                                                     : dlg,
                                  &esc);
        }
      });
    };
    EXPECT_FALSE(ShowCompareAndPrint(host, Args(host)));
    ASSERT_EQ(host.compared.size(), 1);
    EXPECT_EQ(host.compared[0].source, "t1");
    EXPECT_TRUE(gblnCancel);  // the main window clears it afterwards
  }
}

TEST_F(CompareAndPrintDialogTest, ClosingTheWindowDuringTheRunIsRefused) {
  ListHost host({"t1", "t2"}, {"t1", "t2"});
  host.onCompare = [](frmCompareAndPrint* dlg) {
    dlg->close();
    dlg->reject();
    EXPECT_TRUE(dlg->isVisible());
  };
  ShowCompareAndPrint(host, Args(host));
  EXPECT_EQ(host.compared.size(), 2);
  EXPECT_FALSE(gblnCancel);
}

TEST_F(CompareAndPrintDialogTest, EscOnTheDialogIsIgnoredInJsonOutputMode) {
  gstrJsonOut = TestHome() + QStringLiteral("/out.json");
  ListHost host({"t1", "t2"}, {"t1", "t2"});
  host.onCompare = [](frmCompareAndPrint* dlg) {
    EXPECT_EQ(dlg->pos(), QPoint(-30000, -30000));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dlg, &esc);
  };
  ShowCompareAndPrint(host, Args(host));
  EXPECT_EQ(host.compared.size(), 2);
  EXPECT_FALSE(gblnCancel);
}

}  // namespace
