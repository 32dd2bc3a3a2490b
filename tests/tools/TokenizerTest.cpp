// The character-class tokenizer, and the tokens the reference search cuts a
// definition into.
#include <gtest/gtest.h>

#include "tools/CTokenizer.h"
#include "tools/modNonExistObjects.h"

#include <QStringList>

namespace {

struct Tok {
  QString token;
  QString delimiter;
  bool quoted = false;
  bool operator==(const Tok&) const = default;
};

void PrintTo(const Tok& t, std::ostream* os) {
  QString d = t.delimiter;
  d.replace("\r", "\\r").replace("\n", "\\n");
  *os << "{\"" << t.token.toStdString() << "\", \"" << d.toStdString() << "\"" << (t.quoted ? ", quoted" : "") << "}";
}

struct Case {
  const char* name;
  QString text;
  QString quotes;
  QString separators;
  QString eol;  // "-": the default
  qint32 convert;
  QList<Tok> expected;
};

QList<Tok> Cut(CTokenizer& t) {
  QList<Tok> out;
  Tok tok;
  for (int guard = 0; guard < 100 && t.GetNextToken(tok.token, tok.delimiter, tok.quoted); ++guard) out << tok;
  return out;
}

}  // namespace

TEST(TokenizerTest, CutsTextsByCharacterClass) {
  const QString q = "\"";
  const QString crlf = "\r\n";
  const Case cases[] = {
      {"one character", "x", "", "", "-", 0, {{"x", ""}}},
      {"two words", "ab cd", "", "", "-", 0, {{"ab", ""}, {"cd", ""}}},
      {"last token of one character", "ab c", "", "", "-", 0, {{"ab", ""}, {"c", ""}}},
      {"leading and trailing white space", " \tab\t ", "", "", "-", 0, {{"ab", ""}}},
      {"quoted run with a blank keeps its case", "\"Order Details\" X", q, "", "-", 2,
       {{"Order Details", "", true}, {"x", ""}}},
      {"lower case", "SeLeCt A", "", "", "-", 2, {{"select", ""}, {"a", ""}}},
      {"upper case", "SeLeCt a", "", "", "-", 1, {{"SELECT", ""}, {"A", ""}}},
      {"unknown conversion acts as none", "SeLeCt", "", "", "-", 7, {{"SeLeCt", ""}}},
      {"line feed ends a token", "ab\r\ncd", "", "", crlf, 0, {{"ab", "\n"}, {"cd", ""}}},
      {"run of line ends consumed at once", "ab\r\n\r\n\ncd", "", "", crlf, 0, {{"ab", "\n"}, {"cd", ""}}},
      {"text beginning with a line break", "\r\nab", "", "", crlf, 0, {{"", "\n"}, {"ab", ""}}},
      {"line of blanks", "   \r\nab\r\n   ", "", "", crlf, 0, {{"", "\n"}, {"ab", "\n"}, {"", ""}}},
      {"default line ends", "ab\ncd", "", "", "-", 0, {{"ab", "\n"}, {"cd", ""}}},
      {"separator", "a,b", "", ",", "-", 0, {{"a", ","}, {"b", ""}}},
      {"leading separator", ",a", "", ",", "-", 0, {{"", ","}, {"a", ""}}},
      {"separator after white space", "a , b", "", ",", "-", 0, {{"a", ","}, {"b", ""}}},
      {"quote wins over separator", "a,b,", ",", ",", "-", 0, {{"a", ",", true}, {"b", "", true}}},
      {"separator inside quotes", "\"a,b\",c", q, ",", "-", 0, {{"a,b", ",", true}, {"c", ""}}},
      {"doubled quote gives two tokens", "\"a\"\"b\"", q, "", "-", 0, {{"a", q, true}, {"b", "", true}}},
      {"doubled single quote", "'it''s'", "'", "", "-", 0, {{"it", "'", true}, {"s", "", true}}},
      {"quote right after a token", "ab\"Cd\"", q, "", "-", 2, {{"ab", q, true}, {"Cd", "", true}}},
      {"other quote inside a quoted run", "\"it's\"", "\"'", "", "-", 0, {{"it's", "", true}}},
      {"token right after a closing quote", "\"ab\"cd", q, "", "-", 0, {{"ab", "", true}, {"cd", ""}}},
      {"unterminated quote ends with the text", "\"abc def", q, "", "-", 0, {{"abc def", "", true}}},
      {"unterminated quote ends with its line", "\"abc\r\nx", q, "", crlf, 0, {{"abc", "\n", true}, {"x", ""}}},
      {"empty quoted run", "\"\" a", q, "", "-", 0, {{"", "", true}, {"a", ""}}},
      {"multi-part name is one token", "[dbo].[Orders] o.Id", "", "", "-", 2,
       {{"[dbo].[orders]", ""}, {"o.id", ""}}},
      {"numbers and operators", "1.5e3 <> -2", "", "", "-", 0, {{"1.5e3", ""}, {"<>", ""}, {"-2", ""}}},
      {"comment markers are ordinary", "--x /*y*/", "", "", "-", 0, {{"--x", ""}, {"/*y*/", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTokenizer t;
    t.setQuoteChars(c.quotes);
    t.setSeparatorChars(c.separators);
    if (c.eol != "-") t.setEOLChars(c.eol);
    t.setConvertCase(c.convert);
    t.setText(c.text);
    EXPECT_EQ(Cut(t), c.expected);
    // Past the end: False, nothing returned.
    Tok after{"junk", "junk", true};
    EXPECT_FALSE(t.GetNextToken(after.token, after.delimiter, after.quoted));
    EXPECT_EQ(after, Tok{});
  }
}

TEST(TokenizerTest, DefaultsAndRewinding) {
  CTokenizer t;
  EXPECT_EQ(t.WhiteSpaceChars(), " \t");
  EXPECT_EQ(t.SeparatorChars(), "");
  EXPECT_EQ(t.QuoteChars(), "");
  EXPECT_EQ(t.EOLChars(), "\n\r");
  EXPECT_EQ(t.ConvertCase(), 0);
  Tok tok;
  EXPECT_FALSE(t.GetNextToken(tok.token, tok.delimiter, tok.quoted)) << "text never set";
  t.setText("");
  EXPECT_FALSE(t.GetNextToken(tok.token, tok.delimiter, tok.quoted));
  t.setText("a b");
  ASSERT_TRUE(t.GetNextToken(tok.token, tok.delimiter, tok.quoted));
  EXPECT_EQ(tok.token, "a");
  t.setText("c d");  // starts over
  EXPECT_EQ(Cut(t), (QList<Tok>{{"c", ""}, {"d", ""}}));
  EXPECT_EQ(t.Text(), "c d");
}

TEST(TokenizerTest, SearchTokensOfADefinition) {
  struct TokensCase {
    const char* name;
    QString text;
    QStringList expected;
  };
  const TokensCase cases[] = {
      {"lower case, quoted names kept", "SELECT \"Order Details\" FROM T", {"select", "Order Details", "from", "t"}},
      {"bracketed name with blanks joined", "select [Order  Details] x",
       {"select", "[order details]", "x"}},
      {"bracketed names without blanks stand alone", "from [Orders] [dbo].[Orders] x",
       {"from", "[orders]", "[dbo].[orders]", "x"}},
      {"qualified bracketed name with a blank", "from [dbo].[order details] x", {"from", "[dbo].[order details]", "x"}},
      {"line ends give empty tokens", "a\r\n\r\n  \r\nb", {"a", "", "b"}},
      {"strings cut at blanks", "'abc def' 'x''y'", {"'abc", "def'", "'x''y'"}},
      {"blanks around the text", "   a   ", {"a"}},
  };
  for (const TokensCase& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList tokens;
    qint32 count = -1;
    ASSERT_TRUE(GetTokens(c.text, tokens, count));
    EXPECT_EQ(tokens, c.expected);
    EXPECT_EQ(count, tokens.size());
  }
  QStringList tokens{"left"};
  qint32 count = 5;
  EXPECT_FALSE(GetTokens("   ", tokens, count));
  EXPECT_TRUE(tokens.isEmpty());
  EXPECT_EQ(count, 0);
}
