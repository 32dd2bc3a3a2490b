// Text compares as SQL Server compares it under each collation's flags: case
// (_CS), accents (_AI/_AS), kana type (_KS) and width (_WS), in comparisons,
// keys, ORDER BY, GROUP BY and DISTINCT; binary collations by code point.
// Where ASCII characters decide by an order that is Windows' own table, the
// statement is refused.
#include <gtest/gtest.h>

#include <thread>

#include "OneDatabaseTest.h"

namespace {

// '<', '=', '>': SQL Server's order of a and b under the collation; 'R':
// refused (50000); page: what backs it.
struct Order {
  const char* a;
  const char* b;
  const char* collation;
  char order;
  const char* page;
};

class CollationRules : public OneDatabaseTest {
protected:
  void SetUp() override { Open(QStringLiteral("COLL"), QStringLiteral("15.0.2000.5")); }

  // A query's rows ("|" between cells), or "R": refused.
  struct Answer {
    const char* query;
    const char* answer;
  };
  template <size_t N>
  void expectAnswers(const Answer (&cases)[N]) {
    for (const Answer& c : cases) {
      const QString sql = QString::fromUtf8(c.query);
      SCOPED_TRACE(sql.toStdString());
      if (QLatin1String(c.answer) == QLatin1String("R"))
        EXPECT_TRUE(failure(sql).startsWith(QLatin1String("50000 ")));
      else
        EXPECT_EQ(Rows(session->execute(sql)), QStringList{QString::fromUtf8(c.answer)});
    }
  }

  // Each pair both ways round, through < and = of two literals, nvarchar
  // unless `literal` is "" (varchar).
  template <size_t N>
  void expectOrders(const Order (&cases)[N], const char* literal = "N") {
    const auto quoted = [](const char* s) { return QString::fromUtf8(s).replace(u'\'', QLatin1String("''")); };
    for (const Order& c : cases) {
      for (const bool swapped : {false, true}) {
        const QString a = quoted(swapped ? c.b : c.a), b = quoted(swapped ? c.a : c.b);
        const QString sql = QStringLiteral("SELECT CASE WHEN %4'%1' COLLATE %3 < %4'%2' THEN '<' "
                                           "WHEN %4'%1' COLLATE %3 = %4'%2' THEN '=' ELSE '>' END")
                                .arg(a, b, QLatin1String(c.collation), QLatin1String(literal));
        SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(sql, QString::fromUtf8(c.page)).toStdString());
        if (c.order == 'R') {
          EXPECT_TRUE(failure(sql).startsWith(QLatin1String("50000 SQL Server stand-in cannot run this statement")));
          continue;
        }
        const char order = !swapped || c.order == '=' ? c.order : (c.order == '<' ? '>' : '<');
        EXPECT_EQ(FirstColumn(session->execute(sql)), QStringList{QString(QLatin1Char(order))});
      }
    }
  }
};

enum Answer { Unequal, Equal, Refused };

struct Pair {
  const char* a;
  const char* b;
  const char* collation;
  Answer equal;  // SQL Server's answer to a = b under the collation, or refused
};

// Without _KS a Windows collation is kana-insensitive, without _WS
// width-insensitive ("Collation and Unicode support"); SQL collations compare
// Unicode text the same way. Two different symbols are refused, and so are
// hiragana against katakana under _KS and two widths under _WS: which sorts
// first is not documented, and keys and = are answered through the order.
const Pair kPairs[] = {
    {"cafe", "caf\u00e9", "Latin1_General_CI_AI", Equal},
    {"CAFE", "caf\u00e9", "Latin1_General_CI_AI", Equal},
    {"CAFE", "caf\u00e9", "Latin1_General_CS_AI", Unequal},
    {"cafe", "caf\u00e9", "Latin1_General_CI_AS", Unequal},
    {"cafe", "cafe\u0301", "Latin1_General_CI_AI", Equal},
    {"Ole", "\u00d6le", "Latin1_General_100_CI_AI", Equal},
    {"cafe", "caf\u00e9", "SQL_Latin1_General_CP1_CI_AI", Equal},
    {"cafe", "caf\u00e9", "SQL_Latin1_General_CP1_CI_AS", Unequal},
    {"Cafe", "cafe", "SQL_Latin1_General_CP1_CS_AS", Unequal},
    {"Cafe", "cafe", "SQL_Latin1_General_CP1_CI_AS", Equal},
    {"\uff21\uff11", "A1", "Latin1_General_CI_AS", Equal},
    {"\uff41\uff11", "A1", "Latin1_General_CI_AS", Equal},
    {"\uff21\uff11", "A1", "Latin1_General_CI_AS_WS", Refused},
    {"\uff21\uff11", "A1", "Latin1_General_CI_AS_KS", Equal},
    {"\uff21\uff11", "A1", "SQL_Latin1_General_CP1_CI_AS", Equal},
    {"\uff21\uff11", "A1", "Latin1_General_BIN2", Unequal},
    {"\u3042\u3044", "\u30a2\u30a4", "Japanese_CI_AS", Equal},
    {"\u3042\u3044", "\u30a2\u30a4", "Japanese_CI_AS_KS", Refused},
    {"\u3042\u3044", "\u30a2\u30a4", "Japanese_CI_AS_WS", Equal},
    {"\uff71", "\u30a2", "Japanese_CI_AS", Equal},
    {"\uff71", "\u30a2", "Japanese_CI_AS_KS", Equal},
    {"\uff71", "\u30a2", "Japanese_CI_AS_KS_WS", Refused},
    {"\uff76\uff9e", "\u30ac", "Japanese_CI_AS", Equal},
    {"\uff76\uff9e", "\u30ac", "Japanese_CI_AS_KS_WS", Refused},
    {"\u3042", "\u30a2", "Japanese_BIN", Unequal},
    {"\u3042", "\u30a2", "Japanese_XJIS_140_CI_AS", Equal},
    {"\u3042", "\u30a2", "Japanese_XJIS_140_CI_AS_KS_VSS", Refused},
    {"a_b", "a.b", "Latin1_General_CI_AS", Refused},
    {"cafe", "caf\u00e9", "Latin1_General_100_CI_AI_SC_UTF8", Equal},
    {"cafe", "caf\u00e9", "Latin1_General_100_CI_AS_SC_UTF8", Unequal},
    {"a  ", "a", "Latin1_General_BIN2", Equal},
    {"a  ", "A", "Latin1_General_CI_AI_KS_WS", Equal},
};

TEST_F(CollationRules, ComparisonsFollowEveryFlagOfTheCollationName) {
  for (const Pair& p : kPairs) {
    const QString a = QString::fromUtf8(p.a), b = QString::fromUtf8(p.b);
    SCOPED_TRACE(QStringLiteral("%1 = %2 COLLATE %3").arg(a, b, QLatin1String(p.collation)).toStdString());
    const QString collate = QStringLiteral(" COLLATE ") + QLatin1String(p.collation);
    const QString equal = p.equal == Equal ? QStringLiteral("1") : QStringLiteral("0");
    for (const char* query : {"SELECT CASE WHEN N'%1' = N'%2'%3 THEN 1 ELSE 0 END",
                              "SELECT CASE WHEN N'%1'%3 <> N'%2' THEN 0 ELSE 1 END"}) {
      const QString sql = QString::fromLatin1(query).arg(a, b, collate);
      if (p.equal == Refused) EXPECT_TRUE(failure(sql).startsWith(QLatin1String("50000 "))) << sql.toStdString();
      else EXPECT_EQ(FirstColumn(session->execute(sql)), QStringList{equal});
    }
  }
}

// Two literals compare under the database's collation,
// SQL_Latin1_General_CP1_CI_AS: case and width count for nothing, accents do.
TEST_F(CollationRules, LiteralsCompareUnderTheDatabasesCollation) {
  struct Case {
    const char* predicate;
    int expected;
  };
  const Case cases[] = {
      {"'abc' = 'ABC'", 1},       {"N'\uff21\uff11' = N'A1'", 1}, {"N'caf\u00e9' = N'cafe'", 0},
      {"'a' < 'B'", 1},           {"'b' >= 'A'", 1},                {"'abc ' <> 'ABC'", 0},
      {"'a' = 'A' COLLATE Latin1_General_CS_AS", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.predicate);
    EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END")
                                               .arg(QString::fromUtf8(c.predicate)))),
              QStringList{QString::number(c.expected)});
  }
}

// Every stand-in database has SQL_Latin1_General_CP1_CI_AS: a database asked
// for with another collation is refused loudly rather than answered wrongly.
TEST_F(CollationRules, ADatabaseTakesOnlyTheDefaultCollation) {
  EXPECT_EQ(failure(QStringLiteral("CREATE DATABASE Same COLLATE SQL_Latin1_General_CP1_CI_AS")), "");
  EXPECT_NE(server->database(QStringLiteral("Same")), nullptr);
  EXPECT_TRUE(failure(QStringLiteral("CREATE DATABASE Other COLLATE Latin1_General_CI_AI"))
                  .startsWith(QLatin1String("50000 ")));
  EXPECT_EQ(server->database(QStringLiteral("Other")), nullptr);
  EXPECT_EQ(failure(QStringLiteral("CREATE DATABASE Bad COLLATE Nope")), "448 Invalid collation 'Nope'.");
}

// A primary key, a UNIQUE constraint and a unique index refuse two values the
// column's collation holds equal, with SQL Server's numbers; a column compares,
// groups and counts DISTINCT by the same rule.
TEST_F(CollationRules, KeysGroupsAndDistinctFollowTheColumnsCollation) {
  int n = 0;
  for (const Pair& p : kPairs) {
    const QString a = QString::fromUtf8(p.a), b = QString::fromUtf8(p.b);
    const QString collation = QLatin1String(p.collation);
    SCOPED_TRACE(QStringLiteral("%1 / %2 under %3").arg(a, b, collation).toStdString());
    const QString t = QStringLiteral("T%1").arg(++n);
    session->execute(QStringLiteral("CREATE TABLE dbo.%1 (K nvarchar(10) COLLATE %2 NOT NULL CONSTRAINT PK_%1 PRIMARY KEY, "
                                    "U nvarchar(10) COLLATE %2 NULL CONSTRAINT UQ_%1 UNIQUE, "
                                    "X nvarchar(10) COLLATE %2 NULL, G nvarchar(10) COLLATE %2 NULL)")
                         .arg(t, collation));
    session->execute(QStringLiteral("CREATE UNIQUE INDEX IX_%1 ON dbo.%1 (X)").arg(t));
    session->execute(QStringLiteral("INSERT INTO dbo.%1 (K, U, X, G) VALUES (N'%2', N'%2', N'%2', N'%2')").arg(t, a));
    const QString pk = QStringLiteral("2627 Violation of PRIMARY KEY constraint 'PK_%1'. Cannot insert duplicate key in object 'dbo.%1'.").arg(t);
    const QString uq = QStringLiteral("2627 Violation of UNIQUE KEY constraint 'UQ_%1'. Cannot insert duplicate key in object 'dbo.%1'.").arg(t);
    const QString ix = QStringLiteral("2601 Cannot insert duplicate key row in object 'dbo.%1' with unique index 'IX_%1'.").arg(t);
    if (p.equal == Refused) {
      EXPECT_TRUE(failure(QStringLiteral("INSERT INTO dbo.%1 (K, U, X) VALUES (N'%2', N'%3u2', N'%3x2')").arg(t, b, a))
                      .startsWith(QLatin1String("50000 ")));
      EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT COUNT(*) FROM dbo.%1").arg(t))), QStringList{"1"});
      continue;
    }
    // Each unique column gets values of its own, so only the one tried can
    // clash; they begin with `a`, so that they compare with it and `b`
    // whatever script those are in.
    EXPECT_EQ(failure(QStringLiteral("INSERT INTO dbo.%1 (K, U, X) VALUES (N'%2', N'%3u2', N'%3x2')").arg(t, b, a)).left(pk.size()),
              p.equal == Equal ? pk : QString());
    EXPECT_EQ(failure(QStringLiteral("INSERT INTO dbo.%1 (K, U, X) VALUES (N'%3k3', N'%2', N'%3x3')").arg(t, b, a)).left(uq.size()),
              p.equal == Equal ? uq : QString());
    EXPECT_EQ(failure(QStringLiteral("INSERT INTO dbo.%1 (K, U, X) VALUES (N'%3k4', N'%3u4', N'%2')").arg(t, b, a)).left(ix.size()),
              p.equal == Equal ? ix : QString());
    session->execute(QStringLiteral("INSERT INTO dbo.%1 (K, U, X, G) VALUES (N'%3k5', N'%3u5', N'%3x5', N'%2')").arg(t, b, a));
    const QString groups = p.equal == Equal ? QStringLiteral("1") : QStringLiteral("2");
    EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT COUNT(*) FROM (SELECT G FROM dbo.%1 WHERE G IS NOT NULL "
                                                   "GROUP BY G) x").arg(t))),
              QStringList{groups});
    EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT COUNT(DISTINCT G) FROM dbo.%1").arg(t))), QStringList{groups});
    EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT G FROM dbo.%1 "
                                                   "WHERE G IS NOT NULL) x").arg(t))),
              QStringList{groups});
    EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT COUNT(*) FROM dbo.%1 WHERE G = N'%2'").arg(t, a))),
              QStringList{groups == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1")});
  }
}

// ORDER BY sorts by base letter, then accents left to right, then case with
// lower case first: the order Windows collations give (cote, coté, côte, côté).
TEST_F(CollationRules, OrderByWeighsLettersThenAccentsThenCase) {
  session->execute(QStringLiteral("CREATE TABLE dbo.W (W nvarchar(10) COLLATE Latin1_General_CS_AS NOT NULL)"));
  for (const char* w : {"c\u00f4t\u00e9", "coté", "Cote", "c\u00f4te", "cote", "cotf", "Abc", "abc", "\u00c1bc"})
    session->execute(QStringLiteral("INSERT INTO dbo.W VALUES (N'%1')").arg(QString::fromUtf8(w)));
  struct Case {
    const char* orderBy;
    QStringList ordered;
  };
  const Case cases[] = {
      {"W", {"abc", "Abc", "\u00c1bc", "cote", "Cote", "cot\u00e9", "c\u00f4te", "c\u00f4t\u00e9", "cotf"}},
      {"W COLLATE Latin1_General_CI_AI, W COLLATE Latin1_General_BIN2",
       {"Abc", "abc", "\u00c1bc", "Cote", "cote", "cot\u00e9", "c\u00f4te", "c\u00f4t\u00e9", "cotf"}},
      {"W COLLATE Latin1_General_BIN2",
       {"Abc", "Cote", "abc", "cote", "cotf", "cot\u00e9", "c\u00f4te", "c\u00f4t\u00e9", "\u00c1bc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orderBy);
    QStringList expected;
    for (const QString& w : c.ordered) expected << w;
    EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT W FROM dbo.W ORDER BY ") + QLatin1String(c.orderBy))),
              expected);
  }
}

// Under a Windows collation (and a SQL collation on Unicode text) every
// punctuation mark and symbol sorts before any letter or digit, digits before
// letters, lower case before upper case, hyphens and apostrophes only where
// the rest is equal; what Windows' tables decide beyond that among ASCII
// characters (two symbols, control characters) is refused.
TEST_F(CollationRules, OrderFollowsWindowsClassesAndRefusesTheRest) {
  const Order cases[] = {
      {"_a", "1a", "Latin1_General_CI_AS", '<', "KB 322112 Comparing SQL collations to Windows collations"},
      {"~", "0", "Latin1_General_CS_AS", '<', "KB 322112"},
      {"a b", "ab", "Latin1_General_CI_AS", '<', "KB 322112"},
      {"Order_Items", "OrderItems", "Latin1_General_CI_AS", '<', "KB 322112"},
      {"?mega", "\u0416mega", "Latin1_General_CI_AS", '<', "KB 322112"},
      {"_\u00e9", "1e", "Latin1_General_CI_AS", '<', "KB 322112"},
      {"_+_", "_0_", "SQL_Latin1_General_CP1_CI_AS", '<', "ask.sqlservercentral.com/questions/109765"},
      {"_0_", "A+A", "SQL_Latin1_General_CP1_CI_AS", '<', "ask.sqlservercentral.com/questions/109765"},
      {"A+A", "A0A", "SQL_Latin1_General_CP1_CI_AS", '<', "ask.sqlservercentral.com/questions/109765"},
      {"1a", "aa", "SQL_Latin1_General_CP1_CI_AS", '<', "ask.sqlservercentral.com/questions/109765"},
      {"abc", "abcd", "Latin1_General_CI_AS", '<', "KB 322112"},
      {"abc", "Abc", "Latin1_General_CS_AS", '<', "Collation and Unicode support (_CS)"},
      {"ABC", "abc", "Latin1_General_CI_AS", '=', "Collation and Unicode support (_CI)"},
      {"cote", "cot\u00e9", "Latin1_General_CS_AS", '<', "French collation: When diacritical becomes diabolical"},
      {"cot\u00e9", "c\u00f4te", "Latin1_General_CS_AS", '<', "French collation: When diacritical becomes diabolical"},
      {"\u00e9", "\u00e8", "Latin1_General_CI_AI", '=', "Collation and Unicode support (_AI)"},
      {"co-op", "coop", "Latin1_General_CI_AS", '>', "KB 305704 Windows Collations Ignore Single Quote and Hyphen"},
      {"car's", "cars", "Latin1_General_CI_AI", '>', "KB 305704"},
      {"car's", "carps", "Latin1_General_CI_AI", '>', "KB 305704"},
      {"a-b", "a_b", "SQL_Latin1_General_CP1_CI_AS", '>', "KB 322112 (co_op, coat ... coop, co-op)"},
      {"abc-test", "abctest1", "SQL_Latin1_General_CP1_CI_AS", '<', "Sorting and comparing unicode and binary data (Chad Boyd)"},
      {"car's", "car-s", "Latin1_General_CI_AI", '<', "KB 305704"},
      {"car's-", "car-s'", "Latin1_General_CI_AI", '<', "KB 305704"},
      {"car's", "ca-rs", "Latin1_General_CI_AI", 'R', "KB 305704: marks at different places is Windows' table"},
      {"a_b", "a.b", "Latin1_General_CI_AS", 'R', "the order of symbols is Windows' table"},
      {"a\tb", "ab", "Latin1_General_CI_AS", 'R', "a control character may weigh nothing"},
  };
  expectOrders(cases);
}

// Outside ASCII only letters a-z with one of the listed accents, canonical
// equivalence, and the kana type and width a collation is not sensitive to
// are followed; where anything else decides, the statement is refused
// rather than answered by an order of the stand-in's own. Under another
// locale than Latin1_General its letters, contractions and case rules may
// decide, so only what they cannot touch is answered.
TEST_F(CollationRules, OutsideAsciiOnlyFollowedLettersDecide) {
  const Order cases[] = {
      {"r\u00e9sum\u00e9", "RESUME", "Latin1_General_CI_AI", '=', "Collation and Unicode support (_AI, _CI)"},
      {"\u00e9t\u00e9", "ete", "Latin1_General_CI_AS", '>', "French collation: When diacritical becomes diabolical"},
      {"\u00e9a", "eb", "Latin1_General_CS_AS", '<', "accents count only where the letters are equal"},
      {"\u00e9", "\u00e8", "Latin1_General_CI_AI", '=', "Collation and Unicode support (_AI)"},
      {"caf\u00e9", "cafe\u0301", "Latin1_General_CS_AS", '=', "Collation and Unicode support (canonical equivalence)"},
      {"\u3042\u3044", "\u30a2\u30a4", "Japanese_CI_AS", '=', "Collation and Unicode support (_KS)"},
      {"\uff76\uff9e", "\u30ac", "Japanese_CI_AS", '=', "Collation and Unicode support (_KS, _WS)"},
      {"\uff21\uff11", "a1", "Latin1_General_CI_AS", '=', "Collation and Unicode support (_WS)"},
      {"_\u3042", "\u30a2", "Japanese_CI_AS", '<', "KB 322112: symbols before letters"},
      {"10", "9", "Turkish_CI_AS", '<', "KB 322112: digits in order"},
      {"x1", "X2", "Danish_Norwegian_CI_AS", '<', "digits after a letter make no letter with it"},
      {"Abc", "aBC", "French_CI_AS", '=', "Collation and Unicode support (_CI)"},
      {"stra\u00dfe", "strasse", "Latin1_General_CI_AS", 'R', "String comparison and Collation in SQL Server: ß = ss"},
      {"\u00e6on", "aeon", "Latin1_General_CI_AS", 'R', "The Mysterious Case of the Latin General (œnophile)"},
      {"\u00f8re", "ore", "Latin1_General_CI_AI", 'R', "The Mysterious Case of the Latin General (SIGURÐAR)"},
      {"\u0142\u00f3d\u017a", "lodz", "Latin1_General_CI_AI", 'R', "a letter without a decomposition"},
      {"\u0416mega", "Zmega", "Latin1_General_CI_AS", 'R', "another script against Latin is Windows' table"},
      {"\u03a9mega", "\u0416mega", "Latin1_General_CI_AS", 'R', "two other scripts are Windows' table"},
      {"\u0416", "\u0436", "Latin1_General_CI_AS", 'R', "case of another script is not followed"},
      {"\u01d8", "\u00fc", "Latin1_General_CI_AS", 'R', "two accents on one letter"},
      {"\u00e9", "\u00e8", "Latin1_General_CI_AS", 'R', "which of two accents sorts first is Windows' table"},
      {"a\u20ac", "a$", "Latin1_General_CI_AS", 'R', "symbols outside ASCII are Windows' table"},
      {"a\U0001F600", "a", "Latin1_General_100_CI_AS_SC", 'R', "Collation and Unicode support (supplementary characters)"},
      {"\u3042", "\u3044", "Japanese_CI_AS", 'R', "the order of kana is Windows' table"},
      {"\u3042", "\u30a2", "Japanese_CI_AS_KS", 'R', "which of hiragana and katakana comes first is not documented"},
      {"\uff21", "A", "Latin1_General_CI_AS_WS", 'R', "which width comes first is not documented"},
      {"Aa", "Za", "Danish_Norwegian_CI_AS", 'R', "Collation, Danish_Norwegian Vs Latin1_General (Aa after Za)"},
      {"n1", "ng", "Welsh_100_CI_AS", 'R', "a letter after a letter may make one letter with it"},
      {"i", "I", "Turkish_CI_AS", 'R', "Introduce the Turkish I issue (i and I not equal under _CI)"},
      {"Espa\u00f1ol", "Espanol", "Modern_Spanish_CI_AI", 'R', "Looking into Modern_Spanish and Latin1_General"},
      {"abc", "Abc", "French_CS_AS", 'R', "Selecting Collations: a Windows collation follows its locale"},
      {"co-op", "coop", "French_CI_AS", 'R', "Selecting Collations: a Windows collation follows its locale"},
  };
  expectOrders(cases);
}

// A streamed SELECT whose sort met a refused comparison fails before its
// first row, whatever thread reads on: SQLite hands the first row over before
// it looks at the interrupt.
TEST_F(CollationRules, AStreamedSortRefusedGivesNoRowFirst) {
  session->execute(QStringLiteral("CREATE TABLE dbo.F (K nvarchar(10) NULL)"));
  session->execute(QStringLiteral("INSERT INTO dbo.F VALUES (N'cafe'), (N'cafz'), (N'abc')"));
  QString error;
  QVariantList row;
  try {
    const StandinResult r = session->executeStreaming(QStringLiteral("SELECT K FROM dbo.F ORDER BY K COLLATE French_CI_AI"));
    std::thread([&] {
      try {
        r.sets.value(0).stream->next(&row);
      } catch (const StandinError& e) {
        error = e.message();
      }
    }).join();
  } catch (const StandinError& e) {
    error = e.message();
  }
  EXPECT_TRUE(row.isEmpty());
  EXPECT_TRUE(error.startsWith(QLatin1String("SQL Server stand-in cannot run this statement (how SQL Server weighs")))
      << error.toStdString();
}

// Word sort ("Comparing SQL collations to Windows collations", KB 322112):
// the hyphen and the apostrophe count only where the rest is equal.
TEST_F(CollationRules, HyphensAndApostrophesCountOnlyWhereTheRestIsEqual) {
  session->execute(QStringLiteral("CREATE TABLE dbo.W2 (W nvarchar(10) COLLATE Latin1_General_CI_AS NOT NULL)"));
  const QStringList sorted{"co_op", "coat", "comb", "coop", "co-op", "cork", "went", "were", "we're"};
  for (qsizetype i = sorted.size(); i-- > 0;)
    session->execute(QStringLiteral("INSERT INTO dbo.W2 VALUES (N'%1')").arg(QString(sorted[i]).replace(u'\'', QLatin1String("''"))));
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT W FROM dbo.W2 ORDER BY W"))), sorted);
}

// varchar under a SQL collation sorts by string sort, where the hyphen and
// the apostrophe are symbols as any other ("Comparing SQL collations to
// Windows collations", KB 322112; Windows' SORT_STRINGSORT: co-op, coat,
// comb, coop, cork, we're, went, were), and upper case first under _CS_
// (SQL Server 7.0, "Dictionary Order, Case-sensitive"). nvarchar, and
// varchar under a Windows collation, keep word sort and lower case first.
TEST_F(CollationRules, VarcharUnderSqlCollationsSortsHyphensAsSymbols) {
  session->execute(QStringLiteral(
      "CREATE TABLE dbo.V (V varchar(10) NOT NULL, N nvarchar(10) NOT NULL, "
      "W varchar(10) COLLATE Latin1_General_CI_AS NOT NULL, C varchar(10) COLLATE SQL_Latin1_General_CP1_CS_AS NOT NULL, "
      "CN nvarchar(10) COLLATE SQL_Latin1_General_CP1_CS_AS NOT NULL)"));
  const QStringList words{"coat", "comb", "coop", "co-op", "cork", "went", "were", "we're", "A1", "A-10"};
  for (const QString& w : words)
    session->execute(QStringLiteral("INSERT INTO dbo.V VALUES ('%1', N'%1', '%1', '%1', N'%1')")
                         .arg(QString(w).replace(u'\'', QLatin1String("''"))));
  const QStringList stringSort{"A-10", "A1", "co-op", "coat", "comb", "coop", "cork", "we're", "went", "were"};
  const QStringList wordSort{"A1", "A-10", "coat", "comb", "coop", "co-op", "cork", "went", "were", "we're"};
  struct Case {
    const char* query;
    const QStringList& ordered;
  };
  const Case cases[] = {
      {"SELECT V FROM dbo.V ORDER BY V", stringSort},
      {"SELECT C FROM dbo.V ORDER BY C", stringSort},
      {"SELECT N FROM dbo.V ORDER BY N", wordSort},
      {"SELECT W FROM dbo.V ORDER BY W", wordSort},
      {"SELECT V FROM dbo.V ORDER BY V COLLATE Latin1_General_CI_AS", wordSort},
      {"SELECT N FROM dbo.V ORDER BY N COLLATE SQL_Latin1_General_CP1_CS_AS", wordSort},
      {"SELECT W FROM dbo.V ORDER BY W COLLATE SQL_Latin1_General_CP1_CI_AS", stringSort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(FirstColumn(session->execute(QString::fromLatin1(c.query))), c.ordered);
  }
  session->execute(QStringLiteral("DELETE dbo.V; INSERT INTO dbo.V VALUES ('b', N'b', 'b', 'b', N'b'), "
                                  "('A', N'A', 'A', 'A', N'A'), ('B', N'B', 'B', 'B', N'B'), ('a', N'a', 'a', 'a', N'a')"));
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT C FROM dbo.V ORDER BY C"))),
            (QStringList{"A", "a", "B", "b"}));
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT CN FROM dbo.V ORDER BY CN"))),
            (QStringList{"a", "A", "b", "B"}));
}

// varchar under a SQL collation weighs its code page's characters outside
// ASCII by the SQL sort order's own table (sort order 52 for
// SQL_Latin1_General_CP1_CI_AS), which is not published character by
// character: where one decides, the statement is refused. Identical
// characters, and ASCII deciding first (at the first level over the whole
// text), are answered. Windows collations and nvarchar keep their rules.
TEST_F(CollationRules, VarcharOutsideAsciiUnderSqlCollationsIsRefusedWhereItDecides) {
  const char* sortOrder = "Comparing SQL collations to Windows collations (KB 322112): SQL sort orders for non-Unicode";
  const Order cases[] = {
      {"caf\u00e9", "caf\u00e9", "SQL_Latin1_General_CP1_CI_AS", '=', sortOrder},
      {"\u00e9a", "\u00e9b", "SQL_Latin1_General_CP1_CI_AS", '<', sortOrder},
      {"b\u00e9", "ae", "SQL_Latin1_General_CP1_CI_AS", '>', "KB 322112: letters a-z in order"},
      {"Z\u00f6", "A\u20ac", "SQL_Latin1_General_CP1_CS_AS", '>', "KB 322112: letters a-z in order"},
      {"A\u00e9", "a\u00e9", "SQL_Latin1_General_CP1_CS_AS", '<', "Dictionary Order, Case-sensitive: upper case first"},
      {"Caf\u00e9", "cafe", "SQL_Latin1_General_CP1_CI_AS", 'R', sortOrder},
      {"\u00e9", "f", "SQL_Latin1_General_CP1_CI_AS", 'R', sortOrder},
      {"\u00c4", "a", "SQL_Latin1_General_CP1_CI_AI", 'R', sortOrder},
      {"a\u20ac", "a$", "SQL_Latin1_General_CP1_CI_AS", 'R', sortOrder},
      {"caf", "caf\u00e9", "SQL_Latin1_General_CP1_CI_AS", 'R', sortOrder},
      {"aB", "A\u00e9", "SQL_Latin1_General_CP1_CS_AS", 'R', "case counts only after the letters of the whole text"},
      {"Caf\u00e9", "cafe", "Latin1_General_CI_AS", '>', "Collation and Unicode support: Windows collations"},
  };
  expectOrders(cases, "");
  // nvarchar under the same collation: Windows' rules.
  const Order unicode[] = {{"Caf\u00e9", "cafe", "SQL_Latin1_General_CP1_CI_AS", '>', sortOrder}};
  expectOrders(unicode);

  // A column: equality of the same spelling and an order decided in ASCII
  // are answered; a different spelling met by the search or the sort is not.
  session->execute(QString::fromUtf8("CREATE TABLE dbo.P (V varchar(10) NOT NULL, N nvarchar(10) NOT NULL); "
                                     "INSERT INTO dbo.P VALUES ('Caf\u00e9', N'Caf\u00e9'), ('Bob', N'Bob'), "
                                     "('Zo\u00eb', N'Zo\u00eb')"));
  EXPECT_EQ(FirstColumn(session->execute(QString::fromUtf8("SELECT V FROM dbo.P WHERE V = 'Caf\u00e9'"))),
            QStringList{QString::fromUtf8("Caf\u00e9")});
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT V FROM dbo.P ORDER BY V"))),
            (QStringList{"Bob", QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("Zo\u00eb")}));
  session->execute(QStringLiteral("INSERT INTO dbo.P VALUES ('Cafe', N'Cafe')"));
  for (const char* sql : {"SELECT V FROM dbo.P ORDER BY V", "SELECT V FROM dbo.P WHERE V = 'Caf\u00e9'",
                          "DECLARE @v varchar(10) = 'Cafe' SELECT CASE WHEN @v = 'Caf\u00e9' THEN 1 ELSE 0 END"})
    EXPECT_TRUE(failure(QString::fromUtf8(sql)).startsWith(QLatin1String("50000 SQL Server stand-in cannot run"))) << sql;
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT N FROM dbo.P ORDER BY N"))),
            (QStringList{"Bob", "Cafe", QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("Zo\u00eb")}));
}

// _BIN (not _BIN2) compares Unicode text by its first character's code
// point, then by the bytes stored, each UTF-16 code unit low byte first; a
// character past U+FFFF is two code units like any other. varchar under
// either is by its code page's bytes; equality is by code point under both.
// _BIN2 compares code points ("Collation and Unicode support"), or UTF-16
// code units (Qingsong Yao's "SQL Server's Binary Collations", Solomon
// Rutzky's "Differences Between the Various Binary Collations"): a
// character past U+FFFF against U+E000-U+FFFF, where the two part, is refused.
TEST_F(CollationRules, BinComparesUnicodeTextByItsBytesAfterTheFirstCharacter) {
  const char* bytes = "Collation and Unicode support; Guidelines for Using BIN and BIN2 Collations";
  const char* codeUnits = "Collation and Unicode support; SQL Server's Binary Collations";
  const Order cases[] = {
      {"a\u0100", "a\u00ff", "Latin1_General_BIN", '<', bytes},
      {"a\u0100", "a\u00ff", "Latin1_General_BIN2", '>', "Collation and Unicode support (BIN2: code points)"},
      {"\u0100", "\u00ff", "Latin1_General_BIN", '>', bytes},
      {"a\u0102", "a\u0201", "Latin1_General_100_BIN", '>', bytes},
      {"a\u0152", "a\u00e9", "Latin1_General_BIN", '<', bytes},
      {"\U0001F600", "\uff21", "Latin1_General_100_BIN", '<', bytes},
      {"a\ue03d", "a\U0001F600", "Latin1_General_100_BIN", '>', bytes},
      {"a\u0100 ", "a\u0100", "Latin1_General_BIN", '=', "trailing blanks do not count"},
      {"a", "A", "Japanese_BIN", '>', bytes},
      {"\U0001F600", "\uff21", "Latin1_General_BIN2", 'R', codeUnits},
      {"a\U0001F600", "a\ue000", "Latin1_General_100_BIN2", 'R', codeUnits},
      {"\U0001F600", "\ud55c", "Latin1_General_BIN2", '>', codeUnits},
      {"\U0001F600", "\U00020000", "Latin1_General_BIN2", '<', codeUnits},
      {"a\U0001F600", "a\U0001F600", "Latin1_General_BIN2", '=', codeUnits},
  };
  expectOrders(cases);
  // varchar: code page 1252's bytes, \u0152 0x8C before \u00e9 0xE9, under both.
  const Order codePage[] = {{"a\u0152", "a\u00e9", "Latin1_General_BIN", '<', bytes},
                            {"a\u0152", "a\u00e9", "Latin1_General_BIN2", '<', bytes}};
  expectOrders(codePage, "");

  session->execute(QString::fromUtf8(
      "CREATE TABLE dbo.B (K nvarchar(10) COLLATE Latin1_General_BIN NOT NULL CONSTRAINT PK_B PRIMARY KEY); "
      "INSERT INTO dbo.B VALUES (N'a\u00ff'), (N'a\u0100'), (N'b'), (N'a\u0201'), (N'a\u0102')"));
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT K FROM dbo.B ORDER BY K"))),
            (QStringList{QString::fromUtf8("a\u0100"), QString::fromUtf8("a\u0201"), QString::fromUtf8("a\u0102"),
                         QString::fromUtf8("a\u00ff"), "b"}));
  EXPECT_TRUE(failure(QString::fromUtf8("INSERT INTO dbo.B VALUES (N'a\u0100 ')"))
                  .startsWith(QLatin1String("2627 Violation of PRIMARY KEY constraint 'PK_B'.")));

  // varchar under a _UTF8 binary collation: UTF-8's bytes, in code point
  // order past U+FFFF too ("Collation and Unicode support": UTF-8 support).
  session->execute(QString::fromUtf8(
      "CREATE TABLE dbo.U8 (V varchar(10) COLLATE Latin1_General_100_BIN2_UTF8 NOT NULL); "
      "INSERT INTO dbo.U8 VALUES (N'\U0001F600'), (N'\uff21'), (N'\u20ac'), (N'\u0416'), (N'\u03a9'), (N'\u00e9')"));
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT V FROM dbo.U8 ORDER BY V"))),
            (QStringList{QString::fromUtf8("\u00e9"), QString::fromUtf8("\u03a9"), QString::fromUtf8("\u0416"),
                         QString::fromUtf8("\u20ac"), QString::fromUtf8("\uff21"), QString::fromUtf8("\U0001F600")}));
}

// Literals and expressions over columns say whether they are varchar or
// nvarchar (varchar meeting nvarchar is converted to it); where the
// stand-in cannot tell and the two sorts part, the statement is refused;
// under a binary collation the two are code page 1252's bytes against the
// Unicode text's order ("Guidelines for Using BIN and BIN2 Collations").
// 'R': refused.
TEST_F(CollationRules, TextsOfUnknownTypeAreAnsweredWhereBothSortsAgree) {
  session->execute(QStringLiteral("CREATE TABLE dbo.V2 (V varchar(10) NOT NULL); INSERT INTO dbo.V2 VALUES ('co-op')"));
  const Answer cases[] = {
      {"SELECT CASE WHEN 'co-op' < 'coop' THEN '<' ELSE '>' END", "<"},
      {"SELECT CASE WHEN N'co-op' < N'coop' THEN '<' ELSE '>' END", ">"},
      {"SELECT CASE WHEN 'co-op' < N'coop' THEN '<' ELSE '>' END", ">"},
      {"SELECT CASE WHEN 'co-op' COLLATE SQL_Latin1_General_CP1_CI_AS < 'coop' THEN '<' ELSE '>' END", "<"},
      {"SELECT CASE WHEN 'coat' < 'coop' THEN '<' ELSE '>' END", "<"},
      {"SELECT COUNT(*) FROM dbo.V2 WHERE V + '' < 'coop'", "1"},
      {"SELECT COUNT(*) FROM dbo.V2 WHERE V + N'' < 'coop'", "0"},
      {"SELECT CASE WHEN UPPER(@@SERVERNAME) + 'co-op' < UPPER(@@SERVERNAME) + 'coop' THEN 1 END", "R"},
      {"DECLARE @v varchar(9) = 'a\u0152' SELECT CASE WHEN @v COLLATE Latin1_General_BIN2 < 'a\u00e9' THEN '<' ELSE '>' END",
       "<"},
      {"DECLARE @v nvarchar(9) = N'a\u0152' SELECT CASE WHEN @v COLLATE Latin1_General_BIN2 < N'a\u00e9' THEN '<' ELSE '>' END",
       ">"},
      {"SELECT CASE WHEN CONCAT('a', '\u0152') COLLATE Latin1_General_BIN2 < 'a\u00e9' THEN '<' ELSE '>' END", "R"},
      {"SELECT CASE WHEN CONCAT('a', '\u20ac') COLLATE Latin1_General_BIN < 'a\u00a1' THEN '<' ELSE '>' END", "R"},
      {"SELECT CASE WHEN CONCAT('a', '\u0152') COLLATE Latin1_General_BIN < 'a\u00e9' THEN '<' ELSE '>' END", "<"},
      {"SELECT CASE WHEN CONCAT('a', '\u0152') COLLATE Latin1_General_BIN2 = 'a\u0152' THEN '=' ELSE '<' END", "="},
      {"SELECT CASE WHEN CONCAT('a', 'B') COLLATE Latin1_General_BIN2 < 'ab' THEN '<' ELSE '>' END", "<"},
      {"SELECT CASE WHEN CONCAT('\u00e9', 'a') COLLATE Latin1_General_BIN < '\u00e9b' THEN '<' ELSE '>' END", "<"},
      {"SELECT CASE WHEN CONCAT('a', '\u00e8') COLLATE Latin1_General_BIN2 < 'a\u00e9' THEN '<' ELSE '>' END", "<"},
  };
  expectAnswers(cases);
}

// ORDER BY of a column, varchar or nvarchar, under the same classes; a sort
// meeting two different symbols is refused before any row.
TEST_F(CollationRules, OrderBySortsSymbolsThenDigitsThenLetters) {
  session->execute(QStringLiteral("CREATE TABLE dbo.S (V varchar(10) NOT NULL, N nvarchar(10) NOT NULL)"));
  for (const char* w : {"ab", "a b", "9", "_a", "aa", "1a", "a1"})
    session->execute(QStringLiteral("INSERT INTO dbo.S VALUES ('%1', N'%1')").arg(QLatin1String(w)));
  const QStringList sorted{"_a", "1a", "9", "a b", "a1", "aa", "ab"};
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT V FROM dbo.S ORDER BY V"))), sorted);
  EXPECT_EQ(FirstColumn(session->execute(QStringLiteral("SELECT N FROM dbo.S ORDER BY N DESC"))),
            QStringList(sorted.rbegin(), sorted.rend()));
  session->execute(QStringLiteral("INSERT INTO dbo.S VALUES ('a_b', N'a_b'), ('a.b', N'a.b')"));
  EXPECT_TRUE(failure(QStringLiteral("SELECT N FROM dbo.S ORDER BY N")).startsWith(QLatin1String("50000 ")));
}

// CHARINDEX and REPLACE find text under the same rules: two different
// printable characters alone are unequal whatever their order; a match that
// turns on what is not followed is refused.
TEST_F(CollationRules, CharIndexAndReplaceRefuseWhatComparisonsRefuse) {
  const Answer cases[] = {
      {"SELECT CHARINDEX('-', 'co-op'), CHARINDEX('''', 'car''s')", "3|4"},
      {"SELECT REPLACE('a_b.c', '.', '-'), CHARINDEX('b', 'a_b.c')", "a_b-c|3"},
      {"SELECT CHARINDEX('op', 'co-op'), CHARINDEX('-b', 'a-b')", "4|2"},
      {"SELECT CHARINDEX('-', '''')", "0"},
      {"SELECT CHARINDEX('a-b', 'ab-')", "R"},
      {"SELECT CHARINDEX('o-', 'co-op'), CHARINDEX('x', 'a-b')", "2|0"},
      // nvarchar (an N'' literal, SCHEMA_NAME's sysname) compares by word
      // sort; varchar's characters outside ASCII are its SQL sort order's.
      {"SELECT REPLACE(N'caf\u00e9', 'e', 'x'), REPLACE(SCHEMA_NAME(1) + '\u00e9', 'e', 'x')", "caf\u00e9|dbo\u00e9"},
      {"SELECT REPLACE('caf\u00e9', 'e', 'x')", "R"},
  };
  expectAnswers(cases);
}

// "UPPER (Transact-SQL)", "LOWER (Transact-SQL)": the result is of the
// argument's type and length, each character mapped to one: \u00df stays.
TEST_F(CollationRules, UpperAndLowerMapEachCharacterToOne) {
  EXPECT_EQ(Rows(session->execute(QString::fromUtf8("SELECT UPPER(N'stra\u00dfe'), LOWER(N'STRA\u00dfE'), UPPER('abc')"))),
            QStringList{QString::fromUtf8("STRA\u00dfE|stra\u00dfe|ABC")});
}

}  // namespace
