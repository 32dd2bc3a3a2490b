#include "compare/modCompareObjects.h"

#include <gtest/gtest.h>

namespace {

const QString kSrc = QStringLiteral("Differences in Source:\r\n");
const QString kTgt = QStringLiteral("Differences in Target:\r\n");

struct DiffCase {
  const char* name;
  QString type;
  QString source;
  QString target;
  bool caseSensitive;
  bool ignoreWhitespace;
  QString expected;
};

class Differences : public testing::TestWithParam<DiffCase> {};

TEST_P(Differences, ListsDifferingLines) {
  const DiffCase& c = GetParam();
  CompareOptions o;
  o.caseSensitive = c.caseSensitive;
  o.ignoreWhitespace = c.ignoreWhitespace;
  QString result = QStringLiteral("stale");
  GetDifferences(c.source, c.target, result, c.type, o);
  EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Positional, Differences,
    testing::Values(
        DiffCase{"Equal", "procedures", "a\r\nb", "a\r\nb", false, false, ""},
        DiffCase{"OnlyLetterCase", "procedures", "SELECT a\r\nFROM t", "select a\r\nfrom t", false, false, kTgt},
        DiffCase{"SourceLineMore", "procedures", "a\r\nb\r\nc", "a\r\nb", false, false, kSrc + "c\r\n\r\n"},
        DiffCase{"TargetLineMore", "procedures", "a\r\nb", "a\r\nb\r\nc", false, false, kTgt + "c\r\n\r\n"},
        DiffCase{"TrailingCommaIgnored", "procedures", "a int,\r\nb int", "a int\r\nb int", false, false, kTgt},
        DiffCase{"ChangedLineListedAsWritten", "procedures", "select a\r\nfrom T1", "select a\r\nFrom t2", false,
                 false, kSrc + "from T1\r\n\r\n" + kTgt + "From t2\r\n"},
        DiffCase{"CaseSensitiveKeepsCase", "procedures", "Select 1", "select 1", true, false,
                 kSrc + "Select 1\r\n\r\n" + kTgt + "select 1\r\n"},
        DiffCase{"WhiteSpaceIgnored", "procedures", "a  b\r\nc", "a\tb\r\nc", false, true, kTgt},
        DiffCase{"WhiteSpaceCounts", "procedures", "a  b\r\nc", "a b\r\nc", false, false,
                 kSrc + "a  b\r\n\r\n" + kTgt + "a b\r\n"},
        DiffCase{"WrittenFormListedWhenWhiteSpaceIgnored", "procedures", "a\tb\r\nx", "a c\r\nx", false, true,
                 kSrc + "a\tb\r\n\r\n" + kTgt + "a c\r\n"},
        DiffCase{"RestOfTargetAsItStands", "views", "x", "x\r\nmore  Lines\r\nhere", false, true,
                 kTgt + "more  Lines\r\nhere\r\n\r\n"}),
    [](const testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Tables, Differences,
    testing::Values(
        DiffCase{"OrderDoesNotMatter", "tables", "a int\r\nb int\r\nCONSTRAINT pk PRIMARY KEY (a)",
                 "CONSTRAINT pk PRIMARY KEY (a)\r\nb int\r\na int", false, false, kTgt},
        DiffCase{"ChangedColumnInOwnCase", "tables", "a int\r\nb int", "a bigint\r\nB int", false, false,
                 kSrc + "a int\r\n\r\n" + kTgt + "a bigint\r\n"},
        DiffCase{"CaseSensitiveColumn", "Tables", "a int", "A INT", true, false, kSrc + "a int\r\n\r\n" + kTgt +
                 "A INT\r\n"},
        DiffCase{"ConstraintMatchedByName", "tables", "a int\r\nCONSTRAINT pk1 PRIMARY KEY (a)",
                 "a int\r\nCONSTRAINT pk2 PRIMARY KEY (a)", false, false,
                 kSrc + "CONSTRAINT pk1 PRIMARY KEY (a)\r\n\r\n" + kTgt + "CONSTRAINT pk2 PRIMARY KEY (a)\r\n"},
        DiffCase{"ConstraintChanged", "tables", "CONSTRAINT pk PRIMARY KEY (a)", "CONSTRAINT pk PRIMARY KEY (b)",
                 false, false, kSrc + "CONSTRAINT pk PRIMARY KEY (a)\r\n\r\n" + kTgt +
                 "CONSTRAINT pk PRIMARY KEY (b)\r\n"},
        DiffCase{"ColumnOnlyInTarget", "tables", "a int", "a int\r\n  c int  ", false, false, kTgt + "c int\r\n"},
        DiffCase{"TrailingCommaCountsForTables", "tables", "a int,", "a int", false, false,
                 kSrc + "a int,\r\n\r\n" + kTgt + "a int\r\n"},
        DiffCase{"SharedPartnerListedTwice", "tables", "a int\r\na bigint", "a char", false, false,
                 kSrc + "a int\r\na bigint\r\n\r\n" + kTgt + "a char\r\na char\r\n"}),
    [](const testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

TEST(FindMatchingIndex, FirstWordOrConstraintName) {
  QList<CompLine> target{CompLine(), {"", 0}, {"  a int", 0}, {"CONSTRAINT pk1 x", 0}, {"constraint PK2 y", 0},
                         {"INDEX ix1 z", 0}, {"a bigint", 0}};
  const qint32 n = qint32(target.size() - 1);
  EXPECT_EQ(FindMatchingIndex("A BIGINT", target, n), 2);
  EXPECT_EQ(FindMatchingIndex("CONSTRAINT PK2 Q", target, n), 4);
  EXPECT_EQ(FindMatchingIndex("index IX1", target, n), 5);
  EXPECT_EQ(FindMatchingIndex("CONSTRAINT pk3 x", target, n), -1);
  EXPECT_EQ(FindMatchingIndex("b int", target, n), -1);
  EXPECT_EQ(FindMatchingIndex("a int", target, 1), -1);  // only lines up to the count
  EXPECT_EQ(FindMatchingIndex("a int", QList<CompLine>(), 0), -1);
}

TEST(LinesEqualIgnoringTrailingComma, OneFinalCommaOnly) {
  EXPECT_TRUE(LinesEqualIgnoringTrailingComma("a int,", "a int"));
  EXPECT_TRUE(LinesEqualIgnoringTrailingComma(" a ,", "a"));
  EXPECT_FALSE(LinesEqualIgnoringTrailingComma("a int, ", "a int"));
  EXPECT_FALSE(LinesEqualIgnoringTrailingComma("a int,,", "a int"));
}

TEST(GetDifferences, CancelKeepsWhatWasFound) {
  qint32 asked = 0;
  QString result;
  GetDifferences("a\r\nb\r\nc", "x\r\ny\r\nz", result, "procedures", CompareOptions(), [&] { return ++asked > 1; });
  EXPECT_EQ(result, kSrc + "a\r\n\r\n" + kTgt + "x\r\n");

  GetDifferences("a\r\nb", "x", result, "procedures", CompareOptions(), [] { return true; });
  EXPECT_EQ(result, kTgt);
}

TEST(AppendObjectDifferencesToReport, FirstObjectStartsTheBlock) {
  const QString rule = QString(43, QLatin1Char('='));
  QString details = QStringLiteral("left over from the previous type");
  AppendObjectDifferencesToReport(details, "procedures", "p1", 1, "a", "b", CompareOptions());
  const QString first = "\r\n" + rule + "\r\n\r\nDetailed list of differences between compared procedures\r\n" +
                        "\r\n1. p1\r\n\r\n" + kSrc + "a\r\n\r\n" + kTgt + "b\r\n";
  EXPECT_EQ(details, first);

  AppendObjectDifferencesToReport(details, "procedures", "p2", 2, "c", "c\r\nd", CompareOptions());
  EXPECT_EQ(details, first + "\r\n2. p2\r\n\r\n" + kTgt + "d\r\n\r\n");
}

}  // namespace
