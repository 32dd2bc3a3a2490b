#include "FormsTestSupport.h"

#include "compare/LineDiffFlag.h"
#include "compare/forms/SyntaxEditDiffPane.h"
#include "compare/forms/frmColorSchema.h"
#include "compare/modMarkDifferences.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "platform/widgets/WinUnits.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using ColorLegendTest = FormsTest;

qint32 SampleColor(QWidget* w, int index) {
  auto* sample = Child<QLabel>(w, QStringLiteral("lblCol_%1").arg(index));
  return QColorToWinColor(sample->palette().color(QPalette::Window));
}

// Each row of the legend shows the colour the panes paint for its flag.
TEST_F(ColorLegendTest, LegendMatchesThePaneColoursPerLineFlag) {
  SyntaxEditPane editor;
  editor.setText(QStringLiteral("unset\r\nsame\r\nchanged\r\nonly in target\r\nonly in source"));
  SyntaxEditDiffPane pane(editor);
  const QList<CompLine> lines = {{}, {"unset", ldfUnset}, {"same", ldfSame}, {"changed", ldfChanged},
                                 {"only in target", ldfOnlyInTarget}, {"only in source", ldfOnlyInSource}};
  PaintSyntaxEditLines(pane, lines, 5);

  const struct {
    int sample;
    const char* description;
    int descIndex;
    int line;
  } rows[] = {{0, "Inserted (exists only in target)", 5, 4},
              {1, "Deleted (exists only in source)", 1, 5},
              {2, "Changed", 2, 3},
              {3, "Not Changed", 3, 2}};
  frmColorSchema form;
  WhenShown("frmColorSchema", [&](QWidget* w) {
    EXPECT_EQ(Child<QLabel>(w, "lblGen_0")->text(),
              "Following colors are used to mark differences in the structure of compared objects.");
    for (const auto& r : rows) {
      EXPECT_EQ(Child<QLabel>(w, QStringLiteral("lblGen_%1").arg(r.descIndex))->text(), r.description);
      EXPECT_EQ(SampleColor(w, r.sample), editor.lineBackColor(r.line)) << r.description;
    }
    SaveShot(w, "frmColorSchema");
    Click(w, "cmdCancel");
  });
  form.ShowUp();

  EXPECT_EQ(editor.lineBackColor(1), kWinWhite);  // unset lines stay white in the panes
  EXPECT_EQ(editor.lineBackColor(3), 0xC0FFC0);
  EXPECT_EQ(editor.lineBackColor(4), 0xFDE8C4);
  EXPECT_EQ(editor.lineBackColor(5), 0xC0C0FF);
  EXPECT_EQ(pane.lineCount(), 5);
  EXPECT_EQ(pane.lineText(4), "only in target");
}

TEST_F(ColorLegendTest, EscClosesWhicheverControlHasTheFocus) {
  frmColorSchema form;
  WhenShown("frmColorSchema", [&](QWidget* w) {
    auto* button = Child<QPushButton>(w, "cmdCancel");
    EXPECT_EQ(button->toolTip(), "Close this window (ESC)");
    QTest::keyClick(button, Qt::Key_Escape);
  });
  form.ShowUp();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
