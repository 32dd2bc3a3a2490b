#include "FormsTestSupport.h"

#include "compare/forms/frmListObjects.h"
#include "platform/widgets/PVListBox.h"

#include <QLabel>

namespace {

// Rows as the catalog gives them: name, second text, id.
QVector<QStringList> Rows(const QStringList& names) {
  QVector<QStringList> rows;
  for (int i = 0; i < names.size(); ++i) rows.append({names[i], QString(), QString::number(i + 1)});
  return rows;
}

class ListObjectsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    gt_Serv[0].strName = QStringLiteral("SRC");
    gt_Serv[1].strName = QStringLiteral("TGT");
    m_prev = SetListObjectsLoader([](ServerRecord&, qint32 type, const QString&, qint32 side) {
      EXPECT_EQ(type, 10);
      return side == 0 ? Rows({"Orders", "Customers", "OnlySrc"}) : Rows({"Customers", "Orders", "OnlyTgt"});
    });
  }
  void TearDown() override {
    SetListObjectsLoader(m_prev);
    gt_Serv[0] = gt_Serv[1] = ServerRecord();
    FormsTest::TearDown();
  }

  // As if the user clicked the row's check box.
  static void UserTick(PVListBox* list, int row, bool on) {
    list->model()->setData(list->model()->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }

  ListObjectsShowUpArgs Args() const { return {QStringLiteral("db1"), QStringLiteral("db2"), 10}; }

 private:
  ListObjectsLoader m_prev;
};

TEST_F(ListObjectsTest, TickingARowTicksItsNamesakeOnTheOtherSide) {
  frmListObjects form;
  ListObjectsShowUpArgs args = Args();
  WhenShown("frmListObjects", [&](QWidget* w) {
    auto* src = Child<PVListBox>(w, "pvlSqlObj_0");
    auto* tgt = Child<PVListBox>(w, "pvlSqlObj_1");
    EXPECT_EQ(Child<QLabel>(w, "lblObjectType")->text(), "PROCEDURES");
    EXPECT_EQ(Child<QLabel>(w, "lblServer2")->text(), "TGT");
    UserTick(src, 0, true);  // Orders
    EXPECT_TRUE(tgt->isChecked(1));
    UserTick(tgt, 0, true);  // Customers
    EXPECT_TRUE(src->isChecked(1));
    UserTick(src, 2, true);  // OnlySrc: nothing on the target side
    EXPECT_FALSE(tgt->isChecked(2));
    UserTick(tgt, 1, false);
    EXPECT_FALSE(src->isChecked(0));
    SaveShot(w, "frmListObjects");
    Click(w, "cmdOK");
  });
  form.ShowUp(args);
  EXPECT_TRUE(args.pblnOK);
  EXPECT_FALSE(args.pblnAllSelected);
  EXPECT_EQ(args.plngSelCountSource, 2);
  EXPECT_EQ(args.parrSource, QStringList({"Customers", "OnlySrc"}));
  EXPECT_EQ(args.parrTarget, QStringList({"Customers"}));
}

TEST_F(ListObjectsTest, OkAsksForATickOnEachSide) {
  const struct {
    bool source, target;
    const char* message;
  } cases[] = {
      {false, false, "Please select at least one object or click Cancel button."},
      {false, true, "Please select at least one object in Source database or click Cancel button."},
      {true, false, "Please select at least one object in Target database or click Cancel button."},
  };
  frmListObjects form;
  ListObjectsShowUpArgs args = Args();
  WhenShown("frmListObjects", [&](QWidget* w) {
    auto* src = Child<PVListBox>(w, "pvlSqlObj_0");
    auto* tgt = Child<PVListBox>(w, "pvlSqlObj_1");
    for (const auto& c : cases) {
      boxes.clear();
      src->setAllChecked(false);
      tgt->setAllChecked(false);
      src->setChecked(2, c.source);
      tgt->setChecked(2, c.target);
      Click(w, "cmdOK");
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_EQ(boxes[0].prompt, c.message);
      EXPECT_EQ(boxes[0].icon(), vbInformation);
      EXPECT_TRUE(w->isVisible());
    }
    Click(w, "cmdCancel");
  });
  form.ShowUp(args);
  EXPECT_FALSE(args.pblnOK);
  EXPECT_EQ(args.plngSelCountSource, 0);
  EXPECT_EQ(args.plngSelCountTarget, 0);
  EXPECT_TRUE(args.parrSource.isEmpty());
  EXPECT_TRUE(args.parrTarget.isEmpty());
}

TEST_F(ListObjectsTest, SelectAllThenOkSelectsEverything) {
  frmListObjects form;
  ListObjectsShowUpArgs args = Args();
  WhenShown("frmListObjects", [&](QWidget* w) {
    Click(w, "cmdDeselectAll");
    Click(w, "cmdSelectAll");
    Click(w, "cmdOK");
  });
  form.ShowUp(args);
  EXPECT_TRUE(args.pblnOK);
  EXPECT_TRUE(args.pblnAllSelected);
  EXPECT_EQ(args.plngSelCountSource, 3);
  EXPECT_EQ(args.plngSelCountTarget, 3);
  EXPECT_EQ(args.parrTarget, QStringList({"Customers", "Orders", "OnlyTgt"}));
}

}  // namespace
