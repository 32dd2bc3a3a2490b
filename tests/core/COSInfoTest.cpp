#include <gtest/gtest.h>

#include "core/COSInfo.h"
#include "platform/paths/SpecialFolders.h"

#include <QRegularExpression>

#include <cstdlib>

namespace {

TEST(COSInfo, GuidHasTheClassicShapeAndIsNew) {
  COSInfo os;
  const QString a = os.GUID();
  const QRegularExpression shape("^\\{[0-9A-F]{1,8}-[0-9A-F]{1,4}-[0-9A-F]{1,4}-[0-9A-F]{8,16}\\}$");
  EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, os.GUID());
}

TEST(COSInfo, TempPathFollowsTmpdirAndEndsWithSeparator) {
  const QByteArray old = qgetenv("TMPDIR");
  qputenv("TMPDIR", "/var/tmp");
  COSInfo os;
  EXPECT_EQ(os.TempPath(), QString("/var/tmp") + PathSeparator());
  EXPECT_EQ(GetTempFolder(), os.TempPath());
  EXPECT_EQ(os.TempFile("qvxlog"), QString("/var/tmp") + PathSeparator() + "qvx1.TMP");
  if (old.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", old);
}

TEST(COSInfo, UserAndSystemAnswersAreFilled) {
  COSInfo os;
  EXPECT_FALSE(os.UserName().isEmpty());
  EXPECT_FALSE(os.ComputerName().isEmpty());
  EXPECT_FALSE(os.Language().isEmpty());
  EXPECT_GT(os.OSMajorVersion(), 0);
  EXPECT_GE(os.OSBuild(), 0);
  EXPECT_LE(os.OSBuild(), 0x7FFF);
}

}  // namespace
