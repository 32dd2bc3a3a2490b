#include "AutomationTestSupport.h"

#include "automation/modJSON.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

class SavedCompsList : public AutomationTest {
 protected:
  QString Fixture(const QByteArray& content) {
    const QString path = m_dir.filePath("qvx_comps.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return path;
  }
  QString JsonPath() const { return m_dir.filePath("out.json"); }
  QByteArray ReadJson() const {
    QFile f(JsonPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  int EndStatus(const std::function<void()>& run) {
    try {
      run();
    } catch (const ProcessEnded& e) {
      return e.status;
    }
    return -1;
  }

  QTemporaryDir m_dir;
};

}  // namespace

TEST_F(SavedCompsList, TwoEntriesInFileOrder) {
  const QString ini = Fixture(
      "[Zeta]\r\nName= Zeta \r\nCompType=1\r\nServerName1=S1\r\nServerName2=S2\r\nDbName1=db1\r\nDbName2=\r\n"
      "TableName1=\r\nTableName2=\r\nId=4\r\n\r\n"
      "[alpha]\r\nName=alpha\r\nCompType=0\r\nServerName1=A\r\nServerName2=B\r\nDbName1=x\r\nDbName2=y\r\nTableName1=dbo.t\r\n"
      "TableName2=dbo.u\r\nId=1\r\n");
  QString error;
  const QString results = BuildSavedCompsJsonFromFile(ini, error);
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(results, Crlf({"", "  { \"saved_comparisons\":", "   [ ", "    {", "    \"id\": 4,",
                           "    \"name\": \"Zeta\",", "    \"source\": \"S1.db1\",", "    \"target\": \"S2\"",
                           "    }", "    ,", "    {", "    \"id\": 1,", "    \"name\": \"alpha\",",
                           "    \"source\": \"A.x.dbo.t\",", "    \"target\": \"B.y.dbo.u\"", "    }", "   ]", "  }"}));

  gstrJsonOut = JsonPath();
  AddWarning("UNKNOWN_ARG", "w", "");
  ListSavedCompsFromFile(ini);
  EXPECT_EQ(glngExitStatus, 1);
  const QString doc = QString::fromLatin1(ReadJson());
  EXPECT_TRUE(ParsesAsJson(doc));
  EXPECT_TRUE(doc.contains("  \"results\": \r\n  { \"saved_comparisons\":\r\n"));
  EXPECT_EQ(QJsonDocument::fromJson(doc.toLatin1())["results"]["saved_comparisons"][1]["name"].toString(),
            QStringLiteral("alpha"));
}

TEST_F(SavedCompsList, LineRules) {
  // Keys count only at the very start of a line and in their exact case; a
  // later ServerName1 line overwrites an earlier database part.
  const QString ini = Fixture(
      "[a]\nName=First\n name=x\nid=9\nDbName1=early\nServerName1=S\n Id=8\nId=12abc\nCompType=1\n"
      "[b]\n Name=ignored\nname=ignored\nName=Second\nCompType=0\nId=7\n");
  QString error;
  const QJsonDocument doc = QJsonDocument::fromJson(BuildSavedCompsJsonFromFile(ini, error).toUtf8());
  const QJsonArray list = doc["saved_comparisons"].toArray();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0]["id"].toInt(), 12);
  EXPECT_EQ(list[0]["source"].toString(), QStringLiteral("S"));
  EXPECT_EQ(list[1]["name"].toString(), QStringLiteral("Second"));
  EXPECT_EQ(list[1]["id"].toInt(), 7);
  EXPECT_EQ(list[1]["target"].toString(), QString());
}

// Nothing saved yet, an empty file, or only sections that are no comparison:
// an empty list, not a failure.
TEST_F(SavedCompsList, NoSavedComparisonIsAnEmptyList) {
  const char* contents[] = {nullptr, "", "\r\n\r\n", "[a]\r\n"};
  for (const char* content : contents) {
    SCOPED_TRACE(content ? content : "(no file)");
    QFile::remove(m_dir.filePath("qvx_comps.ini"));
    const QString ini = content ? Fixture(content) : m_dir.filePath("qvx_comps.ini");
    InitResultCollector(0, QString());
    gstrJsonOut = JsonPath();
    ListSavedCompsFromFile(ini);
    EXPECT_EQ(glngExitStatus, 0);
    EXPECT_TRUE(ResultErrors().isEmpty());
    const QJsonDocument doc = QJsonDocument::fromJson(ReadJson());
    EXPECT_TRUE(doc["results"]["saved_comparisons"].isArray());
    EXPECT_TRUE(doc["results"]["saved_comparisons"].toArray().isEmpty());
  }
}

// An entry that cannot be run is named with its reason and left out; the
// others are listed, and the run ends with warnings, not with an error.
TEST_F(SavedCompsList, HostileEntriesAreLeftOutByName) {
  const QByteArray good = "[Good]\r\nName=Good\r\nCompType=1\r\nServerName1=S\r\nId=1\r\n";
  struct Case {
    const char* entry;
    const char* warning;
  };
  const Case cases[] = {
      {"[Big]\r\nName=Big\r\nCompType=1\r\nId=99999999999\r\n",
       "Saved comparison 'Big' left out: its id 99999999999 is out of range."},
      {"[Zero]\r\nName=Zero\r\nCompType=1\r\nId=0\r\n", "Saved comparison 'Zero' left out: its id 0 is not valid."},
      {"[NoId]\r\nName=NoId\r\nCompType=1\r\n", "Saved comparison 'NoId' left out: it has no id."},
      {"[Abc]\r\nName=Abc\r\nCompType=abc\r\nId=2\r\n",
       "Saved comparison 'Abc' left out: its comparison type abc is not known."},
      {"[NoType]\r\nName=NoType\r\nId=2\r\n", "Saved comparison 'NoType' left out: it has no comparison type."},
      {"[Seven]\r\nName=Seven\r\nCompType=0\r\nCompMethod=7\r\nId=2\r\n",
       "Saved comparison 'Seven' left out: its comparison method 7 is not known."},
      {"[Twin]\r\nName=Twin\r\nCompType=0\r\nId=1\r\n",
       "Saved comparison 'Twin' left out: its id 1 is that of saved comparison 'Good'."},
      {"[Nameless]\r\nCompType=0\r\nId=2\r\n", "Saved comparison 'Nameless' left out: it has no Name= line."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The bad entry before the good one and after it.
    for (const QByteArray& content : {QByteArray(c.entry) + good, good + c.entry}) {
      const QString ini = Fixture(content);
      InitResultCollector(0, QString());
      gstrJsonOut = JsonPath();
      QFile::remove(JsonPath());
      ListSavedCompsFromFile(ini);
      if (QByteArray(c.entry).startsWith("[Twin]") && content.startsWith("[Twin]")) {
        // The first of two with one id is the one a replay by id reaches.
        EXPECT_EQ(ResultWarnings().size(), 1);
        continue;
      }
      EXPECT_EQ(glngExitStatus, 1);
      EXPECT_TRUE(ResultErrors().isEmpty());
      ASSERT_EQ(ResultWarnings().size(), 1);
      EXPECT_EQ(ResultWarnings()[0].Code, QStringLiteral("BAD_SAVED_COMP"));
      EXPECT_EQ(ResultWarnings()[0].Message, QString::fromLatin1(c.warning));
      const QJsonArray list = QJsonDocument::fromJson(ReadJson())["results"]["saved_comparisons"].toArray();
      ASSERT_EQ(list.size(), 1);
      EXPECT_EQ(list[0]["name"].toString(), QStringLiteral("Good"));
      EXPECT_EQ(list[0]["id"].toInt(), 1);
    }
  }
}

TEST_F(SavedCompsList, WithoutJsonPathTheWriteFails) {
  const QString ini = Fixture("[a]\r\nName=a\r\nId=1\r\n");
  gstrJsonOut.clear();
  ListSavedCompsFromFile(ini);
  EXPECT_EQ(glngExitStatus, 6);
  EXPECT_TRUE(ResultErrors().isEmpty());
}
