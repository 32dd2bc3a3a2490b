/*
 * Tests how Mark_Differences pairs the lines of a source and a target pane. It writes a flag code
 * into each CompLine and paints every pane line with the colour of its code. The type argument
 * changes the pairing rules: type 10 compares whole lines with exact case, while type 50 pairs
 * lines by their leading name and follows the case option. GetDiffColor maps codes to colours,
 * PaintSyntaxEditLines paints from a CompLine list, and CompArrSetUnsetFlags and CompArrSetFlags
 * fill in flags. FakePane supplies the text and records colours by 1-based line number.
 */
#include "FakePane.h"
#include "compare/LineDiffFlag.h"
#include "compare/modCompareGlobals.h"
#include "compare/modMarkDifferences.h"
#include "core/mdlLog.h"
#include "platform/msgbox/MsgBox.h"

#include <gtest/gtest.h>

namespace {

// The colours GetDiffColor gives for codes 10, 20, 30 and 40, in that order.
constexpr qint32 kWhite = 0xFFFFFF;
constexpr qint32 kGreen = 0xC0FFC0;
constexpr qint32 kBlue = 0xFDE8C4;
constexpr qint32 kRed = 0xC0C0FF;

// CompLine lists are 1-based with an unused entry at index 0, so that entry is skipped; an empty
// list gives no flags.
QVector<qint32> flagsOf(const QList<CompLine>& lines) {
  QVector<qint32> f;
  for (qsizetype i = 1; i < lines.size(); ++i) f << lines[i].Flag;
  return f;
}

// Both ends of the range are included, so numbered("S", 1, 5) gives S1 to S5.
QStringList numbered(const QString& prefix, int from, int to) {
  QStringList l;
  for (int i = from; i <= to; ++i) l << prefix + QString::number(i);
  return l;
}

struct Marked {
  QVector<qint32> source;
  QVector<qint32> target;
  FakePane sourcePane;
  FakePane targetPane;
  // Starts at -1, so a test can see that Mark_Differences wrote the error code.
  qint32 err = -1;
};

Marked mark(const QStringList& s, const QStringList& t, qint32 type, bool caseSensitive = false) {
  Marked m{{}, {}, FakePane(s), FakePane(t)};
  QList<CompLine> src;
  QList<CompLine> tgt;
  CompareOptions o;
  o.caseSensitive = caseSensitive;
  Mark_Differences(src, tgt, m.err, type, m.sourcePane, m.targetPane, o);
  m.source = flagsOf(src);
  m.target = flagsOf(tgt);
  return m;
}

QVector<qint32> repeat(qint32 flag, int n) { return QVector<qint32>(n, flag); }

TEST(MarkDifferences, EqualTextsStayUnpainted) {
  const Marked m = mark({"a", "b"}, {"a", "b"}, 10);
  // When the texts are equal, the CompLine lists stay empty and no pane line is painted.
  EXPECT_TRUE(m.source.isEmpty());
  EXPECT_TRUE(m.sourcePane.colors.isEmpty());
  EXPECT_TRUE(m.targetPane.colors.isEmpty());
  EXPECT_EQ(m.err, 0);
}

TEST(MarkDifferences, EmptyPaneMarksNothing) {
  // A pane that is empty or holds only blanks stops the marking without an error.
  for (const auto& [s, t] : {std::pair{QStringList(), QStringList{"a"}}, std::pair{QStringList{"a"}, QStringList()},
                             std::pair{QStringList{"   "}, QStringList{"a"}}}) {
    const Marked m = mark(s, t, 10);
    EXPECT_TRUE(m.sourcePane.colors.isEmpty());
    EXPECT_TRUE(m.targetPane.colors.isEmpty());
    EXPECT_EQ(m.err, 0);
  }
}

TEST(MarkDifferences, ThreeInsertedTargetLines) {
  const Marked m = mark({"L1", "L2", "L3", "L4", "L5"}, {"L1", "L2", "X1", "X2", "X3", "L3", "L4", "L5"}, 10);
  EXPECT_EQ(m.source, repeat(ldfSame, 5));
  EXPECT_EQ(m.target, (QVector<qint32>{10, 10, 30, 30, 30, 10, 10, 10}));
  EXPECT_EQ(m.targetPane.colors.value(3), kBlue);
  EXPECT_EQ(m.targetPane.colors.value(5), kBlue);
  EXPECT_EQ(m.targetPane.colors.value(6), kWhite);
  for (qint32 i = 1; i <= 5; ++i) EXPECT_EQ(m.sourcePane.colors.value(i), kWhite);
}

// Twenty inserted lines are found and flagged 30, and the source lines after them still pair with
// their equal lines.
TEST(MarkDifferences, TwentyInsertedLinesAreRecognised) {
  const QStringList source = numbered("S", 1, 30);
  const QStringList target = numbered("S", 1, 5) + numbered("X", 1, 20) + numbered("S", 6, 30);
  const Marked m = mark(source, target, 10);
  EXPECT_EQ(m.source, repeat(ldfSame, 30));
  EXPECT_EQ(m.target, repeat(ldfSame, 5) + repeat(ldfOnlyInTarget, 20) + repeat(ldfSame, 25));
}

// With 21 inserted lines the insertion is not found, so lines pair by position. Source 6 to 30 and
// target 6 to 30 are flagged changed, and target 31 to 51 are left over as target-only; 51 is the
// last target line.
TEST(MarkDifferences, TwentyOneInsertedLinesAreNot) {
  const QStringList source = numbered("S", 1, 30);
  const QStringList target = numbered("S", 1, 5) + numbered("X", 1, 21) + numbered("S", 6, 30);
  const Marked m = mark(source, target, 10);
  EXPECT_EQ(m.source, repeat(ldfSame, 5) + repeat(ldfChanged, 25));
  EXPECT_EQ(m.target, repeat(ldfSame, 5) + repeat(ldfChanged, 25) + repeat(ldfOnlyInTarget, 21));
  EXPECT_EQ(m.sourcePane.colors.value(6), kGreen);
  EXPECT_EQ(m.targetPane.colors.value(51), kBlue);
}

TEST(MarkDifferences, LinesMissingInTarget) {
  const Marked m = mark({"L1", "Y1", "Y2", "L2"}, {"L1", "L2"}, 10);
  EXPECT_EQ(m.source, (QVector<qint32>{10, 40, 40, 10}));
  EXPECT_EQ(m.target, (QVector<qint32>{10, 10}));
  EXPECT_EQ(m.sourcePane.colors.value(2), kRed);
}

// When lines swap, the target's B is taken as inserted before A, and the source's B as removed
// after A.
TEST(MarkDifferences, InsertedTargetLinesWinOverRemovedSourceLines) {
  const Marked m = mark({"A", "B"}, {"B", "A"}, 10);
  EXPECT_EQ(m.source, (QVector<qint32>{10, 40}));
  EXPECT_EQ(m.target, (QVector<qint32>{30, 10}));
}

TEST(MarkDifferences, LetterCaseCountsInOrdinaryDefinitions) {
  // Under type 10, case counts even though the case option is off.
  EXPECT_EQ(mark({"SELECT 1"}, {"select 1"}, 10).source, (QVector<qint32>{ldfChanged}));
}

TEST(MarkDifferences, LetterCaseInTablesFollowsTheOption) {
  const Marked folded = mark({"a int"}, {"A INT"}, 50, false);
  EXPECT_EQ(folded.source, (QVector<qint32>{ldfSame}));
  EXPECT_EQ(folded.target, (QVector<qint32>{ldfSame}));
  EXPECT_EQ(folded.targetPane.colors.value(1), kWhite);
  const Marked exact = mark({"a int"}, {"A INT"}, 50, true);
  EXPECT_EQ(exact.source, (QVector<qint32>{ldfChanged}));
  EXPECT_EQ(exact.targetPane.colors.value(1), kGreen);
}

// Columns pair by name whatever their order. b changed type, so it is flagged 20 on both sides,
// and d exists only in the target.
TEST(MarkDifferences, TableColumnsMatchedByName) {
  const Marked m = mark({"a int", "b int", "c int"}, {"c int", "b bigint", "a int", "d int"}, 50);
  EXPECT_EQ(m.source, (QVector<qint32>{10, 20, 10}));
  EXPECT_EQ(m.target, (QVector<qint32>{10, 20, 10, 30}));
  EXPECT_EQ(m.targetPane.colors.value(1), kWhite);
  EXPECT_EQ(m.targetPane.colors.value(2), kGreen);
  EXPECT_EQ(m.targetPane.colors.value(4), kBlue);
  EXPECT_EQ(m.sourcePane.colors.value(2), kGreen);
}

TEST(MarkDifferences, ConstraintPairedOnlyWithIdenticalLine) {
  // Constraint lines pair only with an equal line, here ignoring case. A different column leaves
  // them unpaired, flagged 40 in the source and 30 in the target.
  const Marked m = mark({"a int", "CONSTRAINT pk PRIMARY KEY (a)"}, {"a int", "constraint PK PRIMARY KEY (b)"}, 50);
  EXPECT_EQ(m.source, (QVector<qint32>{10, 40}));
  EXPECT_EQ(m.target, (QVector<qint32>{10, 30}));
  EXPECT_EQ(m.sourcePane.colors.value(2), kRed);
  EXPECT_EQ(m.targetPane.colors.value(2), kBlue);

  const Marked same = mark({"CONSTRAINT pk PRIMARY KEY (a)", "x int"}, {"constraint PK primary key (a)"}, 50);
  EXPECT_EQ(same.source, (QVector<qint32>{10, 40}));
  EXPECT_EQ(same.target, (QVector<qint32>{10}));
}

TEST(MarkDifferences, EmptyChangedLineKeepsItsColour) {
  const Marked m = mark({"a", ""}, {"b", "c"}, 10);
  // The empty source line is flagged changed but gets no colour entry, while the target line it
  // pairs with is painted green.
  EXPECT_EQ(m.source, (QVector<qint32>{20, 20}));
  EXPECT_EQ(m.sourcePane.colors.value(1), kGreen);
  EXPECT_FALSE(m.sourcePane.colors.contains(2));
  EXPECT_EQ(m.targetPane.colors.value(2), kGreen);
}

TEST(MarkDifferences, UnreadablePaneIsReported) {
  QStringList messages;
  int style = 0;
  // The message box and error log handlers are replaced so the failure can be seen without a
  // dialog. Both are restored afterwards.
  const MsgBoxHandler prevBox = SetMsgBoxHandler([&](const MsgBoxRequest& r) {
    messages << r.prompt;
    style = r.style;
    return vbOK;
  });
  const ErrorHandler prevHandler = SetLogErrorHandler([](const ErrorReportArgs&) {});
  FakePane s({"a"});
  FakePane t({"b"});
  t.failOnRead = true;
  QList<CompLine> src;
  QList<CompLine> tgt;
  qint32 err = 0;
  Mark_Differences(src, tgt, err, 10, s, t, CompareOptions());
  SetMsgBoxHandler(prevBox);
  SetLogErrorHandler(prevHandler);

  // A failed read of the target pane sets kPaneReadError, names the failing side in the message,
  // and leaves the source pane unpainted.
  EXPECT_EQ(err, kPaneReadError);
  EXPECT_EQ(messages, QStringList{"Text-to-array conversion failed (err 5) - Target"});
  EXPECT_EQ(style & 0x70, vbInformation);
  EXPECT_TRUE(s.colors.isEmpty());
}

TEST(GetDiffColor, ColourOfEachCode) {
  const std::pair<qint32, qint32> cases[] = {{0, 0x00FFFF}, {10, 0xFFFFFF}, {20, 0xC0FFC0},
                                             {30, 0xFDE8C4}, {40, 0xC0C0FF}, {15, 0}};
  // Codes outside the listed ones, such as 15, give 0.
  for (const auto& [flag, color] : cases) EXPECT_EQ(GetDiffColor(flag), color) << flag;
}

TEST(PaintSyntaxEditLines, CodesZeroAndTenPaintWhiteOthersNothing) {
  FakePane pane({"a", "b", "c", "d"});
  const QList<CompLine> lines{CompLine(), {"a", 0}, {"b", 10}, {"c", 50}, {"d", 5}};
  PaintSyntaxEditLines(pane, lines, 4);
  EXPECT_EQ(pane.colors.value(1), kWhite);
  EXPECT_EQ(pane.colors.value(2), kWhite);
  EXPECT_FALSE(pane.colors.contains(3));
  EXPECT_FALSE(pane.colors.contains(4));
}

TEST(CompArrSetUnsetFlags, StopsAtFirstMarkedLineFromTheEnd) {
  QList<CompLine> lines{CompLine(), {"a", 0}, {"b", 10}, {"c", 0}, {"d", 0}};
  EXPECT_EQ(CompArrSetUnsetFlags(lines, 4, ldfOnlyInSource), 2);
  EXPECT_EQ(flagsOf(lines), (QVector<qint32>{0, 10, 40, 40}));
  QList<CompLine> none;
  CompArrSetFlags(none, 1, 3, ldfSame);
  EXPECT_TRUE(none.isEmpty());
}

}  // namespace
