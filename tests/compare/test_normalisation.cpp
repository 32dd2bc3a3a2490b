#include "FakePane.h"
#include "compare/modCompareObjects.h"
#include "compare/modIgnoreComments.h"
#include "platform/msgbox/MsgBox.h"

#include <gtest/gtest.h>

namespace {

struct StripCase {
  const char* name;
  QString in;
  QString out;
};

class StripComments : public testing::TestWithParam<StripCase> {};

TEST_P(StripComments, GivesExpectedText) {
  EXPECT_EQ(StripCommentsFromProc(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StripComments,
    testing::Values(
        StripCase{"Empty", "", ""},
        StripCase{"NoCommentKeepsBareLf", "a\nb", "a\nb"},
        StripCase{"BareLfBecomesCrLf", "a\nb--x", "a\r\nb"},
        StripCase{"CrLfLeftAlone", "a\r\nb--x", "a\r\nb"},
        StripCase{"WholeLineComment", "A\r\n-- x\r\nB", "A\r\nB"},
        StripCase{"CommentBehindCodeKeepsLf", "X -- c\r\nB", "X \nB"},
        StripCase{"CommentToEndOfText", "SELECT 1 -- note", "SELECT 1 "},
        StripCase{"UnclosedBlock", "a /* x", "a "},
        StripCase{"NestedNotRecognised", "x /* a /* b */ c */", "x  c */"},
        StripCase{"BlockAtLineStartTakesLf", "A\r\n/* x */\r\nB", "A\r\r\nB"},
        StripCase{"BlockAtTextStart", "/* head */SELECT 1", "SELECT 1"},
        // Markers inside literals and identifiers are text, not comments.
        StripCase{"DashesInString", "SELECT '--' AS x", "SELECT '--' AS x"},
        StripCase{"BlockMarkInString", "SELECT '/*', 1 -- c", "SELECT '/*', 1 "},
        StripCase{"DoubledQuoteInString", "SELECT 'it''s -- not' -- yes", "SELECT 'it''s -- not' "},
        StripCase{"BracketAndQuotedIdentifiers", "SELECT [a--b], \"c/*d\" FROM t -- e",
                  "SELECT [a--b], \"c/*d\" FROM t "},
        StripCase{"DoubledBracket", "SELECT [x]]--y] -- z", "SELECT [x]]--y] "},
        StripCase{"QuoteInsideComment", "a -- don't\r\nb 'x'", "a \nb 'x'"},
        StripCase{"BlockMarkInsideLineComment", "-- a /* b\r\nSELECT 1", "\nSELECT 1"},
        StripCase{"SlashStarSlashIsNoClose", "a /*/ b */ c", "a  c"}),
    [](const testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

struct WsCase {
  const char* name;
  QString a;
  QString b;
  bool caseSensitive;
  bool equal;
};

class IgnoreWhiteSpace : public testing::TestWithParam<WsCase> {};

TEST_P(IgnoreWhiteSpace, DecidesEquality) {
  CompareOptions o;
  o.caseSensitive = GetParam().caseSensitive;
  EXPECT_EQ(LinesEqualIgnoringWhiteSpace(GetParam().a, GetParam().b, o), GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoreWhiteSpace,
    testing::Values(WsCase{"TabInsideEqualsBlanks", "a\tb", "a  b", false, true},
                    WsCase{"CaseFolded", "a b", "A B", false, true},
                    WsCase{"CaseSensitive", "a b", "A B", true, false},
                    WsCase{"BothEmpty", "", "", false, true},
                    WsCase{"EmptyAgainstLineBreak", "", "\r\n", false, false},
                    WsCase{"TrailingLineBreakCounts", "a b\r\n", "a b", false, false},
                    WsCase{"BlankRunsAndEnds", "  a   b ", "a b", false, true},
                    WsCase{"LineBreakInside", "a\r\nb", "a b", false, true},
                    WsCase{"WordsJoined", "ab", "a b", false, false},
                    // Tabs at either end are white space like blanks.
                    WsCase{"LeadingTab", "\ta", "a", false, true},
                    WsCase{"TrailingTab", "a\t", "a", false, true},
                    WsCase{"OnlyTabs", "\t\t", "", false, true},
                    WsCase{"TabsAndBlanksAtEnds", " \t a b\t ", "a b", true, true}),
    [](const testing::TestParamInfo<WsCase>& info) { return std::string(info.param.name); });

TEST(ReplaceNonPrintableChars, CollapsesRunsIntoOneBlank) {
  const QString blank = QStringLiteral(" ");
  EXPECT_EQ(ReplaceNonPrintableChars("a\tb", blank), "a b");
  EXPECT_EQ(ReplaceNonPrintableChars("  a  ", blank), " a ");
  EXPECT_EQ(ReplaceNonPrintableChars("a\r\n\r\nb", blank), "a b");
  EXPECT_EQ(ReplaceNonPrintableChars(QString("a") + QChar(0) + "b" + QChar(11) + "c", blank), "a b c");
}

TEST(GetDelimitedWordExtended, PiecesBetweenDelimiters) {
  EXPECT_EQ(GetDelimitedWord_Extended("a b c", 2, " "), "b");
  EXPECT_EQ(GetDelimitedWord_Extended("a b c", 3, " "), "c");
  EXPECT_EQ(GetDelimitedWord_Extended("a  c", 2, " "), "");
  EXPECT_EQ(GetDelimitedWord_Extended("a<>b<>c d", 3, "<>"), "c d");
}

struct ViewCase {
  const char* name;
  QString source;
  QString target;
  QString sourceAfter;
  QString targetAfter;
};

class AdjustViews : public testing::TestWithParam<ViewCase> {};

TEST_P(AdjustViews, AlignsHeaderOnlyForSameView) {
  QString s = GetParam().source;
  QString t = GetParam().target;
  AdjustCreateViewStatements(s, t);
  EXPECT_EQ(s, GetParam().sourceAfter);
  EXPECT_EQ(t, GetParam().targetAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustViews,
    testing::Values(
        ViewCase{"OwnerAndQuoting", "CREATE VIEW [dbo].[v] AS SELECT 1", "create view v as SELECT 1",
                 "CREATE VIEW [dbo].[v] AS SELECT 1", "CREATE VIEW [dbo].[v] as SELECT 1"},
        ViewCase{"AsPositions20Apart", "CREATE VIEW v AS SELECT 1", "CREATE VIEW [abcdefghijklmno].[v] AS SELECT 2",
                 "CREATE VIEW v AS SELECT 1", "CREATE VIEW v AS SELECT 2"},
        ViewCase{"AsPositions21Apart", "CREATE VIEW v AS SELECT 1", "CREATE VIEW [abcdefghijklmnop].[v] AS SELECT 2",
                 "CREATE VIEW v AS SELECT 1", "CREATE VIEW [abcdefghijklmnop].[v] AS SELECT 2"},
        ViewCase{"OtherName", "CREATE VIEW v1 AS SELECT 1", "CREATE VIEW v2 AS SELECT 1",
                 "CREATE VIEW v1 AS SELECT 1", "CREATE VIEW v2 AS SELECT 1"},
        ViewCase{"LeadingBlanksGo", "  CREATE VIEW v AS SELECT 1", "CREATE VIEW dbo.v AS SELECT 2",
                 "CREATE VIEW v AS SELECT 1", "CREATE VIEW v AS SELECT 2"},
        ViewCase{"LfAsLfHeader", "CREATE VIEW dbo.v\nAS\nSELECT 1", "CREATE VIEW v\nAS\nSELECT 2",
                 "CREATE VIEW dbo.v\nAS\nSELECT 1", "CREATE VIEW dbo.v\nAS\nSELECT 2"}),
    [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST(ConvertTestToCompLineArray, SplitsAtCrLfAndCleansLines) {
  QList<CompLine> lines;
  qint32 count = -1;
  ConvertTestToCompLineArray("a\r\nb\r\n", lines, count, true, -1);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[1].Text, "a");
  EXPECT_EQ(lines[2].Text, "b");
  EXPECT_EQ(lines[3].Text, "");
  for (qint32 i = 1; i <= count; ++i) EXPECT_EQ(lines[i].Flag, 0);

  ConvertTestToCompLineArray("a\r\nb", lines, count, false, -1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(lines[2].Text, "\nb");  // later pieces keep the LF of the break until cleaned

  ConvertTestToCompLineArray("", lines, count, true, -1);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(lines.isEmpty());
}

TEST(RemoveLeadingTerminatingLfCr, DropsOneOfEach) {
  QString a = "\nabc\r";
  QString b = "\n\nx\r\r";
  QString c;
  EXPECT_TRUE(RemoveLeadingTerminatingLfCr(a));
  RemoveLeadingTerminatingLfCr(b);
  RemoveLeadingTerminatingLfCr(c);
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "\nx\r");
  EXPECT_EQ(c, "");
}

class OwnerInName : public testing::Test {
 protected:
  void SetUp() override {
    m_prev = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes << r.prompt;
      return vbOK;
    });
  }
  void TearDown() override { SetMsgBoxHandler(m_prev); }
  QStringList boxes;

 private:
  MsgBoxHandler m_prev;
};

TEST_F(OwnerInName, DboInCreateLineIsIgnored) {
  const FakePane s({"CREATE PROCEDURE dbo.p", "AS SELECT 1"});
  const FakePane t({"CREATE PROCEDURE p", "AS SELECT 1"});
  CompareOptions o;
  EXPECT_TRUE(CompareProcs_IgnoreOwnerInName(s, t, o));
  o.caseSensitive = true;
  EXPECT_TRUE(CompareProcs_IgnoreOwnerInName(s, t, o));
}

TEST_F(OwnerInName, OtherDifferencesCount) {
  CompareOptions o;
  EXPECT_FALSE(CompareProcs_IgnoreOwnerInName(FakePane({"CREATE PROCEDURE dbo.p", "AS SELECT 1"}),
                                              FakePane({"CREATE PROCEDURE p", "AS SELECT 2"}), o));
  EXPECT_FALSE(CompareProcs_IgnoreOwnerInName(FakePane({"CREATE PROCEDURE p", "AS SELECT 1"}),
                                              FakePane({"CREATE PROCEDURE p", "AS SELECT 1", ""}), o));
  EXPECT_FALSE(CompareProcs_IgnoreOwnerInName(FakePane(), FakePane({"CREATE PROCEDURE p"}), o));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(OwnerInName, CommentsAndWhiteSpaceOptionsApplyPerLine) {
  const FakePane s({"CREATE PROCEDURE dbo.p -- old name"});
  const FakePane t({"CREATE PROCEDURE p"});
  CompareOptions o;
  o.ignoreComments = true;
  EXPECT_FALSE(CompareProcs_IgnoreOwnerInName(s, t, o));  // a trailing blank is left
  o.ignoreWhitespace = true;
  EXPECT_TRUE(CompareProcs_IgnoreOwnerInName(s, t, o));
}

TEST_F(OwnerInName, UnreadablePaneShowsMessage) {
  FakePane s({"CREATE PROCEDURE p"});
  s.failOnRead = true;
  EXPECT_FALSE(CompareProcs_IgnoreOwnerInName(s, FakePane({"CREATE PROCEDURE p"}), CompareOptions()));
  EXPECT_EQ(boxes, QStringList{"CompareProcs_IgnoreOwnerInName (Source) - error occurred."});
}

struct IdentityCase {
  const char* name;
  qint32 type;
  QString source;
  QString target;
  bool ignoreComments;
  bool ignoreWhitespace;
  bool identical;
  bool caseSensitive = true;
};

class Identity : public testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, Decides) {
  const IdentityCase& c = GetParam();
  CompareOptions o;
  o.ignoreComments = c.ignoreComments;
  o.ignoreWhitespace = c.ignoreWhitespace;
  o.caseSensitive = c.caseSensitive;
  QString s = c.source;
  QString t = c.target;
  EXPECT_EQ(CompareDefinitionTexts(c.type, s, t, o), c.identical);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Identity,
    testing::Values(
        IdentityCase{"CaseCountsWhenSensitive", 10, "SELECT 1", "select 1", false, false, false},
        // As the comparison of one pair decides: the case option holds with
        // or without white space ignored.
        IdentityCase{"CaseFoldedWhenInsensitive", 10, "SELECT 1", "select 1", false, false, true, false},
        IdentityCase{"OtherwiseExact", 10, "SELECT 1", "SELECT  1", false, false, false, false},
        IdentityCase{"WhiteSpaceIgnored", 10, "SELECT\t1\r\nFROM t", "SELECT 1 FROM  t", false, true, true},
        IdentityCase{"CaseFoldedWithWhiteSpace", 10, "SELECT 1", "select 1", false, true, true, false},
        IdentityCase{"CommentsIgnored", 10, "SELECT 1 /* a */", "SELECT 1 /* b */", true, false, true},
        IdentityCase{"CommentsCount", 10, "SELECT 1 /* a */", "SELECT 1 /* b */", false, false, false},
        IdentityCase{"ViewHeaderAligned", 30, "CREATE VIEW [dbo].[v] AS SELECT 1", "CREATE VIEW v AS SELECT 1",
                     false, false, true},
        IdentityCase{"HeaderOnlyForViews", 10, "CREATE VIEW [dbo].[v] AS SELECT 1", "CREATE VIEW v AS SELECT 1",
                     false, false, false},
        // A "--" inside a string does not swallow the rest of the text.
        IdentityCase{"DifferenceAfterStringWithDashes", 10, "SELECT '--'\r\nSELECT 1", "SELECT '--'\r\nSELECT 2",
                     true, false, false},
        IdentityCase{"DifferenceAfterStringWithBlockMark", 10, "SELECT '/*' AS a, 1", "SELECT '/*' AS a, 2", true,
                     true, false}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

TEST(IdentityTexts, CommentOnlyTargetIsLeftEmpty) {
  CompareOptions o;
  o.ignoreComments = true;
  QString s = "CREATE PROCEDURE p AS SELECT 1";
  QString t = "/* nothing here */";
  EXPECT_FALSE(CompareDefinitionTexts(10, s, t, o));
  EXPECT_TRUE(t.isEmpty());
  EXPECT_EQ(s, "CREATE PROCEDURE p AS SELECT 1");
}

}  // namespace
