#include "compare/modCompareAll.h"

#include <gtest/gtest.h>

namespace {

TEST(BuildObjectCountSentence, NoneOneMany) {
  EXPECT_EQ(BuildObjectCountSentence("Target", "views", 0), "There are no views in Target database.");
  EXPECT_EQ(BuildObjectCountSentence("Target", "views", 1), "There is 1 view in Target database.");
  EXPECT_EQ(BuildObjectCountSentence("Target", "views", 2), "There are 2 views in Target database.");
  EXPECT_EQ(BuildObjectCountSentences("tables", 12, 1),
            "There are 12 tables in Source database.\r\nThere is 1 table in Target database.");
}

struct ProceedCase {
  const char* name;
  QString object;
  bool selective;
  QStringList source;
  QStringList target;
  bool proceed;
};

class Proceed : public testing::TestWithParam<ProceedCase> {};

TEST_P(Proceed, Decides) {
  const ProceedCase& c = GetParam();
  EXPECT_EQ(ProceedWithThisObject(c.object, c.selective, c.source, c.target), c.proceed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Proceed,
    testing::Values(ProceedCase{"NotSelective", "Orders", false, {}, {}, true},
                    ProceedCase{"EmptyName", "", false, {"x"}, {"x"}, false},
                    ProceedCase{"EmptySourceSelection", "Orders", true, {}, {"Orders"}, false},
                    ProceedCase{"EmptyTargetSelection", "Orders", true, {"Orders"}, {}, false},
                    ProceedCase{"InSource", "Orders", true, {"a", "Orders"}, {"b"}, true},
                    ProceedCase{"InTarget", "Orders", true, {"a"}, {"Orders"}, true},
                    ProceedCase{"QualifiedEntryIsOtherName", "Orders", true, {"dbo.Orders"}, {"x"}, false},
                    ProceedCase{"LetterCaseCounts", "Orders", true, {"orders"}, {"x"}, false}),
    [](const testing::TestParamInfo<ProceedCase>& info) { return std::string(info.param.name); });

TEST(ElapsedTimeText, TimeOfDayFormat) {
  const QDateTime start(QDate(2024, 1, 1), QTime(10, 0, 0));
  EXPECT_EQ(ElapsedTimeText(start, start), "00:00:00");
  EXPECT_EQ(ElapsedTimeText(start, start.addSecs(3725)), "01:02:05");
  EXPECT_EQ(ElapsedTimeText(start, start.addSecs(86400 + 61)), "00:01:01");
}

TEST(UpdateElapsedTimeLabel, SilentInJsonOutputMode) {
  QStringList captions;
  const auto set = [&](const QString& s) { captions << s; };
  UpdateElapsedTimeLabel(set, QDateTime::currentDateTime(), true);
  EXPECT_TRUE(captions.isEmpty());
  UpdateElapsedTimeLabel(set, QDateTime::currentDateTime().addSecs(-5), false);
  ASSERT_EQ(captions.size(), 1);
  EXPECT_TRUE(captions[0].startsWith("00:00:0")) << captions[0].toStdString();
}

}  // namespace
