/*
 * Tests the handling of constraint names the server generated, so such names do not make otherwise
 * equal definitions differ. HasGeneratedNameForm and GeneratedNameCandidates recognise and collect
 * names by their spelling. ConstraintNameCandidates also collects any name written after
 * CONSTRAINT. AlignGeneratedNames copies source names into target lines that match apart from the
 * name. GeneratedNamesKey builds a comparison key that sets such names aside.
 * AlignGeneratedConstraintNames asks a GeneratedNamesLookup for each side's names before aligning.
 * A GeneratedNames value comes from ByForm (trust the spelling) or Listed (only the given names),
 * and a default-built one counts no name as generated.
 */
#include "compare/GeneratedNames.h"

#include <gtest/gtest.h>

namespace {

// The spelling must match exactly. The cases show that a suffix one digit short, a non-hex letter,
// a lower-case prefix or the IX prefix each fails.
TEST(GeneratedNames, TheFormTheServerGives) {
  const struct {
    const char* name;
    bool generated;
  } cases[] = {
      {"PK__Nums__3BD0198E", true},                  // 2000 and 2005
      {"PK__Nums__3214EC0727D8A0B2", true},          // 2008 on
      {"DF__Nums__Qty__0519C6AF", true},
      {"UQ__Nums__A25C5AA7D6E7F8A9", true},
      {"CK__Orders__Amou__1A14E395", true},
      {"FK__Lines__Order__1B0907CE", true},
      {"PK_Nums", false},
      {"PK__Nums__3BD0198", false},                  // seven digits
      {"IX__Nums__3BD0198E", false},                 // an index is always named
      {"PK__Nums__3BD0198G", false},
      {"pk_nums__3bd0198e", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasGeneratedNameForm(QString::fromLatin1(c.name)), c.generated) << c.name;
  // Candidates appear in text order without repeats, and bracketed words that lack the form, such
  // as [a], are skipped.
  EXPECT_EQ(GeneratedNameCandidates("[a] CONSTRAINT [PK__T__0000000A] x [PK__T__0000000A] [DF__T__c__0000000B]"),
            QStringList({"PK__T__0000000A", "DF__T__c__0000000B"}));
}

struct AlignCase {
  const char* name;
  QString source;
  QString target;
  QString aligned;
  // Defaults to true, so only the case-insensitive instance sets it.
  bool caseSensitive = true;
};

class Align : public testing::TestWithParam<AlignCase> {};

TEST_P(Align, TakesTheSourceNamesOnCorrespondingLinesOnly) {
  const AlignCase& c = GetParam();
  CompareOptions o;
  o.caseSensitive = c.caseSensitive;
  // Both sides use ByForm, so any name with the generated spelling counts on either side.
  EXPECT_EQ(AlignGeneratedNames(c.source, c.target, GeneratedNames::ByForm(), GeneratedNames::ByForm(), o), c.aligned);
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Align,
    testing::Values(
        AlignCase{"KeyAndDefault",
                  "[Qty] [int] NOT NULL CONSTRAINT [DF__N__Qty__00000001] DEFAULT ((0))\r\n\r\n"
                  "CONSTRAINT [PK__N__00000002] PRIMARY KEY CLUSTERED ([Id])\r\n",
                  "[Qty] [int] NOT NULL CONSTRAINT [DF__N__Qty__000000A1] DEFAULT ((0))\r\n\r\n"
                  "CONSTRAINT [PK__N__000000A2] PRIMARY KEY CLUSTERED ([Id])\r\n",
                  "[Qty] [int] NOT NULL CONSTRAINT [DF__N__Qty__00000001] DEFAULT ((0))\r\n\r\n"
                  "CONSTRAINT [PK__N__00000002] PRIMARY KEY CLUSTERED ([Id])\r\n"},
        // A line that differs in more than the name keeps its real name.
        AlignCase{"OtherDifferenceKeepsTheName", "[Qty] [int] NOT NULL CONSTRAINT [DF__N__Qty__00000001] DEFAULT ((0))",
                  "[Qty] [int] NOT NULL CONSTRAINT [DF__N__Qty__000000A1] DEFAULT ((1))",
                  "[Qty] [int] NOT NULL CONSTRAINT [DF__N__Qty__000000A1] DEFAULT ((1))"},
        // A chosen name is no generated one.
        AlignCase{"ChosenAgainstGenerated", "CONSTRAINT [PK_N] PRIMARY KEY CLUSTERED ([Id])",
                  "CONSTRAINT [PK__N__000000A2] PRIMARY KEY CLUSTERED ([Id])",
                  "CONSTRAINT [PK__N__000000A2] PRIMARY KEY CLUSTERED ([Id])"},
        // Lines that moved still find each other.
        AlignCase{"MovedLine", "[a] [int] NULL\r\nINDEX [UQ__N__00000003] ([a])",
                  "INDEX [UQ__N__000000A3] ([a])\r\n[a] [int] NULL", "INDEX [UQ__N__00000003] ([a])\r\n[a] [int] NULL"},
        // Letter case counts only when the comparison is case-sensitive.
        AlignCase{"CaseSensitive", "INDEX [UQ__N__00000003] ([a])", "index [UQ__N__000000A3] ([a])",
                  "index [UQ__N__000000A3] ([a])"},
        AlignCase{"CaseInsensitive", "INDEX [UQ__N__00000003] ([a])", "index [UQ__N__000000A3] ([a])",
                  "index [UQ__N__00000003] ([a])", false}),
    [](const testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST(GeneratedNames, ListedNamesAloneCountFromTheCatalog) {
  const QString source = "CONSTRAINT [PK__N__00000002] PRIMARY KEY CLUSTERED ([Id])";
  const QString target = "CONSTRAINT [PK__N__000000A2] PRIMARY KEY CLUSTERED ([Id])";
  const CompareOptions o;
  // The target's name was chosen by someone, though it has the form.
  EXPECT_EQ(AlignGeneratedNames(source, target, GeneratedNames::Listed({"PK__N__00000002"}), GeneratedNames(), o),
            target);
  // Once both names are listed, the target line takes the source name.
  EXPECT_EQ(AlignGeneratedNames(source, target, GeneratedNames::Listed({"PK__N__00000002"}),
                                GeneratedNames::Listed({"PK__N__000000A2"}), o),
            source);
}

TEST(GeneratedNames, KeySetsAsideOnlyGeneratedNames) {
  const QString text = "TABLE Ord\r\nCONSTRAINT [FK__Ord__CustI__00000004]\r\nFOREIGN KEY [CustId]";
  const struct {
    const char* name;
    QString other;
    GeneratedNames names;
    bool caseSensitive;
    bool same;
  } cases[] = {
      {"OtherGeneratedName", "TABLE Ord\r\nCONSTRAINT [FK__Ord__CustI__000000A4]\r\nFOREIGN KEY [CustId]",
       GeneratedNames::ByForm(), true, true},
      {"OtherColumn", "TABLE Ord\r\nCONSTRAINT [FK__Ord__AltId__000000A4]\r\nFOREIGN KEY [AltId]",
       GeneratedNames::ByForm(), true, false},
      {"NotListedByTheCatalog", "TABLE Ord\r\nCONSTRAINT [FK__Ord__CustI__000000A4]\r\nFOREIGN KEY [CustId]",
       GeneratedNames(), true, false},
      {"LetterCase", "table Ord\r\nCONSTRAINT [FK__Ord__CustI__000000A4]\r\nFOREIGN KEY [CustId]",
       GeneratedNames::ByForm(), true, false},
      {"LetterCaseIgnored", "table Ord\r\nCONSTRAINT [FK__Ord__CustI__000000A4]\r\nFOREIGN KEY [CustId]",
       GeneratedNames::ByForm(), false, true},
  };
  for (const auto& c : cases) {
    CompareOptions o;
    o.caseSensitive = c.caseSensitive;
    // The key for text always uses ByForm. Two texts share a key only when they differ in nothing
    // but generated names that their own GeneratedNames accepts. Letter case counts only when
    // caseSensitive is set.
    EXPECT_EQ(GeneratedNamesKey(text, GeneratedNames::ByForm(), o) == GeneratedNamesKey(c.other, c.names, o), c.same)
        << c.name;
  }
}

TEST(GeneratedNames, AskedOnlyForConstraintTypesWithCandidatesOnBothSides) {
  const QString source = "CONSTRAINT [PK__N__00000002] PRIMARY KEY CLUSTERED ([Id])";
  const QString target = "CONSTRAINT [PK__N__000000A2] PRIMARY KEY CLUSTERED ([Id])";
  const CompareOptions o;
  int asked = 0;
  // Counts calls so each case can check whether the catalog was consulted. Types 50, 60 and 80
  // consult it once per side.
  const GeneratedNamesLookup lookup = [&](int, const QStringList&) {
    ++asked;
    return GeneratedNames::ByForm();
  };
  const struct {
    qint32 type;
    QString target;
    int asked;
    QString aligned;
  } cases[] = {
      {50, target, 2, source},
      {60, target, 2, source},
      {80, target, 2, source},
      {10, target, 0, target},                               // code keeps its names
      {50, source, 0, source},                               // nothing to align
      // Any name after CONSTRAINT is asked about: the catalog may mark it server-named.
      {50, "CONSTRAINT [PK_N] PRIMARY KEY CLUSTERED ([Id])", 2, "CONSTRAINT [PK_N] PRIMARY KEY CLUSTERED ([Id])"},
      {50, "[Id] [int] NOT NULL PRIMARY KEY", 0, "[Id] [int] NOT NULL PRIMARY KEY"},
  };
  for (const auto& c : cases) {
    asked = 0;
    QString aligned = c.target;
    // aligned is rewritten in place, and is left as given when no lookup is made.
    AlignGeneratedConstraintNames(c.type, source, aligned, lookup, o);
    EXPECT_EQ(asked, c.asked) << c.type;
    EXPECT_EQ(aligned, c.aligned) << c.type;
  }
}

// From 2005 on the catalog's is_system_named decides, whatever the spelling:
// a server that names its defaults another way still pairs them.
TEST(GeneratedNames, TheCatalogDecidesWhateverTheSpelling) {
  // Neither name has the generated form, so only the Listed lookup can make them pair.
  const QString source = "[Qty] [int] NOT NULL CONSTRAINT [DF_Nums_Qty_5E1A] DEFAULT ((0))";
  const QString target = "[Qty] [int] NOT NULL CONSTRAINT [DF_Nums_Qty_77B3] DEFAULT ((0))";
  const CompareOptions o;
  QStringList asked[2];
  // Side 0 is the source and 1 the target. Each side lists its own name as server-named and
  // records the candidates it was asked about.
  const GeneratedNamesLookup lookup = [&](int side, const QStringList& candidates) {
    asked[side] = candidates;
    return GeneratedNames::Listed({side == 0 ? "DF_Nums_Qty_5E1A" : "DF_Nums_Qty_77B3"});
  };
  QString aligned = target;
  AlignGeneratedConstraintNames(50, source, aligned, lookup, o);
  EXPECT_EQ(aligned, source);
  EXPECT_EQ(asked[0], QStringList{"DF_Nums_Qty_5E1A"});
  EXPECT_EQ(asked[1], QStringList{"DF_Nums_Qty_77B3"});
  // The name with the generated form comes first although it appears later in the text. Names
  // after CONSTRAINT follow in text order, with ]] read as one ] and the keyword matched in any
  // case.
  EXPECT_EQ(ConstraintNameCandidates("CONSTRAINT [a]]b] x [PK__T__0000000A] constraint [c]"),
            (QStringList{"PK__T__0000000A", "a]b", "c"}));
}

}  // namespace
