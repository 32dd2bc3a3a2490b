// A compare-all run reads every list and every definition over the one
// connection it opens per side, tables, relationships and constraints included.
#include "DriverTestSupport.h"

namespace {

struct ConnectionCase {
  const char* name;
  std::vector<int> ticked;  // dialog indexes: 0 tables, 5 relationships, 6 constraints
  bool ignoreColumnOrder;   // differing tables are read once more for the panes
};

class DriverConnections : public DriverTest, public testing::WithParamInterface<ConnectionCase> {};

TEST_P(DriverConnections, OneConnectionPerSide) {
  const ConnectionCase& c = GetParam();
  Servers();
  gblnAnalyzeConstraints = true;
  gblnIgnoreColSeq = c.ignoreColumnOrder;
  for (int i : c.ticked) dialog.ticks.at(i) = 1;
  CompareAllRunArgs args;
  args.sourceDb = QStringLiteral("CmpSrc");
  args.targetDb = QStringLiteral("CmpTgt");
  ASSERT_TRUE(CompareAll_Structure(dialog, encObjTypes, args));
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_GT(src->statementsRun(), 2) << "the definitions were read";
  EXPECT_EQ(src->connectionsOpened(), 1);
  EXPECT_EQ(tgt->connectionsOpened(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Types, DriverConnections,
    testing::Values(ConnectionCase{"Tables", {0}, false}, ConnectionCase{"TablesColumnOrderIgnored", {0}, true},
                    ConnectionCase{"Relationships", {5}, false}, ConnectionCase{"Constraints", {6}, false},
                    ConnectionCase{"EveryType", {0, 1, 2, 3, 4, 5, 6}, true}),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return std::string(info.param.name); });

}  // namespace
