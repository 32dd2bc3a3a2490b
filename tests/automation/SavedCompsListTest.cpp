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
      "[alpha]\r\nName=alpha\r\nServerName1=A\r\nServerName2=B\r\nDbName1=x\r\nDbName2=y\r\nTableName1=dbo.t\r\n"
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
      "[a]\nName=First\n name=x\nid=9\nDbName1=early\nServerName1=S\n Id=8\nId=12abc\n"
      "[b]\n Name=ignored\nname=ignored\nName=Second\nId=\n");
  QString error;
  const QJsonDocument doc = QJsonDocument::fromJson(BuildSavedCompsJsonFromFile(ini, error).toUtf8());
  const QJsonArray list = doc["saved_comparisons"].toArray();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0]["id"].toInt(), 12);
  EXPECT_EQ(list[0]["source"].toString(), QStringLiteral("S"));
  EXPECT_EQ(list[1]["name"].toString(), QStringLiteral("Second"));
  EXPECT_EQ(list[1]["id"].toInt(), 0);
  EXPECT_EQ(list[1]["target"].toString(), QString());
}

TEST_F(SavedCompsList, NoListEndsWithEngineError) {
  struct Case { const char* content; const char* message; };
  const Case cases[] = {
      {nullptr, "ListSavedComps failed: no list of saved comparisons Error: File missing: "},
      {"", "ListSavedComps failed: no list of saved comparisons Error: File is empty: "},
      {"[a]\r\nCompType=1\r\n", "ListSavedComps failed: no list of saved comparisons Error: There are no saved comparisons"},
      {"[a]\r\nId=3\r\nName=a\r\n", "ListSavedComps failed: Subscript out of range"},
      {"[a]\r\nName=a\r\nId=99999999999\r\n", "ListSavedComps failed: Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    QFile::remove(m_dir.filePath("qvx_comps.ini"));
    const QString ini = c.content ? Fixture(c.content) : m_dir.filePath("qvx_comps.ini");
    for (bool withPath : {true, false}) {
      InitResultCollector(0, QString());
      QFile::remove(JsonPath());
      gstrJsonOut = withPath ? JsonPath() : QString();
      EXPECT_EQ(EndStatus([&] { ListSavedCompsFromFile(ini); }), 5);
      ASSERT_EQ(ResultErrors().size(), 1);
      EXPECT_EQ(ResultErrors()[0].Code, QStringLiteral("ENGINE_ERROR"));
      EXPECT_TRUE(ResultErrors()[0].Message.startsWith(QString::fromLatin1(c.message)));
      EXPECT_EQ(QFile::exists(JsonPath()), withPath);
      if (withPath) {
        EXPECT_TRUE(QJsonDocument::fromJson(ReadJson())["results"].isNull());
      }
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
