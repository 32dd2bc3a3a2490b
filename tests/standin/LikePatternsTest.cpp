// LIKE as SQL Server matches it: %, _, [set], [a-f], [^...], ESCAPE, under
// the comparison's collation, in queries and in CHECK constraints.
#include <gtest/gtest.h>

#include "OneDatabaseTest.h"

namespace {

class LikePatterns : public OneDatabaseTest {
protected:
  void SetUp() override { Open(QStringLiteral("LIKE")); }

  // A query's first column, or "R": refused; `page`, where given, backs the answer.
  struct Answer {
    const char* query;
    const char* answer;
    const char* page = "";
  };
  template <size_t N>
  void expectAnswers(const Answer (&cases)[N]) {
    for (const Answer& c : cases) {
      const QString sql = QString::fromUtf8(c.query);
      SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(sql, QString::fromUtf8(c.page)).toStdString());
      if (QLatin1String(c.answer) == QLatin1String("R"))
        EXPECT_TRUE(failure(sql).startsWith(QLatin1String("50000 SQL Server stand-in cannot run this statement")));
      else
        EXPECT_EQ(FirstColumn(session->execute(sql)), QStringList{QString::fromUtf8(c.answer)});
    }
  }
};

struct Match {
  const char* predicate;  // value LIKE pattern [ESCAPE e], T-SQL literals
  int expected;           // 1 match, 0 none
};

// The LIKE reference's examples and rules: wildcards, sets and ranges, a
// wildcard made plain by brackets or ESCAPE, trailing blanks (those of a
// non-Unicode value ignored, of a Unicode value and of the pattern counted),
// and the collation's case, accent and width rules (a range runs in the
// collation's order: under _CS_AS, aAbBcC...zZ).
const Match kMatches[] = {
    {"'94025' LIKE '[0-9]%'", 1},
    {"'94025' LIKE '[0-9][0-9][0-9][0-9][0-9]'", 1},
    {"'9402' LIKE '[0-9][0-9][0-9][0-9][0-9]'", 0},
    {"'9402A' LIKE '[0-9][0-9][0-9][0-9][0-9]'", 0},
    {"'Carsen' LIKE '[C-P]arsen'", 1},
    {"'Larsen' LIKE '[C-P]arsen'", 1},
    {"'Zarsen' LIKE '[C-P]arsen'", 0},
    {"'Carson' LIKE '[CK]ars[eo]n'", 1},
    {"'Karsen' LIKE '[CK]ars[eo]n'", 1},
    {"'Larson' LIKE '[CK]ars[eo]n'", 0},
    {"'Dean' LIKE '_ean'", 1},
    {"'ean' LIKE '_ean'", 0},
    {"'Mary' LIKE 'M[^c]%'", 1},
    {"'McDonald' LIKE 'M[^c]%'", 0},
    {"'computer science' LIKE '%computer%'", 1},
    {"'compute' LIKE '%computer%'", 0},
    {"'' LIKE '%'", 1},
    {"'abc' LIKE '%b%c'", 1},
    {"'abcbc' LIKE '%bc'", 1},
    {"'b' LIKE '[a-cdf]'", 1},
    {"'d' LIKE '[a-cdf]'", 1},
    {"'e' LIKE '[a-cdf]'", 0},
    {"'-' LIKE '[-acdf]'", 1},
    {"'5%' LIKE '5[%]'", 1},
    {"'55' LIKE '5[%]'", 0},
    {"'a_b' LIKE 'a[_]b'", 1},
    {"'axb' LIKE 'a[_]b'", 0},
    {"'[' LIKE '[[]'", 1},
    {"'a]' LIKE 'a]'", 1},
    {"'a[b' LIKE 'a[b'", 0},
    {"'30% off' LIKE '%30!% off%' ESCAPE '!'", 1},
    {"'30 percent off' LIKE '%30!%%' ESCAPE '!'", 0},
    {"'a!b' LIKE 'a!!b' ESCAPE '!'", 1},
    {"'ab' LIKE 'a!b' ESCAPE '!'", 1},
    {"'a!' LIKE 'a!' ESCAPE '!'", 0},
    {"'abc ' LIKE 'abc'", 1},
    {"'abc  ' LIKE 'abc_'", 1},
    {"N'abc ' LIKE N'abc'", 0},
    {"'abc' LIKE 'abc '", 0},
    {"'ABC' LIKE 'a%c'", 1},
    {"'ABC' COLLATE Latin1_General_CS_AS LIKE 'a%c'", 0},
    {"'ABC' LIKE 'a%c' COLLATE Latin1_General_CS_AS", 0},
    {"N'caf\u00e9' COLLATE Latin1_General_CI_AI LIKE N'CAFE%'", 1},
    {"N'caf\u00e9' COLLATE Latin1_General_CI_AS LIKE N'cafe%'", 0},
    {"N'caf\u00e9' COLLATE Latin1_General_CI_AS LIKE N'caf[a-f]'", 1},
    {"N'caf\u00e9' COLLATE Latin1_General_BIN2 LIKE N'caf[a-f]'", 0},
    {"N'\uff21\uff11' LIKE N'A_'", 1},
    {"N'\uff21\uff11' COLLATE Latin1_General_CI_AS_WS LIKE N'A_'", 0},
    {"N'\u3042' COLLATE Japanese_CI_AS LIKE N'\u30a2'", 1},
    {"N'\u3042' COLLATE Japanese_CI_AS_KS LIKE N'\u30a2'", 0},
    {"'B' COLLATE Latin1_General_CS_AS LIKE '[a-c]'", 1},
    {"'Z' COLLATE Latin1_General_CS_AS LIKE '[a-z]'", 0},
    {"'B' COLLATE Latin1_General_BIN LIKE '[a-c]'", 0},
    {"'b' COLLATE Latin1_General_BIN LIKE '[a-c]'", 1},
    // A binary range holds what sorts between its ends: varchar by code page
    // 1252's bytes (\u0152 is 0x8C), nvarchar by code point.
    {"'\u0152' COLLATE Latin1_General_BIN2 LIKE '[~-\u00ff]'", 1},
    {"N'\u0152' COLLATE Latin1_General_BIN2 LIKE N'[~-\u00ff]'", 0},
    {"'B' LIKE '[^a-c]'", 0},
    // Symbols sort before digits, digits before letters ("Comparing SQL
    // collations to Windows collations", KB 322112), not by code point.
    {"'5' LIKE '[!-~]'", 0},
    {"'a' LIKE '[!-~]'", 0},
    {"'5' LIKE '[#-9]'", 1},
    {"'k' LIKE '[0-z]'", 1},
    // varchar under a SQL collation sorts upper case first (SQL Server 7.0's
    // "Dictionary Order, Case-sensitive"): AaBb...Zz.
    {"'A' COLLATE SQL_Latin1_General_CP1_CS_AS LIKE '[a-z]'", 0},
    {"'Z' COLLATE SQL_Latin1_General_CP1_CS_AS LIKE '[a-z]'", 1},
    {"N'A' COLLATE SQL_Latin1_General_CP1_CS_AS LIKE N'[a-z]'", 1},
};

TEST_F(LikePatterns, MatchesAsTheLikeReferenceSays) {
  for (const Match& m : kMatches) {
    const QString predicate = QString::fromUtf8(m.predicate);
    SCOPED_TRACE(predicate.toStdString());
    EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(predicate))),
              QStringList{QString::number(m.expected)});
    // NOT LIKE is its opposite.
    QString negated = predicate;
    negated.replace(QStringLiteral(" LIKE "), QStringLiteral(" NOT LIKE "));
    EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(negated))),
              QStringList{QString::number(1 - m.expected)});
  }
}

// Characters outside ASCII match and fall in ranges only as comparisons
// decide them (see CollationRulesTest): a letter a-z with one listed accent,
// kana type and width (apart where the collation is sensitive to them, as
// an answer of = needs no order). Where the match turns on anything else, or
// on letters side by side under another locale, LIKE and PATINDEX are
// refused. 'R': refused.
TEST_F(LikePatterns, OutsideAsciiMatchesOnlyWhatComparisonsDecide) {
  const Answer cases[] = {
      {"SELECT CASE WHEN N'\u00e9t\u00e9' LIKE N'[a-z]t[a-f]' THEN 1 ELSE 0 END", "1", "LIKE (Transact-SQL): ranges"},
      {"SELECT CASE WHEN N'\u00e9t\u00e9' COLLATE Latin1_General_CI_AS LIKE N'ete' THEN 1 ELSE 0 END", "0",
       "Collation and Unicode support (_AS)"},
      {"SELECT CASE WHEN N'\u0416mega' LIKE N'_mega' THEN 1 ELSE 0 END", "1", "LIKE (Transact-SQL): _"},
      {"SELECT CASE WHEN N'\u03a9mega' LIKE N'[?]%' THEN 1 ELSE 0 END", "0", "KB 322112: symbols before letters"},
      {"SELECT CASE WHEN N'\u3042' COLLATE Japanese_CI_AS_KS LIKE N'\u30a2' THEN 1 ELSE 0 END", "0",
       "Collation and Unicode support (_KS)"},
      {"SELECT CASE WHEN N'1' COLLATE Turkish_CI_AS LIKE N'[0-9]' THEN 1 ELSE 0 END", "1", "digits in order"},
      {"SELECT PATINDEX(N'%t\u00e9%', N'\u00e9t\u00e9' COLLATE Latin1_General_CI_AS)", "2", "PATINDEX (Transact-SQL)"},
      {"SELECT CASE WHEN N'stra\u00dfe' LIKE N'strasse' THEN 1 ELSE 0 END", "R",
       "String comparison and Collation in SQL Server: ß = ss"},
      {"SELECT CASE WHEN N'\u00f8re' COLLATE Latin1_General_CI_AI LIKE N'o%' THEN 1 ELSE 0 END", "R",
       "a letter without a decomposition"},
      {"SELECT CASE WHEN N'\u0416mega' LIKE N'Z%' THEN 1 ELSE 0 END", "R", "another script against Latin"},
      {"SELECT CASE WHEN N'\u0416' LIKE N'[a-z]' THEN 1 ELSE 0 END", "R", "another script against a range"},
      {"SELECT CASE WHEN N'\u3044' COLLATE Japanese_CI_AS LIKE N'[\u30a2-\u30a6]' THEN 1 ELSE 0 END", "R",
       "the order of kana is Windows' table"},
      {"SELECT CASE WHEN N'\u3042' COLLATE Japanese_CI_AS_KS LIKE N'[\u30a2-\u30a4]' THEN 1 ELSE 0 END", "R",
       "which of hiragana and katakana comes first is not documented"},
      {"SELECT CASE WHEN N'Aa' COLLATE Danish_Norwegian_CI_AS LIKE N'A%' THEN 1 ELSE 0 END", "R",
       "Collation, Danish_Norwegian Vs Latin1_General: 'Aa' is not LIKE 'A%'"},
      {"SELECT CASE WHEN N'i' COLLATE Turkish_CI_AS LIKE N'I' THEN 1 ELSE 0 END", "R", "Introduce the Turkish I issue"},
      {"SELECT PATINDEX(N'%ss%', N'stra\u00dfe')", "R", "String comparison and Collation in SQL Server: ß = ss"},
      {"SELECT CASE WHEN 'caf\u00e9' LIKE 'caf\u00e9' THEN 1 ELSE 0 END", "1", "LIKE (Transact-SQL)"},
      {"SELECT CASE WHEN 'caf\u00e9' LIKE 'caf_' THEN 1 ELSE 0 END", "1", "LIKE (Transact-SQL): _"},
      {"SELECT CASE WHEN 'caf\u00e9' LIKE 'cafe' THEN 1 ELSE 0 END", "R",
       "KB 322112: varchar under a SQL collation follows its SQL sort order"},
      {"SELECT CASE WHEN 'caf\u00e9' LIKE 'caf[a-f]' THEN 1 ELSE 0 END", "R",
       "KB 322112: varchar under a SQL collation follows its SQL sort order"},
  };
  expectAnswers(cases);
}

// Under a non-binary collation a control character may weigh nothing, so
// SQL Server's LIKE may match 'a' + CHAR(9) + 'b' with 'ab'; how is not
// documented, so a match it could decide is refused, one decided whatever it
// weighs (by other characters, inside %) is answered. Under a binary
// collation it is a character as any other. 'R': refused.
TEST_F(LikePatterns, AControlCharacterIsRefusedWhereItCouldDecide) {
  const Answer cases[] = {
      {"SELECT CASE WHEN 'a' + CHAR(9) + 'b' LIKE 'a%b' THEN 1 ELSE 0 END", "1"},
      {"SELECT CASE WHEN 'a' + CHAR(9) + 'b' LIKE '%' THEN 1 ELSE 0 END", "1"},
      {"SELECT CASE WHEN 'x' + CHAR(9) LIKE 'a%' THEN 1 ELSE 0 END", "0"},
      {"SELECT CASE WHEN 'a' + CHAR(9) + 'b' LIKE 'a' + CHAR(9) + 'b' THEN 1 ELSE 0 END", "1"},
      {"SELECT CASE WHEN 'a' + CHAR(9) + 'b' LIKE 'ab' THEN 1 ELSE 0 END", "R"},
      {"SELECT CASE WHEN 'a' + CHAR(9) + 'b' LIKE 'a_b' THEN 1 ELSE 0 END", "R"},
      {"SELECT CASE WHEN 'ab' + CHAR(9) LIKE 'ab' THEN 1 ELSE 0 END", "R"},
      {"SELECT CASE WHEN 'ab' LIKE 'ab' + CHAR(9) THEN 1 ELSE 0 END", "R"},
      {"SELECT CASE WHEN 'ab' + CHAR(9) LIKE '%b' THEN 1 ELSE 0 END", "R"},
      {"SELECT CASE WHEN 'a' + CHAR(9) LIKE '[a-z][a-z]' THEN 1 ELSE 0 END", "R"},
      {"SELECT CASE WHEN N'a' + NCHAR(133) LIKE N'a' THEN 1 ELSE 0 END", "R"},
      {"SELECT PATINDEX('%b%', 'a' + CHAR(9) + 'b')", "R"},
      {"SELECT CASE WHEN ('a' + CHAR(9) + 'b') COLLATE Latin1_General_BIN LIKE 'ab' THEN 1 ELSE 0 END", "0"},
      {"SELECT CASE WHEN ('a' + CHAR(9) + 'b') COLLATE Latin1_General_BIN2 LIKE 'a_b' THEN 1 ELSE 0 END", "1"},
  };
  expectAnswers(cases);
}

// A column's collation and type decide: a case-sensitive column keeps case,
// an nvarchar column counts its trailing blanks, a varchar one does not; the
// pattern may be a parameter, a column or an expression; NULL matches nothing.
TEST_F(LikePatterns, AColumnMatchesUnderItsOwnCollationAndType) {
  session->execute(QStringLiteral(
      "CREATE TABLE dbo.Names (Id int NOT NULL PRIMARY KEY, Ci varchar(20) NULL, "
      "Cs varchar(20) COLLATE Latin1_General_CS_AS NULL, Ai nvarchar(20) COLLATE Latin1_General_CI_AI NULL, "
      "Nv nvarchar(20) NULL, P varchar(20) NULL)"));
  session->execute(QString::fromUtf8("INSERT INTO dbo.Names VALUES (1, 'Smith', 'Smith', N'Jos\u00e9', N'abc ', 'S%')"));
  session->execute(QString::fromUtf8("INSERT INTO dbo.Names VALUES (2, 'smyth', 'smyth', N'Jose', N'abc', 'S_y%')"));
  session->execute(QStringLiteral("INSERT INTO dbo.Names VALUES (3, NULL, NULL, NULL, NULL, NULL)"));
  struct Case {
    const char* where;
    QVariantList params;
    QStringList ids;
  };
  const Case cases[] = {
      {"Ci LIKE 'SM_TH'", {}, {"1", "2"}},
      {"Cs LIKE 'Sm_th'", {}, {"1"}},
      {"Cs LIKE '[A-Z]%'", {}, {"1", "2"}},  // s lies between A and Z in aAbB...zZ
      {"Cs LIKE '[S]%'", {}, {"1"}},
      {"Ai LIKE 'jose'", {}, {"1", "2"}},
      {"Ai NOT LIKE '%e'", {}, {}},
      {"Nv LIKE 'abc'", {}, {"2"}},
      {"Ci LIKE 'smith '", {}, {}},
      {"Ci LIKE ?", {QStringLiteral("s%h")}, {"1", "2"}},
      {"Cs LIKE P COLLATE Latin1_General_CS_AS", {}, {"1"}},  // Cs LIKE P alone: 468
      {"Ci LIKE P", {}, {"1", "2"}},
      {"Cs LIKE LOWER(P COLLATE Latin1_General_CS_AS) + '%'", {}, {"2"}},
      {"Ci LIKE 'x' OR Ci IS NULL", {}, {"3"}},
      {"Ci LIKE '%|%' ESCAPE '|' OR Cs LIKE 'Sm%' ESCAPE '$'", {}, {"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(FirstColumn(session->execute(
                  QStringLiteral("SELECT Id FROM dbo.Names WHERE %1 ORDER BY Id").arg(QLatin1String(c.where)), c.params)),
              c.ids);
  }
  // Of one row, so that no row can come before the error.
  EXPECT_EQ(failure(QStringLiteral("SELECT CASE WHEN Ci LIKE 'a' ESCAPE 'ab' THEN 1 END FROM dbo.Names WHERE Id = 1")),
            "506 The invalid escape character \"ab\" was specified in a LIKE predicate.");
}

// Where a range's order is Windows' own table (two different symbols) the
// match is refused.
TEST_F(LikePatterns, ARangeWhoseOrderIsUndecidedIsRefused) {
  for (const char* sql : {"SELECT CASE WHEN '#' LIKE '[!-/]' THEN 1 ELSE 0 END",
                          "SELECT CASE WHEN 'a#' LIKE 'a[%-/]' THEN 1 ELSE 0 END"}) {
    SCOPED_TRACE(sql);
    EXPECT_TRUE(failure(QString::fromLatin1(sql)).startsWith(QLatin1String("50000 ")));
  }
}

// CHECK constraints written with sets and ranges take the rows that fit and
// refuse the others with 547, on insert, on update and when added WITH CHECK.
TEST_F(LikePatterns, CheckConstraintsWithSetsTakeValidRows) {
  session->execute(QStringLiteral(
      "CREATE TABLE dbo.Authors (Id varchar(11) NOT NULL PRIMARY KEY "
      "CHECK (Id LIKE '[0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]'), "
      "Zip char(5) NULL CONSTRAINT CK_Zip CHECK (Zip LIKE '[0-9][0-9][0-9][0-9][0-9]'), "
      "Code varchar(3) COLLATE Latin1_General_CS_AS NULL, "
      "CONSTRAINT CK_Code CHECK (Code LIKE '[A-Z][A-Z][A-Z]' AND Code NOT LIKE '%[^A-Za-z]%'))"));
  EXPECT_EQ(failure(QStringLiteral("INSERT INTO dbo.Authors VALUES ('172-32-1176', '94025', 'ABC')")), "");
  EXPECT_EQ(failure(QStringLiteral("INSERT INTO dbo.Authors VALUES ('213-46-8915', '94618', NULL)")), "");
  // Not 2134-6-8915: word sort holds it and 213-46-8915 equal but for their
  // hyphens' places, whose order is refused before the check is reached.
  EXPECT_TRUE(failure(QStringLiteral("INSERT INTO dbo.Authors VALUES ('2134-6-8916', '94618', NULL)"))
                  .startsWith(QLatin1String("547 The INSERT statement conflicted with the CHECK constraint")));
  EXPECT_EQ(failure(QStringLiteral("INSERT INTO dbo.Authors VALUES ('238-95-7766', '9461A', NULL)")),
            "547 The INSERT statement conflicted with the CHECK constraint \"CK_Zip\". The conflict occurred in "
            "database \"Db\", table \"dbo.Authors\", column 'Zip'.");
  // Under Latin1_General_CS_AS, a is before A: 'aBC' falls outside [A-Z].
  EXPECT_EQ(failure(QStringLiteral("INSERT INTO dbo.Authors VALUES ('238-95-7766', '94618', 'aBC')")),
            "547 The INSERT statement conflicted with the CHECK constraint \"CK_Code\". The conflict occurred in "
            "database \"Db\", table \"dbo.Authors\".");
  EXPECT_EQ(failure(QStringLiteral("UPDATE dbo.Authors SET Zip = '9402' WHERE Id = '172-32-1176'")),
            "547 The UPDATE statement conflicted with the CHECK constraint \"CK_Zip\". The conflict occurred in "
            "database \"Db\", table \"dbo.Authors\", column 'Zip'.");
  EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT COUNT(*) FROM dbo.Authors"))), QStringList{"2"});
  EXPECT_EQ(failure(QStringLiteral("ALTER TABLE dbo.Authors ADD CONSTRAINT CK_Zip9 CHECK (Zip LIKE '9%')")), "");
  EXPECT_TRUE(failure(QStringLiteral("ALTER TABLE dbo.Authors ADD CONSTRAINT CK_Zip8 CHECK (Zip LIKE '8%')"))
                  .startsWith(QLatin1String("547 The ALTER TABLE statement conflicted with the CHECK constraint \"CK_Zip8\"")));
}

}  // namespace
