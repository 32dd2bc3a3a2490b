#include <gtest/gtest.h>

#include "platform/msgbox/MsgBox.h"

TEST(MsgBox, DefaultAnswerFollowsButtonsAndDefaultButton) {
  struct Case { int style; MsgBoxResult expected; };
  const Case cases[] = {{vbOKOnly, vbOK}, {vbYesNo, vbYes}, {vbYesNo | vbDefaultButton2, vbNo},
                        {vbYesNoCancel | vbDefaultButton3, vbCancel}, {vbRetryCancel, vbRetry}};
  for (const Case& c : cases) {
    MsgBoxRequest r{QString(), c.style, QString()};
    EXPECT_EQ(r.defaultAnswer(), c.expected) << c.style;
  }
}

TEST(MsgBox, HandlerSeesTitleAndSuppressionRoutesToSink) {
  MsgBoxRequest seen;
  auto prev = SetMsgBoxHandler([&](const MsgBoxRequest& r) { seen = r; return vbNo; });
  EXPECT_EQ(MsgBox("Hello", vbYesNo | vbQuestion), vbNo);
  EXPECT_EQ(seen.title, "Quorvex");
  EXPECT_EQ(seen.icon(), vbQuestion);

  QString sunk;
  SetSuppressedMsgBoxSink([&](const MsgBoxRequest& r) { sunk = r.prompt; });
  SetMsgBoxSuppressed(true);
  seen = {};
  EXPECT_EQ(MsgBox("Quiet", vbYesNo, "T"), vbYes);
  EXPECT_TRUE(seen.prompt.isEmpty());
  EXPECT_EQ(sunk, "Quiet");
  SetMsgBoxSuppressed(false);
  SetSuppressedMsgBoxSink(nullptr);
  SetMsgBoxHandler(prev);
}
