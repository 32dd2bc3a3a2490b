// The orphaned-records window on the stand-in: its key lists, the settings it
// stores, and the search across a parent key with NULLs in the child table.
#include "DataToolsFixture.h"
#include "DialogTestSupport.h"

#include "datacompare/TableCompSettings.h"
#include "datacompare/forms/frmFindOrphanedRecords.h"
#include "datacompare/modCompareData.h"
#include "datacompare/modDataCompareGlobals.h"
#include "platform/widgets/CodeJockCombo.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class OrphanedRecordsWindow : public DataToolsFixture {
 protected:
  void SetUp() override {
    DataToolsFixture::SetUp();
    gt_Serv[1] = gt_Serv[0];
    gstrIniTablesComps = TestHome() + "/qvx_tables_comps.ini";
    glngMaxRowsInDiffTable = 1000;
    DataCompareWindows w;
    w.showDifferences = [this](const CompareDataShowUpArgs& a) {
      shown << a;
      const DiffGridModel& g = CompareDataGrid();
      for (qint32 r = 1; r < g.Rows(); ++r)
        grid << QString::number(g.CellBackColor(r, 1), 16) + ":" + g.Row(r).texts.join("|");
    };
    m_previous = SetDataCompareWindows(w);
  }
  void TearDown() override {
    SetDataCompareWindows(m_previous);
    gt_Serv[1] = ServerRecord();
    DataToolsFixture::TearDown();
  }
  // Opens the window on Parents and Children (or the tables given) and runs the driver once it is ready.
  void Open(const std::function<void(frmFindOrphanedRecords*)>& driver, const QString& source = "Parents",
            const QString& target = "Children") {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, driver] {
      auto* frm = qobject_cast<frmFindOrphanedRecords*>(QApplication::activeModalWidget());
      if (!frm || !frm->isVisible() || !frm->lblStatus->text().isEmpty()) return;
      poll->stop();
      poll->deleteLater();
      driver(frm);
    });
    poll->start();
    frmFindOrphanedRecords::ShowUp("SRC", "SRC", "Tools", "Tools", source, target, 0, 0);
  }
  static void Choose(frmFindOrphanedRecords* frm, int list, const QString& text) {
    frm->cmbPK[list]->setCurrentIndex(frm->cmbPK[list]->findText(text));
    frm->cmbPK_Click(list);
  }
  static QStringList Shown(frmFindOrphanedRecords* frm) {
    QStringList out;
    for (int i = 0; i < 6; ++i) out << frm->cmbPK[i]->currentText();
    return out;
  }

  QList<CompareDataShowUpArgs> shown;
  QStringList grid;
  DataCompareWindows m_previous;
};

}  // namespace

TEST_F(OrphanedRecordsWindow, KeyListsFollowTheirLevelsAndSides) {
  Open([&](frmFindOrphanedRecords* frm) {
    EXPECT_EQ(frm->windowTitle(), "Find Orphaned Records");
    // Each name stands beside its caption, under its side's heading.
    auto* names = qobject_cast<QGridLayout*>(frm->lblServerSource->parentWidget()->layout()->itemAt(0)->layout());
    ASSERT_NE(names, nullptr);
    auto cell = [names](int row, int column) {
      QLayoutItem* item = names->itemAtPosition(row, column);
      auto* l = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
      return l ? l->text() : QString("<none>");
    };
    EXPECT_EQ(QStringList({cell(0, 1), cell(0, 2)}), QStringList({"Source", "Target"}));
    EXPECT_EQ(QStringList({cell(1, 0), cell(1, 1), cell(1, 2)}), QStringList({"Server:", "SRC", "SRC"}));
    EXPECT_EQ(QStringList({cell(2, 0), cell(2, 1), cell(2, 2)}), QStringList({"Database:", "Tools", "Tools"}));
    EXPECT_EQ(QStringList({cell(3, 0), cell(3, 1), cell(3, 2)}), QStringList({"Table:", "Parents", "Children"}));
    EXPECT_TRUE(frm->grab().save(WidgetShotsDir() + "/frmFindOrphanedRecords.png"));
    EXPECT_EQ(frm->cmbPK[0]->count(), 4);  // No Field, Id, Name, Notes
    // Nothing stored: the Source starts on its primary key; the Target has no Id.
    EXPECT_EQ(Shown(frm), (QStringList{"Id", "No Field", "No Field", "No Field", "No Field", "No Field"}));
    Choose(frm, 0, "No Field");
    EXPECT_EQ(Shown(frm), QStringList(6, "No Field"));
    // A secondary key before its primary is refused.
    Choose(frm, 2, "Name");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.takeFirst().prompt, "Please specify Primary Field before specifying Secondary Field.");
    EXPECT_EQ(frm->cmbPK[2]->currentText(), "No Field");
    // A text column cannot be a key.
    Choose(frm, 0, "Notes");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.takeFirst().prompt, "The text, ntext, and image data types cannot be compared or sorted.");
    EXPECT_EQ(frm->cmbPK[0]->currentText(), "No Field");
    // A Source column the Target table lacks leaves the Target list empty.
    Choose(frm, 0, "Id");
    EXPECT_EQ(frm->cmbPK[1]->currentIndex(), -1);
    Choose(frm, 1, "ParentId");
    Choose(frm, 2, "Name");
    Choose(frm, 3, "ChildId");
    EXPECT_EQ(Shown(frm), (QStringList{"Id", "ParentId", "Name", "ChildId", "No Field", "No Field"}));
    // No Field as the Target primary clears only the Target levels below it.
    Choose(frm, 1, "No Field");
    EXPECT_EQ(Shown(frm), (QStringList{"Id", "No Field", "Name", "No Field", "No Field", "No Field"}));
    // The diagnostic of a key list: Shift+Ctrl+Alt with a key; the modifiers alone show nothing.
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    QTest::keyClick(frm->cmbPK[2], Qt::Key_Shift, all);
    EXPECT_TRUE(boxes.isEmpty());
    QTest::keyClick(frm->cmbPK[2], Qt::Key_D, all);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.takeFirst().prompt,
              "Id: " + QString::number(frm->cmbPK[2]->itemData32(frm->cmbPK[2]->currentIndex())) + ", Name: Name");
    EXPECT_EQ(frm->cmbPK[2]->currentText(), "Name");
    // No Field as the Source primary clears all six.
    Choose(frm, 0, "No Field");
    EXPECT_EQ(Shown(frm), QStringList(6, "No Field"));
    frm->cmdFinish_Click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt,
              "Please select Primary Field to be used to match data in the Source table with data in Target table.");
    EXPECT_TRUE(frm->isVisible());
    frm->reject();
  });
  EXPECT_TRUE(shown.isEmpty());
}

// Was: both tables started on "No Field" although the table has a primary key.
TEST_F(OrphanedRecordsWindow, StartsOnTheSourcesPrimaryKeyUnlessKeysAreStored) {
  Open([&](frmFindOrphanedRecords* frm) {
    EXPECT_EQ(Shown(frm), (QStringList{"Id", "Id", "No Field", "No Field", "No Field", "No Field"}));
    frm->reject();
  }, "Parents", "Parents");
  // Keys stored are shown as stored (here the one table's settings serve both sides).
  WriteTableCompSettings(true, "Tools", "Parents", TableCompSettings{"", "", "", 0, 1, "Name", "", ""});
  Open([&](frmFindOrphanedRecords* frm) {
    EXPECT_EQ(Shown(frm), (QStringList{"Name", "Name", "No Field", "No Field", "No Field", "No Field"}));
    frm->reject();
  }, "Parents", "Parents");
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(OrphanedRecordsWindow, FindsRowsWithoutPartnerAcrossTheKeyAndStoresTheKeys) {
  WriteTableCompSettings(false, "Tools", "Children", TableCompSettings{"ChildId", "", "", 5, 0, "", "", ""});
  Open([&](frmFindOrphanedRecords* frm) {
    Choose(frm, 0, "Id");
    Choose(frm, 1, "ParentId");
    frm->cmdFinish_Click();
  });
  ASSERT_EQ(shown.size(), 1) << (boxes.isEmpty() ? "" : boxes[0].prompt.toStdString());
  EXPECT_TRUE(shown[0].pblnOrphanedRecsSearch);
  // Parents 2 and 3 have no child; the child with no parent and the one whose parent is missing.
  EXPECT_EQ(grid, (QStringList{"c0ffc0:2|two|NULL", "c0ffc0:3|three|NULL", "c0e0ff:NULL|12", "c0e0ff:4|13"}));
  const TableCompSettings child = LoadTableCompSettings(false, "Tools", "Children");
  EXPECT_EQ(child.strCompKey, "ParentId");
  EXPECT_EQ(child.strPrimarySortKey, "ChildId");
  EXPECT_EQ(child.lngOffsetStartRec, 0);
  EXPECT_EQ(child.lngCompMethod, 0);  // the method read from the Target table is kept
  EXPECT_EQ(LoadTableCompSettings(true, "Tools", "Parents").strCompKey, "Id");
  EXPECT_EQ(glngSourceOnlyRecsCount, 0);
  // The stored keys come back in the next opening.
  Open([&](frmFindOrphanedRecords* frm) {
    EXPECT_EQ(frm->cmbPK[0]->currentText(), "Id");
    EXPECT_EQ(frm->cmbPK[1]->currentText(), "ParentId");
    frm->reject();
  });
}
