// Tools > List All Ignored Columns: each entry lists its own file.
#include "MainWindowFixture.h"

#include "datacompare/modIgnoreColumns.h"

#include <QLabel>

TEST_F(MainWindowTest, ListAllIgnoredColumnsShowsEachModesFile) {
  qint32 data = 1, structure = 2;
  SaveIgnoredColumns(data, "SRV1.Shop.Orders", {"Comment", "Status"}, 2);
  SaveIgnoredColumns(structure, "SRV1.Shop.Orders", {"Amount"}, 1);
  auto w = Open();
  struct Case {
    qint32 id;
    const char* title;
    const char* count;
  } cases[] = {{510, "Ignore Columns - Data Comparison", "Number of columns listed: 2"},
               {511, "Ignore Columns - Structure Comparison", "Number of columns listed: 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QString title, count;
    onModal = [&](QDialog* dlg) {
      title = dlg->windowTitle();
      if (auto* l = dlg->findChild<QLabel*>("lblCount")) count = l->text();
    };
    dialogs.clear();
    w->CommandBars_Execute(c.id);
    EXPECT_EQ(dialogs, QStringList{"frmIgnoreColumnsView"});
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(count, c.count);
    EXPECT_FALSE(w->mblnBusy);
  }
  EXPECT_TRUE(boxes.isEmpty());
}
