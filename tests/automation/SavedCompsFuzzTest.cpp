// Generated hostile stores, from a fixed seed: whatever the file holds, the
// list shows exactly the saved comparisons the replay can run, each under the
// id that runs it, and the windows' names reach the same entries.
#include "AutomationTestSupport.h"

#include "automation/modJSON.h"
#include "automation/modSavedProcess.h"
#include "core/mdlMain.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

namespace {

class SavedCompsFuzz : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    SetMsgBoxSuppressed(true);
    gstrDataFolder = m_dir.path() + u'/';
    gstrIniComps = m_dir.filePath("qvx_comps.ini");
  }

  // One line of a hostile store: section lines, key lines in any case and
  // spacing, repeated and quoted values, stray text, blank lines.
  QByteArray Line(std::mt19937& rng) {
    auto pick = [&rng](std::initializer_list<const char*> items) {
      std::uniform_int_distribution<int> d(0, int(items.size()) - 1);
      return QByteArray(*(items.begin() + d(rng)));
    };
    std::uniform_int_distribution<int> kind(0, 9);
    switch (kind(rng)) {
      case 0:
      case 1:
        return pick({"[", "[ ", "["}) + pick({"A", "a", "B", "Caf\xc3\xa9", "C d", "", "E]x"}) + pick({"]", " ]", "]"});
      case 2: return pick({"", ";Id=5", "junk", "=3", "Id"});
      default: {
        const QByteArray key = pick({"Id", "id", "ID", "CompType", "comptype", "CompMethod", "Name", "name",
                                     "ServerName1", "DbName1", "TableName2", "ServerName2"});
        const QByteArray value = pick({"1", "2", "3", "0", "-1", "7", "9", "x", "", "\"2\"", "'1'", "3abc",
                                       " 2 ", "99999999999", "+3", "\"1"});
        return pick({"", " ", "\t"}) + key + pick({"=", " = ", "="}) + value;
      }
    }
  }

  QTemporaryDir m_dir;
};

}  // namespace

TEST_F(SavedCompsFuzz, ListAndReplayAgree) {
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> count(0, 4), percent(0, 99), smallId(1, 4);
  int roundsListing = 0, roundsLeavingOut = 0;  // the stores exercise both sides
  for (int round = 0; round < 400; ++round) {
    // Sections that mostly look saved, with hostile lines among their keys.
    const QByteArray eol = round % 2 ? "\r\n" : "\n";
    QByteArray content;
    for (int n = count(rng); n > 0; --n) content += Line(rng) + eol;
    for (int section = count(rng) + 1; section > 0; --section) {
      QList<QByteArray> lines;
      if (percent(rng) < 75) {
        lines << "Name=x" << "CompType=" + QByteArray::number(percent(rng) < 85 ? percent(rng) % 2 : 5)
              << "Id=" + QByteArray::number(smallId(rng)) << "ServerName1=s" << "DbName1=d";
        if (percent(rng) < 30) lines << "CompMethod=" + QByteArray::number(percent(rng) % 3 - 1);
      }
      for (int n = count(rng); n > 0; --n) lines.insert(std::uniform_int_distribution<int>(0, int(lines.size()))(rng), Line(rng));
      std::shuffle(lines.begin() + (lines.isEmpty() ? 0 : 1), lines.end(), rng);
      content += "[" + QByteArray(std::initializer_list<const char*>{"A", "a", "B", "Caf\xc3\xa9", "C d", "E"}.begin()
                                      [std::uniform_int_distribution<int>(0, 5)(rng)]) + "]" + eol;
      for (const QByteArray& l : lines) content += l + eol;
    }
    SCOPED_TRACE(content.toStdString());
    {
      QFile f(gstrIniComps);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(content);
    }
    InitResultCollector(0, QString());
    QString error;
    const QJsonDocument doc = QJsonDocument::fromJson(BuildSavedCompsJsonFromFile(gstrIniComps, error).toUtf8());
    ASSERT_TRUE(error.isEmpty());
    const QJsonArray list = doc["saved_comparisons"].toArray();
    roundsListing += list.isEmpty() ? 0 : 1;
    roundsLeavingOut += ResultWarnings().isEmpty() ? 0 : 1;
    QHash<qint32, QString> listed;
    QSet<QString> listedNames;
    for (const QJsonValue& v : list) {
      // An id names one comparison.
      EXPECT_FALSE(listed.contains(v["id"].toInt()));
      listed.insert(v["id"].toInt(), v["name"].toString());
      listedNames.insert(v["name"].toString());
    }
    // The replay by id: every id it can run is listed with that name, and
    // every listed id runs.
    for (qint32 id = 0; id <= 10; ++id) {
      const QString name = GetSavedProcessNameById(id);
      const bool runnable = !name.isEmpty() && SavedProcessDefect(name).isEmpty();
      EXPECT_EQ(runnable, listed.contains(id)) << id;
      if (!runnable) continue;
      EXPECT_EQ(name, listed.value(id));
      SavedProcess d;
      GetSavedProcessDetails(name, d);
      EXPECT_EQ(d.Id, id);
    }
    // The windows' names: the ones the replay accepts are the ones listed.
    for (const QString& name : LoadSavedProcessNames()) {
      if (!SavedProcessDefect(name).isEmpty()) continue;
      EXPECT_TRUE(listedNames.contains(name)) << name.toStdString();
      EXPECT_EQ(listed.value(GetSavedProcessIdByName(name)), name);
    }
  }
  EXPECT_GT(roundsListing, 40);
  EXPECT_GT(roundsLeavingOut, 40);
}
