// The saved-comparisons window: picking one to run, deleting one with its
// object lists, and its properties on a right click.
#include "compare/forms/FormsTestSupport.h"

#include "automation/forms/frmSaveCompRun.h"
#include "automation/modSavedProcess.h"
#include "core/ScreenPointer.h"

#include <QFile>
#include <QListView>
#include <QTest>

namespace {

class SaveCompRunTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    for (const char* name : {"Zeta", "Alpha", "Mid"}) {
      SavedProcess d;
      d.CompType = 1;
      d.CompSubType = 30;
      d.EncObjTypes = QStringLiteral("0,1,0,0,0,0,0,0");
      d.ServerName1 = d.ServerName2 = QStringLiteral("S");
      d.DbName1 = QStringLiteral("A");
      d.DbName2 = QStringLiteral("B");
      d.SelCompCountSource = d.SelCompCountTarget = 1;
      d.SourceObjects = d.TargetObjects = {QStringLiteral("p1")};
      ASSERT_TRUE(SaveComparisonProcess(QString::fromLatin1(name), d));
    }
  }

  static QStringList Listed(QWidget* w) {
    QStringList out;
    const QAbstractItemModel* m = Child<QListView>(w, "lstComps")->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
    return out;
  }
  static void Select(QWidget* w, int row) {
    auto* list = Child<QListView>(w, "lstComps");
    list->setCurrentIndex(list->model()->index(row, 0));
  }
  static bool FileOf(qint32 id, bool source) { return QFile::exists(GetSavedObjectsFileName(id, gstrDataFolder, source)); }

  QString Run(std::function<void(QWidget*)> act) {
    WhenShown("frmSaveCompRun", [act](QWidget* w) {
      act(w);
      if (w->isVisible()) Click(w, "cmdCancel");
    });
    frmSaveCompRun form;
    return form.ShowUp();
  }
};

TEST_F(SaveCompRunTest, RunHandsBackTheSelectedNameInFileOrder) {
  QStringList listed;
  EXPECT_EQ(Run([&](QWidget* w) {
              listed = Listed(w);
              EXPECT_EQ(w->windowTitle(), "Run Saved Comparison Process");
              SaveShot(w, "frmSaveCompRun");
              Select(w, 1);
              Click(w, "cmdOK");
            }),
            "Alpha");
  EXPECT_EQ(listed, QStringList({"Zeta", "Alpha", "Mid"}));
  // Enter and a double click run as well.
  EXPECT_EQ(Run([](QWidget* w) {
              Select(w, 2);
              QTest::keyClick(Child<QListView>(w, "lstComps"), Qt::Key_Return);
            }),
            "Mid");
  EXPECT_EQ(Run([](QWidget* w) {
              auto* list = Child<QListView>(w, "lstComps");
              Select(w, 0);
              emit list->doubleClicked(list->model()->index(0, 0));
            }),
            "Zeta");
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SaveCompRunTest, NothingSelectedAsksForASelectionAndStaysOpen) {
  bool open = false;
  EXPECT_EQ(Run([&](QWidget* w) {
              Click(w, "cmdOK");
              Click(w, "cmdDelete");
              open = w->isVisible();
              QTest::keyClick(w, Qt::Key_Escape);
            }),
            "");
  EXPECT_TRUE(open);
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].prompt, "Please select the comparison process to be run.");
  EXPECT_EQ(boxes[1].prompt, "Please select the comparison process to be deleted.");
  EXPECT_EQ(boxes[1].icon(), vbInformation);
  EXPECT_EQ(GetSavedProcessCount(), 3);
}

TEST_F(SaveCompRunTest, DeleteAsksThenRemovesTheComparisonAndItsObjectLists) {
  const qint32 alpha = GetSavedProcessIdByName("Alpha");
  ASSERT_TRUE(FileOf(alpha, true) && FileOf(alpha, false));
  QStringList afterNo, afterYes;
  onBox = [&](const MsgBoxRequest&) { return afterNo.isEmpty() ? vbNo : vbYes; };
  EXPECT_EQ(Run([&](QWidget* w) {
              Select(w, 1);
              Click(w, "cmdDelete");
              afterNo = Listed(w);
              QTest::keyClick(Child<QListView>(w, "lstComps"), Qt::Key_Delete);
              afterYes = Listed(w);
              EXPECT_TRUE(w->isVisible());
            }),
            "");
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].title, "Confirm Process Deletion");
  EXPECT_EQ(boxes[0].prompt, "Are you sure you want to remove comparison process 'Alpha'?");
  EXPECT_EQ(boxes[0].style, vbYesNo | vbQuestion);
  EXPECT_EQ(afterNo, QStringList({"Zeta", "Alpha", "Mid"}));
  EXPECT_EQ(afterYes, QStringList({"Zeta", "Mid"}));
  EXPECT_EQ(LoadSavedProcessNames(), QStringList({"Zeta", "Mid"}));
  EXPECT_FALSE(FileOf(alpha, true));
  EXPECT_FALSE(FileOf(alpha, false));
  EXPECT_TRUE(FileOf(GetSavedProcessIdByName("Mid"), true));
  EXPECT_EQ(GetScreenPointer(), vbDefault);
}

TEST_F(SaveCompRunTest, DeletingTheLastOneLeavesAnEmptyListAndMissingFilesAreNoError) {
  QFile::remove(GetSavedObjectsFileName(GetSavedProcessIdByName("Zeta"), gstrDataFolder, true));
  QStringList left;
  Run([&](QWidget* w) {
    for (int i = 0; i < 3; ++i) {
      Select(w, 0);
      Click(w, "cmdDelete");
    }
    left = Listed(w);
    boxes.clear();
    Click(w, "cmdOK");
  });
  EXPECT_TRUE(left.isEmpty());
  EXPECT_EQ(GetSavedProcessCount(), 0);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Please select the comparison process to be run.");
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SaveCompRunTest, RightClickShowsThePropertiesOfTheSelectedOne) {
  Run([](QWidget* w) {
    auto* list = Child<QListView>(w, "lstComps");
    list->clearSelection();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, list->viewport()->height() - 2));
    Select(w, 2);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(list->model()->index(2, 0)).center());
  });
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].title, "Properties");
  EXPECT_TRUE(boxes[0].prompt.startsWith("Comparison Process Name: Mid\r\nComparison Process Id: 3\r\n"))
      << boxes[0].prompt.toStdString();
  EXPECT_TRUE(boxes[0].prompt.contains("Number of objects compared: 1"));
}

}  // namespace
