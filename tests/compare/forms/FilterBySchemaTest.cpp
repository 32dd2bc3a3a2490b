#include "FormsTestSupport.h"

#include "compare/forms/frmFilterBySchema.h"
#include "platform/widgets/ReportControl.h"

#include <QLabel>

namespace {

class FilterBySchemaTest : public FormsTest {
 protected:
  static FilterBySchemaShowUpArgs Args(const QStringList& names, bool filterOn = false,
                                       const QString& stored = QString(), qint32 type = kFilterTypeSchema) {
    FilterBySchemaShowUpArgs a;
    a.parrItems = names;
    a.plngCount = qint32(names.size());
    a.penmFilterType = type;
    a.blnCurrentFilterOn = filterOn;
    a.strCurrentFilter = stored;
    return a;
  }
  static QList<bool> Ticks(ReportControl* grid) {
    QList<bool> t;
    for (int r = 0; r < grid->rowCount(); ++r) t << grid->isItemChecked(r, 0);
    return t;
  }
  static void UserTick(ReportControl* grid, int row, bool on) {
    grid->model()->setData(grid->model()->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
};

TEST_F(FilterBySchemaTest, StoredFilterPreTicksWholeNamesOnly) {
  const struct {
    bool filterOn;
    const char* stored;
    QStringList names;
    QList<bool> ticks;  // "(Select All)" first
  } cases[] = {
      {false, "", {"dbo", "sales"}, {true, true, true}},
      {false, "dbo", {"dbo", "sales"}, {true, true, true}},  // a filter that is off ticks everything
      {true, "sales2", {"sales", "sales2"}, {true, false, true}},
      {true, "a,c", {"a", "b", "c"}, {true, true, false, true}},
      {true, "Sales", {"sales"}, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    frmFilterBySchema form;
    FilterBySchemaShowUpArgs args = Args(c.names, c.filterOn, QString::fromLatin1(c.stored));
    WhenShown("frmFilterBySchema", [&](QWidget* w) {
      auto* grid = Child<ReportControl>(w, "rpcReport");
      EXPECT_EQ(Ticks(grid), c.ticks);
      EXPECT_EQ(grid->itemValue(0, 2).toString(), "(Select All)");
      EXPECT_EQ(Child<QLabel>(w, "lblCount")->text(),
                QStringLiteral("Number of schemas: ") + QString::number(c.names.size()));
      Click(w, "cmdCancel");
    });
    EXPECT_FALSE(form.ShowUp(args));
    EXPECT_TRUE(boxes.isEmpty());
  }
}

TEST_F(FilterBySchemaTest, OkHandsOutTheTickedNames) {
  const struct {
    QList<int> untick;
    bool on;
    const char* list;
  } cases[] = {{{2}, true, "a,\"c,d\""}, {{}, false, ""}, {{1, 2}, true, "\"c,d\""}};
  for (const auto& c : cases) {
    frmFilterBySchema form;
    // A schema whose name holds a comma stays one name.
    FilterBySchemaShowUpArgs args = Args({"a", "b", "c,d"});
    WhenShown("frmFilterBySchema", [&](QWidget* w) {
      auto* grid = Child<ReportControl>(w, "rpcReport");
      for (int row : c.untick) UserTick(grid, row, false);
      if (c.untick.size() == 1) SaveShot(w, "frmFilterBySchema");
      Click(w, "cmdSave");
    });
    EXPECT_TRUE(form.ShowUp(args)) << c.list;
    EXPECT_EQ(args.pblnFilterOn, c.on);
    EXPECT_EQ(args.pstrSelected, c.list);
    EXPECT_TRUE(boxes.isEmpty());  // a saved choice closes without asking
  }
}

TEST_F(FilterBySchemaTest, SelectAllRowFollowsAndLeadsTheNames) {
  frmFilterBySchema form;
  FilterBySchemaShowUpArgs args = Args({"a", "b"});
  WhenShown("frmFilterBySchema", [&](QWidget* w) {
    auto* grid = Child<ReportControl>(w, "rpcReport");
    UserTick(grid, 1, false);
    EXPECT_EQ(Ticks(grid), QList<bool>({true, false, true}));  // mixed: keeps its tick
    UserTick(grid, 2, false);
    EXPECT_EQ(Ticks(grid), QList<bool>({false, false, false}));
    UserTick(grid, 0, true);
    EXPECT_EQ(Ticks(grid), QList<bool>({true, true, true}));
    UserTick(grid, 0, false);
    EXPECT_EQ(Ticks(grid), QList<bool>({false, false, false}));
    Click(w, "cmdSave");  // nothing ticked
    EXPECT_TRUE(w->isVisible());
    onBox = [](const MsgBoxRequest&) { return vbNo; };  // drop the changes
    Click(w, "cmdCancel");
  });
  EXPECT_FALSE(form.ShowUp(args));
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].prompt, "At least one Schema needs to be selected.");
  EXPECT_EQ(boxes[0].icon(), vbInformation);
  EXPECT_EQ(boxes[1].prompt, "Do you wish to filter objects according to your new Schema selection?");
  EXPECT_EQ(boxes[1].buttons(), vbYesNoCancel);
}

TEST_F(FilterBySchemaTest, ClosingWithChangesAsks) {
  frmFilterBySchema form;
  FilterBySchemaShowUpArgs args = Args({"a", "b"}, false, QString(), kFilterTypeOwner);
  bool keptOpen = false;
  WhenShown("frmFilterBySchema", [&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Filter by Owner");
    UserTick(Child<ReportControl>(w, "rpcReport"), 1, false);
    onBox = [](const MsgBoxRequest&) { return vbCancel; };
    Click(w, "cmdCancel");
    keptOpen = w->isVisible();
    onBox = [](const MsgBoxRequest&) { return vbYes; };
    Click(w, "cmdCancel");
  });
  EXPECT_TRUE(form.ShowUp(args));
  EXPECT_TRUE(keptOpen);
  EXPECT_TRUE(args.pblnFilterOn);
  EXPECT_EQ(args.pstrSelected, "b");
}

TEST_F(FilterBySchemaTest, WrongFilterTypeSaysSoWithAnEmptyList) {
  frmFilterBySchema form;
  FilterBySchemaShowUpArgs args = Args({"a"}, false, QString(), 3);
  WhenShown("frmFilterBySchema", [&](QWidget* w) {
    EXPECT_EQ(Child<ReportControl>(w, "rpcReport")->rowCount(), 0);
    Click(w, "cmdCancel");
  });
  EXPECT_FALSE(form.ShowUp(args));
  EXPECT_EQ(form.windowTitle(), "Wrong Filter parameter");
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Wrong Filter parameter");
  EXPECT_EQ(boxes[0].icon(), vbExclamation);
}

}  // namespace
