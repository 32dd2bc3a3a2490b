#include "FakePane.h"
#include "compare/modIgnoreColumnsOrder.h"
#include "compare/modSortTypeArrays.h"
#include "core/mdlLog.h"
#include "platform/msgbox/MsgBox.h"

#include <gtest/gtest.h>

namespace {

struct OrderCase {
  const char* name;
  QStringList source;
  QStringList target;
  bool identical;
};

class ColumnOrder : public testing::TestWithParam<OrderCase> {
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

TEST_P(ColumnOrder, SameLinesInAnyOrder) {
  EXPECT_EQ(CompareProcs_IgnoreColumnsOrder(FakePane(GetParam().source), FakePane(GetParam().target)),
            GetParam().identical);
  EXPECT_TRUE(boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnOrder,
    testing::Values(OrderCase{"Reordered", {"A", "B", "C"}, {"C", "A", "B"}, true},
                    OrderCase{"OtherLetterCase", {"A", "B", "C"}, {"C", "a", "B"}, false},
                    OrderCase{"OtherLineCount", {"A", "B"}, {"B", "A", "A"}, false},
                    OrderCase{"EmptySource", {}, {"A"}, false},
                    OrderCase{"EmptyTarget", {"A"}, {}, false},
                    OrderCase{"TrailingBlankCounts", {"A ", "B"}, {"B", "A"}, false},
                    OrderCase{"BlankLineCounts", {"A", "", "B"}, {"B", "A", "A"}, false},
                    // Lines equal but for letter case still pair up whatever their order.
                    OrderCase{"CaseTwinsInOtherOrder", {"a", "A", "b"}, {"a", "b", "A"}, true}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(ColumnOrder, UnreadablePaneWarns) {
  const ErrorHandler prev = SetLogErrorHandler([](const ErrorReportArgs&) {});
  FakePane target({"A"});
  target.failOnRead = true;
  MsgBoxHandler inner = SetMsgBoxHandler(nullptr);
  int style = 0;
  SetMsgBoxHandler([&](const MsgBoxRequest& r) {
    boxes << r.prompt;
    style = r.style;
    return vbOK;
  });
  EXPECT_FALSE(CompareProcs_IgnoreColumnsOrder(FakePane({"A"}), target));
  SetMsgBoxHandler(inner);
  SetLogErrorHandler(prev);
  EXPECT_EQ(boxes, QStringList{"Ignore Columns Order option (Target) - error occurred."});
  EXPECT_EQ(style & 0x70, vbExclamation);
}

QStringList textsOf(const QList<CompLine>& lines) {
  QStringList t;
  for (qsizetype i = 1; i < lines.size(); ++i) t << lines[i].Text;
  return t;
}

TEST(SortArrayCompLine, AscendingDescendingAndCase) {
  QList<CompLine> lines{CompLine(), {"b", 1}, {"C", 2}, {"a", 3}};
  SortArray_CompLine(lines, true, false);
  EXPECT_EQ(textsOf(lines), (QStringList{"C", "a", "b"}));
  EXPECT_EQ(lines[1].Flag, 2);  // whole records move
  SortArray_CompLine(lines, true, true);
  EXPECT_EQ(textsOf(lines), (QStringList{"a", "b", "C"}));
  SortArray_CompLine(lines, false, true);
  EXPECT_EQ(textsOf(lines), (QStringList{"C", "b", "a"}));
  QList<CompLine> empty;
  SortArray_CompLine(empty, true, true);
  EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
