#include <gtest/gtest.h>

#include "core/cInifile.h"
#include "core/modIniFile.h"
#include "platform/msgbox/MsgBox.h"
#include "support/TestEnv.h"

#include <QFile>

namespace {

QString iniPath(const QString& name = QStringLiteral("settings.ini")) { return TestHome() + u'/' + name; }



class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestHome();
    previous_ = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes_ << r;
      return vbOK;
    });
  }
  void TearDown() override { SetMsgBoxHandler(previous_); }

  MsgBoxHandler previous_;
  QList<MsgBoxRequest> boxes_;
};

}  // namespace

TEST_F(IniFile, ValueReadsDefaultWritesAndKeepsFileOrder) {
  writeBytes(iniPath(), "; saved comparisons\n[Comp B]\nName=B\n\n[Comp A]\nName=A\n");
  cInifile ini;
  ini.setPath(iniPath());
  ini.setSection("comp a");
  ini.setKey("NAME");
  EXPECT_EQ(ini.Value(), "A");
  ini.setKey("Missing");
  EXPECT_EQ(ini.Value(), "");
  ini.setDefault("FAIL");
  EXPECT_EQ(ini.Value(), "FAIL");
  EXPECT_EQ(ini.LastReturnCode(), 0);

  ini.setKey("Zero");
  ini.setValue(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
  EXPECT_TRUE(ini.Success());
  EXPECT_EQ(ini.Value(), "ab");
  ini.setSection("Comp B");
  ini.setKey("Name");
  ini.setValue("B2");
  EXPECT_EQ(readBytes(iniPath()), "; saved comparisons\n[Comp B]\nName=B2\n\n[Comp A]\nName=A\nZero=ab\n");

  cInifile bad;
  bad.setPath(TestHome() + "/missing/dir/x.ini");
  bad.setSection("S");
  bad.setKey("K");
  bad.setValue("v");
  EXPECT_FALSE(bad.Success());
}

TEST_F(IniFile, LengthLimits) {
  const QString value300(300, u'v');
  ASSERT_TRUE(INIWriteSetting("S", "Long", value300, iniPath()));
  cInifile ini;
  ini.setPath(iniPath());
  ini.setSection("S");
  ini.setKey("Long");
  EXPECT_EQ(ini.Value(), value300.left(254));
  EXPECT_EQ(INIGetSettingString("S", "Long", iniPath()), value300.left(255));

  // The key list property comes through an 8192-character buffer; the
  // enumeration sees every key.
  QByteArray many = "[Many]\n";
  for (int i = 0; i < 1000; ++i)  // names of 10 characters + NUL each
    many += QStringLiteral("key%1=1\n").arg(i, 7, 10, QLatin1Char('0')).toLatin1();
  writeBytes(iniPath(), many);
  ini.setSection("Many");
  QStringList keys;
  qint32 count = 0;
  ini.EnumerateCurrentSection(keys, count);
  EXPECT_EQ(ini.INISection().size(), 8190);  // 744 whole names of 11 characters, then a cut one
  EXPECT_EQ(count, 1000);
  EXPECT_EQ(keys.at(count), "key0000999");
}

TEST_F(IniFile, EnumerationsAreOneBasedInFileOrder) {
  cInifile ini;
  ini.setPath(iniPath());
  QStringList names{"stale"};
  qint32 count = -1;
  ini.EnumerateAllSections(names, count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(names.isEmpty());

  writeBytes(iniPath(), "");
  ini.EnumerateAllSections(names, count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(names.isEmpty());

  writeBytes(iniPath(), "[B]\nz=1\n=2\n; note\ny=3\n[]\n[A]\n");
  ini.EnumerateAllSections(names, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names, QStringList({"", "B", "A"}));  // empty section names are skipped

  ini.setSection("b");
  ini.EnumerateCurrentSection(names, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(names, QStringList({"", "z", "", "y"}));  // empty key names are kept

  ini.setSection("A");
  ini.EnumerateCurrentSection(names, count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(names.isEmpty());
}

TEST_F(IniFile, DeleteSectionAndKey) {
  writeBytes(iniPath(), "[Keep]\na=1\n[Drop]\nb=2\nc=3\n[Keep2]\nd=4\n");
  cInifile ini;
  ini.setPath(iniPath());
  ini.setSection("DROP");
  ini.DeleteSection();
  EXPECT_TRUE(ini.Success());
  ini.setSection("Keep");
  ini.setKey("a");
  ini.DeleteKey();
  EXPECT_EQ(readBytes(iniPath()), "[Keep]\n[Keep2]\nd=4\n");
  QStringList names;
  qint32 count = 0;
  ini.EnumerateAllSections(names, count);
  EXPECT_EQ(names, QStringList({"", "Keep", "Keep2"}));
}

TEST_F(IniFile, CLngDefault) {
  cInifile ini;
  struct Case { const char* text; qint32 expected; };
  const Case cases[] = {{"12", 12}, {"FAIL", -1}, {"2.5", 2}, {"3.5", 4}, {" -4 ", -4}, {"", -1},
                        {"99999999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(ini.CLngDefault(QString::fromUtf8(c.text), -1), c.expected) << c.text;
}

TEST_F(IniFile, PlainProcedures) {
  EXPECT_EQ(INIGetSettingString("S", "K", iniPath()), "");
  EXPECT_EQ(INIGetSettingInteger("S", "K", iniPath(), 250), 250);
  ASSERT_TRUE(INIWriteSetting("Srv.Db.Tbl", "OffsetStartRec", QStringLiteral("32767"), iniPath()));
  ASSERT_TRUE(INIWriteSetting("srv.db.tbl", "IgnoreColumn", QStringLiteral("x"), iniPath()));
  EXPECT_EQ(INIGetSettingInteger("SRV.DB.TBL", "offsetstartrec", iniPath(), 0), 32767);
  ASSERT_TRUE(INIWriteSetting("Srv.Db.Tbl", "IgnoreColumn", std::nullopt, iniPath()));
  EXPECT_EQ(readBytes(iniPath()), "[Srv.Db.Tbl]\nOffsetStartRec=32767\n");
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(IniFile, IntegerOutside16BitsGivesZeroAndTheOverflowMessage) {
  writeBytes(iniPath(), "[S]\nbig=32768\nsmall=-32769\n");
  EXPECT_EQ(INIGetSettingInteger("S", "big", iniPath(), 0), 0);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_.at(0).prompt, "Error: 6. Overflow");
  EXPECT_EQ(boxes_.at(0).title, "INIGetSettingInteger");
  EXPECT_EQ(boxes_.at(0).style, vbOKOnly);

  // In a JSON run the box is refused, the result is the same.
  QStringList sunk;
  SetSuppressedMsgBoxSink([&](const MsgBoxRequest& r) { sunk << r.prompt; });
  SetMsgBoxSuppressed(true);
  EXPECT_EQ(INIGetSettingInteger("S", "small", iniPath(), 0), 0);
  SetMsgBoxSuppressed(false);
  SetSuppressedMsgBoxSink(nullptr);
  EXPECT_EQ(boxes_.size(), 1);
  EXPECT_EQ(sunk, QStringList({"Error: 6. Overflow"}));
}
