#include "core/CoreFixture.h"

#include "core/forms/modSyntaxEdit.h"
#include "platform/paths/SpecialFolders.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "platform/widgets/WinUnits.h"

#include <QApplication>
#include <QClipboard>

namespace {

constexpr qint32 kOld = 0xC0C0FF;
constexpr qint32 kNew = 0xC0FFC0;

struct SyntaxEditTest : CoreFixture {
  SyntaxEditPane pane;
};

}  // namespace

TEST_F(SyntaxEditTest, PaintLineFollowsTheFlag) {
  struct Case { qint32 flag; bool emptyLine; qint32 expected; };
  const Case cases[] = {
      {0, false, kWinWhite},   // unset: white, not the colour passed
      {10, false, kWinWhite},
      {20, false, kNew},
      {30, false, kNew},
      {40, false, kNew},
      {40, true, kOld},        // an empty line keeps its colour
      {50, false, kOld},       // unknown flags change nothing
      {5, false, kOld},
  };
  pane.setText("first\r\n\r\nthird");
  for (const Case& c : cases) {
    const qint32 line = c.emptyLine ? 2 : 1;
    pane.setLineBackColor(line, kOld);
    SyntaxEdit_PaintLine(pane, kNew, c.flag, line);
    EXPECT_EQ(pane.lineBackColor(line), c.expected) << "flag " << c.flag;
  }
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SyntaxEditTest, ClearKeepsOrEmptiesTheText) {
  for (const bool keep : {true, false}) {
    pane.setText("a\r\nb\r\nc");
    for (int line = 1; line <= 3; ++line) pane.setLineBackColor(line, kOld);
    ClearSyntaxEdit(pane, keep);
    EXPECT_EQ(pane.text(), keep ? "a\r\nb\r\nc" : "");
    for (int line = 1; line <= 3; ++line) EXPECT_EQ(pane.lineBackColor(line), kWinWhite);
  }
  ClearSyntaxEdit(pane, false);  // an empty pane stays empty
  EXPECT_EQ(pane.lineCount(), 0);
}

TEST_F(SyntaxEditTest, TextLosesOnlyOuterBlanks) {
  pane.setText("  SELECT 1\r\n");
  EXPECT_EQ(SyntaxEdit_GetText(pane), "SELECT 1\r\n");
  pane.setText("\t x \t");
  EXPECT_EQ(SyntaxEdit_GetText(pane), "\t x \t");
}

TEST_F(SyntaxEditTest, ConvTextToArrayNumbersLinesFromOne) {
  QList<CompLine> lines;
  qint32 err = -1;
  pane.setText("CREATE VIEW v\r\nAS\r\nSELECT 1");
  ASSERT_EQ(SyntaxEdit_ConvTextToArray(pane, lines, err), 3);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[1].Text, "CREATE VIEW v");
  EXPECT_EQ(lines[3].Text, "SELECT 1");
  EXPECT_EQ(lines[3].Flag, 0);

  for (const QString& text : {QString("   "), QString()}) {
    err = -1;
    pane.setText(text);
    EXPECT_EQ(SyntaxEdit_ConvTextToArray(pane, lines, err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(lines.isEmpty());
  }
}

TEST_F(SyntaxEditTest, CopyTakesTheWholeTextWhateverIsSelected) {
  pane.setText("  SELECT a\r\nFROM t ");
  pane.setSelection(0, 2, 0, 8);
  ASSERT_TRUE(pane.hasSelectedText());
  SyntaxEdit_CopyToClipboard(pane);
  EXPECT_EQ(QApplication::clipboard()->text(), "SELECT a\r\nFROM t");
}

TEST_F(SyntaxEditTest, ConfigPathIsInTheProgramFolder) {
  EXPECT_EQ(SyntaxEdit_GetConfigPath(), ProgramFolder() + PathSeparator() + "SyntaxEdit.ini");
}
