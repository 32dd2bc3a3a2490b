#include <gtest/gtest.h>

#include "core/CCommandArgs.h"
#include "platform/msgbox/MsgBox.h"

#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

Pairs Split(const QString& delim, const QString& text) {
  CCommandArgs args;
  args.SetDelim(delim);
  args.SetTestString(text);
  args.Parse();
  Pairs pairs;
  for (qint16 i = 1; i <= args.Count(); ++i) pairs.emplace_back(args.Key(i), args.Value(i));
  return pairs;
}

TEST(CCommandArgs, ParseCases) {
  struct Case { const char* delim; const char* text; Pairs expected; };
  const Case cases[] = {
      {"/", "/a 1 /b", {{"a", "1"}, {"b", "b"}}},
      {"/", "/a//b", {{"a", "a"}, {"", ""}, {"b", "b"}}},  // doubled delimiter: empty pair
      {"/", "lead /x  two words  ", {{"x", "two words"}}},  // text before the first one is skipped
      {"/", "no delimiter", {}},
      {"-", "-Key   Value-k2 v2", {{"Key", "Value"}, {"k2", "v2"}}},
      {"AND", "andx 1 AnDy", {{"x", "1"}, {"y", "y"}}},  // delimiter found in any case
      {"/", "/ a", {{"", "a"}}},  // the key ends at the first blank
      {"--", "--a 1 --b 2", {{"a", "1"}, {"b", "2"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.delim, c.text), c.expected) << c.text;
}

TEST(CCommandArgs, EmptyDelimiterOrTextKeepsEarlierPairs) {
  CCommandArgs args;
  args.SetDelim("/");
  args.SetTestString("/a 1");
  args.Parse();
  ASSERT_EQ(args.Count(), 1);
  args.SetTestString("");
  args.Parse();
  EXPECT_EQ(args.Count(), 1);
  args.SetTestString("/b");
  args.SetDelim("");
  args.Parse();
  EXPECT_EQ(args.Value(1), "1");
}

TEST(CCommandArgs, ItemByKeyOrNumber) {
  CCommandArgs args;
  args.SetDelim("/");
  args.SetTestString("/Server srv1 /Db master /2 two");
  args.Parse();
  struct Case { QVariant index; const char* expected; };
  const Case cases[] = {{"server", "srv1"}, {"DB", "master"}, {"missing", ""}, {1, "srv1"},
                        {QVariant(qint16(2)), "master"}, {"2", "master"}, {0, ""}, {4, ""}};
  for (const Case& c : cases) EXPECT_EQ(args.Item(c.index), c.expected) << c.index.toString().toStdString();
}

TEST(CCommandArgs, KeyOutOfRangeShowsErrorAndGoesOn) {
  MsgBoxRequest seen;
  auto prev = SetMsgBoxHandler([&](const MsgBoxRequest& r) { seen = r; return vbOK; });
  CCommandArgs args;
  EXPECT_EQ(args.Key(1), "");
  EXPECT_EQ(seen.prompt, "Error: 9. Subscript out of range");
  EXPECT_EQ(seen.title, "Key");
  EXPECT_EQ(seen.style, vbOKOnly);
  SetMsgBoxHandler(prev);
}

}  // namespace
